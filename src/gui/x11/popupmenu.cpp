/*
 * Runs a popup menu as a modal loop in a window of its own and returns the layout's result, or -1
 * when the menu could not open or was broken off. show makes a session, which opens the window,
 * grabs pointer and keyboard, paints, and reads events until one yields a result; its destructor
 * undoes all this on every way out. The openmenu, built with this font's measurements, holds the
 * rows and the highlight and decides what input means, while the session feeds it and draws what
 * it reports. Events of other windows go to furgent or wait until the session ends.
 */
#include "gui/x11/popupmenu.hpp"

#include "gui/openmenu.hpp"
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

// Opaque, and allocated on the default visual and colormap; the session's destructor has to give
// XftColorFree the same pair.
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
  openmenu layout;
  Display* d;
  Window window = 0;
  XftDraw* draw = nullptr;
  GC gc = nullptr;
  XftColor text, disabled, highlighttext, shadow;
  unsigned long face = 0, light = 0, dark = 0, highlight = 0;
  // Set once the four XftColors are allocated; until then they are uninitialised and must not be
  // freed.
  bool colours = false;
  // Events of other windows, read while the menu was open and kept in order of arrival.
  std::vector<XEvent> others;

  session(x11popupmenu& m, const std::vector<menuentry>& e) : menu(m), layout(m.layout(e)), d(m.fdisplay) {}

  // Also runs after a failed open, so each resource is tested first. No grab is taken without a
  // window, hence the ungrabs under that test. The flush takes the menu off the screen now, not
  // when the application next talks to the server.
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

  // X colour channels are 16 bits wide, so callers give an 8-bit value doubled: 0xd4 as 0xd4d4.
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
    const pointty at = layout.placed({x, y}, DisplayWidth(d, screen), DisplayHeight(d, screen));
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
    // Keeps the window manager out: it adds no frame, but gives no focus either, so the keys have
    // to come through a keyboard grab.
    a.override_redirect = True;
    a.save_under = True;
    a.background_pixel = face;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | LeaveWindowMask;
    window = XCreateWindow(d, RootWindow(d, screen), at.x, at.y, static_cast<unsigned>(layout.width()),
                           static_cast<unsigned>(layout.height()), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask,
                           &a);
    XClassHint hint{const_cast<char*>("popupmenu"), const_cast<char*>("fenwright")};
    XSetClassHint(d, window, &hint);
    // Set before the window is mapped, so that the type is already there when the window appears.
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom popup = XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&popup), 1);
    gc = XCreateGC(d, window, 0, nullptr);
    draw = XftDrawCreate(d, window, DefaultVisual(d, screen), DefaultColormap(d, screen));
    // Mapping comes before the grabs because a pointer grab fails on a window that is not
    // viewable.
    XMapRaised(d, window);
    XSync(d, False);
    // Another client may hold a grab for a moment; a menu without the grab
    // could not be dismissed by a click elsewhere, so try a little longer.
    for (int tries = 0; tries < 50; ++tries) {
      // With owner_events False, button and motion events anywhere on the screen are reported
      // relative to the menu window: a click five pixels left of it reaches layout.press with x =
      // -5.
      if (XGrabPointer(d, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess &&
          XGrabKeyboard(d, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
              GrabSuccess)
        return true;
      // The pointer may have been grabbed and only the keyboard refused, so it is let go before
      // the wait. Fifty rounds of 10 ms make about half a second.
      XUngrabPointer(d, CurrentTime);
      poll(nullptr, 0, 10);
    }
    return false;
  }

  // Redraws the whole window from the layout's present state, back to front, so callers need not
  // work out which rows changed.
  void paint() {
    const int width = layout.width(), height = layout.height();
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
    // XDrawRectangle covers one pixel more than the size it is given: for a width of 100 it gets
    // 99 and reaches columns 0 to 99. The bevel lies one pixel inside, at columns 1 and 98.
    XDrawRectangle(d, window, gc, 0, 0, static_cast<unsigned>(width - 1),
                   static_cast<unsigned>(height - 1));
    XftFont* f = menu.ffont;
    auto drawtext = [&](const widetext& t, int x, int baseline, XftColor& c) {
      std::string u8 = widetoutf8(t);
      XftDrawStringUtf8(draw, &c, f, x, baseline, reinterpret_cast<const FcChar8*>(u8.data()),
                        static_cast<int>(u8.size()));
    };
    for (size_t i = 0; i < layout.rows(); ++i) {
      const openmenu::rowplace r = layout.row(i, f->ascent);
      if (r.lit) {
        XSetForeground(d, gc, highlight);
        XFillRectangle(d, window, gc, r.band.x, r.band.y, static_cast<unsigned>(r.band.cx),
                       static_cast<unsigned>(r.band.cy));
      }
      // Disabled entries in the classic etched look: a light copy under grey.
      if (!r.enabled) {
        drawtext(r.caption, r.captionx + 1, r.baseline + 1, shadow);
        drawtext(r.shortcut, r.shortcutx + 1, r.baseline + 1, shadow);
      }
      // The highlight decides first, so a lit row gets the highlight's text colour whether it is
      // enabled or not.
      XftColor& c = r.lit ? highlighttext : r.enabled ? text : disabled;
      drawtext(r.caption, r.captionx, r.baseline, c);
      drawtext(r.shortcut, r.shortcutx, r.baseline, c);
      if (!r.underline.empty())
        XftDrawRect(draw, &c, r.underline.x, r.underline.y, static_cast<unsigned>(r.underline.cx),
                    static_cast<unsigned>(r.underline.cy));
    }
    XFlush(d);
  }

  // The layout tells whether a repaint is due; pointer motion arrives far too often to redraw on
  // each event.
  void sethighlight(int row) {
    if (layout.sethighlight(row)) paint();
  }

  void step(int delta) {
    if (layout.step(delta)) paint();
  }

  // Waits for the next event; false when the program is asked to end (a
  // signal wrote to the loop's wake pipe) or the display is lost, which
  // closes the menu so that the event loop can act on it.
  bool nextevent(XEvent& e) {
    // XPending is asked before poll, since Xlib may already hold events it has read, for which the
    // socket would no longer wake us. The wake pipe is polled but not read, so the event loop
    // still finds what was written to it.
    const int wake = int(wakehandle());
    while (!XPending(d)) {
      // Checked after XPending, because reading the connection is what discovers that it broke.
      if (displaylost(d)) return false;
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
      // Without a wake handle only the first entry is polled, and the second's revents keeps its
      // initial 0. A poll interrupted by a signal returns -1 and simply goes round again.
      if (poll(fds, wake >= 0 ? 2 : 1, -1) > 0 && (fds[1].revents & POLLIN)) return false;
    }
    XNextEvent(d, &e);
    return true;
  }

  int run() {
    for (;;) {
      XEvent e;
      if (!nextevent(e)) return -1;
      // furgent may deal with another window's event at once; what it declines, or everything when
      // there is no handler, is held for the destructor to put back.
      if (e.xany.window != window) {
        if (!menu.furgent || !menu.furgent(e)) others.push_back(e);
        continue;
      }
      // Stays empty while the menu is to remain open; any value the layout returns, -1 included,
      // ends the loop.
      std::optional<int> result;
      switch (e.type) {
        case Expose:
          // A count above 0 announces further Expose events of the same series; one full repaint
          // at the last serves them all.
          if (e.xexpose.count == 0) paint();
          break;
        case MotionNotify:
          sethighlight(layout.rowat(e.xmotion.x, e.xmotion.y));
          break;
        case LeaveNotify:
          sethighlight(-1);
          break;
        case ButtonPress:
          result = layout.press(e.xbutton.x, e.xbutton.y);
          break;
        case ButtonRelease:
          result = layout.release(e.xbutton.x, e.xbutton.y);
          break;
        case KeyPress: {
          // Index 0 is the unshifted keysym, so held modifiers do not change how the navigation
          // keys are recognised.
          KeySym sym = XLookupKeysym(&e.xkey, 0);
          if (sym == XK_Escape) return -1;
          if (sym == XK_Down) step(1);
          else if (sym == XK_Up) step(-1);
          else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
            result = layout.choosecurrent();
          } else {
            // Accelerators do respect the modifiers. XLookupString yields Latin-1, so a single
            // byte is the character itself; going through unsigned char keeps 0xe9 from turning
            // into 0xffe9.
            char buffer[8];
            KeySym s;
            if (XLookupString(&e.xkey, buffer, sizeof buffer, &s, nullptr) == 1)
              result = layout.accelerator(static_cast<char16_t>(static_cast<unsigned char>(buffer[0])));
          }
          break;
        }
        default:
          break;
      }
      if (result) return *result;
    }
  }
};

x11popupmenu::x11popupmenu(Display* display, _XftFont* font, urgenthandler urgent)
    : fdisplay(display), ffont(font), furgent(std::move(urgent)) {
  // A font passed in stays the caller's; only one opened here is closed by the destructor. If this
  // fails too, ffont stays null and show returns -1.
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
  // The advance, not the inked width, so that side bearings and trailing spaces count.
  return info.xOff;
}

// Measures all entries anew on each call, so menuwidth, menuheight and show agree for the same
// entries.
openmenu x11popupmenu::layout(const std::vector<menuentry>& entries) const {
  return openmenu(entries, [this](const widetext& t) { return textwidth(t); }, ffont->ascent + ffont->descent);
}

int x11popupmenu::rowheight() const { return menurowheight(ffont->ascent + ffont->descent); }

int x11popupmenu::menuwidth(const std::vector<menuentry>& entries) const { return layout(entries).width(); }

int x11popupmenu::menuheight(const std::vector<menuentry>& entries) const { return layout(entries).height(); }

int x11popupmenu::show(const std::vector<menuentry>& entries, int screenx, int screeny) {
  // The font has to be checked before the session is made, since its constructor already lays out
  // the menu with ffont.
  if (entries.empty() || !ffont) return -1;
  session s(*this, entries);
  if (!s.open(screenx, screeny)) return -1;
  s.paint();
  return s.run();
}
