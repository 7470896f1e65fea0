// Keys held down while a window that reports a failure appears: their
// repeats must not close the window before the user has read it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/failure/childprocess.hpp"
#include "e2e/keyboard/keyboardfixture.hpp"
#include "support/xserver.hpp"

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
  clickedit();
  fwtest::sendkeys(display(), "shift+23");  // Shift+Tab: from the edit to the button
  x(std::string("xdotool keydown ") + returnkey);
  std::this_thread::sleep_for(held);
  x(std::string("xdotool keyup ") + returnkey);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fwtest::windowstitled(display(), "Exception").size(), 1u);
  ASSERT_EQ(exceptionwindows().size(), 1u);
  EXPECT_TRUE(program->running());
  EXPECT_EQ(copied().rfind("tmsemysqlconnection1: Failed to prepare statement: ", 0), 0u);
  // Executed once: closing it leaves nothing else open.
  fwtest::sendkeys(display(), "Escape");
  ASSERT_TRUE(exceptionwindowsgone());
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fwtest::windowstitled(display(), "Exception").empty());
}

// The window system must forget a key that was released while another
// program had the focus, or the next press of it would count as a repeat.
TEST_P(heldreturn, a_key_released_elsewhere_is_pressed_afresh_when_the_focus_is_back) {
  start();
  // Another program's window, shown first: a window manager focuses it.
  Display* d = XOpenDisplay(display().c_str());
  ASSERT_NE(d, nullptr);
  const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  std::this_thread::sleep_for(200ms);
  clickedit();
  fwtest::sendkeys(display(), "shift+23");  // to the button

  dbtest::generallog mark(db->generallog());
  x(std::string("xdotool keydown ") + returnkey);
  std::this_thread::sleep_for(held);
  XSetInputFocus(d, other, RevertToParent, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(200ms);
  x(std::string("xdotool keyup ") + returnkey);
  // Back to the window; under a window manager by a click on an empty spot of
  // it, as a user comes back, which leaves the focus on the button.
  if (GetParam())
    x("xdotool mousemove " + std::to_string(windowx + 300) + " " + std::to_string(windowy + 60) + " click 1");
  else
    x("xdotool windowfocus --sync " + mainwindow);
  std::this_thread::sleep_for(200ms);
  x(std::string("xdotool key ") + returnkey);
  logentries twice = exchange();
  const logentries second = exchange();
  twice.insert(twice.end(), second.begin(), second.end());
  EXPECT_EQ(entriessince(mark, twice.size()), twice);
  XCloseDisplay(d);
}

INSTANTIATE_TEST_SUITE_P(places, heldreturn, ::testing::Values(false, true), fwtest::windowmanagername);

// The error boxes of a failed start-up without standard error.
class heldbeforebox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fwtest::xvfbavailable()) GTEST_SKIP() << "no Xvfb";
    fx = std::make_unique<fwtest::xserver>();
    // Keys held by XTEST stay down only while the server keeps running as it
    // is; it starts afresh when its last client leaves.
    holder = XOpenDisplay(display().c_str());
    ASSERT_NE(holder, nullptr);
    // Settings that name no server: the connect fails.
    const std::string config = ::testing::TempDir() + "heldbeforebox_config";
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/fenwright").c_str(), 0700);
    const std::string file = config + "/fenwright/connection.conf";
    std::ofstream(file) << "[connection]\nhost=\npassword=\n";
    ::chmod(file.c_str(), 0600);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("MYSQL_UNIX_PORT", (config + "/no-such-socket").c_str(), 1);
    // The failed connect's client handle is still held at the end.
    const char* asan = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
  }
  void TearDown() override {
    if (fx) x(std::string("xdotool keyup ") + returnkey);
    if (holder) XCloseDisplay(holder);
  }
  std::string display() const { return fx->display(); }
  std::string x(const std::string& command) const { return fwtest::xclient(display(), command); }
  // The one error box shown now, or empty.
  std::string onebox() {
    const auto ids = fwtest::waitforwindows(display(), "Error");
    return ids.size() == 1 ? ids[0] : std::string();
  }
  std::string geometry(const std::string& window) {
    const std::string info = x("xdotool getwindowgeometry " + window);
    const size_t at = info.find("Geometry:");
    return at == std::string::npos ? info : info.substr(at);
  }

  std::unique_ptr<fwtest::xserver> fx;
  Display* holder = nullptr;
};

TEST_F(heldbeforebox, the_box_of_a_failed_start_stays_while_the_key_repeats) {
  x(std::string("xdotool keydown ") + returnkey);
  fwtest::childprocess p({FENWRIGHT}, display(), "");
  const std::string box = onebox();
  ASSERT_FALSE(box.empty());
  std::this_thread::sleep_for(held);
  x(std::string("xdotool keyup ") + returnkey);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fwtest::windowstitled(display(), "Error"), std::vector<std::string>{box});
  EXPECT_TRUE(p.running());
  // A press made in the box dismisses it (and any box that follows).
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Return"), 1);
  EXPECT_EQ(p.waitexit(), 217);
}

// A key held from before the first box, then the press that dismisses it held
// on into the next box: neither box goes by a repeat.
TEST_F(heldbeforebox, a_key_held_into_the_next_box_does_not_dismiss_it) {
  x(std::string("xdotool keydown ") + returnkey);
  fwtest::childprocess p({STARTPROGRAM, "long"}, display(), "");
  const std::string first = onebox();
  ASSERT_FALSE(first.empty());
  const std::string firstgeometry = geometry(first);
  std::this_thread::sleep_for(held);
  ASSERT_EQ(fwtest::windowstitled(display(), "Error"), std::vector<std::string>{first});
  ASSERT_EQ(geometry(first), firstgeometry);

  // Released, then pressed again and held: the press dismisses the first box.
  x(std::string("xdotool keyup ") + returnkey);
  x(std::string("xdotool keydown ") + returnkey);
  std::string second;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       second.empty() && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms)) {
    for (const std::string& id : fwtest::windowstitled(display(), "Error"))
      if (geometry(id) != firstgeometry && geometry(id).rfind("Geometry:", 0) == 0) second = id;
  }
  ASSERT_FALSE(second.empty()) << "no second box";
  std::this_thread::sleep_for(held);
  x(std::string("xdotool keyup ") + returnkey);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(fwtest::windowstitled(display(), "Error"), std::vector<std::string>{second});
  EXPECT_TRUE(p.running());
  EXPECT_GE(fwtest::dismisswindows(p, display(), "Error", "Return"), 1);
  EXPECT_EQ(p.waitexit(), 217);
}

}  // namespace
