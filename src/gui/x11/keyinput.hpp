#pragma once
// Keyboard input on X: the text a key types comes from the input method
// (every layout, dead keys, compose), the key is named as the toolkit names
// keys (the Latin key where the layout gives a key none), and a key-down of a
// key that is already down carries the repeat mark, in whichever of the
// program's windows it arrives.
#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <set>

#include "gui/guievents.hpp"
#include "gui/x11/keymap.hpp"

struct x11keystroke {
  keyty key = key_none;
  widetext chars;  // the typed text; empty with Ctrl or Alt held
  shiftstatesty shiftstate = 0;
};

class x11keyinput {
 public:
  explicit x11keyinput(Display* display);
  ~x11keyinput();
  x11keyinput(const x11keyinput&) = delete;
  x11keyinput& operator=(const x11keyinput&) = delete;

  // Gives a top-level window, which selects eventmask, an input context.
  void attach(Window window, long eventmask);
  // Before the window is destroyed.
  void detach(Window window);
  // The window gained or lost the keyboard focus.
  void focusin(Window window);
  void focusout(Window window);

  // Whether the input method took the event; every event goes through here
  // before it is translated.
  bool filter(XEvent& event);
  // Takes the keyboard map's change notices; false for any other event.
  bool keymapchanged(XEvent& event);
  x11keystroke translate(XKeyEvent& event);

 private:
  struct context {
    XIC ic = nullptr;  // null without an input method, or where it refused one
    long eventmask = 0;
  };
  void openinputmethod();
  void closeinputmethod();
  XIC createcontext(Window window, long eventmask);
  XIC contextof(Window window) const;
  widetext lookup(XKeyEvent& event, KeySym& sym);
  static void inputmethodgone(XIM im, XPointer self, XPointer);

  Display* fdisplay;
  XIM fim = nullptr;
  XIMStyle fstyle = 0;
  bool fimlost = false;
  std::map<Window, context> fcontexts;
  Window ffocus = 0;
  int fxkbevent = -1;  // the XKB extension's event code, -1 without it
  std::set<unsigned int> fkeysdown;  // key codes pressed and not yet released
  std::optional<latinkeymap> flatinkeys;  // read when first needed after a change
};
