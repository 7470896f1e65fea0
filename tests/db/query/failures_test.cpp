// Failures on the way of an open, their messages, and what survives them:
// a failed preparation leaves nothing on the server; a failure after it
// leaves the statement prepared for the next open; a failure while fetching
// comes after the open is complete, so the query reaches the browse state
// with the rows so far and closes itself before the failure goes on.
#include "queryfixture.hpp"

namespace {

class rowprobe : public TDatalink {
 public:
  int64_t rowsatbrowse = -1;

 protected:
  void dataevent(TDataEvent event, intptr_t info) override {
    if (event == deUpdateState && dataset() && dataset()->state() == dsBrowse)
      rowsatbrowse = static_cast<tmsebufdataset*>(dataset())->recordcount();
    TDatalink::dataevent(event, info);
  }
};

class failures : public queryfixture {
 protected:
  void SetUp() override {
    queryfixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    probe = std::make_unique<rowprobe>();
    probe->setdatasource(source);
    storedquery();
  }
  void TearDown() override {
    if (probe) probe->setdatasource(nullptr);
    queryfixture::TearDown();
  }
  bool prepared(const strings& c, const std::string& text) {
    return std::find(c.begin(), c.end(), "mysql_stmt_prepare(S1, \"" + text + "\", " +
                                             std::to_string(text.size()) + ")") != c.end();
  }
  // Held apart: a link's destruction may fail, a fixture's may not.
  std::unique_ptr<rowprobe> probe;
};

TEST_F(failures, failedPreparationLeavesNothingAndTheNextOpenPreparesAgain) {
  q1->SQL().settext(u"select * from nosuchtable;");
  cleartrace();
  EXPECT_EQ(failure([this] { q1->open(); }),
            "emysqlerror: tmsemysqlconnection1: Failed to prepare statement: Table "
            "'bramwit_quillmark.nosuchtable' doesn't exist");
  EXPECT_EQ(calls(), (strings{"mysql_stmt_init(H)",
                              "mysql_stmt_prepare(S1, \"select * from nosuchtable\", 25)",
                              "mysql_stmt_error(S1)", "mysql_stmt_close(S1)"}));
  EXPECT_EQ(conn->lasterror(), 0);
  EXPECT_EQ(conn->lastsqlstate(), "");
  EXPECT_FALSE(q1->active());
  ASSERT_NE(q1->cursor(), nullptr);
  EXPECT_FALSE(q1->prepared());
  EXPECT_EQ(probe->rowsatbrowse, -1);

  cleartrace();
  EXPECT_NE(failure([this] { q1->open(); }), "(no failure)");
  EXPECT_EQ(calls().front(), "mysql_stmt_init(H)");
  EXPECT_TRUE(prepared(calls(), "select * from nosuchtable"));
}

TEST_F(failures, initWithoutHandleIsTheConnectionsError) {
  shim->fail("mysql_stmt_init");
  cleartrace();
  const std::string message = failure([this] { q1->open(); });
  EXPECT_EQ(message.rfind("emysqlerror: tmsemysqlconnection1: Failed to prepare statement: ", 0), 0u)
      << message;
  EXPECT_EQ(calls(), (strings{"mysql_stmt_init(H)", "mysql_error(H)", "mysql_errno(H)",
                              "mysql_sqlstate(H)"}));
  EXPECT_FALSE(q1->prepared());
}

struct aftercase {
  const char* fail;       // the shim's failure
  const char* message;    // after "emysqlerror: tmsemysqlconnection1: ", before the reason
  int64_t rowsatbrowse;   // -1: the open never completed
  bool onconnection;      // the reason is the client connection's, not the statement's
};

class afterpreparation : public failures, public ::testing::WithParamInterface<aftercase> {};

TEST_P(afterpreparation, keepsOrReleasesTheStatementAsTheOpenCameFar) {
  const aftercase& c = GetParam();
  shim->fail(c.fail);
  cleartrace();
  const std::string call = std::string(c.fail).substr(0, std::string(c.fail).find(':'));
  EXPECT_EQ(failure([this] { q1->open(); }), std::string("emysqlerror: tmsemysqlconnection1: ") +
                                                 c.message + "fenwright shim refuses " + call);
  // Only a reason taken from the client connection brings its number and state.
  EXPECT_EQ(conn->lasterror(), c.onconnection ? 2000 : 0);
  EXPECT_EQ(conn->lastsqlstate(), c.onconnection ? "HY000" : "");
  shim->fail("");
  EXPECT_FALSE(q1->active());
  EXPECT_EQ(probe->rowsatbrowse, c.rowsatbrowse);
  EXPECT_EQ(q1->fields().count(), 0);
  EXPECT_EQ(q1->updatequery(), nullptr);
  const strings first = calls();
  ASSERT_FALSE(first.empty());
  if (c.rowsatbrowse < 0) {
    // Still prepared: the next open skips init and prepare for it.
    EXPECT_TRUE(q1->prepared());
    EXPECT_NE(first.back(), "mysql_free_result(M1)");
    cleartrace();
    probe->rowsatbrowse = -1;
    EXPECT_EQ(failure([this] { q1->open(); }), "(no failure)");
    const strings second = calls();
    EXPECT_FALSE(prepared(second, "select * from smalltable"));
    EXPECT_EQ(probe->rowsatbrowse, 4);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[second.size() - 2].rfind("mysql_stmt_close(", 0), 0u);
  } else {
    // The self-close released everything before the failure went on.
    EXPECT_EQ(q1->cursor(), nullptr);
    EXPECT_EQ(first.back(), "mysql_free_result(M1)");
    EXPECT_EQ(first[first.size() - 2], "mysql_stmt_close(S1)");
  }
  EXPECT_EQ(q1->cursor(), nullptr);
}

// Index statement calls come first: it runs and binds once and fetches
// twice (its one row and the end) before the query's own statement.
INSTANTIATE_TEST_SUITE_P(
    calls, afterpreparation,
    ::testing::Values(aftercase{"mysql_stmt_execute:2", "Error executing query: ", -1, false},
                      aftercase{"mysql_stmt_bind_param:2", "Error executing query: ", -1, false},
                      aftercase{"mysql_stmt_bind_result:2", "Failed to bind result: ", -1, false},
                      aftercase{"mysql_stmt_execute:1", "Error executing query: ", -1, false},
                      aftercase{"mysql_stmt_fetch:5", "Error fetching row data: ", 2, true},
                      aftercase{"mysql_stmt_fetch_column:1", "Error fetching row data: ", 0, false},
                      aftercase{"mysql_stmt_fetch_column:2", "Error fetching row data: ", 3, false}));

// The server fails the row with intcol 3: the library records that on the
// client connection only, and the message carries it.
TEST_F(failures, aServerErrorWhileRowsArriveIsTheClientConnectionsReason) {
  q1->SQL().settext(u"select intcol, (select 1 union all select 2 where intcol > 2) x from smalltable");
  cleartrace();
  EXPECT_EQ(failure([this] { q1->open(); }),
            "emysqlerror: tmsemysqlconnection1: Error fetching row data: Subquery returns more "
            "than 1 row");
  EXPECT_EQ(conn->lasterror(), 1242);
  EXPECT_EQ(conn->lastsqlstate(), "21000");
  EXPECT_EQ(probe->rowsatbrowse, 2);
  const strings c = calls();
  const auto at = std::find(c.begin(), c.end(), "mysql_stmt_error(S1)");
  ASSERT_NE(at, c.end());
  EXPECT_EQ(strings(at, at + 4), (strings{"mysql_stmt_error(S1)", "mysql_error(H)",
                                          "mysql_errno(H)", "mysql_sqlstate(H)"}));
  EXPECT_EQ(q1->cursor(), nullptr);
}

TEST_F(failures, destructionReleasesAStatementLeftPrepared) {
  shim->fail("mysql_stmt_execute:2");
  EXPECT_NE(failure([this] { q1->open(); }), "(no failure)");
  shim->fail("");
  cleartrace();
  delete q1;
  q1 = nullptr;
  EXPECT_EQ(calls(), (strings{"mysql_stmt_close(S1)", "mysql_free_result(M1)"}));
}

}  // namespace
