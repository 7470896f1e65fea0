#pragma once
// The toolkit's modal message window with one OK button, and the exception
// window built on it. The window is made for one message and destroyed when
// it closes; while it is open it is the application's modal window.
#include <memory>

#include "gui/showmessagelayout.hpp"
#include "gui/widget.hpp"
#include "gui/window.hpp"
#include "rtl/widestring.hpp"

class Exception;
class tmessagebutton;

class tshowmessagewidget : public twidget {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  // Lays the window out for text (see layoutmessage) and places it in the
  // middle of the screen; detail is not drawn but copied with the text.
  tshowmessagewidget(const widetext& text, const widetext& caption, int minwidth,
                     const widetext& detail);
  ~tshowmessagewidget() noexcept(false) override;

  // Shows the window, gives it the focus on its OK button and waits in a
  // nested loop until it closes; the window that was active before is active
  // again afterwards. Returns how it was closed.
  int run();
  // Ends the run as its OK button does.
  void closemessage();
  // The text followed by the detail text, zero characters made blanks, on
  // the clipboard.
  void copytoclipboard();

  const messagelayout& layout() const { return flayout; }
  tmessagebutton& okbutton() const { return *fbutton; }
  twindow& messagewindow() const { return *fwindow; }
  const widetext& text() const { return ftext; }
  const widetext& detail() const { return fdetail; }

  // The open message window, or null (there is at most one).
  static tshowmessagewidget* current() { return fcurrent; }

 protected:
  void dopaint(tcanvas& canvas) override;
  void dokeydown(keyeventinfo& info) override;

 private:
  widetext ftext;
  widetext fdetail;
  messagelayout flayout;
  tmessagebutton* fbutton;  // owned as a component
  std::unique_ptr<twindow> fwindow;
  static inline tshowmessagewidget* fcurrent = nullptr;
};

// The message window for text with caption as its title; minwidth widens the
// text's area. Returns how it was closed.
int showmessage(const widetext& text, const widetext& caption = {}, int minwidth = 0,
                const widetext& detail = {});

// The exception window: the leading text and the message; the detail text is
// a line break and the exception text with the raise address and callers.
void showexceptionwindow(const Exception& e, const widetext& leadingtext);

// Initialisation step: the application shows exceptions in the exception window.
void initshowmessage();
