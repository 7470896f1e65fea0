#pragma once
// X reports a failed request later, through the process's error handler.
// Some requests can fail for reasons outside the program: a window of
// another client that has gone, the focus given to a window that a window
// manager has just unmapped, a window the server has no room for. Such a
// request is made inside an xexpectederrors scope that names the errors it
// may give; those are noted on the scope. Every other error is a fault of
// the program and is written to standard error, as Xlib's own handler does,
// instead of passing unseen.
#include <X11/Xlib.h>

#include <initializer_list>
#include <list>
#include <vector>

class xexpectederrors {
 public:
  xexpectederrors(Display* display, std::initializer_list<unsigned char> codes);
  // The scope's requests keep their expectation until the server has
  // answered them, so errors that arrive after the scope ends still match.
  ~xexpectederrors();
  xexpectederrors(const xexpectederrors&) = delete;
  xexpectederrors& operator=(const xexpectederrors&) = delete;

  // Whether one of the named errors has come back for the scope's requests
  // so far; after an XSync inside the scope, whether any did.
  bool failed() const;

  struct range {
    Display* display;
    unsigned long first, last;  // request serials; last is open while the scope lives
    std::vector<unsigned char> codes;
    bool failed = false;
  };

 private:
  std::list<range>::iterator frange;
};

// Installs the error handler; opendisplay does so for every connection.
void installxerrorhandler();
// Drops what the scopes expected of a connection that is being closed.
void forgetxexpectations(Display* display);
