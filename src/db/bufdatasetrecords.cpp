#include "db/bufdatasetrecords.hpp"

#include <algorithm>

#include "db/blobcache.hpp"
#include "rtl/exception.hpp"

namespace {

struct textref {
  const char16_t* text;
  uint32_t length;
};
// Packed: the slot holds the address and the length and no padding.
constexpr uint32_t textrefsize = sizeof(const char16_t*) + sizeof(uint32_t);

constexpr uint32_t slotsize(tslotkind kind) {
  switch (kind) {
    case tslotkind::none: return 0;
    case tslotkind::int32: return 4;
    case tslotkind::wstring: return textrefsize;
    default: return 8;
  }
}

// A block of records holds about a page: a few rows cost one small block,
// which goes back to the heap's free lists when the rows go (large ones
// would make the heap shrink and grow again at every open), and a million
// rows some thousands of blocks that are never moved or copied.
constexpr size_t recordblockbytes = size_t(1) << 12;

}  // namespace

void trecordlayout::build(std::span<const tslotkind> kinds) {
  fslots.assign(kinds.size(), {});
  uint32_t pos = static_cast<uint32_t>(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    fslots[i] = {pos, kinds[i]};
    pos += slotsize(kinds[i]);
  }
  frecordsize = pos;
}

void trecordlayout::clear() {
  fslots.clear();
  frecordsize = 0;
}

std::u16string_view trecordlayout::readwstring(const std::byte* record, uint32_t offset) {
  textref ref;
  std::memcpy(&ref.text, record + offset, sizeof ref.text);
  std::memcpy(&ref.length, record + offset + sizeof ref.text, sizeof ref.length);
  return {ref.text, ref.length};
}

void trecordstore::reset(size_t recordsize) {
  // Swap with empties so that the memory really goes back.
  std::vector<std::unique_ptr<std::byte[]>>().swap(fblocks);
  ftexts.clear();
  fcount = 0;
  // A record of no fields still needs an address of its own.
  frecordsize = std::max<size_t>(recordsize, 1);
  fshift = 0;
  while ((frecordsize << (fshift + 1)) <= recordblockbytes) ++fshift;
  fmask = (int64_t(1) << fshift) - 1;
}

void trecordstore::addblock() {
  fblocks.push_back(std::make_unique_for_overwrite<std::byte[]>(frecordsize << fshift));
}

trecordbuilder::trecordbuilder(const trecordlayout& layout, trecordstore& store, tblobcache& blobs)
    : flayout(layout), fstore(store), fblobs(blobs) {}

trecordbuilder::~trecordbuilder() { releaseblobs(); }

void trecordbuilder::releaseblobs() {
  for (int64_t key : fblobkeys) fblobs.release(key);
  fblobkeys.clear();
}

void trecordbuilder::setwstring(int field, std::u16string_view value) {
  if (value.size() > UINT32_MAX) throw Exception("Text value too large");
  char16_t* text = fstore.text(value.size());
  if (!value.empty()) std::memcpy(text, value.data(), value.size() * sizeof(char16_t));
  const auto length = static_cast<uint32_t>(value.size());
  const uint32_t offset = flayout.slot(field).offset;
  std::memcpy(frecord + offset, &text, sizeof text);
  std::memcpy(frecord + offset + sizeof text, &length, sizeof length);
}

void trecordbuilder::setblob(int field, std::string_view value) {
  char* data = allocblob(field, value.size());
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
}
