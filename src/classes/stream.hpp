#pragma once
// Byte streams: the small base the reader works through, a growable memory
// stream, and the read-only stream over a stored definition's constant bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "classes/persistent.hpp"

enum class seekorigin { beginning, current, end };

class tstream : public tobject {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Copies up to count bytes; returns how many there were.
  virtual size_t read(void* buffer, size_t count) = 0;
  // Returns how many bytes were taken.
  virtual size_t write(const void* buffer, size_t count) = 0;
  // Returns the new position; positions are clamped to 0..size.
  virtual int64_t seek(int64_t offset, seekorigin origin) = 0;

  int64_t position() { return seek(0, seekorigin::current); }
  void setposition(int64_t value) { seek(value, seekorigin::beginning); }
  int64_t size();

  // Exactly count bytes or EReadError "Stream read error".
  void readbuffer(void* buffer, size_t count);
  // Exactly count bytes, or EStreamError "Stream write error".
  void writebuffer(const void* buffer, size_t count);
};

// Bytes held in memory, growing as they are written.
class tmemorystream : public tstream {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  size_t read(void* buffer, size_t count) override;
  size_t write(const void* buffer, size_t count) override;
  int64_t seek(int64_t offset, seekorigin origin) override;

  std::span<const uint8_t> bytes() const { return fbytes; }
  void clear();

 private:
  std::vector<uint8_t> fbytes;
  size_t fposition = 0;
};

// A read-only view of constant bytes that it does not own; writing fails with
// "readonly.".
class tobjectdatastream : public tstream {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tobjectdatastream(std::span<const uint8_t> bytes) : fbytes(bytes) {}

  size_t read(void* buffer, size_t count) override;
  size_t write(const void* buffer, size_t count) override;
  int64_t seek(int64_t offset, seekorigin origin) override;

 private:
  std::span<const uint8_t> fbytes;
  size_t fposition = 0;
};
