#pragma once
// Storage handed out in pieces from blocks that are all freed at once, for
// the values of a data set's rows: no piece is a heap object of its own, and
// none is ever moved. Blocks start small, so that a few values cost little,
// and double up to a largest size; a piece larger than a quarter of that
// gets a block of its own, so that no block's tail is wasted on it.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class tblockarena {
 public:
  tblockarena(size_t firstblock, size_t largestblock)
      : ffirstblock(firstblock), flargestblock(largestblock), fnextblock(firstblock) {}
  tblockarena(const tblockarena&) = delete;
  tblockarena& operator=(const tblockarena&) = delete;

  // Room for count elements, left uninitialised; none for 0.
  T* allocate(size_t count) {
    if (count == 0) return nullptr;
    if (count > fleft) return allocateinnewblock(count);
    T* p = fpos;
    fpos += count;
    fleft -= count;
    return p;
  }

  // Frees every block.
  void clear() {
    // Swap with an empty one so that the memory really goes back.
    std::vector<std::unique_ptr<T[]>>().swap(fblocks);
    fpos = nullptr;
    fleft = 0;
    fnextblock = ffirstblock;
  }

 private:
  T* allocateinnewblock(size_t count) {
    if (count > flargestblock / 4) {
      fblocks.push_back(std::make_unique_for_overwrite<T[]>(count));
      return fblocks.back().get();
    }
    const size_t n = std::max(count, fnextblock);
    fnextblock = std::min(flargestblock, fnextblock * 2);
    fblocks.push_back(std::make_unique_for_overwrite<T[]>(n));
    fpos = fblocks.back().get() + count;
    fleft = n - count;
    return fblocks.back().get();
  }

  const size_t ffirstblock, flargestblock;
  size_t fnextblock;
  std::vector<std::unique_ptr<T[]>> fblocks;
  T* fpos = nullptr;
  size_t fleft = 0;
};
