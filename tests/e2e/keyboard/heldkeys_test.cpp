// A key held down while the exception window appears: its repeats must not
// close the window before the user has read it; and a key let go while the
// focus was elsewhere is pressed afresh.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "e2e/keyboard/keyboardfixture.hpp"

#include <X11/Xlib.h>  // after the tests' headers: its macros clash with theirs

namespace {

using namespace std::chrono_literals;
using fwtest::logentries;

constexpr const char* returnkey = "36";

// Long enough for the keyboard's repeat to set in and run (it starts after
// 660 ms on the X server's default settings).
constexpr auto held = 1200ms;

class heldreturn : public fwtest::keyboardfixture {};

TEST_P(heldreturn, held_on_the_button_opens_the_exception_window_and_it_stays_open) {
  // The press then fails on the server's side.
  dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  focusedit();
  fwtest::sendkeys(display(), "shift+23");  // Shift+Tab: from the edit to the button
  x(std::string("xdotool keydown ") + returnkey);
  std::this_thread::sleep_for(held);
  x(std::string("xdotool keyup ") + returnkey);
  handledall();
  EXPECT_EQ(fwtest::windowstitled(display(), "Exception").size(), 1u);
  ASSERT_EQ(exceptionwindows().size(), 1u);
  EXPECT_TRUE(program->running());
  EXPECT_EQ(copied().rfind("tmsemysqlconnection1: Failed to prepare statement: ", 0), 0u);
  // Executed once: closing it leaves nothing else open.
  fwtest::sendkeys(display(), "Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  handledall();
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
}

// The window system must forget a key that was released while another
// program had the focus, or the next press of it would count as a repeat.
TEST_P(heldreturn, a_key_released_elsewhere_is_pressed_afresh_when_the_focus_is_back) {
  start();
  // Another program's window, shown first: a window manager focuses it.
  const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display().c_str()),
                                                               &XCloseDisplay);
  ASSERT_TRUE(connection);
  Display* d = connection.get();
  const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  if (GetParam()) {
    ASSERT_TRUE(fwtest::waitfocus(display(), std::to_string(other)));
  }
  focusedit();
  fwtest::sendkeys(display(), "shift+23");  // to the button

  dbtest::generallog mark(db->generallog());
  x(std::string("xdotool keydown ") + returnkey);
  std::this_thread::sleep_for(held);
  XSetInputFocus(d, other, RevertToParent, CurrentTime);
  XSync(d, False);
  handledall();  // the focus's loss
  x(std::string("xdotool keyup ") + returnkey);
  // Back to the window; under a window manager by a click on an empty spot of
  // it, as a user comes back, which leaves the focus on the button.
  if (GetParam()) {
    x("xdotool mousemove " + std::to_string(windowx + 300) + " " + std::to_string(windowy + 60) + " click 1");
    // The window manager hands the focus on in its own time.
    ASSERT_TRUE(fwtest::waitfocus(display(), mainwindow));
  } else {
    x("xdotool windowfocus --sync " + mainwindow);
  }
  handledall();  // the focus back
  x(std::string("xdotool key ") + returnkey);
  logentries twice = exchange();
  const logentries second = exchange();
  twice.insert(twice.end(), second.begin(), second.end());
  EXPECT_EQ(entriessince(mark, twice.size()), twice);
}

INSTANTIATE_TEST_SUITE_P(places, heldreturn, ::testing::Values(false, true), fwtest::windowmanagername);

}  // namespace
