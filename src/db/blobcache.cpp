/*
 * Stores byte values under integer keys, reusing the most recently freed entry before appending a
 * new one. A key splits into a block number and a place among that block's 256 entries. The view
 * that value() returns points into the cache's own storage, so it holds only until the entry is
 * released and reused or the cache is cleared.
 */
#include "db/blobcache.hpp"

#include <cstring>

#include "rtl/exception.hpp"

tblobcache::slot tblobcache::allocatenew(size_t size) {
  if (size >= freedmark) throw Exception("Blob value too large");
  const auto len = static_cast<uint32_t>(size);
  if (!ffree.empty()) {
    const freeentry f = ffree.back();
    ffree.pop_back();
    entryblock& b = block(f.key);
    // The entry's old storage serves again if the new value fits; a longer value gets a new piece,
    // and the old one stays taken until clear().
    if (f.capacity < len) b.data[at(f.key)] = fbytes.allocate(size);
    b.size[at(f.key)] = len;
    return {f.key, b.data[at(f.key)]};
  }
  // Place 0 means that no block exists yet or the last one is full, as when fcount is 256.
  if (at(fcount) == 0) fentries.push_back(std::make_unique_for_overwrite<entryblock>());
  return appendentry(size);
}

int64_t tblobcache::add(std::string_view value) {
  slot s = allocate(value.size());
  if (!value.empty()) std::memcpy(s.data, value.data(), value.size());
  return s.key;
}

std::string_view tblobcache::value(int64_t key) const {
  if (key < 0 || key >= fcount) throw Exception("Invalid blob key");
  // Key 300, for example, is place 44 of block 1.
  const entryblock& b = *fentries[static_cast<size_t>(key >> entryshift)];
  const uint32_t size = b.size[at(key)];
  if (size == freedmark) throw Exception("Blob entry was freed");
  return {b.data[at(key)], size};
}

void tblobcache::release(int64_t key) {
  if (key < 0 || key >= fcount) throw Exception("Invalid blob key");
  uint32_t& size = block(key).size[at(key)];
  if (size == freedmark) return;
  ffree.push_back({key, size});
  size = freedmark;
}

void tblobcache::clear() {
  // Swap with empties so that the memory really goes back.
  std::vector<std::unique_ptr<entryblock>>().swap(fentries);
  std::vector<freeentry>().swap(ffree);
  fbytes.clear();
  fcount = 0;
}
