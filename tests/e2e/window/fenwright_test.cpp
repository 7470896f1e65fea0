// The real program's main window and its ways to end, under an X server and a
// database server of the test's own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>

#include "e2e/press/programfixture.hpp"
#include "e2e/window/idletrace.hpp"
#include "support/need.hpp"

namespace {

using namespace std::chrono_literals;
using fwtest::logentries;

// property and viewabletoplevels look at the program as a separate X client: each call opens its
// own connection and closes it again.
class fenwrightwindow : public fwtest::programfixture {
 protected:
  // std::stoul throws on text without a number, so call this only after start() has found the
  // window.
  Window mainid() const { return Window(std::stoul(mainwindow)); }

  std::string property(const char* name) {
    Display* d = XOpenDisplay(display().c_str());
    if (!d) return "<no display>";
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value = "<none>";
    if (XGetWindowProperty(d, mainid(), XInternAtom(d, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        type != None) {
      value.assign(reinterpret_cast<char*>(data), count * size_t(format / 8));
      // Xlib hands over 32-bit items as C longs, whatever the size of a long, so a single one is
      // read that way and returned in decimal: a process id 1234 becomes "1234".
      if (format == 32 && count == 1) value = std::to_string(*reinterpret_cast<long*>(data));
      XFree(data);
    }
    XCloseDisplay(d);
    return value;
  }

  // Counts direct children of the root that are really on view, so an unmapped top-level window is
  // left out. Without a connection the result is -1, which no count can equal.
  int viewabletoplevels() {
    Display* d = XOpenDisplay(display().c_str());
    if (!d) return -1;
    Window root, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    int viewable = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++viewable;
      }
      if (children) XFree(children);
    }
    XCloseDisplay(d);
    return viewable;
  }

  pid_t programpid() { return pid_t(std::stol(property("_NET_WM_PID"))); }

  // std::atoi skips the blanks after the label and stops behind the digits. A missing label gives
  // -99999, which matches no expected position or size.
  int field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? -99999 : std::atoi(info.c_str() + at + name.size());
  }
};

TEST_F(fenwrightwindow, onewindowuntitledexactlyplacedandnotfocused) {
  start();
  EXPECT_EQ(viewabletoplevels(), 1) << x("xwininfo -root -children");
  const std::string info = x("xwininfo -id " + mainwindow);
  EXPECT_EQ(field(info, "Absolute upper-left X:"), 160) << info;
  EXPECT_EQ(field(info, "Absolute upper-left Y:"), 581) << info;
  EXPECT_EQ(field(info, "Width:"), 371) << info;
  EXPECT_EQ(field(info, "Height:"), 194) << info;
  EXPECT_EQ(property("_NET_WM_NAME"), "");
  EXPECT_EQ(property("WM_NAME"), "");
  // xdotool ends its answer with a line break, so the id gets one too; otherwise the two would
  // differ even when the window had the focus.
  EXPECT_NE(x("xdotool getwindowfocus"), mainwindow + "\n");
}

// Every shut-down signal ends the program as a close does, also while a popup
// menu holds the pointer and the keyboard in a loop of its own.
struct shutdowncase {
  int signal;
  const char* name;
  bool menuopen;
};
void PrintTo(const shutdowncase& c, std::ostream* out) { *out << c.name; }

class shutdownsignal : public fenwrightwindow, public ::testing::WithParamInterface<shutdowncase> {};

TEST_P(shutdownsignal, rollsbackdisconnectsandexitszero) {
  start();
  if (GetParam().menuopen) {
    x("xdotool mousemove " + std::to_string(windowx + 40) + " " + std::to_string(windowy + 50) +
      " click 3");
    // The menu must be up before the signal goes out, or this case would only repeat the one
    // without a menu.
    ASSERT_TRUE(waitformenu()) << "no menu opened";
  }
  // Created before the signal is sent, because the entries compared below are the ones the
  // shutdown causes.
  dbtest::generallog end(db->generallog());
  ASSERT_EQ(::kill(programpid(), GetParam().signal), 0);
  EXPECT_EQ(program->waitexit(), 0);
  EXPECT_EQ(end.waitfor(thread, "Quit"),
            (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
  EXPECT_EQ(fwtest::readfile(stderrfile), "");
}

INSTANTIATE_TEST_SUITE_P(signals, shutdownsignal,
                         ::testing::Values(shutdowncase{SIGTERM, "sigterm", false},
                                           shutdowncase{SIGHUP, "sighup", false},
                                           shutdowncase{SIGINT, "sigint", false},
                                           shutdowncase{SIGTERM, "sigtermwithmenu", true},
                                           shutdowncase{SIGHUP, "sighupwithmenu", true},
                                           shutdowncase{SIGINT, "sigintwithmenu", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(fenwrightwindow, idlemakesnosystemcallsandaclosestillendsitatonce) {
  start();
  handledall();  // shown and painted: what follows is the idle loop
  const fwtest::idletrace trace = fwtest::traceidle(programpid(), 3s);
  // A refused trace also has attached false, so this check comes first; the assertion after it
  // would report the missing privilege as a failure of the program.
  FWTEST_NEED(!trace.refused, "the right to trace any process (CAP_SYS_PTRACE, or ptrace_scope 0)");
  ASSERT_TRUE(trace.attached);
  EXPECT_EQ(trace.calls, "") << trace.summary;
  const auto before = std::chrono::steady_clock::now();
  closemainwindow();
  EXPECT_EQ(program->waitexit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
}

}  // namespace
