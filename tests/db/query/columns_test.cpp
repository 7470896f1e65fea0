// Result columns over a real table with a column of every type the column
// table names and of the neighbours it leaves out: the field definitions the
// server's description gives, and every value read back at both ends of its
// type's range, as a small or empty value and as NULL. A value that no field
// of its type holds fails the open with the field's name.
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <ostream>
#include <variant>

#include "mysql/mysqlcursor.hpp"
#include "mysql/mysqldynlib.hpp"
#include "queryfixture.hpp"

namespace {

// What a field reads: NULL, an integer (ten-thousandths for a BCD field), a
// number (days for a date or time), a text, or the bytes of a blob or memo.
struct null {};
using value = std::variant<null, int64_t, double, std::u16string, std::string>;

constexpr int rows = 3;  // low end, high end, small or empty; a fourth is all NULL

// One column of the test table and what it should read back. The arrays share an index:
// literals[r] goes into the insert of row r + 1 as SQL text, values[r] is what the field must then
// give, and texts[r] is a null pointer where the text form is not compared.
struct column {
  const char* name;
  const char* sqltype;
  TFieldType type;  // ftUnknown: the data set cannot hold it
  int32_t size;
  int32_t precision;  // BCD only
  std::string literals[rows];
  value values[rows];
  const char16_t* texts[rows];  // the text form, where it is compared
};

std::u16string repeated(const std::u16string& s, int n) {
  std::u16string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Turns seconds into the fraction of a day that a time field reads as: 12:34:56 is 45296 seconds,
// about 0.524.
constexpr double seconds(double s) { return s / 86400.0; }

// Four bytes in UTF-8, a surrogate pair in UTF-16.
const std::u16string emoji = u"\U0001F600";

// Every byte, 0 to 255, as a hexadecimal literal and as the text it reads
// back as: one character per byte, of the byte's value.
std::string everybyteliteral() {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "x'";
  for (int b = 0; b < 256; ++b) hex += {digits[b >> 4], digits[b & 15]};
  return hex + "'";
}
std::u16string everybyte() {
  std::u16string r;
  for (int b = 0; b < 256; ++b) r += static_cast<char16_t>(b);
  return r;
}

std::vector<column> everytype() {
  const std::string emoji8 = "\xF0\x9F\x98\x80";
  std::string ten, five, tenyuml, teneuro;
  for (int i = 0; i < 10; ++i) ten += emoji8;
  for (int i = 0; i < 5; ++i) five += emoji8;
  for (int i = 0; i < 10; ++i) tenyuml += "\xC3\xBF";
  for (int i = 0; i < 10; ++i) teneuro += "\xE2\x82\xAC";
  const int64_t big = 922337203685477;
  return {
      {"ti", "tinyint", ftInteger, 0, 0, {"-128", "127", "0"}, {int64_t{-128}, int64_t{127}, int64_t{0}}, {}},
      {"tiu", "tinyint unsigned", ftInteger, 0, 0, {"0", "255", "1"}, {int64_t{0}, int64_t{255}, int64_t{1}}, {}},
      {"si", "smallint", ftInteger, 0, 0, {"-32768", "32767", "0"}, {int64_t{-32768}, int64_t{32767}, int64_t{0}}, {}},
      {"siu", "smallint unsigned", ftInteger, 0, 0, {"0", "65535", "1"}, {int64_t{0}, int64_t{65535}, int64_t{1}}, {}},
      {"mi", "mediumint", ftLargeint, 0, 0, {"-8388608", "8388607", "0"}, {int64_t{-8388608}, int64_t{8388607}, int64_t{0}}, {}},
      {"miu", "mediumint unsigned", ftLargeint, 0, 0, {"0", "16777215", "1"}, {int64_t{0}, int64_t{16777215}, int64_t{1}}, {}},
      {"i", "int", ftInteger, 0, 0, {"-2147483648", "2147483647", "0"}, {int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{0}}, {}},
      {"iu", "int unsigned", ftLargeint, 0, 0, {"0", "4294967295", "1"}, {int64_t{0}, int64_t{4294967295}, int64_t{1}}, {u"0", u"4294967295", u"1"}},
      {"bi", "bigint", ftLargeint, 0, 0, {"-9223372036854775808", "9223372036854775807", "0"}, {int64_t{INT64_MIN}, int64_t{INT64_MAX}, int64_t{0}}, {}},
      {"biu", "bigint unsigned", ftLargeint, 0, 0, {"0", "9223372036854775807", "1"}, {int64_t{0}, int64_t{INT64_MAX}, int64_t{1}}, {}},
      {"fl", "float", ftFloat, 0, 0, {"-3.402823466E+38", "3.402823466E+38", "1.175494351E-38"},
       {-double{FLT_MAX}, double{FLT_MAX}, double{FLT_MIN}}, {}},
      {"db", "double", ftFloat, 0, 0, {"-1.7976931348623157E+308", "1.7976931348623157E+308", "2.2250738585072014E-308"},
       {-DBL_MAX, DBL_MAX, DBL_MIN}, {}},
      // Exactly to the last ten-thousandth, up to the ends of 64 bits, rounded
      // half away from zero.
      {"d65", "decimal(65,30)", ftBCD, 4, 18, {"-922337203685477.5808", "922337203685477.58074999", "0.00005"},
       {int64_t{INT64_MIN}, int64_t{INT64_MAX}, int64_t{1}}, {u"-922337203685477.5808", u"922337203685477.5807", u"0.0001"}},
      {"d20", "decimal(20,0)", ftBCD, 0, 18, {"-922337203685477", "922337203685477", "0"},
       {-big * 10000, big * 10000, int64_t{0}}, {u"-922337203685477", u"922337203685477", u"0"}},
      {"d32", "decimal(32,10)", ftBCD, 4, 18, {"-12345.67895", "12345678901.2345678901", "-0.00004"},
       {int64_t{-123456790}, int64_t{123456789012346}, int64_t{0}}, {u"-12345.679", u"12345678901.2346", u"0"}},
      {"d2", "decimal(10,2)", ftBCD, 2, 10, {"-99999999.99", "99999999.99", "0.01"},
       {int64_t{-999999999900}, int64_t{999999999900}, int64_t{100}}, {}},
      {"dt", "date", ftDate, 0, 0, {"'1000-01-01'", "'9999-12-31'", "'2024-02-29'"},
       {encodedatetime(1000, 1, 1, 0, 0, 0, 0), encodedatetime(9999, 12, 31, 0, 0, 0, 0), encodedatetime(2024, 2, 29, 0, 0, 0, 0)},
       {u"1000-01-01", u"9999-12-31", u"2024-02-29"}},
      // The last microsecond of the calendar stays in its day.
      {"dtm", "datetime(6)", ftDateTime, 0, 0,
       {"'1000-01-01 00:00:00.000000'", "'9999-12-31 23:59:59.999999'", "'2024-02-29 13:45:30.5'"},
       {encodedatetime(1000, 1, 1, 0, 0, 0, 0), encodedatetime(9999, 12, 31, 23, 59, 59, 999999),
        encodedatetime(2024, 2, 29, 13, 45, 30, 500000)},
       {u"1000-01-01 00:00:00", u"9999-12-31 23:59:59", u"2024-02-29 13:45:30"}},
      {"ts", "timestamp(6) null", ftDateTime, 0, 0,
       {"'1970-01-01 00:00:01.000000'", "'2038-01-19 03:14:07.999999'", "'2001-01-01 00:00:00'"},
       {encodedatetime(1970, 1, 1, 0, 0, 1, 0), encodedatetime(2038, 1, 19, 3, 14, 7, 999999),
        encodedatetime(2001, 1, 1, 0, 0, 0, 0)},
       {u"1970-01-01 00:00:01", u"2038-01-19 03:14:07", u"2001-01-01 00:00:00"}},
      // Before the epoch day the fraction still counts forward from midnight:
      // -1.25 is six in the morning of the day before. Far from the epoch a
      // microsecond is below what the value holds (about 5 microseconds in
      // the year 1000, 40 in 9999) and the value is the whole second's.
      {"dtb", "datetime(6)", ftDateTime, 0, 0,
       {"'1899-12-29 06:00:00'", "'1000-01-01 12:00:00.000001'", "'1899-12-30 00:00:00.000001'"},
       {-1.25, -328716.5, seconds(1e-6)},
       {u"1899-12-29 06:00:00", u"1000-01-01 12:00:00", u"1899-12-30 00:00:00"}},
      // A time is a span with its sign, beyond a day too.
      {"tm", "time(6)", ftTime, 0, 0, {"'-838:59:59.000000'", "'838:59:59.000000'", "'-00:00:00.5'"},
       {-seconds(3020399), seconds(3020399), -seconds(0.5)}, {u"-838:59:59", u"838:59:59", u"-00:00:00"}},
      {"tmd", "time", ftTime, 0, 0, {"'-25:00:00'", "'25:00:00'", "'-12:34:56'"},
       {-25.0 / 24, 25.0 / 24, -seconds(45296)}, {u"-25:00:00", u"25:00:00", u"-12:34:56"}},
      {"yr", "year", ftUnknown, 0, 0, {"1901", "2155", "0"}, {}, {}},
      {"bt", "bit(8)", ftUnknown, 0, 0, {"b'0'", "b'11111111'", "b'1'"}, {}, {}},
      {"en", "enum('a','bbbb')", ftString, 4, 0, {"'a'", "'bbbb'", "'a'"}, {u"a", u"bbbb", u"a"}, {}},
      {"st", "set('x','yy')", ftString, 4, 0, {"'x'", "'x,yy'", "''"}, {u"x", u"x,yy", u""}, {}},
      {"js", "json", ftMemo, 0, 0, {"'[]'", "'{\"k\":\"\xC3\xA4\"}'", "'\"\"'"},
       {std::string("[]"), std::string("{\"k\":\"\xC3\xA4\"}"), std::string("\"\"")}, {}},
      // Characters, not UTF-16 units: ten emoji fill it, and none is split.
      {"vc", "varchar(10)", ftString, 10, 0, {"'" + ten + "'", "'" + five + "abcde'", "''"},
       {repeated(emoji, 10), repeated(emoji, 5) + u"abcde", u""}, {}},
      {"ch", "char(3)", ftString, 3, 0, {"'abc'", "'\xC3\xA4\xC3\xB6\xC3\xBC'", "''"}, {u"abc", u"\u00e4\u00f6\u00fc", u""}, {}},
      // Other character sets arrive in the connection's: sized in characters.
      {"l1", "varchar(10) character set latin1", ftString, 10, 0, {"'" + tenyuml + "'", "'\xC3\xA4\xC3\xB6\xC3\xBC'", "''"},
       {std::u16string(10, u'\u00ff'), u"\u00e4\u00f6\u00fc", u""}, {}},
      {"u3", "char(10) character set utf8mb3", ftString, 10, 0, {"'" + teneuro + "'", "'a\xE2\x82\xAC'", "''"},
       {std::u16string(10, u'\u20ac'), u"a\u20ac", u""}, {}},
      // Bytes, not text: sized in bytes, each byte read back as it is (a
      // binary value is padded with zero bytes).
      {"bn", "binary(10)", ftString, 10, 0, {"'abcdefghij'", "x'00FF00FF'", "''"},
       {u"abcdefghij", std::u16string(u"\0\u00ff\0\u00ff\0\0\0\0\0\0", 10), std::u16string(10, u'\0')}, {}},
      {"vb", "varbinary(256)", ftString, 256, 0, {everybyteliteral(), "x'00FF00FF'", "''"},
       {everybyte(), std::u16string(u"\0\u00ff\0\u00ff", 4), u""}, {}},
      {"bl", "blob", ftBlob, 0, 0, {"x'00ff'", "repeat(x'ab', 65535)", "x''"},
       {std::string("\0\xff", 2), std::string(65535, '\xab'), std::string()}, {}},
      {"mt", "mediumtext", ftMemo, 0, 0, {"'memo text'", "repeat('x', 16777215)", "''"},
       {std::string("memo text"), std::string(16777215, 'x'), std::string()}, {}},
      {"lb", "longblob", ftBlob, 0, 0, {"x'00'", "repeat(x'5a', 16777216)", "x''"},
       {std::string(1, '\0'), std::string(16777216, '\x5a'), std::string()}, {}},
  };
}

// The system code page for a test: the character set of the locale it selects.
struct codepage {
  // setlocale with a null pointer only asks for the current locale. Its result is copied into fold
  // at once, as the next setlocale call may overwrite the storage it points to.
  explicit codepage(const char* locale) : fold(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, locale);
  }
  // The locale belongs to the whole process, so without this a test would pass its code page on to
  // the next.
  ~codepage() { std::setlocale(LC_ALL, fold.c_str()); }
  std::string fold;
};

class columns : public queryfixture {
 protected:
  void SetUp() override {
    queryfixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Timestamps read back as they were written.
    ASSERT_EQ(mysqlapi.mysql_query(conn->handle(), "set time_zone = '+00:00'"), 0);
    table = ownname("qt_types");
    droptables.push_back(table);
    std::string create = "create table bramwit_quillmark." + table + " (id int primary key auto_increment";
    for (const column& c : types) create += std::string(", ") + c.name + " " + c.sqltype;
    admin(create + ") character set utf8mb4");
    std::string insert = "set names utf8mb4; set time_zone = '+00:00'; insert into bramwit_quillmark." + table + " values ";
    for (int r = 0; r < rows; ++r) {
      insert += "(" + std::to_string(r + 1);
      for (const column& c : types) insert += ", " + c.literals[r];
      insert += "), ";
    }
    insert += "(" + std::to_string(rows + 1);
    for (size_t i = 0; i < types.size(); ++i) insert += ", null";
    admin(insert + ")");
  }
  std::string table;
  const std::vector<column> types = everytype();
};

// The kind of value held by expected chooses how the field is read, so a column must be listed
// with the kind its field class supports: the BCD and blob casts below rest on that. SCOPED_TRACE
// adds the field's name to a failure.
void expectvalue(const TField& f, const value& expected, const char16_t* text) {
  SCOPED_TRACE(f.fieldname());
  if (std::holds_alternative<null>(expected)) {
    EXPECT_TRUE(f.isnull());
    return;
  }
  ASSERT_FALSE(f.isnull());
  if (const int64_t* n = std::get_if<int64_t>(&expected)) {
    // ascurrency gives the amount in ten-thousandths, so 0.01 is compared as 100.
    EXPECT_EQ(f.datatype() == ftBCD ? static_cast<const TBCDField&>(f).ascurrency() : f.aslargeint(), *n);
  } else if (const double* d = std::get_if<double>(&expected)) {
    EXPECT_EQ(f.asfloat(), *d);
  } else if (const std::u16string* s = std::get_if<std::u16string>(&expected)) {
    EXPECT_EQ(f.asmsestring(), *s);
  } else {
    const std::string& bytes = std::get<std::string>(expected);
    const std::string_view got = static_cast<const TBlobField&>(f).asbytes();
    // Size and content are checked apart, so a mismatch in a value of 16777216 bytes prints two
    // lengths and not the bytes.
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
  }
  if (text) {
    EXPECT_EQ(f.asmsestring(), text);
  }
}

TEST_F(columns, everyTypeHasItsDefinitionAndReadsBackItsValuesExactly) {
  codepage utf8("C.UTF-8");
  MY_CHARSET_INFO charset{};
  mysqlapi.mysql_get_character_set_info(conn->handle(), &charset);
  ASSERT_EQ(charset.mbmaxlen, 4u) << "the client connection's character set is " << charset.csname;

  tmsesqlquery& q = plainquery(u"select * from " + utf8towide(table) + u" order by id");
  cleartrace();
  q.open();

  // Definitions: one per supported column, numbered without the others.
  auto& cursor = static_cast<tmysqlcursor&>(*q.cursor());
  ASSERT_EQ(q.fielddefs().items(0).Name, "id");
  int fieldno = 1;
  for (size_t i = 0; i < types.size(); ++i) {
    const column& c = types[i];
    SCOPED_TRACE(c.name);
    const unsigned int col = static_cast<unsigned int>(i + 1);
    const TFieldDef* d = q.fielddefs().find(c.name);
    if (c.type == ftUnknown) {
      EXPECT_EQ(d, nullptr);
      EXPECT_EQ(q.findfield(c.name), nullptr);
      EXPECT_EQ(cursor.fresultbindings.bufferlength(col), 0u);
      EXPECT_EQ(cursor.fresultbindings.buffer(col), nullptr);
      continue;
    }
    ++fieldno;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DataType, c.type);
    EXPECT_EQ(d->Size, c.size);
    if (c.type == ftBCD) {
      EXPECT_EQ(d->Precision, c.precision);
    }
    EXPECT_EQ(d->FieldNo, fieldno);
    EXPECT_EQ(cursor.ffieldmap[static_cast<size_t>(fieldno - 1)], col);
    EXPECT_EQ(&q.fieldbyname(c.name).classtype(), &toolkitfieldclass(c.type));
  }
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i].name == std::string_view("vc")) {
      EXPECT_EQ(cursor.fresultbindings.bufferlength(i + 1), 40u);  // 4 bytes per character
    }
    if (types[i].name == std::string_view("bn")) {
      EXPECT_EQ(cursor.fresultbindings.bufferlength(i + 1), 40u);  // 4 × size all the same
    }
  }
  EXPECT_EQ(q.autoinckeyfield(), q.findfield("id"));
  EXPECT_TRUE(q.fieldbyname("id").hasproviderflag(pfInKey));
  EXPECT_FALSE(q.fieldbyname("ti").hasproviderflag(pfInKey));

  // Values, and only the blob and memo values that are not empty fetched on
  // their own.
  ASSERT_EQ(q.recordcount(), rows + 1);
  int ownfetches = 0;
  for (const std::string& call : calls())
    if (call.rfind("mysql_stmt_fetch_column(", 0) == 0) ++ownfetches;
  int nonempty = 0;
  q.first();
  for (int r = 0; r < rows; ++r, q.next()) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    for (const column& c : types) {
      if (c.type == ftUnknown) continue;
      expectvalue(q.fieldbyname(c.name), c.values[r], c.texts[r]);
      if (const std::string* b = std::get_if<std::string>(&c.values[r])) nonempty += !b->empty();
    }
  }
  EXPECT_EQ(ownfetches, nonempty);
  for (TField* f : q.fields())
    if (f->fieldname() != "id") {
      EXPECT_TRUE(f->isnull()) << f->fieldname();
    }
  q.close();
}

// One value that its column can store and its field cannot, with the text by which the message
// names it. shown differs from literal where the server fills up the scale: 1000000000000000 in
// decimal(32,10) comes with ten zeros after the point.
struct overflowcase {
  const char* sqltype;
  const char* literal;
  const char* shown;  // as the server sends it
};

// Names the case in test lists by its type and value, not by its pointers.
void PrintTo(const overflowcase& c, std::ostream* os) { *os << c.sqltype << " " << c.shown; }

class beyondthefield : public queryfixture, public ::testing::WithParamInterface<overflowcase> {};

TEST_P(beyondthefield, failsTheOpenWithTheFieldsNameAndLeavesTheConnectionUsable) {
  const overflowcase& c = GetParam();
  const std::string table = ownname("qt_beyond");
  droptables.push_back(table);
  admin("create table bramwit_quillmark." + table + " (id int primary key, v " + c.sqltype + ")");
  // The first row fits and the second does not; order by id below makes the good row arrive first,
  // which the record count of 1 depends on.
  admin("insert into bramwit_quillmark." + table + " values (1, 0), (2, " + c.literal + ")");
  tmsesqlquery& q = plainquery(u"select v from " + utf8towide(table) + u" order by id");
  q.setname("q");
  EXPECT_EQ(failure([&q] { q.open(); }),
            std::string("EDatabaseError: q : \"") + c.shown + "\" is out of range for field v");
  // The open was complete: the row before the value stays.
  EXPECT_TRUE(q.active());
  EXPECT_EQ(q.recordcount(), 1);
  q.close();

  // A result still half read would block the next statement on this connection, so an open that
  // brings all 4 rows shows that none was left behind.
  tmsesqlquery& next = plainquery(u"select intcol from smalltable");
  EXPECT_EQ(failure([&next] { next.open(); }), "(no failure)");
  EXPECT_EQ(next.recordcount(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    values, beyondthefield,
    ::testing::Values(
        overflowcase{"bigint unsigned", "18446744073709551615", "18446744073709551615"},
        overflowcase{"bigint unsigned", "9223372036854775808", "9223372036854775808"},
        overflowcase{"decimal(65,30)", "922337203685477.5808",
                     "922337203685477.580800000000000000000000000000"},
        overflowcase{"decimal(65,30)", "-922337203685477.58085",
                     "-922337203685477.580850000000000000000000000000"},
        overflowcase{"decimal(65,30)",
                     "-99999999999999999999999999999999999.999999999999999999999999999999",
                     "-99999999999999999999999999999999999.999999999999999999999999999999"},
        overflowcase{"decimal(20,0)", "99999999999999999999", "99999999999999999999"},
        overflowcase{"decimal(32,10)", "1000000000000000", "1000000000000000.0000000000"},
        // A day or month 0 is no day (the all-zero date of row 1 is kept).
        overflowcase{"date", "'2020-00-00'", "2020-00-00"},
        overflowcase{"date", "'2020-02-00'", "2020-02-00"},
        overflowcase{"datetime", "'2020-05-00 10:00:00'", "2020-05-00 10:00:00"},
        overflowcase{"datetime(6)", "'2020-00-10 10:00:00.5'", "2020-00-10 10:00:00.5"}));

TEST_F(columns, textThatTheCodePageCannotHoldReadsAsQuestionMark) {
  codepage ascii("C");
  tmsesqlquery& q = plainquery(u"select vc, ch from " + utf8towide(table) + u" where id = 1");
  q.open();
  q.first();
  // Row 1 holds ten emoji, yet the whole value reads as one question mark, not one for each
  // character.
  EXPECT_EQ(q.fieldbyname("vc").asmsestring(), u"?");
  EXPECT_EQ(q.fieldbyname("ch").asmsestring(), u"abc");

  // Read as UTF-8 the same bytes are the text they are.
  tmsesqlquery& utf8 = plainquery(u"select vc from " + utf8towide(table) + u" where id = 2");
  // The C locale is still in force here; the option, set before the open, makes the difference.
  utf8.setdatasetoptions(dso_utf8);
  utf8.open();
  utf8.first();
  EXPECT_EQ(utf8.fieldbyname("vc").asmsestring(), repeated(emoji, 5) + u"abcde");
}

TEST_F(columns, memoBecomesStringWithStringMemo) {
  tmsesqlquery& q = plainquery(u"select id, mt from " + utf8towide(table) + u" where id = 1");
  // Set before the open, because the field definitions made there already have to show ftString.
  q.setdatasetoptions(dso_stringmemo);
  q.open();
  ASSERT_EQ(q.fielddefs().count(), 2);
  EXPECT_EQ(q.fielddefs().items(1).DataType, ftString);
  EXPECT_EQ(q.fielddefs().items(1).Size, 0);
  q.first();
  EXPECT_EQ(q.fieldbyname("mt").asmsestring(), u"memo text");
}

}  // namespace
