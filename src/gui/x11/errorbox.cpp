/*
 * Shows a message with an OK button in a window of its own, on its own X connection, and blocks
 * until the user dismisses it. showerrorbox, installed as the run-time's message box hook, opens
 * the display and builds the box; the constructor loads the font, computes the layout and maps the
 * window, in that order, since each step uses the one before. The run loop then paints on exposure
 * and handles keys, mouse and the close request. Its clipboard object sees each event first, so
 * that copied text can be pasted elsewhere while the box is open.
 */
#include "gui/x11/errorbox.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/fontalias.hpp"
#include "gui/x11/clipboard.hpp"
#include "gui/x11/font.hpp"
#include "gui/x11/keymap.hpp"
#include "gui/x11/opendisplay.hpp"
#include "rtl/errorboxchannel.hpp"
#include "rtl/widestring.hpp"

namespace {

// In pixels; the margin is used at the window's edges and between the text and the button.
constexpr int margin = 12;
constexpr int buttonminwidth = 75;
constexpr int buttonpad = 6;

// Carriage returns are dropped and a final newline adds no line: "a\r\n\r\nb\n" gives "a", "" and
// "b". Empty text still gives one empty line, so the layout has at least one.
std::vector<std::string> splitlines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// What Ctrl+C copies: the caption, the text and the button, between rules, as
// the message boxes of the platform the report was made for copy theirs.
std::string copiedtext(const std::string& text, const std::string& caption) {
  const std::string rule = "---------------------------\r\n";
  return rule + caption + "\r\n" + rule + text + "\r\n" + rule + "OK   \r\n" + rule;
}

// Lets a unique_ptr close the connection on whichever way showerrorbox is left.
struct displaycloser {
  void operator()(Display* d) const { closedisplay(d); }
};

class errorbox {
 public:
  errorbox(Display* display, const std::string& text, const std::string& caption)
      : fdisplay(display),
        fscreen(DefaultScreen(display)),
        flines(splitlines(widetoutf8(systowide(text)))),
        fcopied(systowide(copiedtext(text, caption))),
        fclipboard(display) {
    // Without it a held key's repeats come as release and press pairs, and
    // the release would end the key's hold.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(fdisplay, True, &supported);
    // Must precede layout, which measures the text with this font; create in turn needs the sizes
    // that layout computes.
    ffont = opendefaultfont(fdisplay, fscreen);
    layout();
    create(caption);
  }
  ~errorbox() {
    // The Xft drawing context refers to the window, so it goes first. The font and clipboard
    // members are destroyed after this body and still need the open display.
    if (fdraw) XftDrawDestroy(fdraw);
    if (fwindow) XDestroyWindow(fdisplay, fwindow);
  }
  errorbox(const errorbox&) = delete;
  errorbox& operator=(const errorbox&) = delete;

  void run() {
    bool done = false;
    // A box whose display goes away is gone with it; the program's end goes on.
    while (!done && !displaylost(fdisplay)) {
      // XPending also flushes our requests. The wait is in poll rather than in XNextEvent, so that
      // the loop condition is tested again after each wake-up.
      if (!XPending(fdisplay)) {
        pollfd fd{ConnectionNumber(fdisplay), POLLIN, 0};
        poll(&fd, 1, -1);
        continue;
      }
      XEvent ev;
      XNextEvent(fdisplay, &ev);
      // Selection requests name the clipboard's window, and transfer notices the requestor's, so
      // the clipboard must see events before the test for our window drops them.
      if (fclipboard.handleevent(ev) || ev.xany.window != fwindow) continue;
      switch (ev.type) {
        case Expose:
          // Exposures come in series; count is 0 on the last, and one paint then redraws
          // everything.
          if (ev.xexpose.count == 0) paint();
          break;
        case MapNotify:
          // X refuses the focus to a window that is not yet viewable, hence the wait for
          // MapNotify.
          XSetInputFocus(fdisplay, fwindow, RevertToParent, CurrentTime);
          // A key held down since before the box appeared (its repeats) must
          // not dismiss it unread.
          XQueryKeymap(fdisplay, fheldkeys);
          break;
        case KeyPress: {
          if (held(ev.xkey.keycode)) break;
          const keyty key = keyof(ev.xkey);
          if ((ev.xkey.state & ControlMask) && (key == key_c || key == key_insert)) {
            fclipboard.settext(fcopied);
            break;
          }
          done = key == key_return || key == key_space || key == key_escape;
          break;
        }
        case KeyRelease:
          // Once a key held from before has been let go, its next press counts.
          release(ev.xkey.keycode);
          break;
        case ButtonPress:
          fpressed = ev.xbutton.button == Button1 && onbutton(ev.xbutton.x, ev.xbutton.y);
          break;
        case ButtonRelease:
          // A click needs both press and release of the left button inside OK. Sliding off before
          // the release cancels it, as does another mouse button pressed or released in between.
          done = fpressed && ev.xbutton.button == Button1 && onbutton(ev.xbutton.x, ev.xbutton.y);
          fpressed = false;
          break;
        case ClientMessage:
          done = Atom(ev.xclient.data.l[0]) == fdeletewindow;
          break;
        default: break;
      }
    }
  }

 private:
  // Without a font the width is 0, and layout falls back on its minimum sizes.
  int textwidth(const std::string& s) const {
    return ffont ? ffont->textwidth(utf8towide(s)) : 0;
  }

  // Two lines at most 200 wide and 15 high, with "OK" 20 wide, give a button of 75 by 27 (the
  // minimum width exceeds 20 + 12), a window of 224 by 93, and the button at 74, 54.
  void layout() {
    flineheight = ffont ? ffont->glyphheight() : defaultglyphheight;
    int textw = 0;
    for (const std::string& l : flines) textw = std::max(textw, textwidth(l));
    const int screenw = DisplayWidth(fdisplay, fscreen);
    const int screenh = DisplayHeight(fdisplay, fscreen);
    fbuttonw = std::max(buttonminwidth, textwidth("OK") + 2 * buttonpad);
    fbuttonh = flineheight + 2 * buttonpad;
    // Text wider than the screen is not wrapped; the window stops at the screen's size.
    fwidth = std::min(std::max(textw, fbuttonw) + 2 * margin, screenw);
    fheight = std::min(int(flines.size()) * flineheight + fbuttonh + 3 * margin, screenh);
    fbuttonx = (fwidth - fbuttonw) / 2;
    fbuttony = fheight - margin - fbuttonh;
    fx = (screenw - fwidth) / 2;
    fy = (screenh - fheight) / 2;
  }

  void create(const std::string& caption) {
    const Window root = RootWindow(fdisplay, fscreen);
    XSetWindowAttributes attr{};
    attr.background_pixel = background();
    // StructureNotifyMask brings the MapNotify on which run takes the focus.
    attr.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    fwindow = XCreateWindow(fdisplay, root, fx, fy, unsigned(fwidth), unsigned(fheight), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attr);
    XSizeHints hints{};
    hints.flags = PPosition | PSize | USPosition | PMinSize | PMaxSize;
    hints.x = fx;
    hints.y = fy;
    // Equal minimum and maximum ask the window manager for a fixed size; the layout is computed
    // once and does not follow a resize.
    hints.min_width = hints.max_width = fwidth;
    hints.min_height = hints.max_height = fheight;
    XSetWMNormalHints(fdisplay, fwindow, &hints);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True;
    XSetWMHints(fdisplay, fwindow, &wm);
    // The old title property gets the caption's bytes as they came; _NET_WM_NAME below carries it
    // as UTF-8.
    XStoreName(fdisplay, fwindow, caption.c_str());
    const std::string utf8caption = widetoutf8(systowide(caption));
    XChangeProperty(fdisplay, fwindow, XInternAtom(fdisplay, "_NET_WM_NAME", False),
                    XInternAtom(fdisplay, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8caption.data()), int(utf8caption.size()));
    Atom dialog = XInternAtom(fdisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(fdisplay, fwindow, XInternAtom(fdisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    XClassHint cls{const_cast<char*>("fenwright"), const_cast<char*>("Fenwright")};
    XSetClassHint(fdisplay, fwindow, &cls);
    fdeletewindow = XInternAtom(fdisplay, "WM_DELETE_WINDOW", False);
    // Announces that a close request should come as a ClientMessage, which ends run normally;
    // otherwise a window manager may cut the connection instead.
    XSetWMProtocols(fdisplay, fwindow, &fdeletewindow, 1);
    fdraw = XftDrawCreate(fdisplay, fwindow, DefaultVisual(fdisplay, fscreen), DefaultColormap(fdisplay, fscreen));
    // Mapped last, because a window manager reads the hints and properties when the window is
    // mapped.
    XMapRaised(fdisplay, fwindow);
  }

  // Used directly as a pixel value, without asking the colormap; with three equal bytes, the order
  // of red and blue makes no difference.
  unsigned long background() const { return 0xF0F0F0; }

  // As the toolkit names the key: Ctrl+C copies by the physical key under a
  // layout without Latin letters as well.
  keyty keyof(XKeyEvent& event) const {
    char buffer[32];
    KeySym sym = NoSymbol;
    XLookupString(&event, buffer, sizeof buffer, &sym, nullptr);
    keyty key = mapkeysym(sym).key;
    if (key == key_none && (event.state & ControlMask))
      key = latinkeymap(fdisplay).key(event.keycode, event.state);
    return key;
  }

  // fheldkeys is the bit vector of XQueryKeymap, one bit per keycode: keycode 38 is bit 6 of byte
  // 4. Bits are set by that snapshot alone and cleared by release, so a key first pressed later is
  // not held back.
  bool held(unsigned keycode) const { return keycode < 256 && (fheldkeys[keycode / 8] >> (keycode % 8)) & 1; }
  void release(unsigned keycode) {
    if (keycode < 256) fheldkeys[keycode / 8] = char(fheldkeys[keycode / 8] & ~(1 << (keycode % 8)));
  }

  // The right and lower bounds are exclusive: a button at 74 with width 75 covers 74 to 148.
  bool onbutton(int x, int y) const {
    return x >= fbuttonx && x < fbuttonx + fbuttonw && y >= fbuttony && y < fbuttony + fbuttonh;
  }

  void paint() {
    // Without a font nothing is drawn, but the keys and the button's area still work.
    if (!fdraw || !ffont) return;
    XRenderColor black{0, 0, 0, 0xFFFF};
    XftColor color;
    XftColorAllocValue(fdisplay, DefaultVisual(fdisplay, fscreen), DefaultColormap(fdisplay, fscreen), &black,
                       &color);
    // Xft places text by its baseline, so adding the ascent puts the top of the first line at the
    // margin.
    int y = margin + ffont->ascent();
    for (const std::string& l : flines) {
      XftDrawStringUtf8(fdraw, &color, ffont->xftfont(), margin, y, reinterpret_cast<const FcChar8*>(l.data()), int(l.size()));
      y += flineheight;
    }
    GC gc = XCreateGC(fdisplay, fwindow, 0, nullptr);
    XSetForeground(fdisplay, gc, 0xFFFFFF);
    XFillRectangle(fdisplay, fwindow, gc, fbuttonx, fbuttony, unsigned(fbuttonw), unsigned(fbuttonh));
    XSetForeground(fdisplay, gc, 0x404040);
    // XDrawRectangle covers one pixel more than the width and height given; less 1, the frame
    // stays on the filled area.
    XDrawRectangle(fdisplay, fwindow, gc, fbuttonx, fbuttony, unsigned(fbuttonw - 1), unsigned(fbuttonh - 1));
    XFreeGC(fdisplay, gc);
    const int okx = fbuttonx + (fbuttonw - textwidth("OK")) / 2;
    XftDrawStringUtf8(fdraw, &color, ffont->xftfont(), okx, fbuttony + buttonpad + ffont->ascent(),
                      reinterpret_cast<const FcChar8*>("OK"), 2);
    XftColorFree(fdisplay, DefaultVisual(fdisplay, fscreen), DefaultColormap(fdisplay, fscreen), &color);
    XFlush(fdisplay);
  }

  Display* fdisplay;
  int fscreen;
  std::vector<std::string> flines;
  widetext fcopied;
  // Declared after fdisplay, which has to be set before the clipboard is constructed with it.
  x11clipboard fclipboard;
  std::unique_ptr<tx11font> ffont;
  XftDraw* fdraw = nullptr;
  Window fwindow = 0;
  Atom fdeletewindow = 0;
  int flineheight = 0;
  int fwidth = 0, fheight = 0, fx = 0, fy = 0;
  int fbuttonx = 0, fbuttony = 0, fbuttonw = 0, fbuttonh = 0;
  bool fpressed = false;
  char fheldkeys[32] = {};
};

}  // namespace

// Returns when the box is dismissed, or at once when DISPLAY is unset or empty or cannot be
// opened. Null text or caption counts as empty.
void showerrorbox(const char* text, const char* caption) {
  // Once the program's X server has gone, another one may answer at the same
  // name, perhaps another user's: nothing is shown there.
  if (adisplaywaslost()) return;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return;
  std::unique_ptr<Display, displaycloser> display(opendisplay(name));
  if (!display) return;
  // Declared after display, so it is destroyed first, while the connection is still open.
  errorbox box(display.get(), text ? text : "", caption ? caption : "");
  box.run();
}

void initerrorbox() { messageboxhook = &showerrorbox; }
