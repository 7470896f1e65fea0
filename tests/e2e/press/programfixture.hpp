#pragma once
// The real fenwright on an X server and a database server of the test's own,
// driven the way a user drives it: xdotool clicks and keys, the clipboard
// read back with xclip, the window closed through the close protocol.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/press/programsession.hpp"
#include "support/windowmanager.hpp"

namespace fwtest {

class programfixture : public programsession {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program with a settings file for the server, waits until its
  // window is shown and its transaction is started, and notes the server
  // thread of its connection. inchild runs in the child before the program
  // starts (see childprocess).
  void start(const std::function<void()>& inchild = {});
  // Waits until the main window is shown and notes where it is.
  void waitformainwindow();
  // Clicks "Set Query Active".
  void press();
  // The edit's text, copied to the clipboard by the keys a user would use.
  std::string edittext();
  // Types into the edit, as a user who clicked it first.
  void typeinedit(const std::string& text);
  // Clicks into the middle of the edit with the mouse button (3 opens its menu).
  void clickedit(int button = 1);
  // What the active window copies with Ctrl+C.
  std::string copied();
  // Waits for the exception windows (at least one): their ids.
  std::vector<std::string> exceptionwindows() { return waitforwindows(display(), "Exception"); }
  // Waits until no exception window is left; true when none is.
  bool exceptionwindowsgone();
  // Whether a popup menu of the program is shown.
  bool menushown() const;
  // Waits until one is; false when none is within 10 s.
  bool waitformenu() const;
  // Asks the main window to close, as its close box does.
  void closemainwindow();
  // The program's own answer (support/roundtrip.hpp): the handler that runs
  // now has returned, and its statements are in the general log.
  void settled() const override;
  // The program has handled every event sent to it so far, and repainted
  // (support/roundtrip.hpp); not while one of its popup menus is open.
  void handledall() const;

  // False for a test that brings its own server (the demo does).
  bool withserver = true;
  // True for a test of the program under a window manager.
  bool withwindowmanager = false;
  std::string mainwindow;        // its X window id
  int windowx = 0, windowy = 0;  // the main window's client origin on the screen
  std::unique_ptr<windowmanager> wm;
};

// The back-trace lines of a report or an exception text (those that begin
// "  $") that say more than the address, in order, without the address.
std::vector<std::string> namedbacktracelines(const std::string& text);
// The number of the first line of the tree's source file (relative to the
// tree's root) that holds `code`; 0 when none does.
int sourceline(const std::string& file, const std::string& code);

}  // namespace fwtest
