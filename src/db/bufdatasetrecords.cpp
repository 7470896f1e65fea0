#include "db/bufdatasetrecords.hpp"

#include <algorithm>

#include "db/blobcache.hpp"
#include "rtl/exception.hpp"

namespace {

constexpr uint32_t slotsize(tslotkind kind) {
  switch (kind) {
    case tslotkind::none: return 0;
    case tslotkind::int32: return 4;
    case tslotkind::wstring: return 8;  // two 32-bit words
    default: return 8;
  }
}

constexpr uint32_t alignup(uint32_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

struct textref {
  uint32_t offset;
  uint32_t length;
};

constexpr size_t storeblock = size_t(1) << 20;
constexpr size_t maxalign = alignof(std::max_align_t);
// A few rows should not cost a large block: blocks start small and double up
// to the full size.
size_t nextstoreblock(size_t blocks) {
  return std::min(storeblock, (storeblock >> 8) << std::min<size_t>(blocks, 8));
}

}  // namespace

void trecordlayout::build(std::span<const tslotkind> kinds) {
  fslots.assign(kinds.size(), {});
  // The null flags come first; then each slot on its own alignment, widest
  // kinds not reordered so that a slot's place follows from the field order.
  uint32_t pos = static_cast<uint32_t>(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    const uint32_t size = slotsize(kinds[i]);
    const uint32_t align = kinds[i] == tslotkind::wstring ? 4 : size;
    pos = alignup(pos, align);
    fslots[i] = {pos, kinds[i]};
    pos += size;
  }
  ffixedsize = alignup(pos, 2);
}

void trecordlayout::clear() {
  fslots.clear();
  ffixedsize = 0;
}

std::u16string_view trecordlayout::readwstring(const std::byte* record, uint32_t offset) {
  const auto ref = read<textref>(record, offset);
  return {reinterpret_cast<const char16_t*>(record + ref.offset), ref.length};
}

std::byte* trecordstore::allocate(size_t size) {
  size = (size + maxalign - 1) / maxalign * maxalign;
  if (size > storeblock / 4) {
    fblocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    return fblocks.back().get();
  }
  if (size > fleft) {
    const size_t n = std::max(size, nextstoreblock(fblocks.size()));
    fblocks.push_back(std::make_unique_for_overwrite<std::byte[]>(n));
    fpos = fblocks.back().get();
    fleft = n;
  }
  std::byte* p = fpos;
  fpos += size;
  fleft -= size;
  return p;
}

void trecordstore::clear() {
  std::vector<std::unique_ptr<std::byte[]>>().swap(fblocks);
  fpos = nullptr;
  fleft = 0;
}

trecordbuilder::trecordbuilder(const trecordlayout& layout, tblobcache& blobs)
    : flayout(layout), fblobs(blobs), fscratch(layout.fixedsize()) {}

trecordbuilder::~trecordbuilder() { releaseblobs(); }

void trecordbuilder::releaseblobs() {
  for (int64_t key : fblobkeys) fblobs.release(key);
  fblobkeys.clear();
}

void trecordbuilder::reset() {
  releaseblobs();
  std::fill(fscratch.begin(), fscratch.end(), std::byte{0});
  ftext.clear();
}

void trecordbuilder::setnull(int field) { fscratch[static_cast<size_t>(field)] = std::byte{1}; }

void trecordbuilder::setwstring(int field, std::u16string_view value) {
  // Offsets count from the record's start; the text follows the fixed part.
  const uint64_t offset = uint64_t(flayout.fixedsize()) + ftext.size() * 2;
  if (offset + value.size() * 2 > UINT32_MAX) throw Exception("Record too large");
  ftext.append(value);
  put(field, textref{static_cast<uint32_t>(offset), static_cast<uint32_t>(value.size())});
}

char* trecordbuilder::allocblob(int field, size_t size) {
  const tblobcache::slot s = fblobs.allocate(size);
  fblobkeys.push_back(s.key);
  put(field, s.key);
  return s.data;
}

void trecordbuilder::setblob(int field, std::string_view value) {
  char* data = allocblob(field, value.size());
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
}

const std::byte* trecordbuilder::commit(trecordstore& store) {
  const size_t fixed = fscratch.size();
  std::byte* record = store.allocate(fixed + ftext.size() * 2);
  std::memcpy(record, fscratch.data(), fixed);
  if (!ftext.empty()) std::memcpy(record + fixed, ftext.data(), ftext.size() * 2);
  fblobkeys.clear();  // the row owns them now
  return record;
}
