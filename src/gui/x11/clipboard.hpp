#pragma once
// The CLIPBOARD selection of X: the program owns it while it holds copied text
// and serves UTF8_STRING, STRING and TARGETS to other clients; pasting asks the
// owner for UTF8_STRING. The backend's event dispatch hands selection events
// to handleevent.
#include <X11/Xlib.h>

#include <string>

#include "gui/clipboard.hpp"

class x11clipboard final : public clipboardbackend {
 public:
  explicit x11clipboard(Display* display);
  ~x11clipboard() override;
  x11clipboard(const x11clipboard&) = delete;
  x11clipboard& operator=(const x11clipboard&) = delete;

  void settext(const widetext& text) override;
  bool gettext(widetext& text) override;
  bool hastext() override;

  // Serves SelectionRequest and notes SelectionClear for our window; false for
  // every other event.
  bool handleevent(const XEvent& event);
  Window window() const { return fwindow; }
  bool owner() const { return fowned; }

 private:
  // Asks the owner for target into our property; false on refusal or time-out.
  bool convert(Atom target, Atom& type, std::string& data);
  bool waitfor(int type, XEvent& event);
  bool readproperty(Atom& type, std::string& data);
  bool readincr(Atom& type, std::string& data);
  void answer(const XSelectionRequestEvent& request);
  bool serve(Window requestor, Atom target, Atom property);

  Display* fdisplay;
  Window fwindow;
  Atom fclipboard, futf8, ftargets, fincr, fproperty, fmultiple;
  std::string futf8text;
  bool fowned = false;
};
