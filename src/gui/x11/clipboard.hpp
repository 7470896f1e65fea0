#pragma once
// The CLIPBOARD selection of X: the program owns it while it holds copied text
// and serves UTF8_STRING, STRING, TARGETS and what the ICCCM asks of every
// owner (TIMESTAMP, MULTIPLE) to other clients; pasting asks the owner for
// UTF8_STRING. Texts larger than one request travel with the INCR
// protocol, in both directions. The backend's event dispatch (and an open
// popup menu's) hands selection events to handleevent.
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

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

  // Serves SelectionRequest, notes SelectionClear for our window and carries
  // on the incremental transfers to other clients; false for every other event.
  bool handleevent(const XEvent& event);
  Window window() const { return fwindow; }
  Display* display() const { return fdisplay; }
  bool owner() const { return fowned; }
  // Incremental transfers to other clients not yet complete.
  size_t transfers() const { return ftransfers.size(); }

 private:
  // One text going to another client piece by piece: each time the requestor
  // deletes the property, the next piece is written; an empty one ends it.
  struct transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::string data;  // as it was when asked for, even if the clipboard changes
    size_t sent = 0;
    std::chrono::steady_clock::time_point lastactive;
  };

  // Asks the owner for target into our property; false on refusal or time-out.
  bool convert(Atom target, Atom& type, std::string& data);
  bool waitfor(int type, XEvent& event);
  bool readproperty(Atom& type, std::string& data);
  bool readincr(Atom& type, std::string& data);
  void answer(const XSelectionRequestEvent& request);
  bool serve(Window requestor, Atom target, Atom property);
  bool servemultiple(Window requestor, Atom property);
  // The server's time now, from a property change on our window.
  Time servertime();
  void beginincr(Window requestor, Atom property, Atom type, std::string data);
  bool continueincr(const XPropertyEvent& event);
  void endtransfer(size_t index);
  void dropstaletransfers();

  Display* fdisplay;
  Window fwindow;
  Atom fclipboard, futf8, ftargets, fincr, fproperty, fmultiple, ftimestamp, ftimeproperty;
  std::string futf8text;
  Time facquired = CurrentTime;  // when we took the selection
  bool fowned = false;
  size_t fchunk;  // the largest piece that one request carries
  std::vector<transfer> ftransfers;
};
