// Popup menus on a real X server, driven by xdotool as a user would.
#include <gtest/gtest.h>

#include "gui/x11/popupmenu.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <memory>

#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

class x11popupmenutest : public testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xwininfo");
    server = std::make_unique<fwtest::xserver>();
    display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (helper > 0) waitpid(helper, nullptr, 0);
    if (display) XCloseDisplay(display);
  }
  // Runs the shell command in the background once the menu holds the
  // keyboard and the pointer, so that what it sends goes to the menu.
  void later(const std::string& command) {
    XSync(display, False);  // the last menu's grab is gone before the probe looks
    helper = fork();
    if (helper == 0) {
      setenv("DISPLAY", server->display().c_str(), 1);
      if (!waitforgrab(server->display())) _exit(126);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The menu takes the keyboard last: once it has, a grab of our own is
  // refused. Each probe holds the keyboard for a round trip only; the menu
  // tries again when it meets it.
  static bool waitforgrab(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return false;
    bool grabbed = false;
    for (int i = 0; i < 500 && !grabbed; ++i) {
      const int r = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
      if (r == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
      XSync(d, False);
      grabbed = r == AlreadyGrabbed;
      if (!grabbed) usleep(20000);
    }
    XCloseDisplay(d);
    return grabbed;
  }

  std::vector<menuentry> gridentries() {
    return {{u"&Insert Row\t(Ctrl+Ins)", true, {}},
            {u"&Append Row\t(Shift+Ctrl+Ins)", true, {}},
            {u"&Delete Row\t(Ctrl+Del)", false, {}}};
  }

  std::unique_ptr<fwtest::xserver> server;
  Display* display = nullptr;
  pid_t helper = -1;
};

TEST_F(x11popupmenutest, keyboardchoosesenabledentriesonly) {
  x11popupmenu menu(display);
  // The third entry is disabled: the third Down wraps round to the first.
  later("xdotool key Down Down Down Return");
  EXPECT_EQ(menu.show(gridentries(), 100, 100), 0);
  waitpid(helper, nullptr, 0);
  later("xdotool key Down Down Return");
  EXPECT_EQ(menu.show(gridentries(), 100, 100), 1);
  waitpid(helper, nullptr, 0);
  later("xdotool key a");  // the accelerator letter of "&Append Row"
  EXPECT_EQ(menu.show(gridentries(), 100, 100), 1);
  waitpid(helper, nullptr, 0);
  later("xdotool key d Escape");  // "&Delete Row" is disabled
  EXPECT_EQ(menu.show(gridentries(), 100, 100), -1);
}

TEST_F(x11popupmenutest, windowisanoverrideredirectpopupandaclickoutsidedismisses) {
  x11popupmenu menu(display);
  auto entries = gridentries();
  int w = menu.menuwidth(entries), h = menu.menuheight(entries);
  EXPECT_EQ(h, 4 + 3 * menu.rowheight());
  // The helper reads the window's geometry while the menu is open, then clicks
  // the first entry; the output goes to a file we read afterwards.
  char name[] = "/tmp/fwpopupXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  later("id=$(xdotool search --classname popupmenu | head -n1); xwininfo -id $id > " +
        std::string(name) + "; xdotool mousemove 110 108 click 1");
  EXPECT_EQ(menu.show(entries, 100, 100), 0);
  waitpid(helper, nullptr, 0);
  FILE* f = fopen(name, "r");
  ASSERT_NE(f, nullptr);
  std::string info;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, f)) info += buffer;
  fclose(f);
  unlink(name);
  EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
  EXPECT_NE(info.find("Width: " + std::to_string(w)), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(h)), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left X:  100"), std::string::npos) << info;

  later("xdotool mousemove 10 10 click 1");
  EXPECT_EQ(menu.show(entries, 100, 100), -1);
}

TEST(menuentries, textsplitsintocaptionshortcutandaccelerator) {
  menuentry e{menuentrytext(u"Cu&t", u"Ctrl+X"), true, {}};
  EXPECT_EQ(e.text, u"Cu&t\t(Ctrl+X)");
  EXPECT_EQ(e.caption(), u"Cu&t");
  EXPECT_EQ(e.shortcuttext(), u"(Ctrl+X)");
  EXPECT_EQ(e.accelerator(), u't');
  EXPECT_EQ((menuentry{u"A && B", true, {}}).accelerator(), 0);
}

}  // namespace
