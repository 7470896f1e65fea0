// A connection that the server ends between two presses: the press that finds
// it gone is shown and the program goes on, without connecting again; the
// rollback at the end then fails and the program ends through its report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/press/programfixture.hpp"

namespace {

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
  EXPECT_THAT(copied(), StartsWith("tmsemysqlconnection1: Error fetching row data: \r\n"
                                   "An exception occurred at $"));
  EXPECT_EQ(entriessince(failed, exchange().size()), exchange());
  x("xdotool key Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  EXPECT_EQ(edittext(), "kept text");

  dbtest::generallog again(db->generallog());
  press();
  EXPECT_EQ(edittext(), "active false");
  EXPECT_EQ(entriessince(again, exchange().size()), exchange());
}

}  // namespace
