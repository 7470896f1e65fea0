// Presses of "Set Query Active" in the running program, with what the edit
// shows and what the server receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "e2e/press/programfixture.hpp"

namespace {

using fwtest::logentries;
using ::testing::StartsWith;

class presstest : public fwtest::programfixture {};

TEST_F(presstest, every_press_repeats_the_whole_exchange_and_shows_active_false) {
  start();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("press " + std::to_string(i + 1));
    dbtest::generallog mark(db->generallog());
    press();
    EXPECT_EQ(edittext(), "active false");
    EXPECT_EQ(entriessince(mark, exchange().size()), exchange());
  }
}

TEST_F(presstest, a_failed_press_is_shown_the_edit_keeps_its_text_and_the_next_press_succeeds) {
  // Dropped before the program's transaction reads it: afterwards the
  // transaction's metadata lock would hold the drop back until it ends.
  dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  typeinedit("kept text");
  ASSERT_EQ(edittext(), "kept text");

  dbtest::generallog failed(db->generallog());
  press();
  ASSERT_EQ(exceptionwindows().size(), 1u);
  const std::string shown = copied();
  EXPECT_THAT(shown, StartsWith("tmsemysqlconnection1: Failed to prepare statement: "
                                "Table 'bramwit_quillmark.smalltable' doesn't exist\r\n"
                                "An exception occurred at $"));
  EXPECT_THAT(shown, ::testing::HasSubstr("\r\nemysqlerror : tmsemysqlconnection1: Failed to prepare "
                                          "statement: Table 'bramwit_quillmark.smalltable' doesn't exist\r\n"));
  // The handler and the program body are the program's own routines on this
  // road; the platform's frames give their addresses alone.
  const std::vector<std::string> named = fwtest::namedbacktracelines(shown);
  ASSERT_FALSE(named.empty());
  EXPECT_EQ(named[0], "  tmainfo::btnexec(tobject*),  line " +
                          std::to_string(fwtest::sourceline("src/app/main.cpp", "q1->setactive(true)")) +
                          " of src/app/main.cpp");
  for (const std::string& line : named)
    EXPECT_THAT(line, ::testing::MatchesRegex("  [^ ].*,  line [0-9]+ of src/app/[a-z_]+\\.cpp"));
  // The server logs no statement that it refused to prepare, and nothing else was sent.
  EXPECT_EQ(entriessince(failed, 0), logentries{});
  x("xdotool key Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  EXPECT_EQ(edittext(), "kept text");

  dbtest::adminquery(
      "CREATE TABLE bramwit_quillmark.smalltable (intcol int PRIMARY KEY, txtcol text);"
      "INSERT INTO bramwit_quillmark.smalltable VALUES (1, 'one'), (2, NULL);");
  dbtest::generallog again(db->generallog());
  press();
  EXPECT_EQ(edittext(), "active false");
  EXPECT_EQ(entriessince(again, exchange().size()), exchange());

  dbtest::generallog end(db->generallog());
  closemainwindow();
  EXPECT_EQ(program->waitexit(), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"), (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
  EXPECT_EQ(fwtest::readfile(stderrfile), "");
}

// While the server holds the first press back, a second press and a close
// request queue up behind it: each press runs whole, one after the other, and
// the close comes last.
TEST_F(presstest, presses_and_a_close_behind_a_waiting_press_run_after_it_in_order) {
  start();
  FILE* lock = ::popen((std::string(std::getenv("FENWRIGHT_TEST_DB_ADMIN")) +
                        " -e 'LOCK TABLES bramwit_quillmark.smalltable WRITE; SELECT SLEEP(3); "
                        "UNLOCK TABLES' >/dev/null 2>&1")
                           .c_str(),
                       "w");
  ASSERT_NE(lock, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dbtest::adminquery("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                            "WHERE INFO LIKE 'SELECT SLEEP%'") != "1\n" &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  dbtest::generallog mark(db->generallog());
  press();
  press();
  closemainwindow();
  // The first press's statement waits for the lock on the server: from then
  // on the program is inside that press, and the log shows how far it came.
  const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                              std::to_string(thread) + " AND STATE LIKE '%lock%'";
  const auto heldback = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dbtest::adminquery(waiting) != "1\n" && std::chrono::steady_clock::now() < heldback)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(dbtest::adminquery(waiting), "1\n") << "the first press does not wait for the lock";
  EXPECT_LT(mark.entries(thread).size(), exchange().size()) << "the first press was not held back";
  ::pclose(lock);
  EXPECT_EQ(program->waitexit(), 0);
  logentries expected = exchange();
  const logentries second = exchange();
  expected.insert(expected.end(), second.begin(), second.end());
  expected.push_back({thread, "Query", "ROLLBACK"});
  expected.push_back({thread, "Quit", ""});
  EXPECT_EQ(mark.waitfor(thread, "Quit"), expected);
}

}  // namespace
