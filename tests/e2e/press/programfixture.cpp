/*
 * Sets up a display, an optional window manager and an optional private database, then drives the
 * program from outside as a user would. SetUp prepares the environment, start launches the program
 * and finds its main window, and the input methods turn that window's position into screen
 * coordinates for xdotool. They therefore need start, or waitformainwindow, to have run first. The
 * two free functions help tests compare a copied backtrace with the sources.
 */
#include "e2e/press/programfixture.hpp"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/need.hpp"
#include "support/roundtrip.hpp"

namespace fwtest {

using namespace std::chrono_literals;

namespace {

// Where the stored definition puts the widgets in the main window's client area.
constexpr int buttonx = 16 + 146 / 2, buttony = 160 + 19 / 2;
// Integer division puts the edit's middle at 262, 169 and the button's at 89, 169, both relative
// to the client area.
constexpr int editx = 176 + 172 / 2, edity = 160 + 19 / 2;

}  // namespace

// Keeps what follows the address in each backtrace line. With 8-byte pointers the prefix is 3 + 16
// = 19 characters, so a line of just 19 holds an address alone and is left out.
std::vector<std::string> namedbacktracelines(const std::string& text) {
  const size_t addressend = 3 + 2 * sizeof(void*);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind("  $", 0) == 0 && l.size() > addressend) lines.push_back(l.substr(addressend));
  }
  return lines;
}

// Gives the 1-based number of the first line containing the code, or 0 when none does or the file
// can't be read.
int sourceline(const std::string& file, const std::string& code) {
  std::ifstream in(FENWRIGHT_SOURCE_DIR "/" + file);
  int number = 0;
  for (std::string l; std::getline(in, l);) {
    ++number;
    if (l.find(code) != std::string::npos) return number;
  }
  return 0;
}

void programfixture::SetUp() {
  FWTEST_NEED_PROGRAMS("Xvfb", "xdotool", "xclip", "xwininfo", "setxkbmap");
  if (withserver) FWTEST_NEED_PROGRAMS("mariadbd", "mariadb-install-db");
  if (withwindowmanager) FWTEST_NEED_PROGRAMS("openbox");
  fx = std::make_unique<xserver>();
  makeworkdir("fenwright-press");
  if (withwindowmanager) {
    const std::string folder = workdir + "/windowmanager";
    ::mkdir(folder.c_str(), 0700);
    wm = std::make_unique<windowmanager>(display(), folder);
  }
  if (!withserver) return;
  db = std::make_unique<privateserver>(FENWRIGHT_SOURCE_DIR "/scripts/lib/dbserver.sh");
  // The socket comes through the client library's own environment, which the
  // server helper has set; the settings file gives only the password.
  const std::string config = workdir + "/config";
  ::mkdir(config.c_str(), 0700);
  ::mkdir((config + "/fenwright").c_str(), 0700);
  const std::string file = config + "/fenwright/connection.conf";
  {
    // The mode is narrowed while the file is still empty, so the password is not written under
    // wider permissions.
    std::ofstream out(file);
    ::chmod(file.c_str(), 0600);
    out << "[connection]\nhost=localhost\npassword=" << db->password() << "\n";
  }
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

void programfixture::TearDown() {
  // A test that stopped half-way leaves the program running: let it end as
  // after a close, so that what it started (the demo's server) goes too.
  if (program && program->running() && !mainwindow.empty()) {
    closemainwindow();
    program->waitexit(std::chrono::seconds(30));
  }
  // Clients go before what they connect to: the program first, then the window manager, the X
  // server and the database.
  program.reset();
  wm.reset();
  fx.reset();
  db.reset();
  if (!workdir.empty()) std::filesystem::remove_all(workdir);
}

void programfixture::start(const std::function<void()>& inchild) {
  // Marked before the launch, so that the new session's log entries come after the mark.
  dbtest::generallog mark(db->generallog());
  program = std::make_unique<childprocess>(std::vector<std::string>{FENWRIGHT}, display(),
                                           stderrfile, inchild);
  waitformainwindow();
  waitforsession(mark);
}

void programfixture::waitformainwindow() {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (mainwindow.empty() && std::chrono::steady_clock::now() < until) {
    // The anchors demand the whole class name. Of several ids the first is taken; empty output
    // leaves mainwindow empty and the loop tries again.
    std::istringstream ids(x("xdotool search --onlyvisible --classname '^fenwright$'"));
    ids >> mainwindow;
    if (mainwindow.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(mainwindow.empty()) << "the main window was not shown";
  // The client area's own origin: a window manager's frame lies around it.
  const std::string info = x("xwininfo -id " + mainwindow);
  const size_t at = info.find("Absolute upper-left X:");
  ASSERT_NE(at, std::string::npos) << info;
  // A blank in the format matches any run of white space, the line break between the two values
  // included.
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Absolute upper-left X: %d Absolute upper-left Y: %d",
                        &windowx, &windowy),
            2)
      << info;
}

// Doesn't wait for the program to handle the click, so presses can queue up. With the client area
// at 100, 50 the click lands at 189, 219.
void programfixture::press() {
  x("xdotool mousemove " + std::to_string(windowx + buttonx) + " " +
    std::to_string(windowy + buttony) + " click 1");
}

void programfixture::clickedit(int button) {
  x("xdotool mousemove " + std::to_string(windowx + editx) + " " +
    std::to_string(windowy + edity) + " click " + std::to_string(button));
}

// The click gives the edit the focus; selecting everything replaces whatever selection it had.
std::string programfixture::edittext() {
  clickedit();
  return copiedby("ctrl+a ctrl+c");
}

// The text goes inside single quotes in a command, so it must contain none itself.
void programfixture::typeinedit(const std::string& text) {
  clickedit();
  x("xdotool type '" + text + "'");
}

std::string programfixture::copied() { return copiedby("ctrl+c"); }

// Waits up to about 5 seconds (200 times 25 ms); the last look decides.
bool programfixture::exceptionwindowsgone() {
  for (int i = 0; i < 200 && !windowstitled(display(), "Exception").empty(); ++i)
    std::this_thread::sleep_for(25ms);
  return windowstitled(display(), "Exception").empty();
}

bool programfixture::menushown() const {
  return !x("xdotool search --onlyvisible --classname '^popupmenu$'").empty();
}

bool programfixture::waitformenu() const {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!menushown() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return menushown();
}

void programfixture::settled() const {
  EXPECT_TRUE(programroundtrip(display(), mainwindow)) << "the program did not answer";
}

void programfixture::handledall() const {
  EXPECT_TRUE(programhandledall(display(), mainwindow)) << "the program did not answer";
}

// Sends the message a window manager sends for its close button, so it works without one too. With
// no event mask it goes to the client that created the window, and closing the display flushes it
// out. An empty mainwindow would make stoul throw.
void programfixture::closemainwindow() {
  Display* d = XOpenDisplay(display().c_str());
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(mainwindow);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XCloseDisplay(d);
}

}  // namespace fwtest
