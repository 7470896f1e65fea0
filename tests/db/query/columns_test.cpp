// Result columns over a real table of every column type: the field
// definitions the server's description gives, the fixed buffers, and the
// values read back, NULL and empty ones included.
#include <clocale>
#include <cmath>

#include "mysql/mysqlcursor.hpp"
#include "mysql/mysqldynlib.hpp"
#include "queryfixture.hpp"

namespace {

class columns : public queryfixture {
 protected:
  void SetUp() override {
    queryfixture::SetUp();
    if (IsSkipped()) return;
    table = ownname("qt_types");
    droptables.push_back(table);
    admin("create table bramwit_quillmark." + table +
          " (id int primary key auto_increment, ti tinyint, si smallint, mi mediumint,"
          " bi bigint, fl float, db double, dc decimal(32,10), d2 decimal(10,2), dt date,"
          " tm time, dtm datetime, ts timestamp null, yr year, vc varchar(10), ch char(3),"
          " en enum('a','bb'), st set('x','y'), bl blob, tx text) character set utf8mb4");
    admin("insert into bramwit_quillmark." + table +
          " values (1, -5, 300, 70000, 9007199254740993, 1.5, 2.25, 12345.6789012345, 12.34,"
          " '2024-02-29', '-12:34:56', '2024-02-29 13:45:30', '2001-01-01 00:00:00', 2024,"
          " 'zehn\xe2\x82\xac', 'abc', 'bb', 'x,y', x'00ff', 'memo text'),"
          " (2, null, null, null, null, null, null, null, null, null, null, null, null, null,"
          " null, null, null, null, null, null),"
          " (3, 0, 0, 0, 0, 0, 0, 0, 0, null, null, null, null, null, '', '', 'a', '', '', '')");
  }
  std::string table;
};

struct defcase {
  const char* name;
  TFieldType type;
  int32_t size;
  int32_t precision;
};

TEST_F(columns, definitionsFollowTheServersDescription) {
  MY_CHARSET_INFO charset{};
  mysqlapi.mysql_get_character_set_info(conn->handle(), &charset);
  ASSERT_EQ(charset.mbmaxlen, 4u) << "the client connection's character set is " << charset.csname;

  tmsesqlquery& q = plainquery(u"select * from " + utf8towide(table));
  q.open();
  const defcase expected[] = {
      {"id", ftInteger, 0, -1},   {"ti", ftInteger, 0, -1},   {"si", ftInteger, 0, -1},
      {"mi", ftLargeint, 0, -1},  {"bi", ftLargeint, 0, -1},  {"fl", ftFloat, 0, -1},
      {"db", ftFloat, 0, -1},     {"dc", ftBCD, 4, 18},       {"d2", ftBCD, 2, 10},
      {"dt", ftDate, 0, -1},      {"tm", ftTime, 0, -1},      {"dtm", ftDateTime, 0, -1},
      {"ts", ftDateTime, 0, -1},  {"vc", ftString, 10, -1},   {"ch", ftString, 3, -1},
      {"en", ftString, 2, -1},    {"st", ftString, 3, -1},    {"bl", ftBlob, 0, -1},
      {"tx", ftMemo, 0, -1},
  };
  ASSERT_EQ(q.fielddefs().count(), int(std::size(expected)));
  for (int i = 0; i < q.fielddefs().count(); ++i) {
    const TFieldDef& d = q.fielddefs().items(i);
    const defcase& e = expected[i];
    EXPECT_EQ(d.Name, e.name);
    EXPECT_EQ(d.DataType, e.type) << e.name;
    EXPECT_EQ(d.Size, e.size) << e.name;
    if (e.precision >= 0) {
      EXPECT_EQ(d.Precision, e.precision) << e.name;
    }
    // YEAR (column 14) has no definition: the numbers after it close up.
    EXPECT_EQ(d.FieldNo, i + 1) << e.name;
  }
  auto& cursor = static_cast<tmysqlcursor&>(*q.cursor());
  EXPECT_EQ(cursor.ffieldmap[13], 14u);  // vc reads column 14
  EXPECT_EQ(cursor.fresultbindings.bufferlength(14), 40u);
  EXPECT_EQ(cursor.fresultbindings.bufferlength(13), 0u);  // YEAR stays unbound
  EXPECT_EQ(cursor.fresultbindings.buffer(13), nullptr);
  EXPECT_EQ(cursor.fresultbindings.bufferlength(0), 4u);

  EXPECT_EQ(q.findfield("yr"), nullptr);
  EXPECT_STREQ(q.fieldbyname("dc").classtype().name.data(), "tmsebcdfield");
  EXPECT_STREQ(q.fieldbyname("tx").classtype().name.data(), "tmsememofield");
  EXPECT_EQ(q.autoinckeyfield(), q.findfield("id"));
  EXPECT_TRUE(q.fieldbyname("id").hasproviderflag(pfInKey));
  EXPECT_FALSE(q.fieldbyname("ti").hasproviderflag(pfInKey));
}

// The system code page for a test: the character set of the locale it selects.
struct codepage {
  explicit codepage(const char* locale) : fold(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, locale);
  }
  ~codepage() { std::setlocale(LC_ALL, fold.c_str()); }
  std::string fold;
};

TEST_F(columns, valuesReadBack) {
  codepage utf8("C.UTF-8");
  tmsesqlquery& q = plainquery(u"select * from " + utf8towide(table) + u" order by id");
  cleartrace();
  q.open();
  ASSERT_EQ(q.recordcount(), 3);
  int fetchcolumns = 0;
  for (const std::string& c : calls())
    if (c.rfind("mysql_stmt_fetch_column(", 0) == 0) ++fetchcolumns;
  // Only the non-empty blob and memo of the first row are fetched on their own.
  EXPECT_EQ(fetchcolumns, 2);

  q.first();
  EXPECT_EQ(q.fieldbyname("ti").asinteger(), -5);
  EXPECT_EQ(q.fieldbyname("si").asinteger(), 300);
  EXPECT_EQ(q.fieldbyname("mi").aslargeint(), 70000);
  EXPECT_EQ(q.fieldbyname("bi").aslargeint(), 9007199254740993LL);
  EXPECT_EQ(q.fieldbyname("fl").asfloat(), 1.5);
  EXPECT_EQ(q.fieldbyname("db").asfloat(), 2.25);
  EXPECT_EQ(static_cast<TBCDField&>(q.fieldbyname("dc")).ascurrency(), 123456789);
  EXPECT_EQ(static_cast<TBCDField&>(q.fieldbyname("d2")).ascurrency(), 123400);
  auto datetime = [&q](const char* name) {
    return static_cast<TDateTimeField&>(q.fieldbyname(name)).asdatetime();
  };
  EXPECT_EQ(datetime("dt"), encodedatetime(2024, 2, 29, 0, 0, 0, 0));
  EXPECT_NEAR(datetime("tm"), -((12 * 60 + 34) * 60 + 56) / 86400.0, 1e-12);
  EXPECT_NEAR(datetime("dtm"), encodedatetime(2024, 2, 29, 13, 45, 30, 0), 1e-9);
  EXPECT_EQ(q.fieldbyname("vc").asmsestring(), u"zehn\u20ac");
  EXPECT_EQ(q.fieldbyname("ch").asmsestring(), u"abc");
  EXPECT_EQ(q.fieldbyname("en").asmsestring(), u"bb");
  EXPECT_EQ(q.fieldbyname("st").asmsestring(), u"x,y");
  EXPECT_EQ(static_cast<TBlobField&>(q.fieldbyname("bl")).asbytes(), std::string_view("\0\xff", 2));
  EXPECT_EQ(q.fieldbyname("tx").asstring(), "memo text");

  q.next();
  for (TField* f : q.fields())
    if (f->fieldname() != "id") {
      EXPECT_TRUE(f->isnull()) << f->fieldname();
    }

  q.next();
  for (const char* name : {"vc", "bl", "tx"}) {
    EXPECT_FALSE(q.fieldbyname(name).isnull()) << name;
    EXPECT_EQ(q.fieldbyname(name).asstring(), "") << name;
  }
  EXPECT_EQ(q.fieldbyname("bi").aslargeint(), 0);
  q.close();
}

TEST_F(columns, textThatTheCodePageCannotHoldReadsAsQuestionMark) {
  codepage ascii("C");
  tmsesqlquery& q = plainquery(u"select vc, ch from " + utf8towide(table) + u" where id = 1");
  q.open();
  q.first();
  EXPECT_EQ(q.fieldbyname("vc").asmsestring(), u"?");
  EXPECT_EQ(q.fieldbyname("ch").asmsestring(), u"abc");

  // Read as UTF-8 the same bytes are the text they are.
  tmsesqlquery& utf8 = plainquery(u"select vc from " + utf8towide(table) + u" where id = 1");
  utf8.setdatasetoptions(dso_utf8);
  utf8.open();
  utf8.first();
  EXPECT_EQ(utf8.fieldbyname("vc").asmsestring(), u"zehn\u20ac");
}

TEST_F(columns, memoBecomesStringWithStringMemo) {
  tmsesqlquery& q = plainquery(u"select id, tx from " + utf8towide(table) + u" order by id");
  q.setdatasetoptions(dso_stringmemo);
  q.open();
  ASSERT_EQ(q.fielddefs().count(), 2);
  EXPECT_EQ(q.fielddefs().items(1).DataType, ftString);
  EXPECT_EQ(q.fielddefs().items(1).Size, 0);
  q.first();
  EXPECT_EQ(q.fieldbyname("tx").asmsestring(), u"memo text");
}

}  // namespace
