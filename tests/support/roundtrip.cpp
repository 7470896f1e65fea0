/*
 * Tests, over a connection of its own, whether a running program has got past what it was doing.
 * One probe sends a selection request to the program's clipboard window and waits for the
 * SelectionNotify; the other paints a pixel and polls until the program's repaint has replaced it.
 * Each call opens its own display connection, which the unique_ptr closes on every return, so
 * calls share no state. False covers both a missing precondition and a timeout.
 */
#include "support/roundtrip.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <memory>
#include <thread>

namespace fwtest {

namespace {

// The X server gives each client a range of resource ids whose bits above
// this place are the client's own (Xvfb, and Xorg, with their 256 clients).
constexpr int clientshift = 21;

struct displaycloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The program's clipboard window: an input-only 1x1 window at (-10, -10)
// among the root's children, made by the same client as the given window.
Window clipboardwindow(Display* d, Window of) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    const Window w = children[i];
    // Equal high bits mean the same client: 0x200001 >> 21 is 1 and 0x400003 >> 21 is 2, so those
    // two windows belong to different clients.
    if ((w >> clientshift) != (of >> clientshift)) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.c_class == InputOnly && a.x == -10 && a.y == -10 &&
        a.width == 1 && a.height == 1)
      found = w;
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool programroundtrip(const std::string& display, unsigned long window, std::chrono::milliseconds timeout) {
  std::unique_ptr<Display, displaycloser> d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  const Window target = clipboardwindow(d.get(), window);
  if (!target) return false;
  const Window mine = XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 0, 0, 1, 1, 0, 0, 0);
  XSelectionRequestEvent request{};
  request.type = SelectionRequest;
  request.owner = target;
  // The answer is addressed to the requestor, so a window of this connection receives it. Its
  // property is not looked at: a refusal is an answer too.
  request.requestor = mine;
  request.selection = XInternAtom(d.get(), "CLIPBOARD", False);
  request.target = XInternAtom(d.get(), "TARGETS", False);
  request.property = XInternAtom(d.get(), "FWTEST_ROUNDTRIP", False);
  request.time = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the target
  // window, whatever that client has selected.
  XSendEvent(d.get(), target, False, NoEventMask, reinterpret_cast<XEvent*>(&request));
  XFlush(d.get());
  const auto until = std::chrono::steady_clock::now() + timeout;
  bool answered = false;
  while (!answered) {
    XEvent e;
    // Looked for before the deadline is tested, so an answer that has already arrived counts even
    // when the time is up. It must also come before poll, which does not wake for events already
    // read into Xlib's queue.
    if (XCheckTypedWindowEvent(d.get(), mine, SelectionNotify, &e)) {
      answered = true;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{ConnectionNumber(d.get()), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
    XEventsQueued(d.get(), QueuedAfterReading);
  }
  XDestroyWindow(d.get(), mine);
  return answered;
}

bool programroundtrip(const std::string& display, const std::string& window, std::chrono::milliseconds timeout) {
  // Base 0 takes both spellings of an id, "0x1400003" and "20971523"; text without a number makes
  // stoul throw.
  return programroundtrip(display, std::stoul(window, nullptr, 0), timeout);
}

namespace {

unsigned long pixelat(Display* d, Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  // A failed read gives all ones. In programhandledall a second failure cannot equal the first
  // one's flipped value, so the check after painting returns false.
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

}  // namespace

bool programhandledall(const std::string& display, unsigned long window, std::chrono::milliseconds timeout) {
  std::unique_ptr<Display, displaycloser> d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  XWindowAttributes a;
  // XGetImage on a window that is not viewable is an X error, so this is settled before the first
  // pixel is read.
  if (!XGetWindowAttributes(d.get(), window, &a) || a.map_state != IsViewable) return false;
  // A corner, which no text or caret of the form's is drawn in.
  const int x = 0, y = 0;
  // The exclusive or changes the value whatever it was, for example 0xffffff to 0x00ff00, so the
  // mark differs from what the form had painted.
  const unsigned long own = pixelat(d.get(), window, x, y) ^ 0x00ff00ff;
  GC gc = XCreateGC(d.get(), window, 0, nullptr);
  XSetForeground(d.get(), gc, own);
  XFillRectangle(d.get(), window, gc, x, y, 1, 1);
  XFreeGC(d.get(), gc);
  // Reading back also makes the server carry out the fill first. If the mark did not stick, the
  // wait below would end at once and prove nothing.
  if (pixelat(d.get(), window, x, y) != own) return false;
  XEvent e{};
  e.xexpose.type = Expose;
  e.xexpose.window = window;
  e.xexpose.x = x;
  e.xexpose.y = y;
  e.xexpose.width = 1;
  e.xexpose.height = 1;
  e.xexpose.count = 0;
  XSendEvent(d.get(), window, False, NoEventMask, &e);
  XFlush(d.get());
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (pixelat(d.get(), window, x, y) == own) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool programhandledall(const std::string& display, const std::string& window, std::chrono::milliseconds timeout) {
  return programhandledall(display, std::stoul(window, nullptr, 0), timeout);
}

}  // namespace fwtest
