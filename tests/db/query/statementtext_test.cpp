// What of the statement text reaches the server, and what the text's kind
// and FROM part decide about the open.
#include <algorithm>

#include "queryfixture.hpp"

namespace {

class statementtext : public queryfixture {
 protected:
  // The texts the open asked the server to prepare.
  strings prepares() const {
    strings r;
    // rfind from position 0 matches only at the start of the line, so it is a prefix test.
    for (const std::string& c : calls())
      if (c.rfind("mysql_stmt_prepare(", 0) == 0) r.push_back(c);
    return r;
  }
  // Makes a new q1 at each call and returns the failure text of its open. The trace is cleared
  // after the setup, so calls and prepares afterwards show the open alone.
  std::string open(const std::u16string& sql) {
    tmsesqlquery& q = storedquery();
    q.SQL().settext(sql);
    cleartrace();
    return failure([&q] { q.open(); });
  }
};

// One text and the prepare calls expected for it, in order. The last argument in each call is the
// length sent: "select * from smalltable" is 24 characters, without the semicolon, blanks and line
// end that followed it.
struct textcase {
  const char16_t* sql;
  strings prepared;
};

class sentstatements : public statementtext, public ::testing::WithParamInterface<textcase> {};

// The whole list is compared, so an extra prepare fails the test as much as a missing one.
TEST_P(sentstatements, areTheTrimmedTextAndTheIndexStatement) {
  EXPECT_EQ(open(GetParam().sql), "(no failure)");
  EXPECT_EQ(prepares(), GetParam().prepared);
}

INSTANTIATE_TEST_SUITE_P(
    texts, sentstatements,
    ::testing::Values(
        textcase{u"select * from smalltable; \r\n",
                 {"mysql_stmt_prepare(S1, \"select * from smalltable\", 24)",
                  "mysql_stmt_prepare(S2, \"show index from smalltable\", 26)"}},
        textcase{u"select intcol\r\nfrom smalltable s\r\nwhere intcol > 1",
                 {"mysql_stmt_prepare(S1, \"select intcol\\x0d\\x0afrom smalltable s\\x0d\\x0awhere "
                  "intcol > 1\", 50)",
                  "mysql_stmt_prepare(S2, \"show index from smalltable\", 26)"}},
        // No single table: no index statement.
        textcase{u"select * from smalltable a, smalltable b",
                 {"mysql_stmt_prepare(S1, \"select * from smalltable a, smalltable b\", 40)"}},
        textcase{u"show tables", {"mysql_stmt_prepare(S1, \"show tables\", 11)"}}));

TEST_F(statementtext, emptyTextFailsAndSendsNothing) {
  for (const char16_t* sql : {u"", u" \r\n "}) {
    EXPECT_EQ(open(sql), "EDatabaseError: SQL statement not set");
    EXPECT_EQ(calls(), strings{});
    // The next round's storedquery makes another q1, so this one is removed first.
    delete q1;
  }
}

// The text is not empty, so it passes the check for a missing statement and fails later, on its
// kind. The query counts as prepared although the server was sent nothing, and a second open fails
// in the same way.
TEST_F(statementtext, semicolonAloneIsNoSelectAndNeverReachesTheServer) {
  EXPECT_EQ(open(u";"), "EDatabaseError: q1 : Cannot open a non-select statement");
  EXPECT_EQ(calls(), strings{});
  EXPECT_TRUE(q1->prepared());
  EXPECT_EQ(failure([this] { q1->open(); }),
            "EDatabaseError: q1 : Cannot open a non-select statement");
  // The trace was not cleared in between, so this covers both opens.
  EXPECT_EQ(calls(), strings{});
}

// The server prepares the delete, and the open is refused before any execute.
TEST_F(statementtext, deleteIsPreparedButNeverRun) {
  EXPECT_EQ(open(u"delete from smalltable"),
            "EDatabaseError: q1 : Cannot open a non-select statement");
  EXPECT_EQ(calls(), (strings{"mysql_stmt_init(H)",
                              "mysql_stmt_prepare(S1, \"delete from smalltable\", 22)",
                              "mysql_stmt_result_metadata(S1)"}));
  cleartrace();
  EXPECT_EQ(failure([this] { q1->open(); }),
            "EDatabaseError: q1 : Cannot open a non-select statement");
  // The statement is still prepared from the first open, so the second one fails without a call.
  EXPECT_EQ(calls(), strings{});
  // All four rows are still there.
  EXPECT_EQ(admin("select count(*) from bramwit_quillmark.smalltable"), "4\n");
  // The statement left prepared goes with the query.
  delete q1;
  // The trace was cleared before the second open, so the close is the only call left in it.
  EXPECT_EQ(calls(), strings{"mysql_stmt_close(S1)"});
}

// Rows are read only through a prepared statement: a kind kept unprepared,
// or every kind with the connection's option, fails the open before anything
// is sent, and again at the next open.
TEST_F(statementtext, statementKeptUnpreparedFailsTheOpenAndSendsNothing) {
  const std::string message =
      "EDatabaseError: q1 : Cannot open a statement that is run without preparing it";
  EXPECT_EQ(open(u"execute somestatement"), message);
  EXPECT_EQ(failure([this] { q1->open(); }), message);
  EXPECT_EQ(calls(), strings{});
  EXPECT_FALSE(q1->active());
  EXPECT_FALSE(q1->prepared());

  // Now the connection's option, not the kind of statement, rules out preparing; the same select
  // opens once the option is cleared below.
  conn->setoptions(myo_nopreparedstatements);
  q1->SQL().settext(u"select * from smalltable");
  EXPECT_EQ(failure([this] { q1->open(); }), message);
  EXPECT_EQ(calls(), strings{});

  // The connection is as it was.
  conn->setoptions(0);
  EXPECT_EQ(failure([this] { q1->open(); }), "(no failure)");
}

// One query opened again and again: each open reads the text as it is then,
// with ParseSQL as it is then, so that the table (and with it the index
// statement) follows the latest change, and a connection set anew reads it
// anew too.
TEST_F(statementtext, eachOpenReadsTheTextWithTheSettingsOfThen) {
  const std::string single = "mysql_stmt_prepare(S1, \"select * from smalltable\", 24)";
  const std::string index = "mysql_stmt_prepare(S2, \"show index from smalltable\", 26)";
  struct step {
    const char16_t* sql;
    bool parsesql;
    bool newconnection;
    strings prepared;
  };
  const step steps[] = {
      {u"select * from smalltable", true, false, {single, index}},
      {u"select * from smalltable a, smalltable b", true, false,
       {"mysql_stmt_prepare(S1, \"select * from smalltable a, smalltable b\", 40)"}},
      {u"select * from smalltable", true, false, {single, index}},
      // Without reading the text there is no table: not updatable, no index.
      {u"select * from smalltable", false, false, {single}},
      {u"select * from smalltable", true, false, {single, index}},
      {u"select * from smalltable", true, true, {single, index}},
  };
  tmsesqlquery& q = storedquery();
  for (size_t i = 0; i < std::size(steps); ++i) {
    const step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    q.SQL().settext(s.sql);
    q.setParseSQL(s.parsesql);
    if (s.newconnection) {
      q.setdatabase(nullptr);
      q.setdatabase(conn);
    }
    cleartrace();
    EXPECT_EQ(failure([&q] { q.open(); }), "(no failure)");
    EXPECT_EQ(prepares(), s.prepared);
    q.close();
  }
}

// Each named parameter becomes one question mark in the text sent, which makes it 60 characters
// long. The values are bound separately: 4 finds the row "four" and the text finds "one".
TEST_F(statementtext, parameterMarkersAreBoundFromTheParameters) {
  tmsesqlquery& q = plainquery(u"select txtcol from smalltable where intcol = :id or txtcol = :text");
  q.params().createparam(ftInteger, "id", ptInput).setvalue(int64_t(4));
  q.params().createparam(ftString, "text", ptInput).setvalue(widetext(u"one"));
  cleartrace();
  q.open();
  // Only the first prepare is of interest; the index statement may follow it.
  EXPECT_EQ(prepares().front(),
            "mysql_stmt_prepare(S1, \"select txtcol from smalltable where intcol = ? or txtcol = ?\", 60)");
  ASSERT_EQ(q.recordcount(), 2);
  q.first();
  std::vector<std::string> values;
  for (; !q.eof(); q.next()) values.push_back(q.fieldbyname("txtcol").asstring());
  // The select has no order by, so the rows may come in either sequence.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (strings{"four", "one"}));
}

}  // namespace
