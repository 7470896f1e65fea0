// The index information read at every open of an updatable query, and the
// key fields it gives.
#include "queryfixture.hpp"

namespace {

// Each test gets a table of its own, filled with one row, so that the index rows the server
// reports are fixed by the definition in the test.
class indexinfo : public queryfixture {
 protected:
  // The definition must have exactly three columns that take 1, 2 and 'x', because the insert
  // names no columns.
  std::string table(const std::string& stem, const std::string& definition) {
    const std::string name = ownname(stem);
    // Noted before the create, so TearDown also covers a create that fails; its drop says "if
    // exists".
    droptables.push_back(name);
    admin("create table bramwit_quillmark." + name + " " + definition);
    admin("insert into bramwit_quillmark." + name + " values (1, 2, 'x')");
    return name;
  }
};

TEST_F(indexinfo, tableWithoutPrimaryIndexGivesNoKeyFields) {
  const std::string t = table("qt_noprimary", "(a int, b int, c text, unique key ub (b), key ka (a, b))");
  tmsesqlquery& q = plainquery(u"select * from " + utf8towide(t));
  q.open();
  ASSERT_EQ(q.indexdefs().count(), 2);
  EXPECT_EQ(q.indexdefs().items(0).Name, "ub");
  EXPECT_EQ(q.indexdefs().items(0).Fields, "b");
  EXPECT_EQ(q.indexdefs().items(0).Options, indexoption(ixUnique));
  EXPECT_EQ(q.indexdefs().items(1).Name, "ka");
  EXPECT_EQ(q.indexdefs().items(1).Fields, "a;b");
  EXPECT_EQ(q.indexdefs().items(1).Options, 0u);
  // A unique index alone gives no key fields, so no field may carry pfInKey either.
  EXPECT_EQ(q.keyfields(), strings{});
  for (TField* f : q.fields()) EXPECT_FALSE(f->hasproviderflag(pfInKey)) << f->fieldname();
}

TEST_F(indexinfo, primaryIndexOverTwoColumnsMarksBoth) {
  const std::string t = table("qt_twokey", "(a int, b int, c text, primary key (b, a))");
  tmsesqlquery& q = plainquery(u"select * from " + utf8towide(t) + u" x where a > 0");
  q.open();
  ASSERT_EQ(q.indexdefs().count(), 1);
  EXPECT_EQ(q.indexdefs().items(0).Name, "PRIMARY");
  EXPECT_EQ(q.indexdefs().items(0).Fields, "b;a");
  // The order is that of the index, (b, a), and not that of the table's columns.
  EXPECT_EQ(q.keyfields(), (strings{"b", "a"}));
  EXPECT_TRUE(q.fieldbyname("a").hasproviderflag(pfInKey));
  EXPECT_TRUE(q.fieldbyname("b").hasproviderflag(pfInKey));
  EXPECT_FALSE(q.fieldbyname("c").hasproviderflag(pfInKey));
  EXPECT_EQ(q.autoinckeyfield(), nullptr);
}

TEST_F(indexinfo, readOnlyQueryReadsNone) {
  tmsesqlquery& q = plainquery(u"select * from smalltable");
  q.setReadOnly(true);
  // Cleared just before the open, so the search below sees only calls made by the open.
  cleartrace();
  q.open();
  for (const std::string& c : calls()) EXPECT_EQ(c.find("show index"), std::string::npos) << c;
  EXPECT_EQ(q.indexdefs().count(), 0);
  EXPECT_EQ(q.updatequery(), nullptr);
}

}  // namespace
