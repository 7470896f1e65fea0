/*
 * Builds exact-count transfers and size queries on the virtual read, write and seek, and provides
 * two streams over bytes in memory, one growable and one that refuses writes. Both keep their
 * position within 0..size, because seeks are clamped and reads stop at the end. The subtraction in
 * read relies on this, since an unsigned difference would wrap if the position passed the size.
 */
#include "classes/stream.hpp"

#include <algorithm>
#include <cstring>

#include "rtl/exceptions.hpp"

const classinfo tstream::classinfo_{"TStream", &tobject::classinfo_};
const classinfo tmemorystream::classinfo_{"TMemoryStream", &tstream::classinfo_};
const classinfo tobjectdatastream::classinfo_{"tobjectdatastream", &tstream::classinfo_};

namespace {

// Limits the target to 0..size, so a seek past either end lands on that end: with size 10 and
// position 4, an offset of 20 from the current position gives 24 and returns 10.
size_t clampedseek(size_t position, size_t size, int64_t offset, seekorigin origin) {
  int64_t base = origin == seekorigin::beginning ? 0
                 : origin == seekorigin::current ? static_cast<int64_t>(position)
                                                 : static_cast<int64_t>(size);
  int64_t target = base + offset;
  if (offset < 0 && target > base) target = 0;  // overflow
  return static_cast<size_t>(std::clamp<int64_t>(target, 0, static_cast<int64_t>(size)));
}

}  // namespace

// Measures by seeking to the end, then seeks back so that the caller's position is kept.
int64_t tstream::size() {
  int64_t here = position();
  int64_t end = seek(0, seekorigin::end);
  seek(here, seekorigin::beginning);
  return end;
}

void tstream::readbuffer(void* buffer, size_t count) {
  if (count != 0 && read(buffer, count) != count) throw EReadError("Stream read error");
}

void tstream::writebuffer(const void* buffer, size_t count) {
  if (count != 0 && write(buffer, count) != count) throw EStreamError("Stream write error");
}

size_t tmemorystream::read(void* buffer, size_t count) {
  size_t n = std::min(count, fbytes.size() - fposition);
  if (n) std::memcpy(buffer, fbytes.data() + fposition, n);
  fposition += n;
  return n;
}

size_t tmemorystream::write(const void* buffer, size_t count) {
  // Only the part past the end grows the vector: with 10 bytes and position 8, writing 5 resizes
  // to 13 and overwrites the last 2.
  if (fposition + count > fbytes.size()) fbytes.resize(fposition + count);
  if (count) std::memcpy(fbytes.data() + fposition, buffer, count);
  fposition += count;
  return count;
}

int64_t tmemorystream::seek(int64_t offset, seekorigin origin) {
  fposition = clampedseek(fposition, fbytes.size(), offset, origin);
  return static_cast<int64_t>(fposition);
}

void tmemorystream::clear() {
  fbytes.clear();
  fposition = 0;
}

size_t tobjectdatastream::read(void* buffer, size_t count) {
  size_t n = std::min(count, fbytes.size() - fposition);
  if (n) std::memcpy(buffer, fbytes.data() + fposition, n);
  fposition += n;
  return n;
}

size_t tobjectdatastream::write(const void*, size_t) { throw EStreamError("readonly."); }

int64_t tobjectdatastream::seek(int64_t offset, seekorigin origin) {
  fposition = clampedseek(fposition, fbytes.size(), offset, origin);
  return static_cast<int64_t>(fposition);
}
