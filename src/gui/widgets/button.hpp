#pragma once
// The push button: executes on a left click released over it, or on Space,
// Return or the main keyboard's period key while it has the focus.
#include "classes/classinfo.hpp"
#include "gui/buttonmarks.hpp"
#include "gui/widget.hpp"

// Members of an action's state, in stored order.
enum actionstatety : uint32_t {
  as_disabled,
  as_checked,
  as_invisible,
  as_default,
  as_repeatshortcut,
  as_localdisabled,
  as_localchecked,
  as_localinvisible,
  as_localdefault,
  as_localrepeatshortcut,
  as_localcaption,
  as_localimagelist,
  as_localimagenr,
  as_localimagenrdisabled,
  as_localimagecheckedoffset,
  as_localcolorglyph,
  as_localcolor,
  as_localhint,
  as_localshortcut,
  as_localshortcut1,
  as_localtag,
  as_localgroup,
  as_localonexecute,
  as_localonbeforeexecute,
  as_localonafterexecute,
};
constexpr uint32_t asbit(actionstatety s) { return 1u << s; }
extern const enuminfo actionstate_info;

// Members of a button's options, in stored order.
enum buttonoptionty : uint32_t {
  bo_executeonclick,
  bo_executeonkey,
  bo_executeonshortcut,
  bo_executedefaultonenterkey,
  bo_asyncexecute,
  bo_focusonshortcut,
  bo_shortcutcaption,
  bo_altshortcut,
  bo_nocandefocus,
};
constexpr uint32_t bobit(buttonoptionty o) { return 1u << o; }
extern const enuminfo buttonoption_info;
constexpr uint32_t defaultbuttonoptions = bobit(bo_executeonclick) | bobit(bo_executeonkey) |
                                          bobit(bo_executeonshortcut) |
                                          bobit(bo_executedefaultonenterkey);

class tcustombutton : public tpublishedwidget, public ieventreceiver {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tcustombutton(tcomponent* owner);
  ~tcustombutton() noexcept(false) override;

  uint32_t state() const { return fstate; }
  void setstate(uint32_t value);
  const widetext& caption() const { return fcaption; }
  void setcaption(std::u16string_view value);
  tmethod onexecute() const { return fonexecute; }
  void setonexecute(tmethod value) { fonexecute = value; }
  uint32_t options() const { return foptions; }
  void setoptions(uint32_t value) { foptions = value; }

  // Runs the button as a click or key does: at once (or posted with
  // bo_asyncexecute), nothing when disabled, nothing when a focused widget
  // refuses to let go of the focus, else onexecute with the button as sender.
  void execute();
  const buttonmarks& marks() const { return fmarks; }

  void receiveevent(tobjectevent& event) override;

 protected:
  void dopaint(tcanvas& canvas) override;
  void mouseevent(mouseeventinfo& info) override;
  void dokeydown(keyeventinfo& info) override;
  void dokeyup(keyeventinfo& info) override;
  void dofocus() override;
  void dodefocus() override;

 private:
  void doexecute();

  buttonmarks fmarks;
  uint32_t fstate = 0;
  widetext fcaption;
  tmethod fonexecute;
  uint32_t foptions = defaultbuttonoptions;
};

class tbutton : public tcustombutton {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tcustombutton::tcustombutton;
};
