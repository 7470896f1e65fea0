#pragma once
// The one-line edit field: its text model behind keys, mouse, clipboard and
// popup menu, and its drawing with selection and caret.
#include "classes/classinfo.hpp"
#include "gui/editmodel.hpp"
#include "gui/popupmenu.hpp"
#include "gui/timer.hpp"
#include "gui/widget.hpp"

// Members of an edit's options, in stored order.
enum optioneditty : uint32_t {
  oe_readonly,
  oe_undoonesc,
  oe_closequery,
  oe_checkmrcancel,
  oe_shiftreturn,
  oe_eatreturn,
  oe_resetselectonexit,
  oe_exitoncursor,
  oe_nogray,
  oe_caretonreadonly,
  oe_forcereturncheckvalue,
  oe_trimright,
  oe_trimleft,
  oe_uppercase,
  oe_lowercase,
  oe_hintclippedtext,
  oe_locate,
  oe_keyexecute,
  oe_casesensitive,
  oe_endonenter,
  oe_homeonenter,
  oe_autoselect,
  oe_autoselectonfirstclick,
  oe_autopopupmenu,
  oe_checkvaluepaststatread,
  oe_savevalue,
  oe_savestate,
};
constexpr uint32_t oebit(optioneditty o) { return 1u << o; }
extern const enuminfo optionedit_info;
constexpr uint32_t defaultoptionsedit =
    oebit(oe_undoonesc) | oebit(oe_closequery) | oebit(oe_checkmrcancel) | oebit(oe_shiftreturn) |
    oebit(oe_eatreturn) | oebit(oe_resetselectonexit) | oebit(oe_exitoncursor) |
    oebit(oe_endonenter) | oebit(oe_autoselect) | oebit(oe_autoselectonfirstclick) |
    oebit(oe_autopopupmenu) | oebit(oe_keyexecute) | oebit(oe_checkvaluepaststatread) |
    oebit(oe_savevalue) | oebit(oe_savestate);

class tcustomedit : public tpublishedwidget {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tcustomedit(tcomponent* owner);
  ~tcustomedit() noexcept(false) override;

  const widetext& text() const { return fmodel.text(); }
  // Replaces the text as a program does: repaint by the next pass, onchange
  // (not ontextedited), the caret limited to the new text, the selection kept
  // within it, the undo text unchanged.
  void settext(std::u16string_view value);
  uint32_t optionsedit() const { return foptionsedit; }
  void setoptionsedit(uint32_t value) { foptionsedit = value; }
  bool readonly() const { return (foptionsedit & oebit(oe_readonly)) != 0; }
  const editmodel& model() const { return fmodel; }

  tmethod onchange() const { return fonchange; }
  void setonchange(tmethod value) { fonchange = value; }
  tmethod ontextedited() const { return fontextedited; }
  void setontextedited(tmethod value) { fontextedited = value; }
  // The frame while the edit is read, created on demand.
  tframe* readframe();

  // The entries of the popup menu, filled afresh each time.
  void fillpopupmenu(tpopupmenu& menu);
  // Where the context-menu key opens the menu: just below the caret.
  pointty caretpopuppos() const;

  // The caret's left edge in widget coordinates; one pixel beyond the text
  // area's edge when it is scrolled out of sight.
  int caretx() const;
  // The character index nearest to x (widget coordinates).
  size_t indexatx(int x) const;

 protected:
  void dopaint(tcanvas& canvas) override;
  void mouseevent(mouseeventinfo& info) override;
  void dokeydown(keyeventinfo& info) override;
  void dofocus() override;
  void dodefocus() override;
  void dofontheightdelta(int delta) override;
  std::unique_ptr<tframe> createframe() override;

  // A text change: onchange; the user's edits also call ontextedited.
  virtual void dochange();
  virtual void dotextedited();

 private:
  void edited();
  void undo();
  void copy();
  void cut();
  void paste();
  void scrolltocaret();
  void autoscroll();
  rectty textarea() const;
  // The advance of the text's first count code units.
  int64_t prefixwidth(size_t count) const;

  editmodel fmodel;
  uint32_t foptionsedit = defaultoptionsedit;
  tmethod fonchange;
  tmethod fontextedited;
  int64_t fscroll = 0;  // pixels of text hidden on the left, any text's length
  ttimer fscrolltimer;
  size_t fanchor = 0;
  int fpointerx = 0;
  bool fselecting = false;   // a left press placed the caret; moves select
  bool ffocusclick = false;  // the focus came with no click yet
  bool frightpress = false;
};

class tedit : public tcustomedit {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcustomedit::tcustomedit;
};
