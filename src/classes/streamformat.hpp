#pragma once
// The component stream's vocabulary: the signature, the value-type codes and
// the component flags of a child header. Shared by the reader and by the
// builder that encodes stored definitions at compile time.
#include <cstdint>

// Value-type codes: the byte that precedes every value.
enum valuety : uint8_t {
  sv_null = 0,  // also the end marker of lists
  sv_list = 1,
  sv_int8 = 2,
  sv_int16 = 3,
  sv_int32 = 4,
  sv_extended = 5,
  sv_string = 6,
  sv_ident = 7,
  sv_false = 8,
  sv_true = 9,
  sv_bytes = 10,
  sv_set = 11,
  sv_lstring = 12,
  sv_nil = 13,
  sv_collection = 14,
  sv_single = 15,
  sv_currency = 16,
  sv_date = 17,
  sv_wstring = 18,
  sv_int64 = 19,
  sv_utf8string = 20,
  sv_ustring = 21,
};
inline constexpr uint8_t sv_last = sv_ustring;

// The low four bits of a child header's flags prefix (a byte 0xF0..0xFF).
enum filerflag : uint8_t {
  cf_inherited = 1,
  cf_childpos = 2,
  cf_inline = 4,
};
inline constexpr uint8_t flagsprefixmask = 0xF0;

inline constexpr char streamsignature[4] = {'T', 'P', 'F', '0'};
