/*
 * Decodes the binary form of a component stream, taking its bytes through a buffer that fill
 * renews from the stream whenever it runs empty. The typed reads take only a value's payload, so
 * the caller must first consume its code with readvalue and choose the matching read by it.
 * skipvalue does both and passes over a value without decoding it. Running out of bytes ends in a
 * read error from fill. On destruction the reader hands back what it had buffered but not used.
 */
#include "classes/objectreader.hpp"

#include <cmath>
#include <cstring>

#include "classes/stream.hpp"
#include "rtl/exceptions.hpp"

const classinfo tabstractobjectreader::classinfo_{"TAbstractObjectReader", &tobject::classinfo_};
const classinfo tbinaryobjectreader::classinfo_{"TBinaryObjectReader",
                                                &tabstractobjectreader::classinfo_};

namespace {

[[noreturn]] void readerror() { throw EReadError("Stream read error"); }
[[noreturn]] void invalidvalue() { throw EReadError("Invalid value for property"); }
[[noreturn]] void invalidformat() { throw EReadError("Invalid stream format"); }

// Takes the last byte first, as it is the highest: 34 12 gives 0x12, then 0x1234. More than eight
// bytes do not fit.
uint64_t leuint(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// The ten bytes hold a 64-bit mantissa, then 15 bits of exponent and the sign. For 1.0 the
// mantissa is 2^63 and the exponent 16383, so ldexp scales by 2^-63. Mantissa bits beyond a
// double's precision are rounded off.
double extendedtodouble(const uint8_t b[10]) {
  uint64_t mantissa = leuint(b, 8);
  unsigned exponent = (b[8] | (b[9] << 8)) & 0x7FFF;
  bool negative = (b[9] & 0x80) != 0;
  double value;
  if (exponent == 0x7FFF) {
    // Infinity has only the integer bit set; everything else is a NaN.
    value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
  } else if (exponent == 0 && mantissa == 0) {
    value = 0.0;
  } else {
    // The mantissa carries its integer bit explicitly: value = m * 2^(e-16383-63).
    value = std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent) - 16383 - 63);
  }
  return negative ? -value : value;
}

tbinaryobjectreader::tbinaryobjectreader(tstream& stream, size_t buffersize)
    : fstream(stream), fbuffer(buffersize ? buffersize : defaultbuffersize) {}

tbinaryobjectreader::~tbinaryobjectreader() noexcept(false) {
  // With 100 of 4096 buffered bytes used, the stream goes back by 3996, so that its next user
  // starts right behind the last byte read.
  if (fend > fpos) fstream.seek(-static_cast<int64_t>(fend - fpos), seekorigin::current);
}

void tbinaryobjectreader::fill() {
  // Drops whatever the buffer held, so fill may be called only when fpos has reached fend.
  fpos = 0;
  fend = fstream.read(fbuffer.data(), fbuffer.size());
  if (fend == 0) readerror();
}

uint8_t tbinaryobjectreader::peekbyte() {
  if (fpos == fend) fill();
  return fbuffer[fpos];
}

uint8_t tbinaryobjectreader::readbyte() {
  if (fpos == fend) fill();
  return fbuffer[fpos++];
}

void tbinaryobjectreader::read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    if (fpos == fend) fill();
    size_t n = std::min(count, fend - fpos);
    std::memcpy(out, fbuffer.data() + fpos, n);
    fpos += n;
    out += n;
    count -= n;
  }
}

void tbinaryobjectreader::readinto(std::string& out, uint64_t count) {
  // Grow only with what the stream really holds, so that a damaged length
  // fails as a read error instead of a huge allocation.
  while (count > 0) {
    if (fpos == fend) fill();
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, fend - fpos));
    out.append(reinterpret_cast<const char*>(fbuffer.data() + fpos), n);
    fpos += n;
    count -= n;
  }
}

void tbinaryobjectreader::skipbytes(uint64_t count) {
  uint8_t piece[skippiece];
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, skippiece));
    // Reading instead of seeking makes a length beyond the stream's end fail here.
    read(piece, n);
    count -= n;
  }
}

valuety tbinaryobjectreader::nextvalue() { return static_cast<valuety>(peekbyte()); }
valuety tbinaryobjectreader::readvalue() { return static_cast<valuety>(readbyte()); }

void tbinaryobjectreader::beginrootcomponent() {
  char signature[4];
  read(signature, 4);
  if (std::memcmp(signature, streamsignature, 4) != 0) invalidformat();
}

componentheader tbinaryobjectreader::begincomponent() {
  componentheader h;
  // The prefix is optional. A first byte without the mask's bits is already the length of
  // classname, so it is only peeked at until that is known.
  if ((peekbyte() & flagsprefixmask) == flagsprefixmask) {
    h.flags = readbyte() & 0x0F;
    if (h.flags & cf_childpos) {
      switch (readvalue()) {
        case sv_int8: h.childpos = readint8(); break;
        case sv_int16: h.childpos = readint16(); break;
        case sv_int32: h.childpos = readint32(); break;
        default: invalidvalue();
      }
    }
  }
  h.classname = readstr();
  h.name = readstr();
  return h;
}

std::string tbinaryobjectreader::beginproperty() { return readstr(); }

int8_t tbinaryobjectreader::readint8() { return static_cast<int8_t>(readbyte()); }

int16_t tbinaryobjectreader::readint16() {
  uint8_t b[2];
  read(b, 2);
  // The narrowing restores the sign: FE FF is 0xFFFE, which becomes -2.
  return static_cast<int16_t>(static_cast<uint16_t>(leuint(b, 2)));
}

int32_t tbinaryobjectreader::readint32() {
  uint8_t b[4];
  read(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(leuint(b, 4)));
}

int64_t tbinaryobjectreader::readint64() {
  uint8_t b[8];
  read(b, 8);
  return static_cast<int64_t>(leuint(b, 8));
}

double tbinaryobjectreader::readextended() {
  uint8_t b[10];
  read(b, 10);
  return extendedtodouble(b);
}

float tbinaryobjectreader::readsingle() {
  uint8_t b[4];
  read(b, 4);
  uint32_t bits = static_cast<uint32_t>(leuint(b, 4));
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

int64_t tbinaryobjectreader::readcurrency() { return readint64(); }

double tbinaryobjectreader::readdate() {
  uint8_t b[8];
  read(b, 8);
  uint64_t bits = leuint(b, 8);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string tbinaryobjectreader::readstr() {
  size_t n = readbyte();
  std::string s(n, '\0');
  read(s.data(), n);
  return s;
}

// A negative length turns into a huge unsigned one, -1 into 4294967295, which readinto and
// skipbytes answer with a read error once the stream ends.
uint32_t tbinaryobjectreader::readlength() { return static_cast<uint32_t>(readint32()); }

std::string tbinaryobjectreader::readlongbytes() {
  std::string s;
  readinto(s, readlength());
  return s;
}

widetext tbinaryobjectreader::readwidepayload() {
  std::string bytes;
  // The length counts 16-bit units. It is widened before doubling, as 0x80000000 times 2 would
  // wrap to 0 in 32 bits.
  readinto(bytes, uint64_t{readlength()} * 2);
  widetext s(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                 (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return s;
}

void tbinaryobjectreader::skipset() {
  while (size_t n = readbyte()) skipbytes(n);
}

// Builds the mask from names, each setting the bit of its position in members: the first and third
// give 1 + 4 = 5. An empty name ends the set.
uint32_t tbinaryobjectreader::readset(const enuminfo& members) {
  uint32_t mask = 0;
  for (;;) {
    std::string name = readstr();
    if (name.empty()) return mask;
    size_t ordinal = 0;
    while (ordinal < members.members.size() && !sameiname(members.members[ordinal], name))
      ++ordinal;
    // Members beyond the 32-bit mask have no bit to set.
    if (ordinal >= members.members.size() || ordinal >= 32) {
      // Consumes the remaining names first, so that a caller that catches the error finds the
      // stream behind this value.
      skipset();
      invalidvalue();
    }
    mask |= uint32_t{1} << ordinal;
  }
}

void tbinaryobjectreader::skipvalue() { skipvalue(0); }

void tbinaryobjectreader::skipvalue(int depth) {
  // Bounds the recursion, and with it the stack that nested lists and collections can take.
  if (depth > maxnesting) invalidformat();
  switch (readvalue()) {
    case sv_null:
    case sv_false:
    case sv_true:
    case sv_nil:
      break;
    case sv_list:
      while (nextvalue() != sv_null) skipvalue(depth + 1);
      // nextvalue only peeked at the closing sv_null; it has to be consumed too.
      readbyte();
      break;
    case sv_int8: skipbytes(1); break;
    case sv_int16: skipbytes(2); break;
    case sv_int32:
    case sv_single: skipbytes(4); break;
    case sv_extended: skipbytes(10); break;
    case sv_int64:
    case sv_currency:
    case sv_date: skipbytes(8); break;
    case sv_string:
    case sv_ident: skipbytes(readbyte()); break;
    case sv_bytes:
    case sv_lstring:
    case sv_utf8string: skipbytes(readlength()); break;
    case sv_wstring:
    case sv_ustring: skipbytes(uint64_t{readlength()} * 2); break;
    case sv_set: skipset(); break;
    case sv_collection:
      while (nextvalue() != sv_null) {
        valuety v = nextvalue();
        // An item may carry an integer before its marker, skipped as a value of its own; after the
        // marker come name and value pairs up to sv_null.
        if (v == sv_int8 || v == sv_int16 || v == sv_int32) skipvalue(depth + 1);
        readbyte();  // the item marker
        while (nextvalue() != sv_null) {
          skipbytes(readbyte());  // the property name
          skipvalue(depth + 1);
        }
        readbyte();
      }
      readbyte();
      break;
    default:
      // No encoding is known for codes beyond the table, so the value's end
      // cannot be found.
      invalidvalue();
  }
}
