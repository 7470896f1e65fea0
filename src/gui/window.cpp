/*
 * Connects a tree of widgets to one window of the window system, which is created on first need
 * and can be destroyed and created again. Incoming events enter through dispatch(), which routes
 * keys along the focused widget's parents and mouse input to the captured widget or the one under
 * the pointer. Invalid areas collect until update() paints them. The focused, captured and hovered
 * widgets are plain pointers, so widgetremoved() has to run before a widget goes away.
 */
#include "gui/window.hpp"

#include <algorithm>
#include <vector>

#include "gui/application.hpp"
#include "gui/focusrules.hpp"
#include "gui/guierrors.hpp"

namespace {

constexpr std::string_view windowoptionnames[] = {"wo_popup", "wo_message", "wo_groupleader",
                                                  "wo_windowcentermessage", "wo_noframe"};

// A widget counts as inside itself, so removing the focused widget and removing one of its parents
// are both caught.
bool isinside(const twidget* widget, const twidget* ancestor) {
  for (const twidget* w = widget; w; w = w->parentwidget())
    if (w == ancestor) return true;
  return false;
}

// The widget that takes the focus when a window is activated without one:
// by the first-focus rule among the children, descending into a chosen child
// that holds focusable widgets itself.
twidget* firstfocuswidget(twidget& parent) {
  std::vector<focuscandidate> candidates;
  std::vector<twidget*> inner;
  for (twidget* c : parent.widgets()) {
    // A child that takes the tab focus itself is not searched further. For others, the widget
    // found inside is kept at the same index as the candidate, so the index chosen below serves
    // both lists.
    twidget* sub = c->hasoption(ow_tabfocus) ? nullptr : firstfocuswidget(*c);
    inner.push_back(sub);
    candidates.push_back({0, 0, 0, 0, c->taborder(), c->hasoption(ow_tabfocus) || sub,
                          c->hasoption(ow_arrowfocus), c->canfocus()});
  }
  const int i = firstfocus(candidates);
  if (i < 0) return nullptr;
  const size_t n = static_cast<size_t>(i);
  return inner[n] ? inner[n] : parent.widgets()[n];
}

// Null once the application is gone; windows may outlive it, so the teardown paths test the
// result.
twindowsystem* ws() { return applicationexists() ? &application()->windowsystem() : nullptr; }

}  // namespace

const enuminfo optionswindow_info{"windowoptionty", windowoptionnames};

twindow::twindow(twidget& owner, uint32_t options) : fowner(owner), foptions(options) {
  fowner.setwindowlink(this);
  if (applicationexists()) application()->registerwindow(*this);
}

twindow::~twindow() noexcept(false) {
  if (applicationexists()) application()->unregisterwindow(*this);
  fowner.setwindowlink(nullptr);
  destroywinid();
}

// Repeated calls return the existing id. Without an application there is no window system, the id
// stays 0 and the call raises eguierror.
winidty twindow::createwinid() {
  if (fwinid) return fwinid;
  twindowsystem* system = ws();
  windowcreateinfo info;
  info.clientrect = fowner.widgetrect();
  info.title = ftitle;
  if (foptions & (1u << wo_message)) {
    // A message window belongs to the window that is active when it opens.
    info.dialog = true;
    if (twindow* active = applicationexists() ? application()->activewindow() : nullptr;
        active && active != this)
      info.transientfor = active->winid();
  }
  const winidty id = system ? system->createwindow(info) : 0;
  if (!id) throw eguierror("Can not create window");
  fwinid = id;
  return id;
}

void twindow::destroywinid() {
  if (!fwinid) return;
  // The fields are cleared before the system call, so a nested call finds no id and returns at
  // once.
  const winidty id = fwinid;
  fwinid = 0;
  fvisible = false;
  if (factive) {
    factive = false;
    if (applicationexists() && application()->activewindow() == this)
      application()->setactivewindow(nullptr);
  }
  if (twindowsystem* system = ws()) system->destroywindow(id);
}

void twindow::settitle(const widetext& title) {
  ftitle = title;
  if (fwinid)
    if (twindowsystem* system = ws()) system->settitle(fwinid, title);
}

void twindow::show(bool activate) {
  createwinid();
  if (!fvisible) {
    fvisible = true;
    ws()->showwindow(fwinid, activate);
    // A newly shown window has no content yet, so the whole owner is marked for painting.
    fowner.invalidate();
  } else if (activate) {
    ws()->activatewindow(fwinid);
  }
}

void twindow::hide() {
  if (!fvisible) return;
  if (factive) focusout();
  fvisible = false;
  if (fwinid) ws()->hidewindow(fwinid);
}

void twindow::activate() {
  if (fwinid && fvisible) ws()->activatewindow(fwinid);
}

// The owner can refuse, and then nothing has changed. Otherwise a running modal loop ends with
// mr_windowclosed, which replaces any result set earlier.
bool twindow::close() {
  if (!fowner.windowclosequery()) return false;
  if (factive) focusout();
  hide();
  destroywinid();
  if (fmodallevel > 0) endmodal(mr_windowclosed);
  return true;
}

int twindow::showmodal() {
  tguiapplication* app = application();
  twindow* before = app->activewindow();
  show(true);
  ++fmodallevel;
  fmodaldone = false;
  fmodalresult = 0;
  try {
    // The loop also ends when the window is merely hidden; without a call to endmodal() the result
    // is then 0.
    app->runmodal(*this, [this] { return fmodaldone || !fvisible; });
  } catch (...) {
    --fmodallevel;
    throw;
  }
  --fmodallevel;
  if (before && before != this) {
    // The earlier window may have been deleted during the modal loop, so its pointer is only
    // compared with the registered windows before it is used.
    const auto& all = app->windows();
    if (std::find(all.begin(), all.end(), before) != all.end()) before->activate();
  }
  return fmodalresult;
}

void twindow::endmodal(int result) {
  fmodalresult = result;
  fmodaldone = true;
}

// ---- focus ----------------------------------------------------------------------

void twindow::setfocusedwidget(twidget* widget) {
  if (widget == ffocusedwidget) return;
  twidget* old = ffocusedwidget;
  // The old widget is told while it is still the focused one; the new widget is told after both
  // fields are updated, so its handler sees the final state.
  if (old) old->dodefocus();
  fprevfocusedwidget = old;
  ffocusedwidget = widget;
  if (widget) widget->dofocus();
}

void twindow::widgetremoved(twidget& widget) {
  if (ffocusedwidget && isinside(ffocusedwidget, &widget)) ffocusedwidget = nullptr;
  if (fprevfocusedwidget && isinside(fprevfocusedwidget, &widget)) fprevfocusedwidget = nullptr;
  // Capture goes through releasemouse() because the window system's own capture must end too.
  if (fcapture && isinside(fcapture, &widget)) releasemouse();
  if (fmousewidget && isinside(fmousewidget, &widget)) fmousewidget = nullptr;
}

void twindow::focusin() {
  factive = true;
  tguiapplication* app = application();
  app->setactivewindow(this);
  if (twindow* modal = app->modalwindow(); modal && modal != this) {
    // A modal window keeps the focus while it is open.
    modal->activate();
    return;
  }
  if (!ffocusedwidget) {
    if (twidget* first = firstfocuswidget(fowner)) setfocusedwidget(first);
  } else {
    // focusout() keeps the focused widget, so a reactivated window resumes where it was instead of
    // choosing a first widget again.
    ffocusedwidget->doactivate();
  }
}

void twindow::focusout() {
  // hide(), close() and the hide event can each get here for the same loss of focus; only the
  // first call has an effect.
  if (!factive) return;
  factive = false;
  if (application()->activewindow() == this) application()->setactivewindow(nullptr);
  if (ffocusedwidget) ffocusedwidget->dodeactivate();
}

// ---- painting ---------------------------------------------------------------------

void twindow::invalidaterect(const rectty& rect) {
  const rectty r = intersectrect(rect, {0, 0, fowner.bounds_cx(), fowner.bounds_cy()});
  // One rectangle holds everything pending: {0, 0, 10, 10} and {90, 90, 10, 10} merge to {0, 0,
  // 100, 100}.
  if (!r.empty()) finvalid = unionrect(finvalid, r);
}

bool twindow::update() {
  if (finvalid.empty() || !fwinid || !fvisible) return false;
  const rectty area = finvalid;
  // Cleared before painting, so that areas invalidated by the paint code itself stay pending for
  // the next update. A hidden window returns earlier and keeps its area.
  finvalid = {};
  std::unique_ptr<tcanvas> canvas = ws()->paintcanvas(fwinid, area);
  canvas->intersectcliprect(area);
  fowner.paint(*canvas);
  return true;
}

// ---- mouse ------------------------------------------------------------------------

void twindow::capturemouse(twidget* widget) {
  fcapture = widget;
  if (fwinid) ws()->capturemouse(fwinid);
}

void twindow::releasemouse() {
  if (!fcapture) return;
  fcapture = nullptr;
  if (twindowsystem* system = ws()) system->releasemouse();
}

void twindow::setmousewidget(twidget* widget, pointty windowpos) {
  if (widget == fmousewidget) return;
  if (twidget* old = fmousewidget) {
    // Cleared before the leave event, so a handler that gets back here does not send it twice.
    // Leave always precedes enter.
    fmousewidget = nullptr;
    mouseeventinfo info{eventkind::mouseleave, mb_none, {}};
    info.pos = windowpos - old->rootpos();
    old->mouseevent(info);
  }
  fmousewidget = widget;
  if (widget) {
    mouseeventinfo info{eventkind::mouseenter, mb_none, {}};
    info.pos = windowpos - widget->rootpos();
    widget->mouseevent(info);
  }
}

void twindow::dispatchmouse(tmouseevent& event) {
  if (event.kind == eventkind::mouseleave) {
    // While captured, the hovered widget stays unchanged even if the pointer leaves the window.
    if (!fcapture) setmousewidget(nullptr, event.pos);
    return;
  }
  twidget* target = fcapture ? fcapture : fowner.widgetatpos(event.pos);
  if (!fcapture) setmousewidget(target, event.pos);
  if (event.kind == eventkind::mouseenter) return;
  // Input for a disabled widget goes nowhere; its parents do not take it.
  if (!target->isenabled()) return;
  if (event.kind == eventkind::buttonpress) {
    // Without a window manager a click is what activates a window.
    if (!factive) activate();
    if (target->hasoption(ow_mousefocus) && target->canfocus() && !target->focused())
      target->setfocus();
    // Set before the widget sees the press, so its handler can still release or replace the
    // capture.
    if (!fcapture) fcapture = target;  // the rest of the click comes here
  }
  // Widgets get positions relative to themselves: window position (50, 40) over a widget at (30,
  // 10) arrives as (20, 30).
  mouseeventinfo info{event.kind, event.button, event.pos - target->rootpos(), event.shiftstate,
                      event.timestamp};
  target->mouseevent(info);
  if (event.kind == eventkind::buttonrelease && fcapture) {
    const shiftstatesty held = event.shiftstate & buttonshiftstatesmask;
    shiftstatesty released = 0;
    if (event.button == mb_left) released = ss_left;
    if (event.button == mb_middle) released = ss_middle;
    if (event.button == mb_right) released = ss_right;
    // The shift state may still contain the button being released, so it is masked out. With left
    // and right held, releasing left leaves ss_right and the capture stays; releasing right then
    // leaves 0 and ends it.
    if ((held & ~released) == 0) {
      fcapture = nullptr;
      if (twindowsystem* system = ws()) system->releasemouse();
      // Hovering was frozen during the capture, so the widget now under the pointer is looked up
      // afresh.
      setmousewidget(fowner.widgetatpos(event.pos), event.pos);
    }
  }
}

void twindow::dispatchkey(tkeyevent& event) {
  keyeventinfo info{event.kind, event.key, event.chars, event.shiftstate};
  twidget* focused = ffocusedwidget;
  if (event.kind == eventkind::keypress) {
    for (twidget* w = focused ? focused : &fowner; w && !info.processed; w = w->parentwidget())
      w->dokeydown(info);
    // Focus navigation runs only when no widget processed the key, and starts at the parent. With
    // no focused widget there is none.
    for (twidget* w = focused ? focused->parentwidget() : nullptr; w && !info.processed;
         w = w->parentwidget())
      w->navigatefocus(info);
  } else {
    for (twidget* w = focused ? focused : &fowner; w && !info.processed; w = w->parentwidget())
      w->dokeyup(info);
  }
}

void twindow::dispatch(twindowevent& event) {
  switch (event.kind) {
    case eventkind::keypress:
    case eventkind::keyrelease:
      dispatchkey(static_cast<tkeyevent&>(event));
      break;
    case eventkind::buttonpress:
    case eventkind::buttonrelease:
    case eventkind::mousemove:
    case eventkind::mouseenter:
    case eventkind::mouseleave:
      dispatchmouse(static_cast<tmouseevent&>(event));
      break;
    case eventkind::focusin:
      focusin();
      break;
    case eventkind::focusout:
      focusout();
      break;
    case eventkind::expose:
      invalidaterect(static_cast<texposeevent&>(event).rect);
      break;
    case eventkind::configure: {
      const rectty r = static_cast<tconfigureevent&>(event).rect;
      // Marks the new rectangle as coming from the window system; it is reset on an exception too,
      // or it would stick.
      fconfiguring = true;
      try {
        fowner.setwidgetrect(r);
      } catch (...) {
        fconfiguring = false;
        throw;
      }
      fconfiguring = false;
      break;
    }
    case eventkind::show:
      break;
    case eventkind::hide:
      if (factive) focusout();
      break;
    case eventkind::destroy:
      // After destroywinid() the stored id is 0 or that of a newer window, so a late event for the
      // old one changes nothing.
      if (event.window == fwinid) {
        fwinid = 0;
        fvisible = false;
      }
      break;
    default:
      break;
  }
}
