// The toolkit's main window and event loop through the real X server: a
// program built from the toolkit runs under its own Xvfb, and these tests
// look at it with real X clients.
// gtest first: X's None macro would spoil its headers.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/window/idletrace.hpp"
#include "support/need.hpp"
#include "support/roundtrip.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readfile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command goes through the shell and only its standard output is collected, final line break
// included. If it cannot be started the result is empty.
std::string commandoutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// std::unique_ptr does not call its deleter for a null pointer, so a failed XOpenDisplay never
// leads to XCloseDisplay.
struct displaycloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The program under test, started on the fixture's display; it is killed if
// a test leaves it running.
class program {
 public:
  program(const std::string& display, const std::string& log) {
    pid_ = ::fork();
    // The child either becomes the program or leaves with 127, so it never returns into the test
    // framework; waitexit then reports that 127.
    if (pid_ == 0) {
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("FWTEST_LOG", log.c_str(), 1);
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::execl(WINDOWPROGRAM, WINDOWPROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~program() {
    // The test for a positive id matters: kill with -1 would signal every process this user may
    // signal. SIGKILL cannot be caught, so the blocking wait that follows comes to an end.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit code, or -1 when it has not ended in time (or ended by a signal).
  int waitexit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      // With WNOHANG the call returns 0 while the program still runs, which lets the loop keep to
      // its deadline.
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // Once waited for, the id may be given to another process, so it is forgotten here and the
        // destructor sends nothing.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    // After a time-out pid_ is kept, so the destructor still kills and reaps the program.
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

class windowtest : public ::testing::Test {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb", "xwininfo");
    server_ = std::make_unique<fwtest::xserver>();
    display_.reset(XOpenDisplay(server_->display().c_str()));
    ASSERT_TRUE(display_);
    // mkstemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/fwwindowlogXXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    log_ = name;
  }
  // The order matters: the program goes first, then this test's connection, then the server.
  // XCloseDisplay still talks to the server, and Xlib ends the whole process when that connection
  // is broken.
  void TearDown() override {
    program_.reset();
    display_.reset();
    server_.reset();
    if (!log_.empty()) ::unlink(log_.c_str());
  }

  Display* d() const { return display_.get(); }
  std::string log() const { return readfile(log_); }

  // Starts the program and waits until its main window is mapped and its
  // first pass of the loop has run.
  Window start() {
    program_ = std::make_unique<program>(server_->display(), log_);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<Window> shown = viewabletoplevels();
      // Both conditions are needed: the window can be on view before the loop has run, and a test
      // that sends events or compares the log relies on the "eventloopstart" entry being there.
      if (shown.size() == 1 && log().find("eventloopstart") != std::string::npos) return shown[0];
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no main window appeared; log:\n" << log();
    // ADD_FAILURE does not stop the test, so callers that use the window check for 0 themselves.
    return 0;
  }

  std::vector<Window> viewabletoplevels() {
    Window root, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (!XQueryTree(d(), DefaultRootWindow(d()), &root, &parent, &children, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d(), children[i], &a) && a.map_state == IsViewable)
        out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }

  std::string property(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d(), w, XInternAtom(d(), name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success)
      return "<error>";
    if (type == None) return "<none>";
    // Built from a length and not up to the first zero byte, since WM_CLASS holds two strings that
    // each end in one.
    std::string value(reinterpret_cast<char*>(data), count * size_t(format / 8));
    XFree(data);
    return value;
  }

  // Sends what a window manager sends for its close button. With an empty event mask the server
  // delivers the event to the client that created the window, whatever events that client
  // selected. It may stay in the output buffer, so the caller must flush.
  void sendclose(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d(), w, False, NoEventMask, &e);
  }

  // Reaches only clients that selected button presses on this very window, as propagation is off.
  // As with sendclose, the caller flushes.
  void sendpress(Window w, int x, int y) {
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(d());
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(d(), w, False, ButtonPressMask, &e);
  }

  // Searches the whole log on every round, so text written before the call counts as well and
  // returns true at once.
  bool waitforlog(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Members are destroyed in reverse, so even without TearDown the program would go before the
  // connection and the connection before the server.
  std::unique_ptr<fwtest::xserver> server_;
  std::unique_ptr<Display, displaycloser> display_;
  std::unique_ptr<program> program_;
  std::string log_;
};

int xwininfofield(const std::string& info, const std::string& field) {
  const size_t at = info.find(field);
  if (at == std::string::npos) return -99999;
  return std::atoi(info.c_str() + at + field.size());
}

TEST_F(windowtest, mainwindowlandsexactlyuntitledandunfocused) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(viewabletoplevels().size(), 1u);

  const std::string info = commandoutput("xwininfo -display " + server_->display() + " -id " +
                                         std::to_string(w));
  EXPECT_EQ(xwininfofield(info, "Absolute upper-left X:"), 160) << info;
  EXPECT_EQ(xwininfofield(info, "Absolute upper-left Y:"), 581) << info;
  EXPECT_EQ(xwininfofield(info, "Width:"), 371) << info;
  EXPECT_EQ(xwininfofield(info, "Height:"), 194) << info;

  EXPECT_EQ(property(w, "_NET_WM_NAME"), "");
  EXPECT_EQ(property(w, "WM_NAME"), "");
  // The property begins with the instance name, and "e2e_windowprogram" is 17 characters long; the
  // zero byte and the class name behind it are cut off.
  EXPECT_EQ(property(w, "WM_CLASS").substr(0, 17), std::string("e2e_windowprogram"));

  Window focus;
  int revert;
  XGetInputFocus(d(), &focus, &revert);
  EXPECT_NE(focus, w);
  EXPECT_EQ(log().find("focus"), std::string::npos) << "no widget has the focus before activation";

  // The main window belongs to the group that the unmapped application
  // window leads.
  XWMHints* hints = XGetWMHints(d(), w);
  ASSERT_TRUE(hints);
  ASSERT_TRUE(hints->flags & WindowGroupHint);
  const Window leader = hints->window_group;
  XFree(hints);
  EXPECT_NE(leader, w);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(d(), leader, &a));
  EXPECT_EQ(a.map_state, IsUnmapped);
}

TEST_F(windowtest, closerequestendsthelooponandexitszero) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  sendclose(w);
  XFlush(d());
  EXPECT_EQ(program_->waitexit(10s), 0);
  // The whole log is compared, so a missing, repeated or misplaced entry fails too. The "close"
  // before "terminated" is what sets this way out apart from a terminate request.
  EXPECT_EQ(log(), "created\neventloopstart\nclose\nterminated\ndestroy\nfinalized\n");
}

TEST_F(windowtest, sigtermisashutdownrequest) {
  start();
  ::kill(program_->pid(), SIGTERM);
  EXPECT_EQ(program_->waitexit(10s), 0);
  // A terminate request asks no widget and runs no close event.
  EXPECT_EQ(log(), "created\neventloopstart\nterminated\ndestroy\nfinalized\n");
}

TEST_F(windowtest, closingtheapplicationwindowisaterminaterequest) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  XWMHints* hints = XGetWMHints(d(), w);
  ASSERT_TRUE(hints);
  const Window leader = hints->window_group;
  XFree(hints);
  // The same message as for the main window, but sent to the group leader; the log expected below
  // therefore has no "close" entry.
  sendclose(leader);
  XFlush(d());
  EXPECT_EQ(program_->waitexit(10s), 0);
  EXPECT_EQ(log(), "created\neventloopstart\nterminated\ndestroy\nfinalized\n");
}

TEST_F(windowtest, eventsbehindanacceptedclosearenothandled) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  sendpress(w, 30, 30);
  XFlush(d());
  // Shows that a sent press does get into the log. Without this, finding none after the close
  // would prove nothing.
  ASSERT_TRUE(waitforlog("press"));
  // Both reach the program together; the close is dispatched first.
  sendclose(w);
  sendpress(w, 30, 30);
  sendpress(w, 40, 40);
  XFlush(d());
  EXPECT_EQ(program_->waitexit(10s), 0);
  const std::string text = log();
  // The search starts at the close entry, because the first press rightly stands before it.
  EXPECT_EQ(text.find("press", text.find("close")), std::string::npos) << text;
}

TEST_F(windowtest, idleloopmakesnosystemcallsandstillreactsatonce) {
  const Window w = start();
  ASSERT_NE(w, 0u);
  // Shown and painted: what follows is the idle loop.
  ASSERT_TRUE(fwtest::programhandledall(server_->display(), w)) << "the program did not answer";
  const fwtest::idletrace trace = fwtest::traceidle(program_->pid(), 3s);
  // Asked before attached, which is false as well when tracing is refused.
  FWTEST_NEED(!trace.refused, "the right to trace any process (CAP_SYS_PTRACE, or ptrace_scope 0)");
  ASSERT_TRUE(trace.attached) << "strace could not watch the program";
  EXPECT_EQ(trace.calls, "") << trace.summary;

  const auto before = std::chrono::steady_clock::now();
  sendclose(w);
  XFlush(d());
  EXPECT_EQ(program_->waitexit(10s), 0);
  // waitexit alone would accept an end after nearly 10 seconds; this tighter limit shows that the
  // event itself woke the loop.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

}  // namespace
