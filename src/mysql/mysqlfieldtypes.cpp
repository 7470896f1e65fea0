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
      if (decimals > 4 && bcdtofloat) {
        is(ftFloat);
      } else {
        is(ftBCD);
        r.size = static_cast<int32_t>(std::min(decimals, 4u));
        const long digits = static_cast<long>(length) - 2;
        r.precision = static_cast<int32_t>(std::clamp(digits, 0l, 18l));
      }
      break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      is(ftString);
      // The length of a byte string counts bytes, whatever the connection's
      // character set.
      r.binary = charsetnr == binarycharsetnr;
      r.size = static_cast<int32_t>(mbmaxlen && !r.binary ? length / mbmaxlen : length);
      break;
    case MYSQL_TYPE_BLOB:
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
