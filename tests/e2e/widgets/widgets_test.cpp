// The widgets under a real X server: keyboard focus, typing, the clipboard
// with xclip as the other client, popup menus and a screenshot. They run
// against the real program when the test database server is there, and
// always against a program with the same widgets and no database. Each runs
// on the test's own Xvfb, which has no window manager, so the window lies
// exactly at its stored place.
// gtest first: X's None macro would spoil its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/need.hpp"
#include "support/roundtrip.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

// Where the main window's client area lies on the screen.
constexpr int windowx = 160, windowy = 581;

struct programkind {
  const char* name;  // also the window's class instance name
  const char* path;
  bool database;        // needs the test database server
  const char* pressed;  // what its button writes into the edit, first and second time
  const char* pressedagain;
};

void PrintTo(const programkind& kind, std::ostream* out) { *out << kind.name; }

const programkind programs[] = {
    {"e2e_widgetsprogram", WIDGETSPROGRAM, false, "pressed 1", "pressed 2"},
    {"fenwright", FENWRIGHTPROGRAM, true, "active false", "active false"},
};

class widgetstest : public testing::TestWithParam<programkind> {
 protected:
  void SetUp() override {
    const programkind& kind = GetParam();
    FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xclip", "import", "identify");
    if (kind.database) {
      FWTEST_NEED(!std::string_view(kind.path).empty(), "the program fenwright (not part of this build)");
      FWTEST_NEED(std::getenv("FENWRIGHT_TEST_DB_SOCKET"),
                  "the private database server (scripts/lib/dbserver.sh; FENWRIGHT_TEST_DB_SOCKET is not set)");
    }
    if (kind.database) writesettings();
    server = std::make_unique<fwtest::xserver>();
    display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    pid = fork();
    if (pid == 0) {
      setenv("DISPLAY", server->display().c_str(), 1);
      if (!configdir.empty()) setenv("XDG_CONFIG_HOME", configdir.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(kind.path)};
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kind.path, argv.data());
      _exit(127);
    }
    window = waitforwindow(kind.name);
    ASSERT_NE(window, 0u) << "the program's window did not appear";
    // The real program connects before its loop runs: its answer shows the loop.
    ASSERT_NO_FATAL_FAILURE(handledall());
    // Focus it as a window manager would; the first activation focuses the grid.
    run("xdotool windowfocus --sync " + std::to_string(window));
    ASSERT_NO_FATAL_FAILURE(handledall());
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (display) XCloseDisplay(display);
    server.reset();
    if (!configdir.empty()) std::filesystem::remove_all(configdir);
  }

  // The installation's settings for the test server: the socket comes from
  // the client library's environment, the password from the server's helper.
  void writesettings() {
    char dir[] = "/tmp/fwwidgetsconfXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    configdir = dir;
    std::filesystem::create_directories(configdir + "/fenwright");
    const std::string file = configdir + "/fenwright/connection.conf";
    const char* password = std::getenv("FENWRIGHT_TEST_DB_PASSWORD");
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string text = "[connection]\nhost=\npassword=" + std::string(password ? password : "") + "\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }

  std::string run(const std::string& command) {
    std::string full = "export DISPLAY=" + server->display() + "; " + command;
    std::string out;
    FILE* p = popen(full.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Sends the keys and waits until the program has handled them; not for a
  // key that opens a menu, which holds the program's events until it closes.
  void keys(const std::string& names) {
    run("xdotool key --delay 30 " + names);
    handledall();
  }
  void handledall() {
    ASSERT_TRUE(fwtest::programhandledall(server->display(), window)) << "the program did not answer";
  }
  std::string clipboard() { return run("xclip -o -selection clipboard"); }
  bool menushown() {
    return !run("xdotool search --onlyvisible --classname '^popupmenu$' 2>/dev/null").empty();
  }

  // The first viewable window whose class hint's instance name matches (the
  // program's windows: its file name; the menus: "popupmenu"), or 0 after the
  // time-out.
  Window waitforwindow(const std::string& name, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string found =
          run("xdotool search --onlyvisible --classname '^" + name + "$' 2>/dev/null | head -n1");
      if (!found.empty()) return static_cast<Window>(std::stoul(found));
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  int height(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display, w, &a) ? a.height : -1;
  }
  void rightclick(int x, int y) {
    run("xdotool mousemove " + std::to_string(windowx + x) + " " + std::to_string(windowy + y) +
        " click 3");
  }

  std::unique_ptr<fwtest::xserver> server;
  Display* display = nullptr;
  pid_t pid = -1;
  Window window = 0;
  std::string configdir;
  std::vector<std::string> arguments;  // for the program's command line
};

TEST_P(widgetstest, tabmovesgridbuttoneditandtheclipboardtalkstoxclip) {
  // The grid has the focus: Return does nothing there. One Tab reaches the
  // button, whose Return writes into the edit; the next Tab reaches the edit,
  // which selects its text, and Ctrl+C copies it.
  keys("Return Tab Return Tab ctrl+c");
  EXPECT_EQ(clipboard(), GetParam().pressed);

  keys("h e l l o ctrl+a ctrl+c");
  EXPECT_EQ(clipboard(), "hello");

  run("printf 'from xclip' | xclip -i -selection clipboard >/dev/null");
  for (auto until = std::chrono::steady_clock::now() + 10s;
       clipboard() != "from xclip" && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(20ms);
  keys("ctrl+a ctrl+v End shift+Insert ctrl+a ctrl+c");
  EXPECT_EQ(clipboard(), "from xclipfrom xclip");

  // Shift+Tab goes back through the button to the grid, where Return changes
  // nothing, and on round to the edit and the button, whose Return writes.
  keys("shift+Tab shift+Tab Return shift+Tab shift+Tab Return Tab ctrl+a ctrl+c");
  EXPECT_EQ(clipboard(), GetParam().pressedagain);
}

TEST_P(widgetstest, rightclickopensthegridsmenubutnoneonthebutton) {
  rightclick(40, 50);
  Window gridmenu = waitforwindow("popupmenu", 5s);
  ASSERT_NE(gridmenu, 0u) << "no menu opened on the grid";
  const int h3 = height(gridmenu);
  keys("Escape");
  EXPECT_FALSE(menushown());

  // The context-menu key opens the focused grid's menu at its centre.
  run("xdotool key Menu");
  Window keymenu = waitforwindow("popupmenu", 5s);
  ASSERT_NE(keymenu, 0u) << "the context-menu key opened nothing";
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, keymenu, &a));
  EXPECT_EQ(a.x, windowx + 16 + 146 / 2);
  EXPECT_EQ(a.y, windowy + 16 + 82 / 2);
  EXPECT_EQ(a.height, h3);
  EXPECT_TRUE(a.override_redirect);
  keys("Escape");

  rightclick(73, 168);  // the button
  // An open menu would hold the answer back until it closed.
  EXPECT_TRUE(fwtest::programhandledall(server->display(), window, 3s)) << "the program did not answer";
  EXPECT_FALSE(menushown()) << "the button opened a menu";

  rightclick(250, 168);  // the edit: four entries to compare the grid's three with
  Window editmenu = waitforwindow("popupmenu", 5s);
  ASSERT_NE(editmenu, 0u);
  const int h4 = height(editmenu);
  keys("Escape");
  const int row = h4 - h3;
  EXPECT_GT(row, 0);
  EXPECT_GE(h3 - 3 * row, 0);
  EXPECT_LT(h3 - 3 * row, row) << "the grid's menu is not three rows high";
}

// The real program's shutdown, with its rollback and disconnect, is the
// subject of the window tests; here it is the menu's part in it, for the
// program without a database only.
class widgetsprogramonly : public widgetstest {};

TEST_P(widgetsprogramonly, ashutdownrequestclosesanopenmenuandendstheprogram) {
  rightclick(40, 50);
  ASSERT_NE(waitforwindow("popupmenu", 5s), 0u);
  kill(pid, SIGTERM);
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) != pid)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(WIFEXITED(status)) << "the program did not end";
  pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_P(widgetstest, screenshotisnotblank) {
  handledall();  // painted, after the focus's change too
  const std::string file = std::string(ARTIFACTDIR) + "/" + GetParam().name + ".png";
  run("import -window " + std::to_string(window) + " " + file);
  const std::string colours = run("identify -format %k " + file);
  ASSERT_FALSE(colours.empty()) << "no screenshot";
  // Background, white client areas, bevels, text: far more than a blank window.
  EXPECT_GT(std::stoi(colours), 4);
}

// The default font 16 pixels high, chosen on the command line: the edit grows
// by 3 pixels downwards, which the context-menu key shows, since it opens the
// menu just below the edit's text area.
class tallfont : public widgetstest {
 protected:
  tallfont() { arguments = {"--FONTALIAS=stf_default,sans,16"}; }
};

TEST_P(tallfont, theeditgrowsbythefontheightdelta) {
  keys("Tab Tab");
  run("xdotool key Menu");
  Window menu = waitforwindow("popupmenu", 5s);
  ASSERT_NE(menu, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(display, menu, &a));
  // Frame and margin take 3 pixels at the bottom of a 19 + 3 pixel edit at y 160.
  EXPECT_EQ(a.y, windowy + 160 + 22 - 3);
  keys("Escape");
}

INSTANTIATE_TEST_SUITE_P(programs, tallfont, testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(programs, widgetstest, testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(programs, widgetsprogramonly, testing::Values(programs[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
