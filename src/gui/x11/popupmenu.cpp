#include "gui/x11/popupmenu.hpp"

#include "gui/caption.hpp"
#include "gui/wakeup.hpp"
#include "gui/x11/opendisplay.hpp"

#include <X11/Xft/Xft.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int border = 2;    // raised two-level bevel around the entries
constexpr int hpadding = 8;  // left of the caption and right of the shortcut
constexpr int columngap = 24;
constexpr int vpadding = 2;

char16_t foldcase(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

XftColor makecolor(Display* d, unsigned short r, unsigned short g, unsigned short b) {
  XRenderColor rc{r, g, b, 0xffff};
  XftColor c;
  XftColorAllocValue(d, DefaultVisual(d, DefaultScreen(d)), DefaultColormap(d, DefaultScreen(d)),
                     &rc, &c);
  return c;
}

}  // namespace

// One open menu: its window, drawing resources and highlighted row.
struct x11popupmenu::session {
  x11popupmenu& menu;
  const std::vector<menuentry>& entries;
  Display* d;
  Window window = 0;
  XftDraw* draw = nullptr;
  GC gc = nullptr;
  XftColor text, disabled, highlighttext, shadow;
  unsigned long face = 0, light = 0, dark = 0, highlight = 0;
  int width = 0, height = 0;
  int current = -1;
  bool colours = false;
  std::vector<XEvent> others;

  session(x11popupmenu& m, const std::vector<menuentry>& e) : menu(m), entries(e), d(m.fdisplay) {}

  ~session() {
    if (draw) XftDrawDestroy(draw);
    if (gc) XFreeGC(d, gc);
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    Colormap cm = DefaultColormap(d, DefaultScreen(d));
    if (colours)
      for (XftColor* c : {&text, &disabled, &highlighttext, &shadow}) XftColorFree(d, v, cm, c);
    if (window) {
      XUngrabPointer(d, CurrentTime);
      XUngrabKeyboard(d, CurrentTime);
      XDestroyWindow(d, window);
      XFlush(d);
    }
    // Back to the application's queue, first arrived first again.
    for (auto it = others.rbegin(); it != others.rend(); ++it) XPutBackEvent(d, &*it);
  }

  unsigned long pixel(unsigned short r, unsigned short g, unsigned short b) {
    XColor c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    return c.pixel;
  }

  bool open(int x, int y) {
    int screen = DefaultScreen(d);
    width = menu.menuwidth(entries);
    height = menu.menuheight(entries);
    // Keep the menu on the screen.
    x = std::max(0, std::min(x, DisplayWidth(d, screen) - width));
    y = std::max(0, std::min(y, DisplayHeight(d, screen) - height));
    face = pixel(0xd4d4, 0xd0d0, 0xc8c8);
    light = pixel(0xffff, 0xffff, 0xffff);
    dark = pixel(0x8080, 0x8080, 0x8080);
    highlight = pixel(0x0a0a, 0x2424, 0x6a6a);
    text = makecolor(d, 0, 0, 0);
    disabled = makecolor(d, 0x8080, 0x8080, 0x8080);
    shadow = makecolor(d, 0xffff, 0xffff, 0xffff);
    highlighttext = makecolor(d, 0xffff, 0xffff, 0xffff);
    colours = true;

    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.save_under = True;
    a.background_pixel = face;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | LeaveWindowMask;
    window = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask,
                           &a);
    XClassHint hint{const_cast<char*>("popupmenu"), const_cast<char*>("fenwright")};
    XSetClassHint(d, window, &hint);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom popup = XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&popup), 1);
    gc = XCreateGC(d, window, 0, nullptr);
    draw = XftDrawCreate(d, window, DefaultVisual(d, screen), DefaultColormap(d, screen));
    XMapRaised(d, window);
    XSync(d, False);
    // Another client may hold a grab for a moment; a menu without the grab
    // could not be dismissed by a click elsewhere, so try a little longer.
    for (int tries = 0; tries < 50; ++tries) {
      if (XGrabPointer(d, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess &&
          XGrabKeyboard(d, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
              GrabSuccess)
        return true;
      XUngrabPointer(d, CurrentTime);
      poll(nullptr, 0, 10);
    }
    return false;
  }

  int rowat(int x, int y) const {
    if (x < border || x >= width - border || y < border) return -1;
    int row = (y - border) / menu.rowheight();
    return row < static_cast<int>(entries.size()) ? row : -1;
  }

  void paint() {
    XSetForeground(d, gc, face);
    XFillRectangle(d, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Raised bevel: light top-left, dark bottom-right, two levels.
    XSetForeground(d, gc, light);
    XDrawLine(d, window, gc, 1, 1, width - 2, 1);
    XDrawLine(d, window, gc, 1, 1, 1, height - 2);
    XSetForeground(d, gc, dark);
    XDrawLine(d, window, gc, 1, height - 2, width - 2, height - 2);
    XDrawLine(d, window, gc, width - 2, 1, width - 2, height - 2);
    XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
    XDrawRectangle(d, window, gc, 0, 0, static_cast<unsigned>(width - 1),
                   static_cast<unsigned>(height - 1));
    int rh = menu.rowheight();
    XftFont* f = menu.ffont;
    for (size_t i = 0; i < entries.size(); ++i) {
      const menuentry& e = entries[i];
      int top = border + static_cast<int>(i) * rh;
      bool lit = static_cast<int>(i) == current && e.enabled;
      if (lit) {
        XSetForeground(d, gc, highlight);
        XFillRectangle(d, window, gc, border, top, static_cast<unsigned>(width - 2 * border),
                       static_cast<unsigned>(rh));
      }
      int underlined = -1;
      widetext cap = plaincaption(e.caption(), underlined);
      int baseline = top + vpadding + f->ascent;
      auto drawtext = [&](const widetext& t, int x, XftColor& c) {
        std::string u8 = widetoutf8(t);
        XftDrawStringUtf8(draw, &c, f, x, baseline, reinterpret_cast<const FcChar8*>(u8.data()),
                          static_cast<int>(u8.size()));
      };
      int capx = border + hpadding;
      widetext shortcut = e.shortcuttext();
      int scx = width - border - hpadding - menu.textwidth(shortcut);
      // Disabled entries in the classic etched look: a light copy under grey.
      if (!e.enabled) {
        baseline += 1;
        drawtext(cap, capx + 1, shadow);
        drawtext(shortcut, scx + 1, shadow);
        baseline -= 1;
      }
      XftColor& c = lit ? highlighttext : e.enabled ? text : disabled;
      drawtext(cap, capx, c);
      drawtext(shortcut, scx, c);
      if (underlined >= 0) {
        int ux = capx + menu.textwidth(cap.substr(0, static_cast<size_t>(underlined)));
        int uw = menu.textwidth(cap.substr(static_cast<size_t>(underlined), 1));
        XftDrawRect(draw, &c, ux, baseline + 1, static_cast<unsigned>(std::max(uw, 1)), 1);
      }
    }
    XFlush(d);
  }

  void sethighlight(int row) {
    if (row == current) return;
    current = row;
    paint();
  }

  void step(int delta) {
    int n = static_cast<int>(entries.size());
    int row = current;
    for (int i = 0; i < n; ++i) {
      row = row < 0 ? (delta > 0 ? 0 : n - 1) : ((row + delta) % n + n) % n;
      if (entries[static_cast<size_t>(row)].enabled) {
        sethighlight(row);
        return;
      }
    }
  }

  // Waits for the next event; false when the program is asked to end (a
  // signal wrote to the loop's wake pipe) or the display is lost, which
  // closes the menu so that the event loop can act on it.
  bool nextevent(XEvent& e) {
    const int wake = int(wakehandle());
    while (!XPending(d)) {
      if (displaylost(d)) return false;
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
      if (poll(fds, wake >= 0 ? 2 : 1, -1) > 0 && (fds[1].revents & POLLIN)) return false;
    }
    XNextEvent(d, &e);
    return true;
  }

  int run() {
    bool pressedinside = false;
    for (;;) {
      XEvent e;
      if (!nextevent(e)) return -1;
      if (e.xany.window != window) {
        if (!menu.furgent || !menu.furgent(e)) others.push_back(e);
        continue;
      }
      switch (e.type) {
        case Expose:
          if (e.xexpose.count == 0) paint();
          break;
        case MotionNotify:
          sethighlight(rowat(e.xmotion.x, e.xmotion.y));
          break;
        case LeaveNotify:
          sethighlight(-1);
          break;
        case ButtonPress:
          if (rowat(e.xbutton.x, e.xbutton.y) < 0 &&
              (e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= width || e.xbutton.y >= height))
            return -1;  // a press elsewhere dismisses the menu
          pressedinside = true;
          break;
        case ButtonRelease: {
          int row = rowat(e.xbutton.x, e.xbutton.y);
          if (row >= 0 && entries[static_cast<size_t>(row)].enabled) return row;
          bool outside = e.xbutton.x < 0 || e.xbutton.y < 0 || e.xbutton.x >= width ||
                         e.xbutton.y >= height;
          if (outside && pressedinside) return -1;
          break;
        }
        case KeyPress: {
          KeySym sym = XLookupKeysym(&e.xkey, 0);
          if (sym == XK_Escape) return -1;
          if (sym == XK_Down) step(1);
          else if (sym == XK_Up) step(-1);
          else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
            if (current >= 0 && entries[static_cast<size_t>(current)].enabled) return current;
          } else {
            char buffer[8];
            KeySym s;
            int n = XLookupString(&e.xkey, buffer, sizeof buffer, &s, nullptr);
            if (n == 1) {
              char16_t c = foldcase(static_cast<char16_t>(static_cast<unsigned char>(buffer[0])));
              for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].enabled && foldcase(entries[i].accelerator()) == c)
                  return static_cast<int>(i);
            }
          }
          break;
        }
        default:
          break;
      }
    }
  }
};

x11popupmenu::x11popupmenu(Display* display, _XftFont* font, urgenthandler urgent)
    : fdisplay(display), ffont(font), furgent(std::move(urgent)) {
  if (!ffont) {
    ffont = XftFontOpenName(display, DefaultScreen(display), "sans-serif:pixelsize=12");
    fownfont = true;
  }
}

x11popupmenu::~x11popupmenu() {
  if (fownfont && ffont) XftFontClose(fdisplay, ffont);
}

int x11popupmenu::textwidth(const widetext& text) const {
  if (text.empty()) return 0;
  std::string u8 = widetoutf8(text);
  XGlyphInfo info;
  XftTextExtentsUtf8(fdisplay, ffont, reinterpret_cast<const FcChar8*>(u8.data()),
                     static_cast<int>(u8.size()), &info);
  return info.xOff;
}

int x11popupmenu::rowheight() const { return ffont->ascent + ffont->descent + 2 * vpadding; }

int x11popupmenu::menuwidth(const std::vector<menuentry>& entries) const {
  int caption = 0, shortcut = 0;
  for (const menuentry& e : entries) {
    int underlined;
    caption = std::max(caption, textwidth(plaincaption(e.caption(), underlined)));
    shortcut = std::max(shortcut, textwidth(e.shortcuttext()));
  }
  return 2 * border + 2 * hpadding + caption + columngap + shortcut;
}

int x11popupmenu::menuheight(const std::vector<menuentry>& entries) const {
  return 2 * border + static_cast<int>(entries.size()) * rowheight();
}

int x11popupmenu::show(const std::vector<menuentry>& entries, int screenx, int screeny) {
  if (entries.empty() || !ffont) return -1;
  session s(*this, entries);
  if (!s.open(screenx, screeny)) return -1;
  s.paint();
  return s.run();
}
