#pragma once
// How the buffered data set keeps its rows: a record is a null flag per
// field followed by one value slot per field, packed without padding (values
// are read with memcpy), so every record of a data set has the same size.
// Records lie in blocks that never move and are found by their row number:
// a row costs its record and nothing else. Wide texts live in the store's
// text blocks and the slot points at them; memo and blob values live in the
// blob cache and the slot holds the entry's key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "db/blobcache.hpp"
#include "db/blockarena.hpp"

enum class tslotkind : uint8_t {
  none,      // a field whose type the data set cannot hold: always null
  int32,
  int64,
  float64,
  bcd,       // 64-bit fixed point with four decimals
  datetime,  // days since 1899-12-30 as a double
  wstring,   // address and length (UTF-16 units) of text in the store
  blob,      // 64-bit key of a blob cache entry
};

struct tfieldslot {
  uint32_t offset = 0;
  tslotkind kind = tslotkind::none;
};

class trecordlayout {
 public:
  // One slot per field, in field order.
  void build(std::span<const tslotkind> kinds);
  void clear();

  int fieldcount() const { return static_cast<int>(fslots.size()); }
  const tfieldslot& slot(int field) const { return fslots[static_cast<size_t>(field)]; }
  // Bytes of one record.
  uint32_t recordsize() const { return frecordsize; }

  static bool isnull(const std::byte* record, int field) {
    return record[static_cast<size_t>(field)] != std::byte{0};
  }
  template <class T>
  static T read(const std::byte* record, uint32_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
  }
  static std::u16string_view readwstring(const std::byte* record, uint32_t offset);

 private:
  std::vector<tfieldslot> fslots;
  uint32_t frecordsize = 0;
};

// The rows of one open: records of one size, numbered from 0, and the wide
// texts they point at. Everything goes at once.
class trecordstore {
 public:
  trecordstore() = default;
  trecordstore(const trecordstore&) = delete;
  trecordstore& operator=(const trecordstore&) = delete;

  // Empties the store for records of the given size.
  void reset(size_t recordsize);
  void clear() { reset(0); }

  int64_t count() const { return fcount; }
  const std::byte* record(int64_t row) const { return place(row); }
  // The zeroed record after the last one; it counts once committed, and
  // until then the next call hands out the same place again.
  std::byte* next() {
    if (static_cast<size_t>(fcount >> fshift) == fblocks.size()) addblock();
    std::byte* r = place(fcount);
    std::memset(r, 0, frecordsize);
    return r;
  }
  void commit() { ++fcount; }
  // Room for a text of units UTF-16 units, kept until the store is emptied.
  char16_t* text(size_t units) { return ftexts.allocate(units); }

 private:
  void addblock();
  std::byte* place(int64_t row) const {
    return fblocks[static_cast<size_t>(row >> fshift)].get() +
           static_cast<size_t>(row & fmask) * frecordsize;
  }

  std::vector<std::unique_ptr<std::byte[]>> fblocks;
  size_t frecordsize = 1;
  unsigned fshift = 0;  // records per block: 1 << fshift
  int64_t fmask = 0;
  int64_t fcount = 0;

  // Texts start in a block of 1 KiB, like the records of a small result.
  tblockarena<char16_t> ftexts{size_t(1) << 9, size_t(1) << 14};
};

// Loads one row at a time into the store: every field starts not null with
// a zero value, and commit makes the row count.
class trecordbuilder {
 public:
  trecordbuilder(const trecordlayout& layout, trecordstore& store, tblobcache& blobs);
  ~trecordbuilder();
  trecordbuilder(const trecordbuilder&) = delete;
  trecordbuilder& operator=(const trecordbuilder&) = delete;

  // Starts a new row, releasing the blob values of a row not committed.
  void reset() {
    if (!fblobkeys.empty()) releaseblobs();
    frecord = fstore.next();
  }

  void setnull(int field) { frecord[static_cast<size_t>(field)] = std::byte{1}; }
  void setint32(int field, int32_t value) { put(field, value); }
  void setint64(int field, int64_t value) { put(field, value); }
  void setfloat(int field, double value) { put(field, value); }
  void setbcd(int field, int64_t value) { put(field, value); }
  void setdatetime(int field, double value) { put(field, value); }
  void setwstring(int field, std::u16string_view value);
  // Reserves a blob cache entry of exactly size bytes for the field and
  // returns where its bytes go.
  char* allocblob(int field, size_t size) {
    const tblobcache::slot s = fblobs.allocate(size);
    fblobkeys.push_back(s.key);
    put(field, s.key);
    return s.data;
  }
  void setblob(int field, std::string_view value);

  // The row counts from now on; returns its record.
  const std::byte* commit() {
    fblobkeys.clear();  // the row owns them now
    fstore.commit();
    return std::exchange(frecord, nullptr);
  }

 private:
  template <class T>
  void put(int field, T value) {
    std::memcpy(frecord + flayout.slot(field).offset, &value, sizeof value);
  }
  void releaseblobs();

  const trecordlayout& flayout;
  trecordstore& fstore;
  tblobcache& fblobs;
  std::byte* frecord = nullptr;    // the row being loaded, inside the store
  std::vector<int64_t> fblobkeys;  // entries owned by the row being loaded
};
