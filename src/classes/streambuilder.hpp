#pragma once
// Encodes a readable description of a component into component-stream bytes,
// at compile time or at run time. Stored definitions are written with it, and
// tests use it for hand-made streams. Integers go into the narrowest of the
// three integer codes that holds them unless a width is asked for.
//
//   streamwriter<> s;
//   s.signature();
//   s.component("tmainfo", "mainfo");
//   s.prop("bounds_x", 160);
//   s.prop("caption", "Set Query Active");
//   s.end();   // properties
//   s.end();   // children
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "classes/streamformat.hpp"

namespace streamvalue {
// Tags for values that a plain C++ value cannot tell apart.
struct ident {
  std::string_view name;
};
struct set {
  std::initializer_list<std::string_view> members;
};
}  // namespace streamvalue

template <size_t capacity = 16384>
class streamwriter {
 public:
  constexpr size_t size() const { return fsize; }
  constexpr uint8_t operator[](size_t i) const { return fbytes[i]; }
  constexpr const uint8_t* data() const { return fbytes; }
  std::vector<uint8_t> bytes() const { return {fbytes, fbytes + fsize}; }

  // ---- raw bytes ----
  constexpr streamwriter& byte(uint8_t b) {
    if (fsize == capacity) throw std::length_error("stream description too long");
    fbytes[fsize++] = b;
    return *this;
  }
  constexpr streamwriter& raw(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) byte(b);
    return *this;
  }
  constexpr streamwriter& text(std::string_view s) {
    for (char c : s) byte(static_cast<uint8_t>(c));
    return *this;
  }
  constexpr streamwriter& le(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A short string: length byte, then the bytes.
  constexpr streamwriter& shortstring(std::string_view s) {
    if (s.size() > 255) throw std::length_error("short string longer than 255 bytes");
    byte(static_cast<uint8_t>(s.size()));
    return text(s);
  }

  // ---- structure ----
  constexpr streamwriter& signature() { return text(std::string_view(streamsignature, 4)); }
  // A component header; flags > 0 writes the flags prefix (with the child
  // position when cf_childpos is among them).
  constexpr streamwriter& component(std::string_view classname, std::string_view name,
                                    uint8_t flags = 0, int32_t childpos = 0) {
    if (flags) {
      byte(static_cast<uint8_t>(flagsprefixmask | (flags & 0x0F)));
      if (flags & cf_childpos) integer(childpos);
    }
    shortstring(classname);
    return shortstring(name);
  }
  // The end marker of a list of properties, children, items or values.
  constexpr streamwriter& end() { return byte(sv_null); }
  constexpr streamwriter& name(std::string_view propname) { return shortstring(propname); }

  // ---- values ----
  constexpr streamwriter& integer(int64_t v) {
    if (v >= -128 && v <= 127) return int8(static_cast<int8_t>(v));
    if (v >= -32768 && v <= 32767) return int16(static_cast<int16_t>(v));
    if (v >= INT32_MIN && v <= INT32_MAX) return int32(static_cast<int32_t>(v));
    return int64(v);
  }
  constexpr streamwriter& int8(int8_t v) { return byte(sv_int8).le(static_cast<uint8_t>(v), 1); }
  constexpr streamwriter& int16(int16_t v) { return byte(sv_int16).le(static_cast<uint16_t>(v), 2); }
  constexpr streamwriter& int32(int32_t v) { return byte(sv_int32).le(static_cast<uint32_t>(v), 4); }
  constexpr streamwriter& int64(int64_t v) { return byte(sv_int64).le(static_cast<uint64_t>(v), 8); }
  constexpr streamwriter& boolean(bool v) { return byte(v ? sv_true : sv_false); }
  constexpr streamwriter& nil() { return byte(sv_nil); }
  constexpr streamwriter& string(std::string_view s) { return byte(sv_string).shortstring(s); }
  constexpr streamwriter& ident(std::string_view s) { return byte(sv_ident).shortstring(s); }
  constexpr streamwriter& lstring(std::string_view s) {
    return byte(sv_lstring).le(s.size(), 4).text(s);
  }
  constexpr streamwriter& utf8string(std::string_view s) {
    return byte(sv_utf8string).le(s.size(), 4).text(s);
  }
  constexpr streamwriter& widestring(std::u16string_view s, valuety code = sv_wstring) {
    byte(code).le(s.size(), 4);
    for (char16_t c : s) le(c, 2);
    return *this;
  }
  constexpr streamwriter& binary(std::string_view block) {
    return byte(sv_bytes).le(block.size(), 4).text(block);
  }
  constexpr streamwriter& single(float v) {
    return byte(sv_single).le(std::bit_cast<uint32_t>(v), 4);
  }
  constexpr streamwriter& date(double v) { return byte(sv_date).le(std::bit_cast<uint64_t>(v), 8); }
  constexpr streamwriter& currency(int64_t scaled) {
    return byte(sv_currency).le(static_cast<uint64_t>(scaled), 8);
  }
  // An 80-bit extended-precision number holding the double exactly.
  constexpr streamwriter& extended(double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    uint16_t sign = static_cast<uint16_t>((bits >> 48) & 0x8000);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    uint64_t mantissa = 0;
    uint16_t e = 0;
    if (exponent == 0x7FF) {
      e = 0x7FFF;
      mantissa = (uint64_t{1} << 63) | (fraction << 11);
    } else if (exponent != 0) {
      e = static_cast<uint16_t>(exponent - 1023 + 16383);
      mantissa = (uint64_t{1} << 63) | (fraction << 11);
    } else if (fraction != 0) {
      // Subnormal doubles are normal numbers in the wider format.
      int shift = 0;
      while (!(fraction & (uint64_t{1} << 52))) {
        fraction <<= 1;
        ++shift;
      }
      e = static_cast<uint16_t>(1 - 1023 - shift + 16383);
      mantissa = fraction << 11;
    }
    byte(sv_extended).le(mantissa, 8);
    return le(static_cast<uint16_t>(e | sign), 2);
  }
  constexpr streamwriter& setof(std::initializer_list<std::string_view> members) {
    byte(sv_set);
    for (std::string_view m : members) shortstring(m);
    return byte(0);
  }
  constexpr streamwriter& listbegin() { return byte(sv_list); }
  constexpr streamwriter& collectionbegin() { return byte(sv_collection); }
  // An item of a collection value: its properties follow, then end().
  constexpr streamwriter& item() { return byte(sv_list); }

  // ---- a property with a value ----
  constexpr streamwriter& prop(std::string_view n, int v) { return name(n).integer(v); }
  constexpr streamwriter& prop(std::string_view n, bool v) { return name(n).boolean(v); }
  constexpr streamwriter& prop(std::string_view n, const char* v) { return name(n).string(v); }
  constexpr streamwriter& prop(std::string_view n, std::string_view v) { return name(n).string(v); }
  constexpr streamwriter& prop(std::string_view n, streamvalue::ident v) {
    return name(n).ident(v.name);
  }
  constexpr streamwriter& prop(std::string_view n, streamvalue::set v) {
    return name(n).setof(v.members);
  }
  // A list of integers.
  constexpr streamwriter& prop(std::string_view n, std::initializer_list<int> values) {
    name(n).listbegin();
    for (int v : values) integer(v);
    return end();
  }

 private:
  uint8_t fbytes[capacity]{};
  size_t fsize = 0;
};

// The bytes that describe(s) writes, as a constant array of exactly their size.
template <auto describe>
consteval auto encodestream() {
  constexpr size_t n = [] {
    streamwriter<> s;
    describe(s);
    return s.size();
  }();
  streamwriter<> s;
  describe(s);
  std::array<uint8_t, n> out{};
  for (size_t i = 0; i < n; ++i) out[i] = s[i];
  return out;
}

// A stored definition record: the stream's length as 32-bit little endian,
// then the stream.
template <size_t n>
consteval std::array<uint8_t, n + 4> objectdatarecord(const std::array<uint8_t, n>& stream) {
  std::array<uint8_t, n + 4> out{};
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(uint64_t{n} >> (8 * i));
  for (size_t i = 0; i < n; ++i) out[i + 4] = stream[i];
  return out;
}
