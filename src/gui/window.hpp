#pragma once
// The link between a top-level widget and its window-system window: creating,
// showing and destroying that window, its invalid area and repaint, the
// keyboard focus among its widgets, mouse capture, and the dispatch of the
// window system's events to its widgets.
#include <functional>

#include "gui/guievents.hpp"
#include "gui/widget.hpp"

// Members of optionswindow, in stored order.
enum windowoptionty : uint32_t {
  wo_popup,
  wo_message,
  wo_groupleader,  // the window leads the application's window group
  wo_windowcentermessage,
  wo_noframe,
};
extern const enuminfo optionswindow_info;

// How a modal run or a close ended; mr_none refuses a close.
enum modalresultty : uint8_t { mr_none, mr_canceled, mr_ok, mr_cancel, mr_windowclosed, mr_exception };

class twindow {
 public:
  explicit twindow(twidget& owner, uint32_t options = 0);
  // Destroys the window-system window if it still exists.
  ~twindow() noexcept(false);
  twindow(const twindow&) = delete;
  twindow& operator=(const twindow&) = delete;

  twidget& owner() const { return fowner; }
  uint32_t options() const { return foptions; }
  void setoptions(uint32_t value) { foptions = value; }
  // True while the window system's report of a new geometry is applied.
  bool configuring() const { return fconfiguring; }
  winidty winid() const { return fwinid; }
  bool haswinid() const { return fwinid != 0; }
  // Creates the window-system window at the owner's rectangle unless it
  // exists; raises eguierror "Can not create window" when refused.
  winidty createwinid();
  void destroywinid();

  void settitle(const widetext& title);
  const widetext& title() const { return ftitle; }
  // Shows the window; without activate it does not take the input focus.
  void show(bool activate = false);
  void hide();
  bool visible() const { return fvisible; }
  // It holds the window system's keyboard focus.
  bool active() const { return factive; }
  void activate();

  // The close path: asks the owner (twidget's closing hook); on acceptance
  // the window is deactivated, hidden and its window-system window destroyed.
  // Returns whether it closed.
  bool close();

  // ---- modal run ------------------------------------------------------------
  // Shows and activates the window and runs a nested event loop until
  // endmodal is called or the window closes; returns the modal result.
  int showmodal();
  void endmodal(int result);
  bool modal() const { return fmodallevel > 0; }

  // ---- focus ----------------------------------------------------------------
  twidget* focusedwidget() const { return ffocusedwidget; }
  // The widget that held the focus before the current one, if it still exists.
  twidget* previousfocusedwidget() const { return fprevfocusedwidget; }
  // The one place where the focus changes: unchanged returns; the old widget
  // is told; the focus is set; the new one is told. Null clears the focus.
  void setfocusedwidget(twidget* widget);
  // A widget leaves the tree: the focus, capture and pointer marks let go.
  void widgetremoved(twidget& widget);

  // ---- painting ---------------------------------------------------------------
  // rect in client coordinates.
  void invalidaterect(const rectty& rect);
  bool hasinvalid() const { return !finvalid.empty(); }
  // Paints what is invalid; true when something was painted.
  bool update();

  // ---- mouse ------------------------------------------------------------------
  void capturemouse(twidget* widget);
  void releasemouse();
  twidget* mousecapture() const { return fcapture; }

  // Brings the toolkit's state of the window up to date with one event of
  // the window system, or hands input to the widget it concerns.
  void dispatch(twindowevent& event);

 private:
  void dispatchmouse(tmouseevent& event);
  void dispatchkey(tkeyevent& event);
  void focusin();
  void focusout();
  void setmousewidget(twidget* widget, pointty windowpos);
  rectty screenrect() const;

  twidget& fowner;
  uint32_t foptions;
  winidty fwinid = 0;
  widetext ftitle;
  rectty finvalid;
  twidget* ffocusedwidget = nullptr;
  twidget* fprevfocusedwidget = nullptr;
  twidget* fcapture = nullptr;
  twidget* fmousewidget = nullptr;
  bool fvisible = false;
  bool factive = false;
  int fmodallevel = 0;
  bool fmodaldone = false;
  bool fconfiguring = false;
  int fmodalresult = 0;
};
