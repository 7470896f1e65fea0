/*
 * Runs the toolkit's windows over one X connection and turns X events into the toolkit's own. wait
 * sleeps until there is something to read; fetchevents then offers each event to the input method
 * and passes the rest to translate, where the keyboard map and the clipboard come before the
 * windows. fwindows holds the windows that count: createwindow enters them, destroywindow removes
 * them, and translate drops events for other ids, except a close request to the unmapped
 * application window. Painting uses a canvas whose destructor brings the picture to the window.
 */
#include "gui/x11/windowsystem.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "gui/application.hpp"
#include "gui/guierrors.hpp"
#include "gui/x11/clipboard.hpp"
#include "gui/x11/keyinput.hpp"
#include "gui/x11/keymap.hpp"
#include "gui/x11/opendisplay.hpp"
#include "gui/x11/popupmenu.hpp"
#include "gui/x11/unit.hpp"
#include "gui/x11/xerrors.hpp"
#include "rtl/system.hpp"

namespace {

// Both XCreateWindow and the keyboard input get this mask. The latter adds the events that the
// input method wants and selects the sum anew, which replaces the earlier selection, so a mask
// that differed there would silently switch events off.
constexpr long windowevents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                              ExposureMask | StructureNotifyMask | FocusChangeMask;

// "/usr/bin/tool" gives "tool" and "tool" stays as it is; a path that ends in a slash gives an
// empty string, which the caller has to handle.
std::string basename(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Paints one area of a window into a pixmap of the same size, so a half-finished picture is never
// seen. Pixel 0, 0 of the pixmap stands for area.x, area.y of the window: with an area at 40, 30,
// window point 50, 35 lies at 10, 5. The canvas must end while the window system and the window
// still exist.
class tx11canvas final : public tcanvas {
 public:
  tx11canvas(tx11windowsystem& system, Window window, const rectty& area, tfont* font)
      : tcanvas(font), fsystem(system), fdisplay(system.display()), fwindow(window), farea(area) {
    const int screen = DefaultScreen(fdisplay);
    // X refuses a pixmap with a side of zero, so an empty area still gets one pixel.
    fpixmap = XCreatePixmap(fdisplay, window, unsigned(std::max(1, area.cx)),
                            unsigned(std::max(1, area.cy)), unsigned(DefaultDepth(fdisplay, screen)));
    fdraw = XftDrawCreate(fdisplay, fpixmap, DefaultVisual(fdisplay, screen),
                          DefaultColormap(fdisplay, screen));
    fgc = XCreateGC(fdisplay, fpixmap, 0, nullptr);
    setorigin({-area.x, -area.y});
    initclip({0, 0, area.cx, area.cy});
  }
  ~tx11canvas() override {
    // The copy uses the same graphics context as the lines, and the last devsetclip would still
    // cut it; without this reset only the part inside that clip would reach the window.
    XSetClipMask(fdisplay, fgc, None);
    XCopyArea(fdisplay, fpixmap, fwindow, fgc, 0, 0, unsigned(std::max(1, farea.cx)),
              unsigned(std::max(1, farea.cy)), farea.x, farea.y);
    XftDrawDestroy(fdraw);
    XFreeGC(fdisplay, fgc);
    XFreePixmap(fdisplay, fpixmap);
  }

 protected:
  void devfillrect(const rectty& r, colorty color) override {
    XftDrawRect(fdraw, &fsystem.xftcolor(color), r.x, r.y, unsigned(r.cx), unsigned(r.cy));
  }
  void devdrawline(pointty a, pointty b, colorty color) override {
    XSetForeground(fdisplay, fgc, fsystem.xftcolor(color).pixel);
    XDrawLine(fdisplay, fpixmap, fgc, a.x, a.y, b.x, b.y);
    XDrawPoint(fdisplay, fpixmap, fgc, b.x, b.y);  // both ends belong to the line
  }
  void devdrawtext(std::u16string_view text, pointty baseline, colorty color, tfont& font) override {
    // Only a tx11font carries an Xft font to draw with; text in a font of another class is left
    // out without an error.
    auto* f = dynamic_cast<tx11font*>(&font);
    if (!f) return;
    const std::string utf8 = widetoutf8(text);
    XftDrawStringUtf8(fdraw, &fsystem.xftcolor(color), f->xftfont(), baseline.x, baseline.y,
                      reinterpret_cast<const FcChar8*>(utf8.data()), int(utf8.size()));
  }
  // Rectangles and text are drawn through Xft, lines through the graphics context, and each keeps
  // a clip of its own, so both have to be set together. A negative width or height becomes zero,
  // which clips away everything.
  void devsetclip(const rectty& r) override {
    XRectangle x{short(r.x), short(r.y), (unsigned short)std::max(0, r.cx),
                 (unsigned short)std::max(0, r.cy)};
    XftDrawSetClipRectangles(fdraw, 0, 0, &x, 1);
    XSetClipRectangles(fdisplay, fgc, 0, 0, &x, 1, Unsorted);
  }

 private:
  tx11windowsystem& fsystem;
  Display* fdisplay;
  Window fwindow;
  rectty farea;
  Pixmap fpixmap;
  XftDraw* fdraw;
  GC fgc;
};

}  // namespace

// ---- the connection ------------------------------------------------------------------

tx11windowsystem::tx11windowsystem() {
  fdisplay = opendisplay(nullptr);
  if (!fdisplay) throw eguierror("Can not open display");
  // Copied into a string of our own, so that lostmessage can name the display without asking the
  // connection for it.
  fdisplayname = DisplayString(fdisplay);
  fscreen = DefaultScreen(fdisplay);
  froot = RootWindow(fdisplay, fscreen);
  fkeyinput = std::make_unique<x11keyinput>(fdisplay);

  // False makes the server create a name that it does not know yet, so the atoms can be used even
  // where no window manager has ever run.
  auto atom = [this](const char* name) { return XInternAtom(fdisplay, name, False); };
  fwmprotocols = atom("WM_PROTOCOLS");
  fwmdeletewindow = atom("WM_DELETE_WINDOW");
  fwmclientleader = atom("WM_CLIENT_LEADER");
  fnetwmname = atom("_NET_WM_NAME");
  futf8string = atom("UTF8_STRING");
  fnetwmusertime = atom("_NET_WM_USER_TIME");
  fnetwmwindowtype = atom("_NET_WM_WINDOW_TYPE");
  fnetwmwindowtypedialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  fnetwmstate = atom("_NET_WM_STATE");
  fnetwmstateskiptaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
  fnetwmstatemodal = atom("_NET_WM_STATE_MODAL");
  fnetwmicon = atom("_NET_WM_ICON");
  fnetwmpid = atom("_NET_WM_PID");
  fnetactivewindow = atom("_NET_ACTIVE_WINDOW");
  fnetworkarea = atom("_NET_WORKAREA");
  fnetcurrentdesktop = atom("_NET_CURRENT_DESKTOP");

  const auto& args = commandline();
  fprogramname = args.empty() ? std::string("fenwright") : basename(args[0]);
  // Catches a first argument that is empty or ends in a slash.
  if (fprogramname.empty()) fprogramname = "fenwright";

  // The application window: never mapped; it leads the group, stands for
  // the program, and its close is a terminate request.
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  fappwindow = XCreateWindow(fdisplay, froot, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWEventMask, &attributes);
  // Xlib takes data of format 32 as an array of long, even where a long has 64 bits. Window and
  // Atom are unsigned long, so their addresses can be passed as they are; an array of 32-bit
  // integers would be read wrongly.
  XChangeProperty(fdisplay, fappwindow, fwmclientleader, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fappwindow), 1);
  XWMHints* hints = XAllocWMHints();
  hints->flags = WindowGroupHint | InputHint;
  hints->input = False;
  hints->window_group = fappwindow;
  XSetWMHints(fdisplay, fappwindow, hints);
  XFree(hints);
  XStoreName(fdisplay, fappwindow, fprogramname.c_str());
  XSetWMProtocols(fdisplay, fappwindow, &fwmdeletewindow, 1);
  setdefaulticon(fappwindow);

  // This comes before any colour or drawing call on the connection, because opendefaultfont has to
  // set the display's Xft defaults before other Xft use.
  ffont = opendefaultfont(fdisplay, fscreen);
  if (!ffont) throw eguierror("Can not open font");
  farrowcursor = XCreateFontCursor(fdisplay, XC_left_ptr);
  fibeamcursor = XCreateFontCursor(fdisplay, XC_xterm);

  // Made before the popup menu, whose handler for urgent events calls into it.
  fclipboard = std::make_unique<x11clipboard>(fdisplay);
  setclipboardbackend(fclipboard.get());
  // Other clients' selection requests are answered while a menu is open.
  fpopupmenu = std::make_unique<x11popupmenu>(
      fdisplay, ffont->xftfont(), [this](const XEvent& e) { return fclipboard->handleevent(e); });
  setpopupmenubackend(fpopupmenu.get());
  XFlush(fdisplay);
}

tx11windowsystem::~tx11windowsystem() {
  // The backends are unregistered before the objects behind them go, so nobody can reach a
  // destroyed one through the toolkit. The menu goes first, as it borrows the font and its handler
  // uses the clipboard.
  setpopupmenubackend(nullptr);
  setclipboardbackend(nullptr);
  fpopupmenu.reset();
  fclipboard.reset();
  fkeyinput.reset();  // the input contexts go before their windows
  for (auto& [window, info] : fwindows) XDestroyWindow(fdisplay, window);
  fwindows.clear();
  if (fappwindow) XDestroyWindow(fdisplay, fappwindow);
  // The font closes itself on the display, so it has to go while the connection is still open; the
  // same holds for the colours and cursors below.
  ffont.reset();
  const int screen = fscreen;
  for (auto& [color, xft] : fcolors)
    XftColorFree(fdisplay, DefaultVisual(fdisplay, screen), DefaultColormap(fdisplay, screen), &xft);
  if (farrowcursor) XFreeCursor(fdisplay, farrowcursor);
  if (fibeamcursor) XFreeCursor(fdisplay, fibeamcursor);
  closedisplay(fdisplay);
}

// Colours are allocated once, on first use, and kept until the destructor frees them; painting the
// same colour again costs no request to the server.
const XftColor& tx11windowsystem::xftcolor(colorty color) {
  auto it = fcolors.find(color);
  if (it != fcolors.end()) return it->second;
  // Multiplying by 0x101 repeats the byte, which spreads 0 to 0xff evenly over 0 to 0xffff. The
  // colour 0x3a6ea5 gives red 0x3a3a, green 0x6e6e and blue 0xa5a5.
  XRenderColor rc{static_cast<unsigned short>(((color >> 16) & 0xff) * 0x101),
                  static_cast<unsigned short>(((color >> 8) & 0xff) * 0x101),
                  static_cast<unsigned short>((color & 0xff) * 0x101), 0xffff};
  XftColor c{};
  XftColorAllocValue(fdisplay, DefaultVisual(fdisplay, fscreen), DefaultColormap(fdisplay, fscreen),
                     &rc, &c);
  return fcolors.emplace(color, c).first->second;
}

void tx11windowsystem::setcardinal(Window window, Atom property, unsigned long value) {
  XChangeProperty(fdisplay, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

void tx11windowsystem::setnormalhints(Window window, const rectty& rect) {
  // User-specified position and StaticGravity: a window manager puts its
  // frame around the client area instead of moving the client area.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | USSize | PPosition | PSize | PWinGravity;
  hints->x = rect.x;
  hints->y = rect.y;
  hints->width = std::max(1, rect.cx);
  hints->height = std::max(1, rect.cy);
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(fdisplay, window, hints);
  XFree(hints);
}

void tx11windowsystem::setdefaulticon(Window window) {
  // The toolkit's default application icon: a bevelled tile, 16 x 16.
  constexpr int n = 16;
  // The property starts with width and height, followed by the pixels row by row as ARGB, one long
  // each: 2 + 256 values here.
  std::vector<unsigned long> data{n, n};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned long argb = 0xff3a6ea5;
      if (x == 0 || y == 0) argb = 0xffffffff;
      // Later tests win over earlier ones, so the corners at 15, 0 and 0, 15 are dark although
      // they also lie on a light edge.
      if (x == n - 1 || y == n - 1) argb = 0xff404040;
      if (x >= 5 && x <= 10 && y >= 5 && y <= 10) argb = 0xffefebe7;
      data.push_back(argb);
    }
  XChangeProperty(fdisplay, window, fnetwmicon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

// ---- windows ------------------------------------------------------------------------

winidty tx11windowsystem::createwindow(const windowcreateinfo& info) {
  const rectty& r = info.clientrect;
  XSetWindowAttributes attributes{};
  attributes.event_mask = windowevents;
  attributes.background_pixel = xftcolor(cl_background).pixel;
  // On a resize the server keeps the old contents at the top left and exposes just what was
  // uncovered; the default gravity would discard the whole picture.
  attributes.bit_gravity = NorthWestGravity;
  Window w = 0;
  {
    // A server short of memory, or a size it cannot take, refuses the window.
    xexpectederrors refused(fdisplay, {BadAlloc, BadValue});
    w = XCreateWindow(fdisplay, froot, r.x, r.y, unsigned(std::max(1, r.cx)),
                      unsigned(std::max(1, r.cy)), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWEventMask | CWBackPixel | CWBitGravity, &attributes);
    // Errors arrive some time after the request that caused them. This round trip brings a refusal
    // in while refused is still there to catch it.
    XSync(fdisplay, False);
    if (refused.failed()) return 0;
  }
  if (!w) return 0;
  setnormalhints(w, r);
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  if (info.groupmember) {
    hints->flags |= WindowGroupHint;
    hints->window_group = fappwindow;
  }
  XSetWMHints(fdisplay, w, hints);
  XFree(hints);
  XChangeProperty(fdisplay, w, fwmclientleader, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fappwindow), 1);
  XClassHint* classhint = XAllocClassHint();
  std::string resclass = fprogramname;
  // The class is the program name with a capital first letter: "tool" becomes "Tool". Names that
  // begin with anything but a to z stay unchanged.
  if (!resclass.empty() && resclass[0] >= 'a' && resclass[0] <= 'z') resclass[0] = char(resclass[0] - 32);
  classhint->res_name = fprogramname.data();
  classhint->res_class = resclass.data();
  XSetClassHint(fdisplay, w, classhint);
  XFree(classhint);
  XSetWMProtocols(fdisplay, w, &fwmdeletewindow, 1);
  setcardinal(w, fnetwmpid, static_cast<unsigned long>(::getpid()));
  // The process id means something only together with the machine it runs on.
  char host[256] = {};
  // A name that is too long may be cut without a terminating zero. The buffer starts zeroed and
  // its last byte is never offered, so host ends properly in any case.
  if (::gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(hosts, 1, &machine)) {
      XSetWMClientMachine(fdisplay, w, &machine);
      XFree(machine.value);
    }
  }
  if (info.transientfor) XSetTransientForHint(fdisplay, w, Window(info.transientfor));
  if (info.dialog) {
    XChangeProperty(fdisplay, w, fnetwmwindowtype, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fnetwmwindowtypedialog), 1);
    // Modal: a window manager keeps it above its owner and hands it the
    // focus when the owner is chosen, as the toolkit's modal run does.
    const Atom states[] = {fnetwmstateskiptaskbar, fnetwmstatemodal};
    // Writing the state directly works only because the window is not mapped yet; for a mapped
    // window the window manager owns this property and has to be asked by a message.
    XChangeProperty(fdisplay, w, fnetwmstate, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 2);
  }
  setdefaulticon(w);
  fkeyinput->attach(w, windowevents);
  // The entry must exist before the next events are fetched, or translate would drop the first
  // ones for this window.
  fwindows[w] = windowinfo{};
  settitle(w, info.title);
  XDefineCursor(fdisplay, w, farrowcursor);
  return w;
}

void tx11windowsystem::destroywindow(winidty window) {
  auto it = fwindows.find(Window(window));
  if (it == fwindows.end()) return;
  // With the entry gone, the UnmapNotify and DestroyNotify that our own call causes find no window
  // in translate and queue nothing. Events translated earlier stay in the queue. The input context
  // is detached next, since it must not outlive its window.
  fwindows.erase(it);
  fkeyinput->detach(Window(window));
  XDestroyWindow(fdisplay, Window(window));
  XFlush(fdisplay);
}

void tx11windowsystem::showwindow(winidty window, bool activate) {
  auto it = fwindows.find(Window(window));
  if (it == fwindows.end()) return;
  // A user time of 0 asks a window manager not to give the window the focus.
  if (!activate) setcardinal(Window(window), fnetwmusertime, 0);
  // X refuses the focus to a window that is not viewable yet, so the wish is only noted here;
  // translate carries it out when MapNotify arrives.
  it->second.activateonmap = activate;
  XMapWindow(fdisplay, Window(window));
  XFlush(fdisplay);
}

void tx11windowsystem::hidewindow(winidty window) {
  auto it = fwindows.find(Window(window));
  if (it == fwindows.end()) return;
  // Otherwise a MapNotify still on its way would give the focus to a window that is being hidden.
  it->second.activateonmap = false;
  // Unlike a plain unmap, withdrawing also sends the root window a notice, from which a window
  // manager learns of it even if the window was iconified and thus already unmapped.
  XWithdrawWindow(fdisplay, Window(window), fscreen);
  XFlush(fdisplay);
}

void tx11windowsystem::settitle(winidty window, const widetext& title) {
  const std::string utf8 = widetoutf8(title);
  XChangeProperty(fdisplay, Window(window), fnetwmname, futf8string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  char* list[] = {const_cast<char*>(utf8.c_str())};
  XTextProperty property{};
  // A positive result counts characters that could not be converted, and the property is still
  // filled then; only negative results are failures. The UTF-8 title written above holds the full
  // text either way.
  if (Xutf8TextListToTextProperty(fdisplay, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(fdisplay, Window(window), &property);
    XFree(property.value);
  }
}

void tx11windowsystem::setclientrect(winidty window, const rectty& rect) {
  if (!fwindows.count(Window(window))) return;
  // The hints are renewed before the request, so a window manager that consults them while
  // handling the move finds the new rectangle.
  setnormalhints(Window(window), rect);
  XMoveResizeWindow(fdisplay, Window(window), rect.x, rect.y, unsigned(std::max(1, rect.cx)),
                    unsigned(std::max(1, rect.cy)));
}

void tx11windowsystem::activatewindow(winidty window) {
  auto it = fwindows.find(Window(window));
  if (it == fwindows.end()) return;
  // The focus cannot go to an unmapped window; the request is kept for the next MapNotify.
  if (!it->second.mapped) {
    it->second.activateonmap = true;
    return;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Window(window);
  e.xclient.message_type = fnetactivewindow;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // from an application
  e.xclient.data.l[1] = CurrentTime;
  // Sent to the root window with these two masks, the message reaches the window manager, which
  // may also raise the window or switch desktops. The direct focus request below serves a server
  // without a window manager.
  XSendEvent(fdisplay, froot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  {
    // A window manager may have unmapped the window since its map was seen.
    xexpectederrors notviewable(fdisplay, {BadMatch});
    XSetInputFocus(fdisplay, Window(window), RevertToParent, CurrentTime);
  }
  XFlush(fdisplay);
}

void tx11windowsystem::setcursor(winidty window, cursorshapety shape) {
  if (!fwindows.count(Window(window))) return;
  XDefineCursor(fdisplay, Window(window), shape == cursorshapety::ibeam ? fibeamcursor : farrowcursor);
}

// X's implicit grab during a press already sends the moves and the release
// to the pressed window, which is all a capture needs here.
void tx11windowsystem::capturemouse(winidty) {}
void tx11windowsystem::releasemouse() {}

rectty tx11windowsystem::screenrect() const {
  // Xlib holds these sizes on the client side, so the call needs no round trip.
  return {0, 0, DisplayWidth(fdisplay, fscreen), DisplayHeight(fdisplay, fscreen)};
}

rectty tx11windowsystem::workarea() const {
  // The window manager publishes one area per desktop; without one (a bare
  // server) the whole screen is free.
  const rectty screen = screenrect();
  // Reads up to count 32-bit values from the root window. A property that is absent or has another
  // type or format gives an empty vector, which the callers treat as not published.
  auto cardinals = [this](Atom property, long count) {
    std::vector<long> values;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fdisplay, froot, property, 0, count, False, XA_CARDINAL, &type, &format,
                           &n, &after, &data) == Success &&
        data) {
      if (type == XA_CARDINAL && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
      XFree(data);
    }
    return values;
  };
  const std::vector<long> desktop = cardinals(fnetcurrentdesktop, 1);
  const size_t current = desktop.empty() ? 0 : size_t(desktop[0]);
  const std::vector<long> areas = cardinals(fnetworkarea, 4096);
  // Each desktop has four values: x, y, width and height. With 8 values there are two desktops,
  // and desktop 1 starts at index 4. An empty list, or a desktop number beyond the list, falls
  // back to the whole screen.
  if (current >= areas.size() / 4) return screen;
  const long* a = &areas[4 * current];
  const rectty area{int(a[0]), int(a[1]), int(a[2]), int(a[3])};
  // An area that is empty or reaches past the screen is not believed: on a screen 1920 wide, x 100
  // with width 1900 ends at 2000, so the whole screen is returned.
  if (area.cx <= 0 || area.cy <= 0 || area.x < 0 || area.y < 0 ||
      area.x + area.cx > screen.cx || area.y + area.cy > screen.cy)
    return screen;
  return area;
}

// ---- events -------------------------------------------------------------------------

bool tx11windowsystem::pending() { return XPending(fdisplay) > 0; }

void tx11windowsystem::flush() { XFlush(fdisplay); }

bool tx11windowsystem::lost() const { return displaylost(fdisplay); }

std::string tx11windowsystem::lostmessage() const {
  return "Connection to X display \"" + fdisplayname + "\" lost";
}

void tx11windowsystem::fetchevents(std::deque<eventptr>& queue) {
  while (XPending(fdisplay) > 0) {
    XEvent e;
    XNextEvent(fdisplay, &e);
    if (!fkeyinput->filter(e)) translate(e, queue);
  }
}

void tx11windowsystem::wait(int timeoutms, wakehandlety wake) {
  // Requests still in Xlib's buffer have to leave before the sleep, or the events they would cause
  // never come. Events that Xlib has already read no longer make the socket readable, which is why
  // its queue is checked before poll.
  XFlush(fdisplay);
  // A dead connection stays readable for ever; the loop ends on it instead.
  if (lost() || XEventsQueued(fdisplay, QueuedAlready) > 0) return;
  // A negative wake handle means there is none; poll then gets only the first entry.
  pollfd fds[2] = {{ConnectionNumber(fdisplay), POLLIN, 0}, {int(wake), POLLIN, 0}};
  // A signal ends the wait too; its handler has written to the pipe.
  ::poll(fds, wake >= 0 ? 2 : 1, timeoutms);
}

void tx11windowsystem::translate(XEvent& e, std::deque<eventptr>& queue) {
  // This must come before the window is read: an XKB event has a different layout, with its time
  // where other events have their window.
  if (fkeyinput->keymapchanged(e)) return;
  // Incremental transfers bring property events for windows of other clients, and requests name
  // the clipboard's own window; neither is in fwindows, so the lookup below would discard them.
  if (fclipboard && fclipboard->handleevent(e)) return;
  const Window w = e.xany.window;
  if (w == fappwindow) {
    if (e.type == ClientMessage && e.xclient.message_type == fwmprotocols &&
        Atom(e.xclient.data.l[0]) == fwmdeletewindow)
      queue.push_back(std::make_unique<twindowevent>(eventkind::close, w));
    return;
  }
  auto it = fwindows.find(w);
  if (it == fwindows.end()) return;
  switch (e.type) {
    case KeyPress:
    case KeyRelease: {
      // X times have 32 bits on the wire although Time is a long, so the cast further down loses
      // nothing.
      x11keystroke k = fkeyinput->translate(e.xkey);
      queue.push_back(std::make_unique<tkeyevent>(
          e.type == KeyPress ? eventkind::keypress : eventkind::keyrelease, w, k.key,
          std::move(k.chars), k.shiftstate, uint32_t(e.xkey.time)));
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const bool press = e.type == ButtonPress;
      mousebuttonty button = mb_none;
      shiftstatesty own = 0;
      switch (e.xbutton.button) {
        case Button1: button = mb_left; own = ss_left; break;
        case Button2: button = mb_middle; own = ss_middle; break;
        case Button3: button = mb_right; own = ss_right; break;
        case Button4: button = mb_wheelup; break;
        case Button5: button = mb_wheeldown; break;
        default: return;
      }
      // X reports each wheel step as a press and a release; dropping the release leaves one event
      // per step.
      if (!press && (button == mb_wheelup || button == mb_wheeldown)) return;
      shiftstatesty state = mapstate(e.xbutton.state);
      // X gives the button state from just before the event. At a left press it lacks the left
      // button, so ss_left is added; at the release it still contains it. Wheel steps add nothing,
      // since own stays 0.
      if (press) state |= own;
      queue.push_back(std::make_unique<tmouseevent>(
          press ? eventkind::buttonpress : eventkind::buttonrelease, w,
          pointty{e.xbutton.x, e.xbutton.y}, button, state, uint32_t(e.xbutton.time)));
      break;
    }
    case MotionNotify:
      queue.push_back(std::make_unique<tmouseevent>(eventkind::mousemove, w,
                                                    pointty{e.xmotion.x, e.xmotion.y}, mb_none,
                                                    mapstate(e.xmotion.state),
                                                    uint32_t(e.xmotion.time)));
      break;
    case EnterNotify:
    case LeaveNotify:
      // Crossings reported because a grab begins or ends are left out, as the pointer itself did
      // not move.
      if (e.xcrossing.mode != NotifyNormal) break;
      queue.push_back(std::make_unique<tmouseevent>(
          e.type == EnterNotify ? eventkind::mouseenter : eventkind::mouseleave, w,
          pointty{e.xcrossing.x, e.xcrossing.y}, mb_none, mapstate(e.xcrossing.state),
          uint32_t(e.xcrossing.time)));
      break;
    case FocusIn:
    case FocusOut:
      // The keyboard input hears of every change: keys may have been let go
      // meanwhile, whatever moved the focus.
      if (e.type == FocusIn)
        fkeyinput->focusin(w);
      else
        fkeyinput->focusout(w);
      // Grabs (an open popup menu) and the pointer's own focus changes do
      // not move the keyboard focus between windows.
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
      if (e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) break;
      queue.push_back(std::make_unique<twindowevent>(
          e.type == FocusIn ? eventkind::focusin : eventkind::focusout, w));
      break;
    case Expose:
      queue.push_back(std::make_unique<texposeevent>(
          w, rectty{e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height}));
      break;
    case ConfigureNotify: {
      int x = e.xconfigure.x, y = e.xconfigure.y;
      if (!e.xconfigure.send_event) {
        // Relative to the parent, which a window manager's frame may be.
        Window child;
        // The window's own corner is translated to root coordinates. With a frame at 100, 80 and
        // the client area 4 right and 20 down inside it, the event says 4, 20 and this gives 104,
        // 100. Events sent by a window manager already carry root coordinates.
        XTranslateCoordinates(fdisplay, w, froot, 0, 0, &x, &y, &child);
      }
      queue.push_back(std::make_unique<tconfigureevent>(
          w, rectty{x, y, e.xconfigure.width, e.xconfigure.height}));
      break;
    }
    case MapNotify:
      // Set before the call below, since activatewindow would otherwise take the window for
      // unmapped and merely note the wish again.
      it->second.mapped = true;
      if (it->second.activateonmap) {
        it->second.activateonmap = false;
        activatewindow(w);
      }
      queue.push_back(std::make_unique<twindowevent>(eventkind::show, w));
      break;
    case UnmapNotify:
      it->second.mapped = false;
      queue.push_back(std::make_unique<twindowevent>(eventkind::hide, w));
      break;
    case DestroyNotify:
      queue.push_back(std::make_unique<twindowevent>(eventkind::destroy, w));
      break;
    case ClientMessage:
      // This is only a request: the window stays until destroywindow is called, so the receiver of
      // the event may decline to close.
      if (e.xclient.message_type == fwmprotocols && Atom(e.xclient.data.l[0]) == fwmdeletewindow)
        queue.push_back(std::make_unique<twindowevent>(eventkind::close, w));
      break;
    default:
      break;
  }
}

std::unique_ptr<tcanvas> tx11windowsystem::paintcanvas(winidty window, const rectty& area) {
  // The canvas borrows the font and refers to this object, so it must not outlive either.
  return std::make_unique<tx11canvas>(*this, Window(window), area, ffont.get());
}

// ---- the unit ---------------------------------------------------------------------------

void initx11windowsystem() {
  // Only the factory is registered here; the display is opened, and may be refused with an
  // exception, when the factory is called.
  setwindowsystemfactory([]() -> std::unique_ptr<twindowsystem> {
    return std::make_unique<tx11windowsystem>();
  });
}
