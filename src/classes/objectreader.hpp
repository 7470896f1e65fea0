#pragma once
// Format drivers: they decode a component stream's bytes into values for the
// reader. The binary driver reads through one buffer of 4096 bytes and, when it
// is done, moves the stream back by what it buffered and did not use, so that
// whatever follows in the stream can be read by others.
#include <cstdint>
#include <string>
#include <vector>

#include "classes/persistent.hpp"
#include "classes/streamformat.hpp"
#include "rtl/widestring.hpp"

class tstream;

// A child header: flags prefix, optional position, class name, name.
struct componentheader {
  uint8_t flags = 0;
  int32_t childpos = -1;
  std::string classname;
  std::string name;
};

class tabstractobjectreader : public tobject {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // The next value-type code, not consumed.
  virtual valuety nextvalue() = 0;
  virtual valuety readvalue() = 0;

  // "TPF0", else "Invalid stream format".
  virtual void beginrootcomponent() = 0;
  virtual componentheader begincomponent() = 0;
  virtual std::string beginproperty() = 0;

  // Payload readers: the type byte has been consumed by the caller.
  virtual int8_t readint8() = 0;
  virtual int16_t readint16() = 0;
  virtual int32_t readint32() = 0;
  virtual int64_t readint64() = 0;
  virtual double readextended() = 0;
  virtual float readsingle() = 0;
  virtual int64_t readcurrency() = 0;  // fixed point, four decimals
  virtual double readdate() = 0;
  // A short string: length byte, bytes.
  virtual std::string readstr() = 0;
  // The payload of a 32-bit-length value (sv_lstring, sv_utf8string, sv_bytes).
  virtual std::string readlongbytes() = 0;
  // The payload of sv_wstring / sv_ustring.
  virtual widetext readwidepayload() = 0;
  // The members of a set, as a mask over the enumeration's ordinals.
  virtual uint32_t readset(const enuminfo& members) = 0;

  // Consumes exactly one value, payload included.
  virtual void skipvalue() = 0;
  // Consumes count raw bytes.
  virtual void skipbytes(uint64_t count) = 0;
};

class tbinaryobjectreader final : public tabstractobjectreader {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  static constexpr size_t defaultbuffersize = 4096;
  static constexpr size_t skippiece = 1024;
  // Deeper nesting of values than this is refused as an invalid stream.
  static constexpr int maxnesting = 512;

  explicit tbinaryobjectreader(tstream& stream, size_t buffersize = defaultbuffersize);
  // Moves the stream back by the bytes buffered and not used.
  ~tbinaryobjectreader() noexcept(false) override;

  valuety nextvalue() override;
  valuety readvalue() override;
  void beginrootcomponent() override;
  componentheader begincomponent() override;
  std::string beginproperty() override;

  int8_t readint8() override;
  int16_t readint16() override;
  int32_t readint32() override;
  int64_t readint64() override;
  double readextended() override;
  float readsingle() override;
  int64_t readcurrency() override;
  double readdate() override;
  std::string readstr() override;
  std::string readlongbytes() override;
  widetext readwidepayload() override;
  uint32_t readset(const enuminfo& members) override;

  void skipvalue() override;
  void skipbytes(uint64_t count) override;

  // Exactly count bytes, else EReadError "Stream read error".
  void read(void* buffer, size_t count);

 private:
  uint8_t peekbyte();
  uint8_t readbyte();
  void fill();
  uint32_t readlength();
  // Appends count bytes, growing with what actually arrives.
  void readinto(std::string& out, uint64_t count);
  void skipset();
  void skipvalue(int depth);

  tstream& fstream;
  std::vector<uint8_t> fbuffer;
  size_t fpos = 0;
  size_t fend = 0;
};

// An 80-bit x87 extended-precision number to the nearest double.
double extendedtodouble(const uint8_t bytes[10]);
