#pragma once
// How the buffered data set keeps its rows: a record is one block with a null
// flag per field followed by one value slot per field, each aligned to its
// kind. Wide texts follow the slots inside the same block; memo and blob
// values live in the blob cache and the slot holds the entry's key. Records
// come out of a block store, so a row costs no heap object of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class tblobcache;

enum class tslotkind : uint8_t {
  none,      // a field whose type the data set cannot hold: always null
  int32,
  int64,
  float64,
  bcd,       // 64-bit fixed point with four decimals
  datetime,  // days since 1899-12-30 as a double
  wstring,   // offset and length (UTF-16 units) of text behind the slots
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
  // Bytes before any text.
  uint32_t fixedsize() const { return ffixedsize; }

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
  uint32_t ffixedsize = 0;
};

// Storage for records that are freed all at once.
class trecordstore {
 public:
  trecordstore() = default;
  trecordstore(const trecordstore&) = delete;
  trecordstore& operator=(const trecordstore&) = delete;

  // size bytes aligned for any slot kind.
  std::byte* allocate(size_t size);
  void clear();

 private:
  std::vector<std::unique_ptr<std::byte[]>> fblocks;
  std::byte* fpos = nullptr;
  size_t fleft = 0;
};

// The working record into which a cursor loads one row. Every field starts
// not null with a zero value; commit copies the row into the store.
class trecordbuilder {
 public:
  trecordbuilder(const trecordlayout& layout, tblobcache& blobs);
  ~trecordbuilder();
  trecordbuilder(const trecordbuilder&) = delete;
  trecordbuilder& operator=(const trecordbuilder&) = delete;

  // Starts a new row, releasing the blob values of a row not committed.
  void reset();

  void setnull(int field);
  void setint32(int field, int32_t value) { put(field, value); }
  void setint64(int field, int64_t value) { put(field, value); }
  void setfloat(int field, double value) { put(field, value); }
  void setbcd(int field, int64_t value) { put(field, value); }
  void setdatetime(int field, double value) { put(field, value); }
  void setwstring(int field, std::u16string_view value);
  // Reserves a blob cache entry of exactly size bytes for the field and
  // returns where its bytes go.
  char* allocblob(int field, size_t size);
  void setblob(int field, std::string_view value);

  const std::byte* commit(trecordstore& store);

 private:
  template <class T>
  void put(int field, T value) {
    const uint32_t offset = flayout.slot(field).offset;
    std::memcpy(fscratch.data() + offset, &value, sizeof value);
  }
  void releaseblobs();

  const trecordlayout& flayout;
  tblobcache& fblobs;
  std::vector<std::byte> fscratch;
  std::u16string ftext;
  std::vector<int64_t> fblobkeys;  // entries owned by the row being built
};
