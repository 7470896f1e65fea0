// A connection that the server ends between two presses: the press that finds
// it gone is shown and the program goes on, without connecting again; the
// rollback at the end then fails and the program ends through its report.
// Rows that fail part-way, refused by the client library, cut off by the
// server or failed by it, are shown with their reason. A rollback that fails
// leaves the rest of the form undestroyed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "e2e/press/programfixture.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

class faultstest : public fwtest::programfixture {};

const std::string hex = "[0-9A-F]{16}";

TEST_F(faultstest, a_killed_connection_fails_the_next_presses_and_the_rollback_at_the_end) {
  dbtest::generallog whole(db->generallog());
  start();
  press();
  ASSERT_EQ(edittext(), "active false");

  dbtest::adminquery("KILL " + std::to_string(thread));
  std::string clienttext;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1) + " after the kill");
    press();
    ASSERT_EQ(exceptionwindows().size(), 1u);
    const std::string shown = copied();
    // The client library's own text in the connection's message form, and the
    // same text at the next press: nothing connected again in between.
    const std::string prefix = "tmsemysqlconnection1: Failed to prepare statement: ";
    ASSERT_THAT(shown, StartsWith(prefix));
    const std::string message = shown.substr(0, shown.find("\r\n"));
    if (i == 0) clienttext = message.substr(prefix.size());
    EXPECT_THAT(clienttext, AnyOf("Server has gone away", "Lost connection to server during query"));
    EXPECT_EQ(message, prefix + clienttext);
    EXPECT_THAT(shown, StartsWith(message + "\r\nAn exception occurred at $"));
    EXPECT_THAT(shown, HasSubstr("\r\nemysqlerror : " + message + "\r\n"));
    x("xdotool key Escape");
    ASSERT_TRUE(exceptionwindowsgone());
    EXPECT_EQ(edittext(), "active false");
    EXPECT_TRUE(program->running());
  }

  closemainwindow();
  EXPECT_EQ(program->waitexit(), 217);
  const std::string report = fwtest::readfile(stderrfile);
  EXPECT_THAT(report, MatchesRegex("An unhandled exception occurred at \\$" + hex + " :\r\n"
                                   "emysqlerror : tmsemysqlconnection1: Failed to rollback transaction: "
                                   "[^\r\n]+\r\n(  \\$" + hex + "[^\r\n]*\r\n)+\r\n"));

  int connects = 0;
  for (const dbtest::logentry& e : whole.entries())
    if (e.command == "Connect" && e.argument.rfind("bramwit_quillmark@", 0) == 0) ++connects;
  EXPECT_EQ(connects, 1) << "the program connected again";
}

// The client library (through the tests' shim) refuses the third row of the
// query's first open: the query has reached its browse state by then, so its
// own link closes it and releases the statement before the failure is shown.
TEST_F(faultstest, a_fetch_failing_part_way_is_shown_after_the_query_closed_itself) {
  ::setenv("LD_LIBRARY_PATH", SHIMLIBDIR, 1);
  // Index information: its one row and the end; then the query's rows.
  ::setenv("FENWRIGHT_SHIM_FAIL", "mysql_stmt_fetch:5", 1);
  start();
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("FENWRIGHT_SHIM_FAIL");
  typeinedit("kept text");

  dbtest::generallog failed(db->generallog());
  press();
  ASSERT_EQ(exceptionwindows().size(), 1u);
  EXPECT_THAT(copied(), StartsWith("tmsemysqlconnection1: Error fetching row data: fenwright shim "
                                   "refuses mysql_stmt_fetch\r\nAn exception occurred at $"));
  EXPECT_EQ(entriessince(failed, exchange().size()), exchange());
  x("xdotool key Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  EXPECT_EQ(edittext(), "kept text");

  dbtest::generallog again(db->generallog());
  press();
  EXPECT_EQ(edittext(), "active false");
  EXPECT_EQ(entriessince(again, exchange().size()), exchange());
}

// The server ends the connection while a million rows arrive: the client
// library records why on the client connection, and the window shows it.
TEST_F(faultstest, a_connection_killed_while_the_rows_arrive_is_shown_with_its_reason) {
  dbtest::adminquery("INSERT INTO bramwit_quillmark.smalltable "
                     "SELECT seq, NULL FROM bramwit_quillmark.seq_5_to_1000000");
  // The program stops reading at its thousandth row (the index information
  // takes the first two fetches) until the connection has been ended, so
  // that the rows fill the socket and the server waits on it, however fast
  // the program reads.
  const std::string released = workdir + "/killed";
  ::setenv("LD_LIBRARY_PATH", SHIMLIBDIR, 1);
  ::setenv("FENWRIGHT_SHIM_HOLD", ("mysql_stmt_fetch:1002:" + released).c_str(), 1);
  start();
  ::unsetenv("LD_LIBRARY_PATH");
  ::unsetenv("FENWRIGHT_SHIM_HOLD");
  // Waits on the server until the rows of the press fill the socket to the
  // program (their header is read by then, and the rest must come through
  // the fetch), then ends the connection and lets the program read on;
  // gives up after half a minute.
  const std::string t = std::to_string(thread);
  const std::string killfile = workdir + "/kill.sql";
  std::ofstream(killfile) << "DELIMITER //\nBEGIN NOT ATOMIC DECLARE n INT DEFAULT 0; "
                             "WHILE n < 30000 AND NOT EXISTS (SELECT 1 FROM "
                             "information_schema.PROCESSLIST WHERE ID = " << t << " AND STATE = "
                             "'Writing to net' AND INFO = 'select * from smalltable') DO "
                             "DO SLEEP(0.001); SET n = n + 1; END WHILE; KILL " << t << "; END//\n";
  FILE* killer = ::popen((std::string(std::getenv("FENWRIGHT_TEST_DB_ADMIN")) + " <" + killfile +
                          " >/dev/null 2>&1; touch " + released).c_str(), "w");
  ASSERT_NE(killer, nullptr);
  press();
  ASSERT_EQ(exceptionwindows().size(), 1u);
  ::pclose(killer);
  const std::string shown = copied();
  const std::string prefix = "tmsemysqlconnection1: Error fetching row data: ";
  ASSERT_THAT(shown, StartsWith(prefix));
  const std::string reason = shown.substr(prefix.size(), shown.find("\r\n") - prefix.size());
  EXPECT_THAT(reason, AnyOf("Connection was killed", "Lost connection to server during query",
                            "Server has gone away"));
  EXPECT_THAT(shown, HasSubstr("\r\nemysqlerror : " + prefix + reason + "\r\n"));
  x("xdotool key Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  EXPECT_TRUE(program->running());
  closemainwindow();
  EXPECT_EQ(program->waitexit(), 217);  // the rollback finds the connection gone
}

// The server fails the third row of a result (a subquery of the view that
// gives two rows there): the window shows the server's own reason, and the
// connection goes on as before.
TEST_F(faultstest, a_server_error_part_way_through_the_rows_is_shown_with_its_reason) {
  dbtest::adminquery("RENAME TABLE bramwit_quillmark.smalltable TO bramwit_quillmark.smallrows; "
                     "CREATE VIEW bramwit_quillmark.smalltable AS SELECT intcol, "
                     "(SELECT 1 UNION ALL SELECT 2 WHERE intcol > 2) AS txtcol "
                     "FROM bramwit_quillmark.smallrows");
  start();
  typeinedit("kept text");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    press();
    ASSERT_EQ(exceptionwindows().size(), 1u);
    const std::string message =
        "tmsemysqlconnection1: Error fetching row data: Subquery returns more than 1 row";
    const std::string shown = copied();
    EXPECT_THAT(shown, StartsWith(message + "\r\nAn exception occurred at $"));
    EXPECT_THAT(shown, HasSubstr("\r\nemysqlerror : " + message + "\r\n"));
    x("xdotool key Escape");
    ASSERT_TRUE(exceptionwindowsgone());
    EXPECT_EQ(edittext(), "kept text");
  }
  closemainwindow();
  EXPECT_EQ(program->waitexit(), 0);
  EXPECT_EQ(fwtest::readfile(stderrfile), "");
}

// The rollback at the end fails (the client library, through the tests' shim,
// sends a statement the server refuses): the failure leaves the form's
// destruction, so the data source and the connection are not destroyed and
// the client connection is not closed; the report tells the rollback's
// failure and the exit code is 217. Also when the end comes from the lost
// display, whose own failure would be raised after the destruction.
class failedrollbacktest : public fwtest::programfixture,
                           public ::testing::WithParamInterface<bool> {};

TEST_P(failedrollbacktest, leaves_the_connection_open_and_ends_with_the_report) {
  const bool lostdisplay = GetParam();
  dbtest::shimsession shim(SHIMLIBDIR "/..", "full");
  shim.fail("mysql_query");
  ::setenv("LD_LIBRARY_PATH", SHIMLIBDIR, 1);
  start();
  ::unsetenv("LD_LIBRARY_PATH");
  shim.cleartrace();

  dbtest::generallog end(db->generallog());
  if (lostdisplay) fx->stop();
  else closemainwindow();
  EXPECT_EQ(program->waitexit(), 217);
  EXPECT_THAT(fwtest::readfile(stderrfile),
              MatchesRegex("An unhandled exception occurred at \\$" + hex + " :\r\n"
                           "emysqlerror : tmsemysqlconnection1: Failed to rollback transaction: "
                           "You have an error in your SQL syntax[^\r\n]+\r\n(  \\$" + hex +
                           "[^\r\n]*\r\n)+\r\n"));
  // The failed rollback and its error check, and nothing after: no close.
  EXPECT_EQ(shim.calls(), (std::vector<std::string>{"mysql_query(mysql1, \"ROLLBACK\")",
                                                    "mysql_error(mysql1)", "mysql_errno(mysql1)",
                                                    "mysql_sqlstate(mysql1)"}));
  // The server saw the refused statement and no Quit.
  EXPECT_EQ(end.waitfor(thread, "Quit", 1s),
            (fwtest::logentries{{thread, "Query", "fenwright shim refuses this statement"}}));
}

INSTANTIATE_TEST_SUITE_P(at_the_end, failedrollbacktest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "after_the_display_was_lost" : "after_a_close");
                         });

}  // namespace
