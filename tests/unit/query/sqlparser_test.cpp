// The statement parser and the statement-text rules, over texts that differ
// only in what a careless scanner gets wrong: quotes, comments, clause words,
// separators and the final ";".
#include "db/sqlparser.hpp"

#include <gtest/gtest.h>

#include "db/sqlconnection.hpp"
#include "db/sqlquery.hpp"

namespace {

// The MySQL connection's words: "show" ahead of the generic ones.
TStatementType mysqlword(std::string_view word) {
  // A show statement returns rows, so it is typed like a select. Every other word goes on to
  // genericstatementtype, which by itself answers stNone for "show".
  return sameiname(word, "show") ? stSelect : genericstatementtype(word);
}

// frompart is the text expected between "from" and the next clause; tablename is what should be
// derived from that text, and is empty when it names no single table.
struct parsecase {
  const char16_t* sql;
  TStatementType type;
  const char16_t* frompart;
  const char16_t* tablename;
};

// The table-driven cases run under the name texts/parser, the plain tests further down under
// parser, without this fixture. A test filter has to allow for both.
class parser : public ::testing::TestWithParam<parsecase> {};

// The table name is taken from the parser's own from part, not from the statement, so an error in
// the first shows in the second too.
TEST_P(parser, findsTypeFromPartAndTable) {
  const parsecase& c = GetParam();
  const sqlparseresult r = sqlparser(c.sql, true, mysqlword);
  EXPECT_EQ(r.statementtype, c.type);
  EXPECT_EQ(r.frompart, widetext(c.frompart));
  EXPECT_EQ(tablenameoffrompart(r.frompart), widetext(c.tablename));
}

// A "from" or "where" inside quotes or a comment is passed over: in "select 'from x' from t" only
// the last word counts. A tab ends the table name just as a blank does, and "t1, t2" gives no
// table name. Only statements typed stSelect get a from part, so "delete from smalltable" has
// none. The first word must match as a whole, which makes "selectx" stNone.
INSTANTIATE_TEST_SUITE_P(
    texts, parser,
    ::testing::Values(
        parsecase{u"select * from smalltable;", stSelect, u"smalltable", u"smalltable"},
        parsecase{u"select * from smalltable", stSelect, u"smalltable", u"smalltable"},
        parsecase{u"SELECT a FROM smalltable s WHERE a = 1", stSelect, u"smalltable s",
                  u"smalltable"},
        parsecase{u"select a from smalltable\talias\nwhere a = 1", stSelect,
                  u"smalltable\talias", u"smalltable"},
        parsecase{u"select * from t1, t2 where t1.a = t2.a", stSelect, u"t1, t2", u""},
        parsecase{u"select * from t group by a", stSelect, u"t", u"t"},
        parsecase{u"select * from t order by a", stSelect, u"t", u"t"},
        parsecase{u"show index from smalltable", stSelect, u"smalltable", u"smalltable"},
        parsecase{u"show tables", stSelect, u"", u""},
        parsecase{u"Show Tables", stSelect, u"", u""},
        parsecase{u"select 'from x' from t", stSelect, u"t", u"t"},
        parsecase{u"select \"where\" from t", stSelect, u"t", u"t"},
        parsecase{u"select a -- from x\nfrom t", stSelect, u"t", u"t"},
        parsecase{u"/* a comment */select * from t", stSelect, u"t", u"t"},
        parsecase{u"-- heading\nselect * from t", stSelect, u"t", u"t"},
        parsecase{u"delete from smalltable", stDelete, u"", u""},
        parsecase{u"insert into t values (1)", stInsert, u"", u""},
        parsecase{u"update t set a = 1", stUpdate, u"", u""},
        parsecase{u"create table t (a int)", stDDL, u"", u""},
        parsecase{u"execute p", stExecProcedure, u"", u""},
        parsecase{u"start transaction", stStartTrans, u"", u""},
        parsecase{u"commit", stCommit, u"", u""},
        parsecase{u"rollback", stRollback, u"", u""},
        parsecase{u"get x", stGetSegment, u"", u""},
        parsecase{u"put x", stPutSegment, u"", u""},
        parsecase{u";", stNone, u"", u""},
        parsecase{u"", stNone, u"", u""},
        parsecase{u"explain select * from t", stNone, u"", u""},
        parsecase{u"selectx * from t", stNone, u"", u""}));

// With the second argument false the type is still found, but the from part stays empty and its
// end is npos, the mark for "not found".
TEST(parser, withoutParseSqlReadsOnlyTheFirstWord) {
  const sqlparseresult r = sqlparser(u"show index from smalltable", false, mysqlword);
  EXPECT_EQ(r.statementtype, stSelect);
  EXPECT_EQ(r.frompart, u"");
  EXPECT_EQ(r.fromend, widetext::npos);
}

TEST(parser, genericWordsKnowNoShow) {
  EXPECT_EQ(sqlparser(u"show tables", true, genericstatementtype).statementtype, stNone);
}

// The condition runs from just after "where", index 21, to the "o" of "order", index 28, and so
// includes the blanks on both sides. addfilter puts parentheses around the old condition and the
// new one; without them an "or" in either would bind more weakly than the joining "and" and change
// which rows match.
TEST(parser, marksTheWhereCondition) {
  const widetext sql = u"select * from t where a = 1 order by a";
  const sqlparseresult r = sqlparser(sql, true, mysqlword);
  ASSERT_NE(r.wherestart, widetext::npos);
  ASSERT_NE(r.whereend, widetext::npos);
  EXPECT_EQ(sql.substr(r.wherestart, r.whereend - r.wherestart), u" a = 1 ");
  EXPECT_EQ(addfilter(sql, r, u"b > 2"), u"select * from t where ( a = 1 ) and (b > 2) order by a");
}

// The new condition has to come before "order by", not at the end. The double blank is part of the
// exact text expected.
TEST(parser, filterWithoutWhereBecomesTheCondition) {
  const widetext sql = u"select * from t order by a";
  EXPECT_EQ(addfilter(sql, sqlparser(sql, true, mysqlword), u"b > 2"),
            u"select * from t  where (b > 2) order by a");
}

TEST(parser, neverChangesTheTextItself) {
  // The final ";" goes only when the text is handed to the server.
  const widetext sql = u"select * from smalltable;";
  const sqlparseresult r = sqlparser(sql, true, mysqlword);
  // fromend is one past the last character of the from part: the text has 25 characters, so it is
  // 24, the position of the ";".
  EXPECT_EQ(r.fromend, sql.size() - 1);
}

struct preparecase {
  const char16_t* sql;
  const char16_t* prepared;
};

class prepare : public ::testing::TestWithParam<preparecase> {};

// Blanks are trimmed first, then one ";" is dropped, and nothing is trimmed after that. So "select
// 1; \r\n" loses both, "select 1 ;" keeps the blank before the semicolon, and "select 1;;" keeps
// one semicolon.
TEST_P(prepare, trimsAndDropsOneFinalSemicolon) {
  EXPECT_EQ(statementforprepare(GetParam().sql), widetext(GetParam().prepared));
}

INSTANTIATE_TEST_SUITE_P(
    texts, prepare,
    ::testing::Values(preparecase{u"select * from smalltable;", u"select * from smalltable"},
                      preparecase{u"select 1; \r\n", u"select 1"},
                      preparecase{u"select 1;;", u"select 1;"},
                      preparecase{u" \tselect 1 ", u"select 1"},
                      preparecase{u"select 1 ;", u"select 1 "},
                      preparecase{u";", u""}, preparecase{u" \r\n", u""}));

TEST(prepare, storedStatementIs24Characters) {
  EXPECT_EQ(statementforprepare(u"select * from smalltable;").size(), 24u);
}

// names lists the parameters in order of appearance, one entry for each "?" that counts as a
// parameter in the scanned text.
struct markercase {
  const char16_t* sql;
  const char16_t* scanned;
  std::vector<std::string> names;
};

class markers : public ::testing::TestWithParam<markercase> {};

TEST_P(markers, becomeQuestionMarksOutsideQuotesAndComments) {
  const sqlparamscan r = scanparammarkers(GetParam().sql);
  EXPECT_EQ(r.sql, widetext(GetParam().scanned));
  EXPECT_EQ(r.names, GetParam().names);
}

// A name may hold digits and underscores, as b_2 does. The double colon of "a::int" and a colon
// with no name after it are left alone. A "?" already in the text is a parameter with an empty
// name, but not when it is quoted or in a comment; the line break ends the "--" comment, so the
// last "?" of the third case counts.
INSTANTIATE_TEST_SUITE_P(
    texts, markers,
    ::testing::Values(
        markercase{u"select * from smalltable", u"select * from smalltable", {}},
        markercase{u"select * from t where a = :a and b = :b_2", u"select * from t where a = ? and b = ?",
                   {"a", "b_2"}},
        markercase{u"select a::int, ':x', \"?\" from t -- :c\nwhere c = ?",
                   u"select a::int, ':x', \"?\" from t -- :c\nwhere c = ?", {""}},
        markercase{u"/* :x ? */ select :y", u"/* :x ? */ select ?", {"y"}},
        markercase{u"select a: from t", u"select a: from t", {}}));

TEST(keyfields, splitAtSemicolonsOutsideQuotes) {
  using names = std::vector<std::string>;
  // Empty input gives an empty list, not a list with one empty name.
  EXPECT_EQ(splitfieldnames(""), names{});
  EXPECT_EQ(splitfieldnames("intcol"), names{"intcol"});
  // The extra parentheses keep the macro from taking the comma between the braces as one between
  // its arguments.
  EXPECT_EQ(splitfieldnames("b;a"), (names{"b", "a"}));
  // The quotes remain part of the name; they only protect the semicolon within.
  EXPECT_EQ(splitfieldnames("\"x;y\";z"), (names{"\"x;y\"", "z"}));
}

}  // namespace
