#pragma once
// How a result column of the client library becomes a field definition, and
// how its value is bound for the fetch: the column-type table, the fixed
// buffer each field type gets, and the two layouts of the bind record (the
// 5.0 declaration and the 5.1-and-later one) that the loaded library may use.
#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/fielddefs.hpp"

// The field type, size and precision of one result column; supported is false
// for a column the data set cannot hold (it gets no field definition).
struct mysqlcolumntype {
  bool supported = false;
  TFieldType type = ftUnknown;
  int32_t size = 0;
  int32_t precision = -1;  // BCD only
  bool binary = false;      // a string of bytes, not of characters
};

// The character-set number the server gives binary data.
constexpr unsigned int binarycharsetnr = 63;

// flags are the column's (UNSIGNED_FLAG counts); mbmaxlen is the client
// connection's bytes per character (0: unknown). bcdtofloat: decimals above 4
// give a float field instead of a BCD one.
mysqlcolumntype mysqlcolumnfieldtype(enum_field_types type, unsigned long length,
                                     unsigned int decimals, unsigned int charsetnr,
                                     unsigned int flags, unsigned int mbmaxlen, bool bcdtofloat);
inline mysqlcolumntype mysqlcolumnfieldtype(const MYSQL_FIELD& field, unsigned int mbmaxlen,
                                            bool bcdtofloat) {
  return mysqlcolumnfieldtype(field.type, field.length, field.decimals, field.charsetnr,
                              field.flags, mbmaxlen, bcdtofloat);
}

// The longest text of a DECIMAL value: a sign, 65 digits and the point.
constexpr unsigned long decimaltextlength = 67;

// The buffer type a field type is fetched as, and the bytes of its fixed
// buffer (0: none; the value is fetched on its own).
struct mysqlresultbinding {
  enum_field_types buffertype;
  unsigned long bufferlength;
};
mysqlresultbinding mysqlfieldbinding(TFieldType type, int32_t size);

// The bind record as the 5.0 client library declared it. The 5.1 one is the
// library's own MYSQL_BIND, which moved row_ptr and the three function
// pointers ahead of buffer_length, put buffer_type last and added extension.
struct mysql50bind {
  unsigned long* length;
  my_bool* is_null;
  void* buffer;
  my_bool* error;
  enum enum_field_types buffer_type;
  unsigned long buffer_length;
  unsigned char* row_ptr;
  unsigned long offset;
  unsigned long length_value;
  unsigned int param_number;
  unsigned int pack_length;
  my_bool error_value;
  my_bool is_unsigned;
  my_bool long_data_used;
  my_bool is_null_value;
  void (*store_param_func)(NET* net, mysql50bind* param);
  void (*fetch_result)(mysql50bind*, MYSQL_FIELD*, unsigned char** row);
  void (*skip_result)(mysql50bind*, MYSQL_FIELD*, unsigned char** row);
};
// The two layouts as this ABI lays them out: 112 and 112 bytes on 64-bit
// Linux, 96 and 104 on 64-bit Windows (a long has 32 bits there), 60 and 64
// on 32-bit x86.
#if defined(__x86_64__) && !defined(_WIN32)
static_assert(sizeof(mysql50bind) == 112 && offsetof(mysql50bind, buffer_type) == 32 &&
                  offsetof(mysql50bind, buffer_length) == 40,
              "the 5.0 bind record on this ABI");
static_assert(sizeof(MYSQL_BIND) == 112 && offsetof(MYSQL_BIND, buffer_length) == 64 &&
                  offsetof(MYSQL_BIND, buffer_type) == 96,
              "the library's bind record is the 5.1 one");
#elif defined(__x86_64__)
static_assert(sizeof(mysql50bind) == 96 && offsetof(mysql50bind, buffer_type) == 32 &&
                  offsetof(mysql50bind, buffer_length) == 36,
              "the 5.0 bind record on this ABI");
static_assert(sizeof(MYSQL_BIND) == 104 && offsetof(MYSQL_BIND, buffer_length) == 64 &&
                  offsetof(MYSQL_BIND, buffer_type) == 84,
              "the library's bind record is the 5.1 one");
#elif defined(__i386__)
static_assert(sizeof(mysql50bind) == 60 && offsetof(mysql50bind, buffer_type) == 16 &&
                  offsetof(mysql50bind, buffer_length) == 20,
              "the 5.0 bind record on this ABI");
static_assert(sizeof(MYSQL_BIND) == 64 && offsetof(MYSQL_BIND, buffer_length) == 32 &&
                  offsetof(MYSQL_BIND, buffer_type) == 52,
              "the library's bind record is the 5.1 one");
#endif
static_assert(sizeof(mysql50bind) <= sizeof(MYSQL_BIND));

// An array of bind records, all bytes zero when made, in one of the two
// layouts. Only the members the system sets are reachable. The accessors are
// inline: the fetch uses them for every value it reads on its own.
class mysqlbindarray {
  // The members live at different places in the two layouts; each accessor
  // picks the record's view once.
  template <class F>
  decltype(auto) with(size_t index, F&& f) const {
    MYSQL_BIND* p = record(index);
    if (flayout51) return f(*p);
    return f(*reinterpret_cast<mysql50bind*>(p));
  }

 public:
  mysqlbindarray() = default;
  mysqlbindarray(size_t count, bool layout51);

  size_t count() const { return fcount; }
  bool layout51() const { return flayout51; }
  // What the client library takes: the first record.
  MYSQL_BIND* data() { return fcount == 0 ? nullptr : record(0); }
  // The record at index, laid out as the array's layout says.
  MYSQL_BIND* record(size_t index) const {
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<MYSQL_BIND*>(frecords.data()));
    const size_t size = flayout51 ? sizeof(MYSQL_BIND) : sizeof(mysql50bind);
    return reinterpret_cast<MYSQL_BIND*>(bytes + index * size);
  }

  void set(size_t index, unsigned long* length, my_bool* isnull,
           enum_field_types buffertype, unsigned long bufferlength) {
    with(index, [&](auto& b) {
      b.length = length;
      b.is_null = isnull;
      b.buffer_type = buffertype;
      b.buffer_length = bufferlength;
    });
  }
  void setbuffer(size_t index, void* buffer, unsigned long bufferlength) {
    with(index, [&](auto& b) {
      b.buffer = buffer;
      b.buffer_length = bufferlength;
    });
  }
  void* buffer(size_t index) const {
    return with(index, [](auto& b) { return b.buffer; });
  }
  unsigned long bufferlength(size_t index) const {
    return with(index, [](auto& b) { return b.buffer_length; });
  }
  enum_field_types buffertype(size_t index) const {
    return with(index, [](auto& b) { return b.buffer_type; });
  }
  unsigned long* length(size_t index) const {
    return with(index, [](auto& b) { return b.length; });
  }
  my_bool* isnull(size_t index) const {
    return with(index, [](auto& b) { return b.is_null; });
  }

  static constexpr size_t recordsize = sizeof(MYSQL_BIND);

 private:
  // Records of the 5.0 layout follow each other at their own size, which
  // is the smaller one on some ABIs; the storage is the larger kind.
  std::vector<MYSQL_BIND> frecords;
  size_t fcount = 0;
  bool flayout51 = true;
};
