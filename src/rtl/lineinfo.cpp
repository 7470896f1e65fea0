// Line information from the table that the build writes into the finished
// program (tools/linetable.py), in the space reserved here; the same table and
// the same reader on every platform. A program without one knows no lines.
#include "rtl/lineinfo.hpp"

#include <cstring>

// The reserved space: the mark, then the table in place of the zeros.
//   mark (16 bytes) | count (u32) | rows: count x {offset, line, file, routine}
//   (u32 each, little-endian) | strings, each ended by a zero. The offset is
//   the code address less the program's image base; file and routine are
//   offsets into the strings, none = 0xFFFFFFFF. A row holds from its address
//   up to the next row's; a row with no file marks code without line
//   information. Not const: the build fills it after the compiler has seen
//   only zeros.
extern "C" {
__attribute__((used)) unsigned char programlinetable[64 * 1024] = {
    0x7f, 'F', 'E', 'N', 'W', 'R', 'I', 'G', 'H', 'T', 'L', 'I', 'N', 'E', 'S', '1'};
}

namespace {

constexpr size_t markbytes = 16;
constexpr uint32_t none = 0xFFFFFFFFu;

struct row {
  uint32_t offset, line, file, routine;
};

uint32_t readu32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

bool getlineinfo(void* address, bool returnaddress, lineinfo& info) {
  info = {};
  if (!address) return false;
  const unsigned char* table = programlinetable;
  const uint32_t count = readu32(table + markbytes);
  const size_t rowsat = markbytes + sizeof(uint32_t);
  const size_t stringsat = rowsat + size_t(count) * sizeof(row);
  if (count == 0 || stringsat >= sizeof programlinetable) return false;
  static const uintptr_t base = programimagebase();
  auto a = reinterpret_cast<uintptr_t>(address);
  // A return address may already lie in the next line, or the next routine
  // when the call was the last instruction of one that does not return.
  if (returnaddress) --a;
  if (a < base || a - base > UINT32_MAX) return false;
  const auto offset = uint32_t(a - base);
  auto rowat = [&](uint32_t i) {
    row r;
    std::memcpy(&r, table + rowsat + size_t(i) * sizeof(row), sizeof r);
    return r;
  };
  // The last row at or before the address.
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (rowat(mid).offset <= offset) lo = mid + 1; else hi = mid;
  }
  if (lo == 0) return false;
  const row r = rowat(lo - 1);
  if (r.file == none) return false;
  auto text = [&](uint32_t at) -> std::string {
    if (at == none || stringsat + at >= sizeof programlinetable) return {};
    const char* s = reinterpret_cast<const char*>(table + stringsat + at);
    return std::string(s, strnlen(s, sizeof programlinetable - stringsat - at));
  };
  info.file = text(r.file);
  info.routine = text(r.routine);
  info.line = int(r.line);
  return true;
}
