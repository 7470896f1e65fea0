/*
 * Runs a small window program on an X server started for each test, makes its button handler or
 * its start-up fail, and checks what a user then meets. The fixture starts the program, presses
 * its button with xdotool and finds windows by title: "failures" is the main window, "Exception"
 * the one shown for a failed handler, "Error" the box for a failed start. Since the program runs
 * in another process, the tests poll for windows that should come or go. Before claiming that
 * something did not happen, they call handledall(), as the input might otherwise still be waiting
 * unread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/failure/childprocess.hpp"
#include "support/need.hpp"
#include "support/roundtrip.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

class handlerfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xclip");
    fx = std::make_unique<fwtest::xserver>();
  }
  std::string display() const { return fx->display(); }
  std::string x(const std::string& command) const { return fwtest::xclient(display(), command); }

  // Each test's program writes its standard error to a file of its own, kept for
  // a look after a failure.
  static std::string stderrfile() {
    // The cases of one test share this file and each start truncates it, so only the last
    // program's output remains.
    return ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_stderr.txt";
  }
  // Starts the program, waits for its main window and presses its button.
  std::unique_ptr<fwtest::childprocess> startandpress(const std::string& failure) {
    auto p = std::make_unique<fwtest::childprocess>(std::vector<std::string>{HANDLERPROGRAM, failure},
                                                    display(), stderrfile());
    // EXPECT, since ASSERT cannot be used in a function that returns a value; callers check for
    // the window they need themselves.
    EXPECT_EQ(fwtest::waitforwindows(display(), "failures").size(), 1u);
    // The main window's client area is placed at (100, 100); the button at (20, 20) in it.
    x("xdotool mousemove 200 135 click 1");
    return p;
  }
  std::string clipboard() const { return x("xclip -selection clipboard -o"); }
  // The program has handled everything sent to it so far (support/roundtrip.hpp).
  void handledall() const {
    const auto main = fwtest::windowstitled(display(), "failures");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(main.size(), 1u);
    EXPECT_TRUE(fwtest::programhandledall(display(), main[0])) << "the program did not answer";
  }
  // What the close box sends: WM_DELETE_WINDOW in WM_PROTOCOLS.
  void sendclose(const std::string& id) const {
    Display* d = XOpenDisplay(display().c_str());
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(std::stoul(id));
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 data is passed to Xlib as longs, whatever their size.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    // XCloseDisplay then flushes it, so no XFlush is needed.
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XCloseDisplay(d);
  }
  bool waitgone(const std::string& title) const {
    // 100 polls with 50 ms between them: about five seconds, plus the time xdotool takes.
    for (int i = 0; i < 100; ++i) {
      if (fwtest::windowstitled(display(), title).empty()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::unique_ptr<fwtest::xserver> fx;
};

const std::string hex = "[0-9A-F]{16}";

struct shownfailure {
  const char* failure;
  // Put into a regular expression unescaped, so it must hold no special characters.
  const char* classline;  // class and message
  const char* closekey;   // how the window is then closed
};

TEST_F(handlerfixture, a_failure_shows_one_exception_window_whose_copy_holds_the_detail) {
  const shownfailure cases[] = {
      {"mysql", "emysqlerror : tmsemysqlconnection1: Server connect failed: Unknown server host", "Return"},
      {"nullwrite", "EAccessViolation : Access violation", "space"},
      {"intdiv", "EDivByZero : Division by zero", "o"},
      {"floatoverflow", "EOverflow : Floating point overflow", "Escape"},
  };
  for (const shownfailure& c : cases) {
    SCOPED_TRACE(c.failure);
    auto p = startandpress(c.failure);
    const auto windows = fwtest::waitforwindows(display(), "Exception");
    ASSERT_EQ(windows.size(), 1u);
    // The message is what follows the first " : ". For "EDivByZero : Division by zero" that is
    // "Division by zero"; the later colons of the mysql line have no space before them and stay in
    // the message.
    const std::string message = std::string(c.classline).substr(std::string(c.classline).find(" : ") + 3);
    // The keys below are sent without a window id and go to whatever has the focus.
    EXPECT_TRUE(fwtest::waitfocus(display(), windows[0]));
    x("xdotool key --clearmodifiers ctrl+c");
    std::string copied;
    // An X selection is served by the program that owns it. The previous case's program was killed
    // when its p went out of scope, so text found here is this program's copy.
    for (int i = 0; i < 50 && copied.empty(); ++i) {
      copied = clipboard();
      if (copied.empty()) std::this_thread::sleep_for(50ms);
    }
    EXPECT_THAT(copied, ::testing::MatchesRegex(message + "\r\nAn exception occurred at \\$" + hex + " :\r\n" +
                                                 c.classline + "\r\n(  \\$" + hex + "[^\r\n]*\r\n)+"));
    x(std::string("xdotool key ") + c.closekey);
    for (int i = 0; i < 100 && !fwtest::windowstitled(display(), "Exception").empty(); ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
    // The program goes on: its window is there, and the next press shows the next failure.
    EXPECT_TRUE(p->running());
    // The button covers x 120 to 280 and y 120 to 150 on the screen, so this is its middle.
    x("xdotool mousemove 200 135 click 1");
    EXPECT_EQ(fwtest::waitforwindows(display(), "Exception").size(), 1u);
    x("xdotool mousemove 200 135 click 1");  // the click goes to no other window of the program
    // Without this round trip the count below could be taken before the click was handled, and
    // would prove nothing.
    handledall();
    EXPECT_EQ(fwtest::windowstitled(display(), "Exception").size(), 1u);
  }
}

TEST_F(handlerfixture, the_ok_button_closes_the_window_with_a_click) {
  auto p = startandpress("mysql");
  const auto windows = fwtest::waitforwindows(display(), "Exception");
  ASSERT_EQ(windows.size(), 1u);
  // Click the middle of the button row, at the window's bottom.
  const std::string geometry = x("xdotool getwindowgeometry " + windows[0]);
  int wx = 0, wy = 0, cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Position:"), "Position: %d,%d", &wx, &wy), 2);
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", &cx, &cy), 2);
  // The position is the window's top left corner: at 100,200 with size 300x150 the click lands at
  // 250,330, 20 pixels above the bottom edge.
  x("xdotool mousemove " + std::to_string(wx + cx / 2) + " " + std::to_string(wy + cy - 20) + " click 1");
  for (int i = 0; i < 100 && !fwtest::windowstitled(display(), "Exception").empty(); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
  EXPECT_TRUE(p->running());
}

TEST_F(handlerfixture, the_close_box_ends_it_and_a_close_of_the_main_window_meanwhile_changes_nothing) {
  auto p = startandpress("mysql");
  const auto windows = fwtest::waitforwindows(display(), "Exception");
  ASSERT_EQ(windows.size(), 1u);
  const auto mainwindow = fwtest::windowstitled(display(), "failures");
  ASSERT_EQ(mainwindow.size(), 1u);
  sendclose(mainwindow[0]);
  handledall();
  // Compares ids, not just counts, so a window closed and shown anew would fail too.
  EXPECT_EQ(fwtest::windowstitled(display(), "Exception"), windows);
  EXPECT_EQ(fwtest::windowstitled(display(), "failures"), mainwindow);
  sendclose(windows[0]);
  EXPECT_TRUE(waitgone("Exception"));
  EXPECT_TRUE(p->running());
  // Now the main window's close box ends the program as usual.
  sendclose(mainwindow[0]);
  EXPECT_EQ(p->waitexit(), 0);
}

TEST_F(handlerfixture, a_failed_start_shows_one_error_box_after_the_main_window_is_gone_and_ends_with_217) {
  // The empty file name closes descriptor 2 in the child, which leaves the program no standard
  // error to report to.
  fwtest::childprocess p({HANDLERPROGRAM, "startfail"}, display(), "");
  const auto boxes = fwtest::waitforwindows(display(), "Error");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(fwtest::windowstitled(display(), "failures").empty());
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
  EXPECT_TRUE(p.running());
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Return"), 1);
  EXPECT_EQ(p.waitexit(), 217);
}

TEST_F(handlerfixture, a_failed_start_with_standard_error_writes_the_report_there) {
  const std::string file = ::testing::TempDir() + "startfail_stderr.txt";
  fwtest::childprocess p({HANDLERPROGRAM, "startfail"}, display(), file);
  // The report is read only after the program has ended, when it is complete.
  ASSERT_EQ(p.waitexit(), 217);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(report, ::testing::MatchesRegex("An unhandled exception occurred at \\$" + hex + " :\r\n"
                                              "emysqlerror : tmsemysqlconnection1: Server connect failed: "
                                              "Unknown server host\r\n(  \\$" + hex + "[^\r\n]*\r\n)+\r\n"));
}

TEST_F(handlerfixture, an_abort_shows_nothing_and_the_program_goes_on) {
  auto p = startandpress("abort");
  // The press must have been handled before the missing window means anything.
  handledall();
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
  EXPECT_TRUE(p->running());
}

}  // namespace
