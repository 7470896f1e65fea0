// The X server goes away while the program runs: idle, with the edit's menu
// open, with the exception window open; on a bare server and under a window
// manager, which goes with it. The program ends as after a close
// (the transaction rolled back, the connection closed), then reports the lost
// display on standard error, and nothing else is written there; exit code 217.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/press/programfixture.hpp"

namespace {

using ::testing::MatchesRegex;

const std::string hex = "[0-9A-F]{16}";

std::string reportof(const std::string& line2) {
  return "An unhandled exception occurred at \\$" + hex + " :\r\n" + line2 +
         "\r\n(  \\$" + hex + "[^\r\n]*\r\n)+\r\n";
}

enum class opened { nothing, menu, exceptionwindow };

struct lostcase {
  opened what;
  bool underwindowmanager;
  const char* name;
};

class lostdisplaytest : public fwtest::programfixture,
                        public ::testing::WithParamInterface<lostcase> {
 protected:
  void SetUp() override {
    withwindowmanager = GetParam().underwindowmanager;
    programfixture::SetUp();
  }
  std::string lostreport() const {
    return reportof("eguierror : Connection to X display \"" + display() + "\" lost");
  }
};

TEST_P(lostdisplaytest, the_program_rolls_back_disconnects_and_reports_the_display) {
  // Gone before the program's transaction reads it, so that the press fails.
  if (GetParam().what == opened::exceptionwindow)
    dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  switch (GetParam().what) {
    case opened::nothing:
      break;
    case opened::menu:
      clickedit(3);
      ASSERT_TRUE(waitformenu()) << "the menu did not open";
      break;
    case opened::exceptionwindow:
      press();
      ASSERT_EQ(exceptionwindows().size(), 1u);
      break;
  }
  dbtest::generallog mark(db->generallog());
  fx->stop();
  EXPECT_EQ(program->waitexit(), 217);
  EXPECT_EQ(mark.waitfor(thread, "Quit"),
            (fwtest::logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
  EXPECT_THAT(fwtest::readfile(stderrfile), MatchesRegex(lostreport()));
}

INSTANTIATE_TEST_SUITE_P(
    while_open, lostdisplaytest,
    ::testing::Values(lostcase{opened::nothing, false, "idle"}, lostcase{opened::menu, false, "menu"},
                      lostcase{opened::exceptionwindow, false, "exceptionwindow"},
                      lostcase{opened::nothing, true, "idle_under_a_window_manager"},
                      lostcase{opened::exceptionwindow, true, "exceptionwindow_under_a_window_manager"}),
    [](const ::testing::TestParamInfo<lostcase>& info) { return std::string(info.param.name); });

// Without standard error the report would go into an error box, but the
// display it would open is gone; another X server that takes over the same
// name (perhaps another user's) is shown nothing.
class lostdisplaywithoutstderr : public fwtest::programfixture {
 protected:
  void TearDown() override {
    if (replacement > 0) {
      ::kill(replacement, SIGTERM);
      ::waitpid(replacement, nullptr, 0);
    }
    programfixture::TearDown();
  }
  // Starts another X server under the lost one's name; true once it listens.
  // False when it could not take the name (a test beside this one may have
  // started a server of its own under it).
  bool replacedisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    replacement = ::fork();
    if (replacement == 0) {
      ::dup2(ready[1], 3);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", display().c_str(), "-displayfd", "3", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // It writes the display's number once it listens, and nothing if it ends.
    char number[16];
    const ssize_t n = ::read(ready[0], number, sizeof number);
    ::close(ready[0]);
    return n > 0;
  }
  pid_t replacement = -1;
};

TEST_F(lostdisplaywithoutstderr, no_error_box_goes_to_a_server_that_took_over_the_name) {
  start([] { ::close(2); });
  fx->stop();
  // When the name went to another test's server first, the program still
  // must end without waiting in an error box there: an error box would hold
  // it until someone dismissed it.
  const bool replaced = replacedisplay();
  EXPECT_EQ(program->waitexit(), 217);
  if (replaced) {
    EXPECT_TRUE(fwtest::windowstitled(display(), "Error").empty());
  }
}

}  // namespace
