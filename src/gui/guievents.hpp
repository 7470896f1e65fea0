#pragma once
// The toolkit's events: what the window system reports, turned into values
// that know nothing of the window system, and the notices the toolkit posts
// to its own objects. The application's queue holds them, first in, first out.
#include <cstdint>
#include <memory>

#include "gui/geometry.hpp"
#include "rtl/widestring.hpp"

// A window of the window system, as the backend names it; 0 is none.
using winidty = uint64_t;

// Marks that an input event carries.
enum shiftstatety : uint32_t {
  ss_shift = 1u << 0,
  ss_alt = 1u << 1,
  ss_ctrl = 1u << 2,
  ss_left = 1u << 3,    // mouse buttons held
  ss_middle = 1u << 4,
  ss_right = 1u << 5,
  ss_double = 1u << 6,  // a press that completes a double click
  ss_repeat = 1u << 7,  // a key-down the keyboard repeats while the key is held
  ss_keypad = 1u << 8,  // a key of the numeric keypad
};
using shiftstatesty = uint32_t;
constexpr shiftstatesty keyshiftstatesmask = ss_shift | ss_alt | ss_ctrl;
constexpr shiftstatesty buttonshiftstatesmask = ss_left | ss_middle | ss_right;

// Physical keys. Printable keys of the main keyboard carry their ASCII code
// (letters upper case); the keypad's keys carry the code of the key they
// stand for plus the keypad mark, except its decimal key, which is a key of
// its own. Return and the keypad's Enter are both key_return.
enum keyty : uint32_t {
  key_none = 0,
  key_space = 0x20,
  key_period = 0x2e,
  key_0 = 0x30,
  key_9 = 0x39,
  key_a = 0x41,
  key_c = 0x43,
  key_v = 0x56,
  key_x = 0x58,
  key_z = 0x5a,
  key_escape = 0x100,
  key_tab,
  key_backtab,
  key_backspace,
  key_return,
  key_enter,  // named for shortcuts only; the keyboard's keys give key_return
  key_insert,
  key_delete,
  key_pause,
  key_print,
  key_sysreq,
  key_home,
  key_end,
  key_left,
  key_up,
  key_right,
  key_down,
  key_pageup,
  key_pagedown,
  key_shift,
  key_control,
  key_alt,
  key_capslock,
  key_numlock,
  key_scrolllock,
  key_menu,     // the context-menu key
  key_decimal,  // the keypad's decimal key
  key_f1,
  key_f2,
  key_f3,
  key_f4,
  key_f5,
  key_f6,
  key_f7,
  key_f8,
  key_f9,
  key_f10,
  key_f11,
  key_f12,
};

enum mousebuttonty : uint8_t { mb_none, mb_left, mb_middle, mb_right, mb_wheelup, mb_wheeldown };

enum class eventkind : uint8_t {
  keypress,
  keyrelease,
  buttonpress,
  buttonrelease,
  mousemove,
  mouseenter,
  mouseleave,
  focusin,
  focusout,
  expose,
  configure,
  show,
  hide,
  destroy,
  close,      // the window system asks to close a window
  terminate,  // a terminate request for the application
  notice,     // posted to a toolkit object
};

class tguievent {
 public:
  explicit tguievent(eventkind kind) : kind(kind) {}
  virtual ~tguievent() = default;
  tguievent(const tguievent&) = delete;
  tguievent& operator=(const tguievent&) = delete;
  const eventkind kind;
};
using eventptr = std::unique_ptr<tguievent>;

// Every event about one window of the window system.
class twindowevent : public tguievent {
 public:
  twindowevent(eventkind kind, winidty window) : tguievent(kind), window(window) {}
  const winidty window;
};

class tkeyevent : public twindowevent {
 public:
  tkeyevent(eventkind kind, winidty window, keyty key, widetext chars, shiftstatesty shiftstate,
            uint32_t timestamp = 0)
      : twindowevent(kind, window),
        key(key),
        chars(std::move(chars)),
        shiftstate(shiftstate),
        timestamp(timestamp) {}
  keyty key;
  widetext chars;  // the text the key types, if any
  shiftstatesty shiftstate;
  uint32_t timestamp;
};

// Positions are in the window's client coordinates. shiftstate holds the
// buttons held before the event; a press also holds its own button.
class tmouseevent : public twindowevent {
 public:
  tmouseevent(eventkind kind, winidty window, pointty pos, mousebuttonty button,
              shiftstatesty shiftstate, uint32_t timestamp = 0)
      : twindowevent(kind, window),
        pos(pos),
        button(button),
        shiftstate(shiftstate),
        timestamp(timestamp) {}
  pointty pos;
  mousebuttonty button;
  shiftstatesty shiftstate;
  uint32_t timestamp;  // milliseconds, as the window system counts them
};

class texposeevent : public twindowevent {
 public:
  texposeevent(winidty window, rectty rect) : twindowevent(eventkind::expose, window), rect(rect) {}
  rectty rect;  // client coordinates
};

class tconfigureevent : public twindowevent {
 public:
  tconfigureevent(winidty window, rectty rect)
      : twindowevent(eventkind::configure, window), rect(rect) {}
  rectty rect;  // the client area in screen coordinates
};

// Terminate request: the application window was asked to close, or the
// operating system asks the program to end (shutdown is then true).
class tterminateevent : public tguievent {
 public:
  explicit tterminateevent(bool shutdown = false)
      : tguievent(eventkind::terminate), shutdown(shutdown) {}
  const bool shutdown;
  bool handled = false;
};

class tobjectevent;

// Objects that notices can be posted to. A receiver that goes away before its
// notice is delivered must call application()->removeevents(this).
class ieventreceiver {
 public:
  virtual void receiveevent(tobjectevent& event) = 0;

 protected:
  ~ieventreceiver() = default;
};

class tobjectevent : public tguievent {
 public:
  tobjectevent(ieventreceiver* receiver, int tag)
      : tguievent(eventkind::notice), receiver(receiver), tag(tag) {}
  ieventreceiver* receiver;
  const int tag;
};

// What a widget receives for mouse input: the position in the widget's own
// coordinates (0, 0 at its top-left corner, frame included).
struct mouseeventinfo {
  eventkind kind;
  mousebuttonty button = mb_none;
  pointty pos;
  shiftstatesty shiftstate = 0;
  uint32_t timestamp = 0;
  bool processed = false;  // set by the widget that used the event
};

struct keyeventinfo {
  eventkind kind;  // keypress or keyrelease
  keyty key = key_none;
  widetext chars;
  shiftstatesty shiftstate = 0;
  bool processed = false;  // set by the widget that used the key
};
