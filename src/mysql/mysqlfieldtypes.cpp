/*
 * Translates in two steps and then stores the outcome: a column's server type becomes a field type
 * with size and precision, that field type becomes a buffer type and byte count, and a bind record
 * receives both. addfielddefs takes these steps in this order for each supported column and
 * attaches the buffers afterwards. The array's layout flag, fixed at construction, decides both
 * the distance between records and where each member lies, so every access goes through record()
 * and withrecord together.
 */
#include "mysql/mysqlfieldtypes.hpp"

#include <algorithm>

mysqlcolumntype mysqlcolumnfieldtype(enum_field_types type, unsigned long length,
                                     unsigned int decimals, unsigned int charsetnr,
                                     unsigned int flags, unsigned int mbmaxlen, bool bcdtofloat) {
  mysqlcolumntype r;
  auto is = [&r](TFieldType t) {
    r.supported = true;
    r.type = t;
  };
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
      is(ftInteger);
      break;
    case MYSQL_TYPE_LONG:
      // An unsigned one reaches beyond the 32-bit field.
      is(flags & UNSIGNED_FLAG ? ftLargeint : ftInteger);
      break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      is(ftFloat);
      break;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME:
      is(ftDateTime);
      break;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
      is(ftLargeint);
      break;
    case MYSQL_TYPE_DATE:
      is(ftDate);
      break;
    case MYSQL_TYPE_TIME:
      is(ftTime);
      break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      // A DECIMAL with 6 decimals becomes a float when bcdtofloat is set; otherwise it stays BCD
      // with its size capped at 4.
      if (decimals > 4 && bcdtofloat) {
        is(ftFloat);
      } else {
        is(ftBCD);
        r.size = static_cast<int32_t>(std::min(decimals, 4u));
        // Two places are taken off for sign and point: length 12 gives precision 10, and length 32
        // gives 30, clamped to 18. The signed cast comes first, so that length 1 gives -1 and then
        // 0 instead of wrapping round.
        const long digits = static_cast<long>(length) - 2;
        r.precision = static_cast<int32_t>(std::clamp(digits, 0l, 18l));
      }
      break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      is(ftString);
      // The length is in bytes: 40 bytes at 4 per character give size 10. An unknown mbmaxlen of 0
      // must not divide, so the byte length stands.
      r.size = static_cast<int32_t>(mbmaxlen ? length / mbmaxlen : length);
      break;
    case MYSQL_TYPE_BLOB:
      // Text and binary columns share this type; the character set alone tells them apart.
      is(charsetnr == binarycharsetnr ? ftBlob : ftMemo);
      break;
    default:
      break;
  }
  return r;
}

mysqlresultbinding mysqlfieldbinding(TFieldType type, int32_t size) {
  switch (type) {
    case ftString:
      // Four bytes for each character, so size 10 gets 40 bytes. Size 0 or less yields no fixed
      // buffer.
      return {MYSQL_TYPE_VAR_STRING, 4ul * static_cast<unsigned long>(std::max(size, 0))};
    case ftInteger:
      return {MYSQL_TYPE_LONG, 4};
    case ftFloat:
      return {MYSQL_TYPE_DOUBLE, 8};
    case ftBCD:
      // As text: a double holds neither all the digits that fit the field
      // nor a sure sign of those that do not.
      return {MYSQL_TYPE_NEWDECIMAL, decimaltextlength};
    case ftDate:
    case ftTime:
    case ftDateTime:
      return {MYSQL_TYPE_DATETIME, sizeof(MYSQL_TIME)};
    case ftBlob:
    case ftMemo:
      return {MYSQL_TYPE_BLOB, 0};
    case ftLargeint:
      return {MYSQL_TYPE_LONGLONG, 8};
    default:
      return {MYSQL_TYPE_NULL, 0};
  }
}

// ---- mysqlbindarray -------------------------------------------------------------

mysqlbindarray::mysqlbindarray(size_t count, bool layout51)
    : frecords(count), fcount(count), flayout51(layout51) {}

// The index must be below count(). Where the 5.0 record has 96 bytes and the library's has 104,
// record 2 starts at byte 192 in the 5.0 layout, not at 208.
MYSQL_BIND* mysqlbindarray::record(size_t index) const {
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<MYSQL_BIND*>(frecords.data()));
  return reinterpret_cast<MYSQL_BIND*>(bytes + index * (flayout51 ? sizeof(MYSQL_BIND) : sizeof(mysql50bind)));
}

namespace {
// The members live at different places in the two layouts; each accessor
// picks the record's view once.
template <class F>
decltype(auto) withrecord(const MYSQL_BIND& record, bool layout51, F&& f) {
  auto* p = const_cast<MYSQL_BIND*>(&record);
  if (layout51) return f(*p);
  return f(*reinterpret_cast<mysql50bind*>(p));
}
}  // namespace

// Leaves the buffer pointer alone. The length and null pointers are stored as given, so their
// targets must stay in place as long as the record is used.
void mysqlbindarray::set(size_t index, unsigned long* length, my_bool* isnull,
                         enum_field_types buffertype, unsigned long bufferlength) {
  withrecord(*record(index), flayout51, [&](auto& b) {
    b.length = length;
    b.is_null = isnull;
    b.buffer_type = buffertype;
    b.buffer_length = bufferlength;
  });
}

void mysqlbindarray::setbuffer(size_t index, void* buffer, unsigned long bufferlength) {
  withrecord(*record(index), flayout51, [&](auto& b) {
    b.buffer = buffer;
    b.buffer_length = bufferlength;
  });
}

void* mysqlbindarray::buffer(size_t index) const {
  return withrecord(*record(index), flayout51, [](auto& b) { return b.buffer; });
}

unsigned long mysqlbindarray::bufferlength(size_t index) const {
  return withrecord(*record(index), flayout51, [](auto& b) { return b.buffer_length; });
}

enum_field_types mysqlbindarray::buffertype(size_t index) const {
  return withrecord(*record(index), flayout51, [](auto& b) { return b.buffer_type; });
}

unsigned long* mysqlbindarray::length(size_t index) const {
  return withrecord(*record(index), flayout51, [](auto& b) { return b.length; });
}

my_bool* mysqlbindarray::isnull(size_t index) const {
  return withrecord(*record(index), flayout51, [](auto& b) { return b.is_null; });
}
