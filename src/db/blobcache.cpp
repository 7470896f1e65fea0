#include "db/blobcache.hpp"

#include <algorithm>
#include <cstring>

#include "rtl/exception.hpp"

namespace {
constexpr size_t blocksize = size_t(1) << 20;
// Values this large get a block of their own so that a block's tail is not
// wasted on them.
constexpr size_t ownblock = blocksize / 4;
// A cache of a few short values should not cost a large block: blocks start
// small and double up to the full size.
size_t nextblocksize(size_t blocks) {
  return std::min(blocksize, (blocksize >> 8) << std::min<size_t>(blocks, 8));
}
}  // namespace

char* tblobcache::storage(size_t size) {
  if (size == 0) return nullptr;
  if (size >= ownblock) {
    fblocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    return fblocks.back().get();
  }
  if (size > fblockleft) {
    const size_t n = std::max(size, nextblocksize(fblocks.size()));
    fblocks.push_back(std::make_unique_for_overwrite<char[]>(n));
    fblockpos = fblocks.back().get();
    fblockleft = n;
  }
  char* p = fblockpos;
  fblockpos += size;
  fblockleft -= size;
  return p;
}

tblobcache::slot tblobcache::allocate(size_t size) {
  if (size >= freedmark) throw Exception("Blob value too large");
  const auto len = static_cast<uint32_t>(size);
  if (!ffree.empty()) {
    const int64_t key = ffree.back();
    ffree.pop_back();
    entry& e = fentries[static_cast<size_t>(key)];
    if (e.capacity < len) {
      e.data = storage(size);
      e.capacity = len;
    }
    e.size = len;
    return {key, e.data};
  }
  char* data = storage(size);
  fentries.push_back({data, len, len});
  return {static_cast<int64_t>(fentries.size() - 1), data};
}

int64_t tblobcache::add(std::string_view value) {
  slot s = allocate(value.size());
  if (!value.empty()) std::memcpy(s.data, value.data(), value.size());
  return s.key;
}

std::string_view tblobcache::value(int64_t key) const {
  if (key < 0 || static_cast<size_t>(key) >= fentries.size()) throw Exception("Invalid blob key");
  const entry& e = fentries[static_cast<size_t>(key)];
  if (e.size == freedmark) throw Exception("Blob entry was freed");
  return {e.data, e.size};
}

void tblobcache::release(int64_t key) {
  if (key < 0 || static_cast<size_t>(key) >= fentries.size()) throw Exception("Invalid blob key");
  entry& e = fentries[static_cast<size_t>(key)];
  if (e.size == freedmark) return;
  e.size = freedmark;
  ffree.push_back(key);
}

void tblobcache::clear() {
  // Swap with empties so that the memory really goes back.
  std::vector<entry>().swap(fentries);
  std::vector<int64_t>().swap(ffree);
  std::vector<std::unique_ptr<char[]>>().swap(fblocks);
  fblockpos = nullptr;
  fblockleft = 0;
}
