#pragma once
// The window system on X: one display connection, the unmapped application
// window that leads the window group, top-level windows whose client area
// lands exactly where asked, X events turned into toolkit events, drawing
// through Xft, and the blocking wait on the connection and the self-pipe.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>

#include "gui/windowsystem.hpp"
#include "gui/x11/font.hpp"
#include "gui/x11/unit.hpp"

class x11clipboard;
class x11keyinput;
class x11popupmenu;

class tx11windowsystem final : public twindowsystem {
 public:
  // Opens the display named by DISPLAY; raises eguierror when it cannot. A
  // connection lost later ends nothing by itself: lost() tells.
  tx11windowsystem();
  ~tx11windowsystem() override;

  winidty applicationwindow() const override { return fappwindow; }
  winidty createwindow(const windowcreateinfo& info) override;
  void destroywindow(winidty window) override;
  void showwindow(winidty window, bool activate) override;
  void hidewindow(winidty window) override;
  void settitle(winidty window, const widetext& title) override;
  void setclientrect(winidty window, const rectty& rect) override;
  void activatewindow(winidty window) override;
  void setcursor(winidty window, cursorshapety shape) override;
  void capturemouse(winidty window) override;
  void releasemouse() override;
  rectty screenrect() const override;
  rectty workarea() const override;

  void fetchevents(std::deque<eventptr>& queue) override;
  bool pending() override;
  void wait(int timeoutms, wakehandlety wake) override;
  void flush() override;
  bool lost() const override;
  std::string lostmessage() const override;

  std::unique_ptr<tcanvas> paintcanvas(winidty window, const rectty& area) override;
  tfont* defaultfont() override { return ffont.get(); }

  Display* display() const { return fdisplay; }
  // An allocated colour for drawing; cached for the connection's lifetime.
  const XftColor& xftcolor(colorty color);

 private:
  struct windowinfo {
    bool mapped = false;
    bool activateonmap = false;
  };
  void translate(XEvent& event, std::deque<eventptr>& queue);
  void setnormalhints(Window window, const rectty& rect);
  void setdefaulticon(Window window);
  void setcardinal(Window window, Atom property, unsigned long value);

  Display* fdisplay = nullptr;
  std::string fdisplayname;
  int fscreen = 0;
  Window froot = 0;
  Window fappwindow = 0;
  Atom fwmprotocols, fwmdeletewindow, fwmclientleader, fnetwmname, futf8string, fnetwmusertime,
      fnetwmwindowtype, fnetwmwindowtypedialog, fnetwmstate, fnetwmstateskiptaskbar, fnetwmicon,
      fnetwmstatemodal, fnetwmpid, fnetactivewindow, fnetworkarea, fnetcurrentdesktop;
  std::string fprogramname;
  std::map<Window, windowinfo> fwindows;
  std::unique_ptr<x11keyinput> fkeyinput;
  std::unique_ptr<tx11font> ffont;
  std::map<colorty, XftColor> fcolors;
  Cursor farrowcursor = 0;
  Cursor fibeamcursor = 0;
  std::unique_ptr<x11clipboard> fclipboard;
  std::unique_ptr<x11popupmenu> fpopupmenu;
};
