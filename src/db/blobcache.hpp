#pragma once
// The buffered data set's store of memo and blob values. A record holds only
// the 64-bit key of its value's entry; the bytes live in large shared blocks
// and the entries (address and length, 12 bytes) in blocks of their own that
// are never moved or copied, so a million short values cost a million
// entries and no million heap objects. A freed entry is handed out again
// before the cache grows, with the room of the value it held.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "db/blockarena.hpp"

class tblobcache {
 public:
  tblobcache() = default;
  tblobcache(const tblobcache&) = delete;
  tblobcache& operator=(const tblobcache&) = delete;

  // Reserves an entry for a value of exactly size bytes and returns its key
  // and where the bytes go; the caller fills them (a reader can fetch straight
  // into the cache).
  struct slot {
    int64_t key;
    char* data;
  };
  slot allocate(size_t size) {
    // The usual case inline: a new entry in the current entry block, its
    // bytes in the current storage block.
    if (!ffree.empty() || at(fcount) == 0 || size >= freedmark) return allocatenew(size);
    return appendentry(size);
  }
  int64_t add(std::string_view value);
  // The value of a live entry.
  std::string_view value(int64_t key) const;
  // Frees the entry; its key is reused by the next allocation.
  void release(int64_t key);
  // Frees every entry and all storage.
  void clear();

  // Live entries.
  size_t count() const { return static_cast<size_t>(fcount) - ffree.size(); }

 private:
  static constexpr uint32_t freedmark = UINT32_MAX;
  static constexpr unsigned entryshift = 8;  // 3 KiB of entries a block
  static constexpr size_t entriesperblock = size_t(1) << entryshift;
  struct entryblock {
    char* data[entriesperblock];
    uint32_t size[entriesperblock];  // freedmark when the entry is free
  };
  struct freeentry {
    int64_t key;
    uint32_t capacity;  // bytes at the entry's data
  };
  slot allocatenew(size_t size);
  // A new entry after the last one, in an entry block that has room for it.
  slot appendentry(size_t size) {
    char* data = fbytes.allocate(size);
    const int64_t key = fcount++;
    entryblock& b = block(key);
    b.data[at(key)] = data;
    b.size[at(key)] = static_cast<uint32_t>(size);
    return {key, data};
  }
  entryblock& block(int64_t key) { return *fentries[static_cast<size_t>(key >> entryshift)]; }
  static size_t at(int64_t key) { return static_cast<size_t>(key) & (entriesperblock - 1); }

  std::vector<std::unique_ptr<entryblock>> fentries;
  int64_t fcount = 0;  // entries made, live or free
  std::vector<freeentry> ffree;
  tblockarena<char> fbytes{size_t(1) << 12, size_t(1) << 20};
};
