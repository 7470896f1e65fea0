#pragma once
// What the toolkit needs from a window system. The core drives everything
// through this interface; src/gui/x11 implements it on X, and a backend that
// keeps its windows in memory serves the tests.
#include <deque>
#include <memory>
#include <string>

#include "gui/canvas.hpp"
#include "gui/guievents.hpp"
#include "gui/wakeup.hpp"

struct windowcreateinfo {
  rectty clientrect;  // screen coordinates of the client area, kept exactly
  widetext title;    // empty: no title
  bool groupmember = true;      // belongs to the application window's group
  winidty transientfor = 0;     // a dialog's owner window
  bool dialog = false;          // a modal dialog (of its owner, else of the group), no taskbar entry
};

enum class cursorshapety { arrow, ibeam };

class twindowsystem {
 public:
  virtual ~twindowsystem() = default;

  // The unmapped window that leads the program's window group and receives
  // what is posted to the application.
  virtual winidty applicationwindow() const = 0;
  // A top-level window, not yet shown; 0 when the window system refuses.
  virtual winidty createwindow(const windowcreateinfo& info) = 0;
  virtual void destroywindow(winidty window) = 0;
  // Maps the window; without activate it takes no input focus.
  virtual void showwindow(winidty window, bool activate) = 0;
  virtual void hidewindow(winidty window) = 0;
  virtual void settitle(winidty window, const widetext& title) = 0;
  // Moves and sizes the client area (screen coordinates).
  virtual void setclientrect(winidty window, const rectty& rect) = 0;
  // Gives the window the keyboard focus.
  virtual void activatewindow(winidty window) = 0;
  virtual void setcursor(winidty window, cursorshapety shape) = 0;
  virtual void capturemouse(winidty window) = 0;
  virtual void releasemouse() = 0;
  virtual rectty screenrect() const = 0;
  // The part of the screen that panels and docks leave to windows.
  virtual rectty workarea() const { return screenrect(); }

  // Moves every event that the window system holds into queue, without
  // waiting.
  virtual void fetchevents(std::deque<eventptr>& queue) = 0;
  // Whether the window system holds an event that fetchevents would deliver.
  virtual bool pending() = 0;
  // Blocks until the window system has an event, the wake-up is set, or
  // timeoutms milliseconds have passed (-1: no time-out). Returns at once
  // when an event is already held.
  virtual void wait(int timeoutms, wakehandlety wake) = 0;
  // Sends what was drawn and requested to the window system.
  virtual void flush() = 0;
  // Whether the connection to the window system is gone (its server ended):
  // every later request does nothing, and the event loops end.
  virtual bool lost() const { return false; }
  // What a lost connection is reported as, naming what was lost.
  virtual std::string lostmessage() const { return {}; }

  // A canvas over the area of the window (client coordinates); what is drawn
  // reaches the window when the canvas is destroyed.
  virtual std::unique_ptr<tcanvas> paintcanvas(winidty window, const rectty& area) = 0;
  // The toolkit's default font, owned by the window system.
  virtual tfont* defaultfont() = 0;
};
