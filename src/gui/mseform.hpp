#pragma once
// Forms: top-level widgets whose content comes from a stored definition.
// Construction and loading are two steps: the C++ constructor builds the form
// and its client area `container`; load() then reads the registered
// definitions of the form's class chain, runs the loaded steps and
// doafterload. tguiapplication::createform does both.
#include <cstdint>
#include <functional>
#include <memory>

#include "gui/guievents.hpp"
#include "gui/widget.hpp"
#include "gui/window.hpp"

// Members of a form's options, in stored order.
enum formoptionty : uint32_t {
  fo_main,               // the form's window is the application's main window
  fo_terminateonclose,   // closing the window terminates the application
  fo_freeonclose,
  fo_defaultpos,
  fo_screencentered,
  fo_screencenteredvirt,
  fo_transientforcentered,
  fo_modal,
  fo_createmodal,
  fo_minimized,
  fo_maximized,
  fo_fullscreen,
  fo_fullscreenvirt,
  fo_closeonesc,
  fo_cancelonesc,
  fo_closeonenter,
  fo_closeonf10,
  fo_globalshortcuts,
  fo_localshortcuts,
  fo_autoreadstat,
  fo_delayedreadstat,
  fo_autowritestat,
  fo_savepos,
  fo_savezorder,
  fo_savestate,
};
constexpr uint32_t fobit(formoptionty o) { return 1u << o; }
extern const enuminfo formoption_info;

class tcustommseform;

// The form's client area: a subcomponent named "container" that holds the
// form's widgets. Its rectangle comes only from the stored "bounds"; the
// stored geometry entries a designer writes for it are read and dropped.
class tformcontainer : public twidget {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tformcontainer(tcustommseform& form);
  tscrollboxframe* scrollframe() { return static_cast<tscrollboxframe*>(getframe()); }
  void defineproperties(tfiler& filer) override;

 protected:
  std::unique_ptr<tframe> createframe() override;
};

class tcustommseform : public twidget, public ieventreceiver {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  using formevent = std::function<void(tcustommseform& sender)>;
  using closequeryevent = std::function<void(tcustommseform& sender, modalresultty& result)>;

  // Builds the form and its client area; reads nothing (see load).
  explicit tcustommseform(tcomponent* owner);
  // ondestroy; handlers out of the application; icon; the client area with
  // its widgets; the window object; the other components, the last created
  // first; out of the owner's list; ondestroyed.
  ~tcustommseform() noexcept(false) override;

  // Reads the stored definitions of the class chain below tcustommseform,
  // then runs doafterload.
  void load();

  tformcontainer* container() const { return fcontainer; }
  twindow& window() const { return *fwindow; }

  uint32_t options() const { return foptions; }
  void setoptions(uint32_t value) { foptions = value; }
  bool hasoption(formoptionty o) const { return (foptions & fobit(o)) != 0; }
  uint32_t optionswindow() const { return foptionswindow; }
  void setoptionswindow(uint32_t value) { foptionswindow = value; }
  const widetext& caption() const { return fcaption; }
  void setcaption(std::u16string_view value);

  // Asks the client area's widgets, then onclosequery.
  bool canclose(twidget* newfocus) override;
  // The close path of the form's window: onbeforeclosequery, the focused
  // widget, canclose, onclose, then termination with fo_terminateonclose.
  virtual bool closequery(modalresultty reason);
  bool windowclosequery() override;

  void loaded() override;
  void readstate(treader& reader) override;
  void receiveevent(tobjectevent& event) override;

  closequeryevent onbeforeclosequery;
  closequeryevent onclosequery;
  formevent onclose;
  formevent oneventloopstart;
  std::function<void(bool& terminate)> onterminatequery;
  formevent onterminated;
  std::function<void(bool& again)> onidle;
  formevent ondestroy;
  formevent ondestroyed;

 protected:
  // Registers the form's terminate-query, terminated and idle handlers.
  virtual void doafterload();
  void widgetrectchanged(const rectty& old) override;
  void dopaintbackground(tcanvas& canvas) override;

 private:
  static constexpr int eventloopstarttag = 1;
  tformcontainer* fcontainer;
  std::unique_ptr<twindow> fwindow;
  widetext fcaption;
  uint32_t foptions = 0;
  uint32_t foptionswindow = 0;
  bool fhandlersregistered = false;
};

// Forms whose descendants require a stored definition.
class tmseform : public tcustommseform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tmseform(tcomponent* owner);
};

// The main form: its window is the application's main window, and closing it
// ends the program.
class tmainform : public tmseform {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  explicit tmainform(tcomponent* owner);
};
