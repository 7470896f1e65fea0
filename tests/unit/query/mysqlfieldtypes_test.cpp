// The column-type table, the fixed buffers per field type and the two bind
// record layouts.
#include "mysql/mysqlfieldtypes.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One row of the mapping table: a column as the server describes it, then the expected result. The
// order of the members is not that of the call's arguments, where flags stands before mbmaxlen.
struct typecase {
  enum_field_types type;
  // For text this counts bytes, so it is divided by mbmaxlen: 30 bytes at 3 per character give
  // size 10, and 31 give 10 as well, since the remainder is dropped.
  unsigned long length;
  unsigned int decimals;
  unsigned int charsetnr;
  // May be 0, in which case the length is taken undivided: the STRING row of length 7 keeps size
  // 7.
  unsigned int mbmaxlen;
  // Turns a decimal into ftFloat only where BCD would lose decimals: with it set, 10 decimals give
  // ftFloat, while 4 decimals stay ftBCD.
  bool bcdtofloat;
  bool supported;
  TFieldType fieldtype;
  // Characters for ftString, decimals for ftBCD (at most 4), and 0 for the other types in the
  // table.
  int32_t size;
  // Only ftBCD has one; the other types give -1. It is the length less 2, cut to 18: length 12
  // gives 10, length 5 gives 3 even without decimals, and length 32 would give 30 but ends at 18.
  int32_t precision;
  // Last and with a default, so that only the unsigned rows need to name it.
  unsigned int flags = 0;
};

class columntypes : public ::testing::TestWithParam<typecase> {};

TEST_P(columntypes, mapToFieldTypeSizeAndPrecision) {
  const typecase& c = GetParam();
  const mysqlcolumntype t =
      mysqlcolumnfieldtype(c.type, c.length, c.decimals, c.charsetnr, c.flags, c.mbmaxlen,
                           c.bcdtofloat);
  // An assertion rather than an expectation, since the remaining checks make sense only when both
  // sides agree on this.
  ASSERT_EQ(t.supported, c.supported) << "type " << c.type;
  // For an unsupported type nothing else is compared; the ftUnknown, 0 and -1 in those rows merely
  // fill the members.
  if (!c.supported) return;
  EXPECT_EQ(t.type, c.fieldtype) << "type " << c.type;
  EXPECT_EQ(t.size, c.size) << "type " << c.type;
  EXPECT_EQ(t.precision, c.precision) << "type " << c.type;
}

// Stands for any character set other than 63, the binary one. The two BLOB rows differ in just
// this respect: 63 gives ftBlob, this one ftMemo.
constexpr unsigned int text = 45;  // utf8mb4_general_ci

// ENUM and SET follow the text rule, 8 / 4 = 2 and 40 / 4 = 10 characters. Of the blob types only
// MYSQL_TYPE_BLOB is supported; the tiny, medium and long ones are refused.
INSTANTIATE_TEST_SUITE_P(
    table, columntypes,
    ::testing::Values(
        typecase{MYSQL_TYPE_TINY, 4, 0, 63, 4, false, true, ftInteger, 0, -1},
        typecase{MYSQL_TYPE_SHORT, 6, 0, 63, 4, false, true, ftInteger, 0, -1},
        typecase{MYSQL_TYPE_LONG, 11, 0, 63, 4, false, true, ftInteger, 0, -1},
        // Unsigned: only INT reaches beyond the field of its signed kind.
        typecase{MYSQL_TYPE_TINY, 3, 0, 63, 4, false, true, ftInteger, 0, -1, UNSIGNED_FLAG},
        typecase{MYSQL_TYPE_SHORT, 5, 0, 63, 4, false, true, ftInteger, 0, -1, UNSIGNED_FLAG},
        typecase{MYSQL_TYPE_INT24, 8, 0, 63, 4, false, true, ftLargeint, 0, -1, UNSIGNED_FLAG},
        typecase{MYSQL_TYPE_LONG, 10, 0, 63, 4, false, true, ftLargeint, 0, -1, UNSIGNED_FLAG},
        typecase{MYSQL_TYPE_LONGLONG, 20, 0, 63, 4, false, true, ftLargeint, 0, -1, UNSIGNED_FLAG},
        typecase{MYSQL_TYPE_FLOAT, 12, 31, 63, 4, false, true, ftFloat, 0, -1},
        typecase{MYSQL_TYPE_DOUBLE, 22, 31, 63, 4, false, true, ftFloat, 0, -1},
        typecase{MYSQL_TYPE_TIMESTAMP, 19, 0, 63, 4, false, true, ftDateTime, 0, -1},
        typecase{MYSQL_TYPE_DATETIME, 19, 0, 63, 4, false, true, ftDateTime, 0, -1},
        typecase{MYSQL_TYPE_LONGLONG, 20, 0, 63, 4, false, true, ftLargeint, 0, -1},
        typecase{MYSQL_TYPE_INT24, 9, 0, 63, 4, false, true, ftLargeint, 0, -1},
        typecase{MYSQL_TYPE_DATE, 10, 0, 63, 4, false, true, ftDate, 0, -1},
        typecase{MYSQL_TYPE_TIME, 10, 0, 63, 4, false, true, ftTime, 0, -1},
        // NEWDECIMAL(32,10): size and precision both cut to what BCD holds.
        typecase{MYSQL_TYPE_NEWDECIMAL, 32, 10, 63, 4, false, true, ftBCD, 4, 18},
        typecase{MYSQL_TYPE_NEWDECIMAL, 12, 2, 63, 4, false, true, ftBCD, 2, 10},
        typecase{MYSQL_TYPE_DECIMAL, 5, 0, 63, 4, false, true, ftBCD, 0, 3},
        typecase{MYSQL_TYPE_NEWDECIMAL, 32, 10, 63, 4, true, true, ftFloat, 0, -1},
        typecase{MYSQL_TYPE_NEWDECIMAL, 12, 4, 63, 4, true, true, ftBCD, 4, 10},
        typecase{MYSQL_TYPE_VAR_STRING, 30, 0, 33, 3, false, true, ftString, 10, -1},
        typecase{MYSQL_TYPE_VAR_STRING, 31, 0, 33, 3, false, true, ftString, 10, -1},
        typecase{MYSQL_TYPE_STRING, 7, 0, 8, 0, false, true, ftString, 7, -1},
        // A byte string's length counts bytes, whatever the connection's mbmaxlen.
        typecase{MYSQL_TYPE_STRING, 10, 0, 63, 4, false, true, ftString, 10, -1},
        typecase{MYSQL_TYPE_VAR_STRING, 255, 0, 63, 3, false, true, ftString, 255, -1},
        typecase{MYSQL_TYPE_ENUM, 8, 0, text, 4, false, true, ftString, 2, -1},
        typecase{MYSQL_TYPE_SET, 40, 0, text, 4, false, true, ftString, 10, -1},
        typecase{MYSQL_TYPE_BLOB, 65535, 0, 63, 4, false, true, ftBlob, 0, -1},
        typecase{MYSQL_TYPE_BLOB, 262140, 0, text, 4, false, true, ftMemo, 0, -1},
        typecase{MYSQL_TYPE_NULL, 0, 0, 63, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_YEAR, 4, 0, 63, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_NEWDATE, 10, 0, 63, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_VARCHAR, 30, 0, text, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_BIT, 1, 0, 63, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_TINY_BLOB, 255, 0, text, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_MEDIUM_BLOB, 1, 0, text, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_LONG_BLOB, 1, 0, text, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_GEOMETRY, 1, 0, 63, 4, false, false, ftUnknown, 0, -1},
        typecase{MYSQL_TYPE_JSON, 1, 0, text, 4, false, false, ftUnknown, 0, -1}));

TEST(resultbindings, bufferTypeAndFixedLengthPerFieldType) {
  struct row {
    TFieldType type;
    int32_t size;
    enum_field_types buffertype;
    unsigned long length;
  };
  // A string gets four bytes per character, so size 10 needs 40. Strings of size 0 and blobs have
  // no fixed length and give 0. Date, time and timestamp fields share one buffer type and a
  // MYSQL_TIME. ftBoolean stands for a field type without a binding, which yields MYSQL_TYPE_NULL.
  const row rows[] = {
      {ftString, 10, MYSQL_TYPE_VAR_STRING, 40}, {ftString, 0, MYSQL_TYPE_VAR_STRING, 0},
      {ftInteger, 0, MYSQL_TYPE_LONG, 4},        {ftFloat, 0, MYSQL_TYPE_DOUBLE, 8},
      {ftBCD, 4, MYSQL_TYPE_NEWDECIMAL, 67},          {ftDate, 0, MYSQL_TYPE_DATETIME, sizeof(MYSQL_TIME)},
      {ftTime, 0, MYSQL_TYPE_DATETIME, sizeof(MYSQL_TIME)},
      {ftDateTime, 0, MYSQL_TYPE_DATETIME, sizeof(MYSQL_TIME)},
      {ftBlob, 0, MYSQL_TYPE_BLOB, 0},           {ftMemo, 0, MYSQL_TYPE_BLOB, 0},
      {ftLargeint, 0, MYSQL_TYPE_LONGLONG, 8},   {ftBoolean, 0, MYSQL_TYPE_NULL, 0},
  };
  for (const row& r : rows) {
    const mysqlresultbinding b = mysqlfieldbinding(r.type, r.size);
    EXPECT_EQ(b.buffertype, r.buffertype) << "field type " << int(r.type);
    EXPECT_EQ(b.bufferlength, r.length) << "field type " << int(r.type);
  }
}

// Tells whether the bytes from `from` up to but not including `to` are zero; an empty range counts
// as zero.
bool allzero(const void* p, size_t from, size_t to) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = from; i < to; ++i)
    if (b[i]) return false;
  return true;
}

// Sets the members the system uses in record 1 of 2 and returns the record.
template <class R>
const R& setrecord(mysqlbindarray& a, unsigned long* length, my_bool* isnull, char* buffer) {
  // Record 1 rather than 0: its address depends on the record size of the chosen layout, and
  // record 0 stays untouched for comparison.
  a.set(1, length, isnull, MYSQL_TYPE_VAR_STRING, 40);
  a.setbuffer(1, buffer, 40);
  // R has to match the layout the array was made with: MYSQL_BIND for true, mysql50bind for false.
  // The reference points into the array and is valid only as long as the array is.
  return *reinterpret_cast<const R*>(a.record(1));
}

TEST(bindrecords, layout51IsTheLibrarysOwn) {
  mysqlbindarray a(2, true);
  unsigned long length = 0;
  my_bool isnull = 0;
  char buffer[40];
  const MYSQL_BIND& b = setrecord<MYSQL_BIND>(a, &length, &isnull, buffer);
  EXPECT_EQ(b.length, &length);
  EXPECT_EQ(b.is_null, &isnull);
  EXPECT_EQ(b.buffer, buffer);
  EXPECT_EQ(b.buffer_type, MYSQL_TYPE_VAR_STRING);
  EXPECT_EQ(b.buffer_length, 40u);
  EXPECT_EQ(a.buffer(1), buffer);
  // Record 0 was never set, so it must still be zero from construction; a write that missed record
  // 1 would show up here.
  EXPECT_TRUE(allzero(a.record(0), 0, sizeof(MYSQL_BIND)));
  MYSQL_BIND expected{};
  expected.length = &length;
  expected.is_null = &isnull;
  expected.buffer = buffer;
  expected.buffer_type = MYSQL_TYPE_VAR_STRING;
  expected.buffer_length = 40;
  // Compares the whole record, and so also covers the members not checked one by one above: they
  // must have stayed zero.
  EXPECT_EQ(std::memcmp(&expected, &b, sizeof b), 0);
}

// Reads the record at fixed byte offsets instead of through the members of mysql50bind, so a
// mistake in that declaration cannot hide itself. The offsets assume 8-byte pointers and an 8-byte
// unsigned long.
TEST(bindrecords, layout50PutsBufferTypeAheadOfBufferLength) {
  mysqlbindarray a(2, false);
  unsigned long length = 0;
  my_bool isnull = 0;
  char buffer[40];
  setrecord<mysql50bind>(a, &length, &isnull, buffer);
  const auto* bytes = reinterpret_cast<const unsigned char*>(a.record(1));
  void* p;
  // Copied out rather than read through a cast pointer, which would break the aliasing rules.
  std::memcpy(&p, bytes + 0, sizeof p);
  EXPECT_EQ(p, &length);
  std::memcpy(&p, bytes + 8, sizeof p);
  EXPECT_EQ(p, &isnull);
  std::memcpy(&p, bytes + 16, sizeof p);
  EXPECT_EQ(p, buffer);
  int type;
  // The type fills bytes 32 to 35. The length needs 8-byte alignment and therefore starts at 40,
  // not at 36.
  std::memcpy(&type, bytes + 32, sizeof type);
  EXPECT_EQ(type, MYSQL_TYPE_VAR_STRING);
  unsigned long bufferlength;
  std::memcpy(&bufferlength, bytes + 40, sizeof bufferlength);
  EXPECT_EQ(bufferlength, 40u);
  // Together with the next check this covers the parts of the 112 bytes that no setter filled: the
  // pointer-sized slot after the buffer, and everything behind the length.
  EXPECT_TRUE(allzero(bytes, 24, 32));
  EXPECT_TRUE(allzero(bytes, 48, 112));
  // The accessors have to find both values at this layout's offsets too; reading them at the other
  // layout's places would return something else.
  EXPECT_EQ(a.bufferlength(1), 40u);
  EXPECT_EQ(a.buffertype(1), MYSQL_TYPE_VAR_STRING);
}

}  // namespace
