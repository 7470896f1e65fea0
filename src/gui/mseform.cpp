/*
 * Takes a form, a top-level widget with its own window and a container as client area, from
 * loading to destruction. load reads the stored module; loaded creates and shows the window and
 * posts a start notice; doafterload connects the form's handlers to the application. Closing goes
 * through closequery, where the handlers, the focused widget and the form itself can each refuse.
 * Destruction withdraws notices and application handlers before the container and the window go.
 */
#include "gui/mseform.hpp"

#include "classes/modules.hpp"
#include "classes/reader.hpp"
#include "gui/application.hpp"
#include "rtl/finally.hpp"

namespace {

constexpr std::string_view formoptionnames[] = {
    "fo_main",          "fo_terminateonclose", "fo_freeonclose",      "fo_defaultpos",
    "fo_screencentered", "fo_screencenteredvirt", "fo_transientforcentered", "fo_modal",
    "fo_createmodal",   "fo_minimized",        "fo_maximized",        "fo_fullscreen",
    "fo_fullscreenvirt", "fo_closeonesc",      "fo_cancelonesc",      "fo_closeonenter",
    "fo_closeonf10",    "fo_globalshortcuts",  "fo_localshortcuts",   "fo_autoreadstat",
    "fo_delayedreadstat", "fo_autowritestat",  "fo_savepos",          "fo_savezorder",
    "fo_savestate",
};

// Both the plain form's starting options and the main form's contain this set.
constexpr uint32_t statoptions = fobit(fo_autoreadstat) | fobit(fo_autowritestat) |
                                 fobit(fo_savepos) | fobit(fo_savezorder) | fobit(fo_savestate);

const propinfo containerprops[] = {
    objprop<&tformcontainer::scrollframe>("frame", tscrollboxframe::classinfo_),
};

const propinfo formprops[] = {
    ordprop<&twidget::bounds_x, &twidget::setbounds_x>("bounds_x"),
    ordprop<&twidget::bounds_y, &twidget::setbounds_y>("bounds_y"),
    ordprop<&twidget::bounds_cx, &twidget::setbounds_cx>("bounds_cx"),
    ordprop<&twidget::bounds_cy, &twidget::setbounds_cy>("bounds_cy"),
    objprop<&tcustommseform::container>("container", tformcontainer::classinfo_),
    setprop<&tcustommseform::options, &tcustommseform::setoptions>("options", formoption_info),
    setprop<&tcustommseform::optionswindow, &tcustommseform::setoptionswindow>(
        "optionswindow", optionswindow_info),
    wstringprop<&tcustommseform::caption, &tcustommseform::setcaption>("caption"),
};

}  // namespace

const enuminfo formoption_info{"formoptionty", formoptionnames};
const classinfo tformcontainer::classinfo_{"tformcontainer", &twidget::classinfo_, containerprops};
const classinfo tcustommseform::classinfo_{"tcustommseform", &twidget::classinfo_, formprops};
const classinfo tmseform::classinfo_{"tmseform", &tcustommseform::classinfo_, {}, {}, {}, {},
                                     nullptr, true};
const classinfo tmainform::classinfo_{"tmainform", &tmseform::classinfo_, {}, {}, {}, {}, nullptr,
                                      true};

// ---- the client area --------------------------------------------------------------

tformcontainer::tformcontainer(tcustommseform& form) : twidget(&form) {
  setsubcomponent(true);
  // The same name as the form's "container" property.
  setname("container");
  // The form has already set its own size of 100 by 100, so the container starts out covering all
  // of it.
  setwidgetrect({0, 0, form.bounds_cx(), form.bounds_cy()});
  setparentwidget(&form);
}

// The "frame" property is declared with tscrollboxframe's class, so the frame made here must be of
// that kind.
std::unique_ptr<tframe> tformcontainer::createframe() {
  return std::make_unique<tscrollboxframe>(*this);
}

void tformcontainer::defineproperties(tfiler& filer) {
  twidget::defineproperties(filer);
  filer.defineproperty("bounds", [this](treader& reader) {
    reader.readlistbegin();
    rectty r;
    r.x = reader.readinteger();
    r.y = reader.readinteger();
    r.cx = reader.readinteger();
    r.cy = reader.readinteger();
    reader.readlistend();
    // Applied once all four numbers are read, so the container changes its rectangle in a single
    // step.
    setwidgetrect(r);
  });
  // A designer stores these too; the rectangle comes from "bounds" alone.
  for (std::string_view skipped :
       {"bounds_x", "bounds_y", "bounds_cx", "bounds_cy", "bounds_cxmin", "bounds_cymax", "anchors"})
    filer.defineproperty(skipped, [](treader& reader) { reader.skipvalue(); });
}

// ---- tcustommseform ------------------------------------------------------------------

tcustommseform::tcustommseform(tcomponent* owner)
    : twidget(owner), fcontainer(nullptr), foptions(statoptions) {
  // Neither the window nor the container exists yet, which is why widgetrectchanged tests both
  // pointers.
  setwidgetrect({0, 0, 100, 100});
  setcolor(cl_background);
  fwindow = std::make_unique<twindow>(*this);
  fcontainer = new tformcontainer(*this);  // owned by the form as a subcomponent
}

// The order matters: ondestroy still finds the container and the window in place, while
// ondestroyed runs after both are gone. Since handlers run here, noexcept(false) lets an exception
// from them leave the destructor instead of ending the program.
tcustommseform::~tcustommseform() noexcept(false) {
  tguiapplication* app = applicationexists() ? application() : nullptr;
  // The start notice posted by loaded holds a bare pointer to this form, so it must leave the
  // queue before the form goes.
  if (app) app->removeevents(this);
  if (ondestroy) ondestroy(*this);
  // The registered handlers capture this and must not be called any more.
  if (app) app->unregisterhandlers(this);
  // The form carries no icon image of its own; the toolkit's default is the
  // window system's.
  delete fcontainer;  // with the widgets placed on it, the last placed first
  // Code that tests the pointer during the remaining steps then sees that the container is gone.
  fcontainer = nullptr;
  fwindow.reset();
  destroycomponents();
  if (tcomponent* o = owner()) o->removecomponent(this);
  if (ondestroyed) ondestroyed(*this);
}

void tcustommseform::load() {
  // The form is on the list before its module is read, and doafterload follows once reading has
  // finished.
  fmodulestoregister().push_back(this);
  loadmsemodule(*this, &tcustommseform::classinfo_);
  doafterload();
}

void tcustommseform::setcaption(std::u16string_view value) {
  fcaption = value;
  fwindow->settitle(fcaption);
}

void tcustommseform::readstate(treader& reader) {
  // The client area is a subcomponent and no child entry of the stream: it
  // joins the loaded list right after the form and is read with it.
  reader.addloaded(fcontainer);
  fcontainer->includestate(cs_loading | cs_reading);
  finally done{[this] {
    // Runs even when reading throws. Only cs_reading is cleared; cs_loading stays set beyond this
    // method.
    if (fcontainer) fcontainer->excludestate(cs_reading);
  }};
  twidget::readstate(reader);
}

void tcustommseform::loaded() {
  twidget::loaded();
  // Options and title are handed over before the window's id is created, and the main window is
  // made known before anything is shown.
  fwindow->setoptions(foptionswindow);
  fwindow->settitle(fcaption);
  fwindow->createwinid();
  if (hasoption(fo_main) && applicationexists()) application()->setmainwindow(fwindow.get());
  fwindow->show(false);
  // The notice waits in the queue, so oneventloopstart is called when events are delivered and not
  // during loading.
  application()->postevent(std::make_unique<tobjectevent>(this, eventloopstarttag));
}

void tcustommseform::receiveevent(tobjectevent& event) {
  if (event.tag == eventloopstarttag && oneventloopstart) oneventloopstart(*this);
}

void tcustommseform::doafterload() {
  // No state file is assigned, so there is no window state to read.
  if (fhandlersregistered || !applicationexists()) return;
  // A second call would otherwise register every handler twice. Without an application the flag
  // stays false, so a later call can still register them.
  fhandlersregistered = true;
  tguiapplication* app = application();
  // These functions look at the form's handlers when called, so a handler assigned later still
  // takes effect.
  app->registerterminatequery(this, [this](bool& terminate) {
    if (onterminatequery) onterminatequery(terminate);
  });
  app->registerterminated(this, [this] {
    if (onterminated) onterminated(*this);
  });
  app->registeridle(this, [this](bool& again) {
    if (onidle) onidle(again);
  });
}

bool tcustommseform::canclose(twidget* newfocus) {
  if (!twidget::canclose(newfocus)) return false;
  if (onclosequery) {
    // The handler receives a reason to close and refuses by setting it to mr_none; leaving it
    // alone agrees.
    modalresultty result = mr_windowclosed;
    onclosequery(*this, result);
    if (result == mr_none) return false;
  }
  return true;
}

bool tcustommseform::windowclosequery() { return closequery(mr_windowclosed); }

// Asks in a fixed order and stops at the first refusal: onbeforeclosequery, the focused widget,
// then the form's canclose with its onclosequery.
bool tcustommseform::closequery(modalresultty reason) {
  if (onbeforeclosequery) {
    modalresultty result = reason;
    onbeforeclosequery(*this, result);
    if (result == mr_none) return false;
  }
  // The form is left out here because it is asked next; otherwise onclosequery would run twice
  // when the form itself has the focus.
  if (twidget* f = fwindow->focusedwidget(); f && f != this && !f->canclose(nullptr)) return false;
  if (!canclose(nullptr)) return false;
  // Reached only when nobody has refused. With fo_terminateonclose the result is then whatever the
  // application's terminate returns.
  if (onclose) onclose(*this);
  // The window state would be written here; no state file is assigned.
  if (hasoption(fo_terminateonclose) && applicationexists())
    return application()->terminate(fwindow.get());
  return true;
}

// Keeps the window and the container in step with the form. While the window is configuring, the
// rectangle is not sent back to the window system. A change from 100 by 100 to 300 by 200 gives
// the container 0, 0, 300, 200, whereas a mere move leaves it alone.
void tcustommseform::widgetrectchanged(const rectty& old) {
  twidget::widgetrectchanged(old);
  if (fwindow && fwindow->haswinid() && !fwindow->configuring())
    application()->windowsystem().setclientrect(fwindow->winid(), widgetrect());
  // While the form loads, its client area keeps its stored rectangle.
  if (fcontainer && !hasstate(cs_loading) && (old.cx != bounds_cx() || old.cy != bounds_cy()))
    fcontainer->setwidgetrect({0, 0, bounds_cx(), bounds_cy()});
}

void tcustommseform::dopaintbackground(tcanvas& canvas) { twidget::dopaintbackground(canvas); }

// ---- tmseform, tmainform -------------------------------------------------------------------

tmseform::tmseform(tcomponent* owner) : tcustommseform(owner) {}

tmainform::tmainform(tcomponent* owner) : tmseform(owner) {
  // The base constructor began with statoptions alone, so they are named again beside the two new
  // options.
  setoptions(fobit(fo_main) | fobit(fo_terminateonclose) | statoptions);
  // The constant is a bit position, so it is shifted into a mask.
  setoptionswindow(1u << wo_groupleader);
}
