#pragma once
// The widget base: a rectangle in its parent's client area, with children in
// placing order, options for how it takes the focus, an optional frame, and
// the hooks through which it paints and receives input. A top-level widget
// (a form) has a twindow, the link to the window system.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "classes/msecomponent.hpp"
#include "gui/canvas.hpp"
#include "gui/frame.hpp"
#include "gui/guievents.hpp"

class twindow;

// Members of optionswidget, in stored order (bit n is member n).
enum optionwidgetty : uint32_t {
  ow_background,
  ow_top,
  ow_noautosizing,
  ow_mousefocus,      // a mouse press gives it the focus
  ow_tabfocus,        // Tab gives it the focus
  ow_parenttabfocus,
  ow_arrowfocus,      // arrow keys give it the focus
  ow_arrowfocusin,
  ow_arrowfocusout,
  ow_subfocus,
  ow_focusbackonesc,  // Esc gives the focus back to the widget that had it before
  ow_nochildshortcut,
  ow_noparentshortcut,
  ow_canclosenil,
  ow_mousetransparent,
  ow_mousewheel,
  ow_noscroll,
  ow_nochildpaintclip,
  ow_destroywidgets,
  ow_hinton,
  ow_hintoff,
  ow_disabledhint,
  ow_multiplehint,
  ow_timedhint,
  ow_fontglyphheight,  // its size follows the font's glyph height
  ow_fontlineheight,
  ow_autoscale,        // the font-height rule resizes it
  ow_autosize,
  ow_autosizeanright,
  ow_autosizeanbottom,
};
constexpr uint32_t owbit(optionwidgetty o) { return 1u << o; }
extern const enuminfo optionwidget_info;

class twidget : public tmsecomponent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit twidget(tcomponent* owner);
  // Destroys the child widgets, the last placed first, then leaves the parent.
  ~twidget() noexcept(false) override;

  // ---- geometry: position in the parent's client area (a top-level widget:
  // on the screen), size including the frame ----------------------------------
  const rectty& widgetrect() const { return frect; }
  void setwidgetrect(const rectty& rect);
  int bounds_x() const { return frect.x; }
  int bounds_y() const { return frect.y; }
  int bounds_cx() const { return frect.cx; }
  int bounds_cy() const { return frect.cy; }
  void setbounds_x(int value);
  void setbounds_y(int value);
  void setbounds_cx(int value);
  void setbounds_cy(int value);
  sizety size() const { return frect.size(); }
  // The client area inside the frame, in the widget's own coordinates.
  rectty clientrect() const;
  // The widget's top-left corner in its window's client area.
  pointty rootpos() const;
  // Whether pos (widget coordinates) lies on the widget.
  bool containspoint(pointty pos) const { return pos.x >= 0 && pos.y >= 0 && pos.x < frect.cx && pos.y < frect.cy; }

  // ---- tree ------------------------------------------------------------------
  twidget* parentwidget() const { return fparentwidget; }
  std::span<twidget* const> widgets() const { return fwidgets; }
  int widgetcount() const { return static_cast<int>(fwidgets.size()); }
  // Places the widget on parent (null takes it off); it joins the end of the
  // parent's list.
  void setparentwidget(twidget* parent);
  void setparentcomponent(tcomponent* parent) override;
  tcomponent* getparentcomponent() override;
  // The top-level widget, and its window (null while it has none).
  twidget* rootwidget();
  twindow* window() const;
  // The deepest visible child at pos (widget coordinates), or this widget.
  twidget* widgetatpos(pointty pos);

  // ---- state -----------------------------------------------------------------
  int taborder() const { return ftaborder; }
  void settaborder(int value) { ftaborder = value; }
  uint32_t optionswidget() const { return foptionswidget; }
  void setoptionswidget(uint32_t value) { foptionswidget = value; }
  bool hasoption(optionwidgetty o) const { return (foptionswidget & owbit(o)) != 0; }
  bool visible() const { return fvisible; }
  virtual void setvisible(bool value);
  bool enabled() const { return fenabled; }
  virtual void setenabled(bool value);
  // Visible and enabled, with every parent up to the top-level widget.
  bool isvisible() const;
  bool isenabled() const;
  colorty color() const { return fcolor; }
  void setcolor(colorty value);

  // The frame, or null; getframe creates it first (the stored "frame.dummy"
  // asks for it that way).
  tframe* frame() const { return fframe.get(); }
  tframe* getframe();

  // The font the widget draws and measures with.
  tfont* font() const;
  // The font height its stored geometry was laid out for; 0 means none.
  int reffontheight() const { return freffontheight; }
  void setreffontheight(int value) { freffontheight = value; }

  // ---- painting ----------------------------------------------------------------
  void invalidate();
  // Marks an area (widget coordinates) for the next repaint.
  void invalidaterect(const rectty& rect);
  // Paints background, content, children and frame; the canvas's origin is
  // at the widget's top-left corner.
  void paint(tcanvas& canvas);

  // ---- focus -------------------------------------------------------------------
  // The widget has the keyboard focus of its window.
  bool focused() const;
  // It or one of its children has the focus.
  bool entered() const;
  // Visible and enabled, and so able to hold the focus.
  bool canfocus() const;
  // Gives it the focus; false when the focused widget refused to let go.
  bool setfocus();
  // Whether the widget (and its children) agree to give up the focus to
  // newfocus (null: to nobody, or a close). The base asks the children.
  virtual bool canclose(twidget* newfocus);
  // The window system asks to close this top-level widget's window; true
  // accepts. The base asks canclose.
  virtual bool windowclosequery();

  // Mouse events go to this widget wherever the pointer is, until released
  // (a release of every button releases it too).
  void capturemouse();
  void releasemouse();

  void loaded() override;
  void defineproperties(tfiler& filer) override;

 protected:
  virtual void dopaintbackground(tcanvas& canvas);
  virtual void dopaint(tcanvas& canvas);

  // Input hooks: set info.processed when the event is used. Keys that the
  // focused widget leaves go to its parents, then to focus navigation.
  virtual void mouseevent(mouseeventinfo& info);
  virtual void dokeydown(keyeventinfo& info);
  virtual void dokeyup(keyeventinfo& info);
  // Focus hooks, called by the window after the change.
  virtual void dofocus();
  virtual void dodefocus();
  // The window became active or inactive while this widget has the focus.
  virtual void doactivate();
  virtual void dodeactivate();
  // Moves the focus for Tab, Shift+Tab and the arrow keys among this
  // widget's children; the window calls it for the focused widget's parents
  // when nobody used the key.
  virtual void navigatefocus(keyeventinfo& info);

  // The font-height rule: delta is the measured glyph height minus the stored
  // reference, never 0; called only with ow_autoscale set.
  virtual void dofontheightdelta(int delta);
  virtual std::unique_ptr<tframe> createframe();
  // The widget rectangle changed (old value given).
  virtual void widgetrectchanged(const rectty& old);
  virtual void childadded(twidget& child);

  void setframe(std::unique_ptr<tframe> frame);

 private:
  friend class twindow;
  void setwindowlink(twindow* window) { fwindow = window; }
  void applyfontheightrule();

  rectty frect;
  twidget* fparentwidget = nullptr;
  std::vector<twidget*> fwidgets;
  twindow* fwindow = nullptr;  // top-level widgets only
  std::unique_ptr<tframe> fframe;
  int ftaborder = 0;
  uint32_t foptionswidget;
  int freffontheight = 0;
  colorty fcolor;
  bool fvisible = true;
  bool fenabled = true;
};

// The published widget: the typed properties that stored definitions set on
// every widget.
class tpublishedwidget : public twidget {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using twidget::twidget;
};
