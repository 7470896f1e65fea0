// The real program under a standard window manager (Debian's openbox with its
// default settings), each test on its own X server beside a panel along the
// top and left of the screen, as on a desktop: where the frame goes, which
// window gets the focus when, the frame's close button, and the "Exception"
// window as a modal dialog of the main window.
// gtest first: X's None macro would spoil its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "e2e/press/programfixture.hpp"
#include "support/windowmanager.hpp"

namespace {

using namespace std::chrono_literals;
using fwtest::logentries;

struct area {
  int x, y, cx, cy;
  bool operator==(const area&) const = default;
};
void PrintTo(const area& a, std::ostream* out) {
  *out << a.cx << "x" << a.cy << "+" << a.x << "+" << a.y;
}

struct displaycloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Where the panel leaves the screen to windows.
constexpr int paneltop = 30, panelleft = 40;

class windowmanagertest : public fwtest::programfixture {
 protected:
  void SetUp() override {
    withwindowmanager = true;
    programfixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    d.reset(XOpenDisplay(display().c_str()));
    ASSERT_TRUE(d);
    addpanel();
  }
  void TearDown() override {
    d.reset();
    programfixture::TearDown();
  }

  // A dock such as a desktop's panel: it holds strips of the screen, which
  // the window manager takes out of the work area.
  void addpanel() {
    const Window panel =
        XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 0, 0, 1280, paneltop, 0, 0, 0);
    const Atom dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(d.get(), panel, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[] = {panelleft, 0, paneltop, 0};  // left, right, top, bottom
    XChangeProperty(d.get(), panel, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    const long everydesktop = 0xffffffff;
    XChangeProperty(d.get(), panel, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everydesktop), 1);
    XMapWindow(d.get(), panel);
    XSync(d.get(), False);
    const std::vector<long> wanted{panelleft, paneltop, 1280 - panelleft, 1024 - paneltop};
    const auto workarea = [&] {  // the current desktop's, the first
      std::vector<long> all = cardinals(DefaultRootWindow(d.get()), "_NET_WORKAREA");
      all.resize(4);
      return all;
    };
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (workarea() != wanted && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    ASSERT_EQ(workarea(), wanted);
  }

  Atom atom(const char* name) { return XInternAtom(d.get(), name, False); }
  Window mainid() const { return Window(std::stoul(mainwindow)); }

  std::vector<long> cardinals(Window w, const char* name) {
    std::vector<long> values;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d.get(), w, atom(name), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      if (format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
      XFree(data);
    }
    return values;
  }
  std::vector<std::string> atomnames(Window w, const char* name) {
    std::vector<std::string> names;
    for (long a : cardinals(w, name)) {
      char* text = XGetAtomName(d.get(), Atom(a));
      names.push_back(text ? text : "?");
      if (text) XFree(text);
    }
    return names;
  }

  area geometry(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d.get(), w, &a)) return {};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d.get(), w, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }
  bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d.get(), w, &a) && a.map_state == IsViewable;
  }
  std::vector<Window> children(Window w) {
    Window root, parent;
    Window* list = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(d.get(), w, &root, &parent, &list, &n) && list) {
      out.assign(list, list + n);
      XFree(list);
    }
    return out;
  }
  // The window manager's frame: the child of the root that holds the window.
  Window frameof(Window w) {
    for (;;) {
      Window root, parent;
      Window* list = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(d.get(), w, &root, &parent, &list, &n)) return 0;
      if (list) XFree(list);
      if (parent == root) return w;
      w = parent;
    }
  }
  // Whether a's frame lies above b's, in the stacking order of the screen.
  bool above(Window a, Window b) {
    const std::vector<Window> order = children(DefaultRootWindow(d.get()));  // bottom first
    const auto at = [&](Window w) { return std::find(order.begin(), order.end(), frameof(w)); };
    return at(a) != order.end() && at(b) != order.end() && at(a) > at(b);
  }

  Window focus() {
    Window w;
    int revert;
    XGetInputFocus(d.get(), &w, &revert);
    return w;
  }
  bool waitforfocus(Window w) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (focus() != w && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    return focus() == w;
  }

  void click(int x, int y) {
    this->x("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }
  // The middle of the title bar, between the window's own area and the
  // frame's top edge.
  void clicktitlebar(Window w) {
    const area frame = geometry(frameof(w)), client = geometry(w);
    click(frame.x + frame.cx / 2, (frame.y + client.y) / 2);
  }
  // The title bar's last button on the right, which is the close button in
  // the window manager's default layout.
  void clickclosebutton(Window w) {
    const area client = geometry(w);
    std::vector<Window> todo = children(frameof(w));
    area button{-1, 0, 0, 0};
    while (!todo.empty()) {
      const Window c = todo.back();
      todo.pop_back();
      if (!viewable(c)) continue;
      const std::vector<Window> inner = children(c);
      todo.insert(todo.end(), inner.begin(), inner.end());
      const area a = geometry(c);
      const bool squarebutton = a.cx == a.cy && a.cx > 4 && a.y + a.cy <= client.y;
      if (squarebutton && a.x > button.x) button = a;
    }
    ASSERT_GE(button.x, 0) << "no button in the title bar";
    click(button.x + button.cx / 2, button.y + button.cy / 2);
  }

  // From the grid two Tabs reach the edit; from the button or the edit they
  // would not. So the text typed there comes back only if the grid had the focus.
  std::string typedafterfocusingthegrid() { return copiedby("Tab Tab x ctrl+a ctrl+c"); }

  void expectendedwithrollback(const dbtest::generallog& end) {
    EXPECT_EQ(program->waitexit(), 0);
    EXPECT_EQ(end.waitfor(thread, "Quit"),
              (logentries{{thread, "Query", "ROLLBACK"}, {thread, "Quit", ""}}));
    EXPECT_EQ(fwtest::readfile(stderrfile), "");
  }

  std::unique_ptr<Display, displaycloser> d;
};

TEST_F(windowmanagertest, theframegoesaroundtheplaceandthefirstactivationfocusesthegrid) {
  start();
  const Window w = mainid();
  EXPECT_EQ(geometry(w), (area{160, 581, 371, 194}));
  const Window frame = frameof(w);
  ASSERT_NE(frame, w) << "the window manager put no frame around the window";
  const std::vector<long> extents = cardinals(w, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_GT(extents[2], 0) << "no title bar";
  EXPECT_EQ(geometry(frame),
            (area{160 - int(extents[0]), 581 - int(extents[2]), 371 + int(extents[0] + extents[1]),
                  194 + int(extents[2] + extents[3])}));

  // Shown without being activated: the window manager left the focus alone,
  // and did so on whatever the program asked of it at its start.
  handledall();
  ASSERT_TRUE(fwtest::windowmanagerroundtrip(display())) << "the window manager did not answer";
  EXPECT_NE(focus(), w);
  EXPECT_NE(cardinals(DefaultRootWindow(d.get()), "_NET_ACTIVE_WINDOW"),
            std::vector<long>{long(w)});

  clicktitlebar(w);
  ASSERT_TRUE(waitforfocus(w));
  EXPECT_EQ(typedafterfocusingthegrid(), "x");
  EXPECT_EQ(geometry(w), (area{160, 581, 371, 194}));
}

// The frame's close button, and a close asked of the window manager by a
// taskbar or pager, which the window manager passes on as the close protocol.
enum class closeway { closebutton, closerequest };
const char* nameof(closeway way) {
  return way == closeway::closebutton ? "closebutton" : "closerequest";
}
void PrintTo(closeway way, std::ostream* out) { *out << nameof(way); }

class windowmanagerclose : public windowmanagertest,
                           public ::testing::WithParamInterface<closeway> {};

TEST_P(windowmanagerclose, endstheprogramwithrollbackandexitzero) {
  start();
  dbtest::generallog end(db->generallog());
  if (GetParam() == closeway::closebutton) {
    clickclosebutton(mainid());
  } else {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = mainid();
    e.xclient.message_type = atom("_NET_CLOSE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // from a pager
    XSendEvent(d.get(), DefaultRootWindow(d.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d.get());
  }
  expectendedwithrollback(end);
}

INSTANTIATE_TEST_SUITE_P(ways, windowmanagerclose,
                         ::testing::Values(closeway::closebutton, closeway::closerequest),
                         [](const auto& info) { return std::string(nameof(info.param)); });

TEST_F(windowmanagertest, theexceptionwindowisamodaldialogofthemainwindowthatholdsthefocus) {
  // Dropped before the program's transaction reads it, so that the press fails.
  dbtest::adminquery("DROP TABLE bramwit_quillmark.smalltable");
  start();
  const Window w = mainid();
  clicktitlebar(w);
  ASSERT_TRUE(waitforfocus(w));
  press();
  const std::vector<std::string> ids = exceptionwindows();
  ASSERT_EQ(ids.size(), 1u);
  const Window e = Window(std::stoul(ids[0]));

  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(d.get(), e, &owner));
  EXPECT_EQ(owner, w);
  EXPECT_EQ(atomnames(e, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  // The window manager's own record of the states it gave the window.
  EXPECT_THAT(atomnames(e, "_NET_WM_STATE"),
              ::testing::IsSupersetOf({"_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR"}));
  EXPECT_TRUE(waitforfocus(e));
  EXPECT_TRUE(above(e, w));
  // Centred in what the panel leaves of the screen.
  const area shown = geometry(e);
  EXPECT_EQ(shown.x, panelleft + (1280 - panelleft - shown.cx) / 2);
  EXPECT_EQ(shown.y, paneltop + (1024 - paneltop - shown.cy) / 2);

  // Choosing the main window raises it, but the dialog stays above and keeps the focus.
  clicktitlebar(w);
  // The window manager's answer to the click, the program's to that, and the
  // window manager's to what the program then asked of it.
  ASSERT_TRUE(fwtest::windowmanagerroundtrip(display())) << "the window manager did not answer";
  handledall();
  ASSERT_TRUE(fwtest::windowmanagerroundtrip(display())) << "the window manager did not answer";
  EXPECT_TRUE(waitforfocus(e));
  EXPECT_TRUE(above(e, w));

  // Closing the main window by its close button or its close protocol changes nothing.
  dbtest::generallog mark(db->generallog());
  clickclosebutton(w);
  closemainwindow();
  ASSERT_TRUE(fwtest::windowmanagerroundtrip(display())) << "the window manager did not answer";
  handledall();
  EXPECT_TRUE(program->running());
  EXPECT_TRUE(viewable(w));
  EXPECT_EQ(fwtest::windowstitled(display(), "Exception"), ids);
  EXPECT_EQ(mark.entries(thread), logentries{});

  // The dialog's own close button closes it; the focus goes back to the grid.
  clickclosebutton(e);
  ASSERT_TRUE(exceptionwindowsgone());
  EXPECT_TRUE(waitforfocus(w));
  EXPECT_EQ(typedafterfocusingthegrid(), "x");

  dbtest::generallog end(db->generallog());
  clickclosebutton(w);
  expectendedwithrollback(end);
}

}  // namespace
