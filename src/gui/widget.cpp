/*
 * Implements the widget tree and what depends on it: geometry, painting, invalidation and focus.
 * Each widget stores its rectangle in its parent's coordinates, so painting and hit tests shift by
 * a child's position on the way down, and invalidation shifts back on the way up. Only the
 * top-level widget holds the window link; the others find it through their parents, so work that
 * needs the window must come before a widget is unlinked. The order of the child list is also the
 * painting order.
 */
#include "gui/widget.hpp"

#include <algorithm>

#include "classes/reader.hpp"
#include "gui/application.hpp"
#include "gui/focusrules.hpp"
#include "gui/window.hpp"

namespace {

// The position in this table is the bit number, so it must follow optionwidgetty exactly:
// ow_tabfocus is entry 4 and bit value 16.
constexpr std::string_view optionwidgetnames[] = {
    "ow_background",      "ow_top",            "ow_noautosizing",    "ow_mousefocus",
    "ow_tabfocus",        "ow_parenttabfocus", "ow_arrowfocus",      "ow_arrowfocusin",
    "ow_arrowfocusout",   "ow_subfocus",       "ow_focusbackonesc",  "ow_nochildshortcut",
    "ow_noparentshortcut", "ow_canclosenil",   "ow_mousetransparent", "ow_mousewheel",
    "ow_noscroll",        "ow_nochildpaintclip", "ow_destroywidgets", "ow_hinton",
    "ow_hintoff",         "ow_disabledhint",   "ow_multiplehint",    "ow_timedhint",
    "ow_fontglyphheight", "ow_fontlineheight", "ow_autoscale",       "ow_autosize",
    "ow_autosizeanright", "ow_autosizeanbottom",
};

const propinfo publishedwidgetprops[] = {
    ordprop<&twidget::bounds_x, &twidget::setbounds_x>("bounds_x"),
    ordprop<&twidget::bounds_y, &twidget::setbounds_y>("bounds_y"),
    ordprop<&twidget::bounds_cx, &twidget::setbounds_cx>("bounds_cx"),
    ordprop<&twidget::bounds_cy, &twidget::setbounds_cy>("bounds_cy"),
    ordprop<&twidget::taborder, &twidget::settaborder>("taborder"),
    setprop<&twidget::optionswidget, &twidget::setoptionswidget>("optionswidget",
                                                                 optionwidget_info),
    ordprop<&twidget::visible, &twidget::setvisible>("visible"),
    ordprop<&twidget::enabled, &twidget::setenabled>("enabled"),
    objprop<&twidget::getframe>("frame", tframe::classinfo_),
};

// A widget counts as inside itself, and a null widget is inside nothing.
bool isinside(const twidget* widget, const twidget* ancestor) {
  for (const twidget* w = widget; w; w = w->parentwidget())
    if (w == ancestor) return true;
  return false;
}

}  // namespace

const enuminfo optionwidget_info{"optionwidgetty", optionwidgetnames};
const classinfo twidget::classinfo_{"twidget", &tmsecomponent::classinfo_};
const classinfo tpublishedwidget::classinfo_{"tpublishedwidget", &twidget::classinfo_,
                                             publishedwidgetprops};

twidget::twidget(tcomponent* owner)
    : tmsecomponent(owner), frect{0, 0, 50, 50}, foptionswidget(0), fcolor(cl_transparent) {}

twidget::~twidget() noexcept(false) {
  // The widgets placed on this one go with it, the last placed first,
  // whoever owns them.
  while (!fwidgets.empty()) {
    // The child's destructor erases it from fwidgets, which is what brings this loop to its end.
    twidget* child = fwidgets.back();
    delete child;  // it leaves our list itself
  }
  // window() climbs through fparentwidget, so the window has to be told before that link is cut.
  if (twindow* w = window()) w->widgetremoved(*this);
  if (fparentwidget) {
    std::erase(fparentwidget->fwidgets, this);
    fparentwidget = nullptr;
  }
}

// ---- geometry ----------------------------------------------------------------

void twidget::setwidgetrect(const rectty& rect) {
  if (rect == frect) return;
  const rectty old = frect;
  // The old place is in the parent's coordinates, so the parent marks it. The new place is marked
  // after frect changes, because invalidate works from the current rectangle.
  if (fparentwidget) fparentwidget->invalidaterect(old);
  frect = rect;
  invalidate();
  widgetrectchanged(old);
}

// The four edge setters go through setwidgetrect, so each change also repaints and reaches
// widgetrectchanged, and an equal value does nothing.
void twidget::setbounds_x(int value) { setwidgetrect({value, frect.y, frect.cx, frect.cy}); }
void twidget::setbounds_y(int value) { setwidgetrect({frect.x, value, frect.cx, frect.cy}); }
void twidget::setbounds_cx(int value) { setwidgetrect({frect.x, frect.y, value, frect.cy}); }
void twidget::setbounds_cy(int value) { setwidgetrect({frect.x, frect.y, frect.cx, value}); }

rectty twidget::clientrect() const {
  // Starts from the whole widget at its own origin; the negated frame widths shrink it. A 50 by 50
  // widget with a frame of 2 on each side has a client area of 46 by 46.
  rectty r{0, 0, frect.cx, frect.cy};
  if (fframe)
    r = r.inflated(-fframe->outerleft(), -fframe->outertop(), -fframe->outerright(),
                   -fframe->outerbottom());
  return r;
}

pointty twidget::rootpos() const {
  pointty p;
  // Stops before adding the top-level widget's position, which is on the screen. A widget at (5,
  // 5) on a panel at (10, 20) of the form gives (15, 25).
  for (const twidget* w = this; w->fparentwidget; w = w->fparentwidget) p = p + w->frect.pos();
  return p;
}

void twidget::widgetrectchanged(const rectty&) {}
void twidget::childadded(twidget&) {}

// ---- tree ----------------------------------------------------------------------

void twidget::setparentwidget(twidget* parent) {
  if (parent == fparentwidget) return;
  // Refuses the widget itself and its descendants as parent; a cycle would make the climbs to the
  // root endless.
  for (twidget* p = parent; p; p = p->fparentwidget)
    if (p == this) return;  // a widget cannot hold itself
  if (fparentwidget) {
    // Done while the old parent is still linked, since the window is found through it.
    if (twindow* w = window()) w->widgetremoved(*this);
    fparentwidget->invalidaterect(frect);
    std::erase(fparentwidget->fwidgets, this);
  }
  fparentwidget = parent;
  if (parent) {
    // The end of the list is the top of the stack: painted last and hit first.
    parent->fwidgets.push_back(this);
    parent->childadded(*this);
    invalidate();
  }
}

void twidget::setparentcomponent(tcomponent* parent) {
  // A parent that is not a widget, null included, leaves the present placing unchanged.
  if (auto* w = dynamic_cast<twidget*>(parent)) setparentwidget(w);
}

tcomponent* twidget::getparentcomponent() { return fparentwidget; }

twidget* twidget::rootwidget() {
  twidget* w = this;
  while (w->fparentwidget) w = w->fparentwidget;
  return w;
}

twindow* twidget::window() const {
  const twidget* w = this;
  while (w->fparentwidget) w = w->fparentwidget;
  return w->fwindow;
}

twidget* twidget::widgetatpos(pointty pos) {
  // Goes backwards, so that where children overlap the one painted on top is found. pos itself is
  // not checked against this widget, so a point outside it still returns this widget when no child
  // contains it.
  for (size_t i = fwidgets.size(); i-- > 0;) {
    twidget* child = fwidgets[i];
    if (child->fvisible && child->frect.contains(pos))
      return child->widgetatpos(pos - child->frect.pos());
  }
  return this;
}

// ---- state -----------------------------------------------------------------------

void twidget::setvisible(bool value) {
  if (value == fvisible) return;
  if (!value) {
    // Hiding takes the focus away from the widget or its descendants without asking canclose, and
    // does so while the widget still counts as visible.
    if (twindow* w = window())
      if (w->focusedwidget() && isinside(w->focusedwidget(), this)) w->setfocusedwidget(nullptr);
  }
  fvisible = value;
  // The parent marks the area, because a hidden widget's own invalidaterect returns at once.
  if (fparentwidget) fparentwidget->invalidaterect(frect);
}

void twidget::setenabled(bool value) {
  if (value == fenabled) return;
  fenabled = value;
  invalidate();
}

bool twidget::isvisible() const {
  for (const twidget* w = this; w; w = w->fparentwidget)
    if (!w->fvisible) return false;
  return true;
}

bool twidget::isenabled() const {
  for (const twidget* w = this; w; w = w->fparentwidget)
    if (!w->fenabled) return false;
  return true;
}

void twidget::setcolor(colorty value) {
  if (value == fcolor) return;
  fcolor = value;
  invalidate();
}

tframe* twidget::getframe() {
  // Created at the first request, so reading through getframe can change how the widget looks;
  // frame() only looks.
  if (!fframe) setframe(createframe());
  return fframe.get();
}

std::unique_ptr<tframe> twidget::createframe() { return std::make_unique<tframe>(*this); }

void twidget::setframe(std::unique_ptr<tframe> frame) {
  fframe = std::move(frame);
  invalidate();
}

tfont* twidget::font() const {
  return applicationexists() ? application()->windowsystem().defaultfont() : nullptr;
}

void twidget::defineproperties(tfiler& filer) {
  tmsecomponent::defineproperties(filer);
  // The value goes straight into the field, so that loaded can compare it with the font in use.
  filer.defineproperty("reffontheight",
                       [this](treader& reader) { freffontheight = reader.readinteger(); });
}

void twidget::loaded() {
  tmsecomponent::loaded();
  applyfontheightrule();
}

void twidget::applyfontheightrule() {
  const tfont* f = font();
  if (!f) return;
  const int measured = f->glyphheight();
  const int reference = freffontheight;
  // The measured height becomes the new reference whether or not the widget is resized, so a
  // second call with the same font changes nothing. A stored 14 with a measured 16 gives a delta
  // of 2, then 0. A reference of 0 is just filled in.
  freffontheight = measured;
  if (reference == 0) return;
  const int delta = measured - reference;
  if (delta != 0 && hasoption(ow_autoscale)) dofontheightdelta(delta);
}

void twidget::dofontheightdelta(int) {}

// ---- painting --------------------------------------------------------------------

void twidget::invalidate() { invalidaterect({0, 0, frect.cx, frect.cy}); }

void twidget::invalidaterect(const rectty& rect) {
  if (!fvisible) return;
  twindow* w = window();
  if (!w) return;
  // Clip to every parent on the way up, so that hidden areas stay valid.
  rectty r = intersectrect(rect, {0, 0, frect.cx, frect.cy});
  const twidget* child = this;
  for (const twidget* p = fparentwidget; p; child = p, p = p->fparentwidget) {
    if (!p->fvisible) return;
    // Shifts the area into the parent's coordinates, then cuts it to the parent. A 50 wide child
    // at x 40 in a 60 wide parent leaves x 40 and width 20.
    r = intersectrect(r.moved(child->frect.pos()), {0, 0, p->frect.cx, p->frect.cy});
  }
  if (!r.empty()) w->invalidaterect(r);
}

void twidget::paint(tcanvas& canvas) {
  canvas.save();
  // Children are painted within this clip too, so they cannot draw beyond their parent.
  canvas.intersectcliprect({0, 0, frect.cx, frect.cy});
  if (!canvas.cliprect().empty()) {
    dopaintbackground(canvas);
    dopaint(canvas);
    for (twidget* child : fwidgets) {
      if (!child->fvisible) continue;
      canvas.save();
      canvas.move(child->frect.pos());
      child->paint(canvas);
      canvas.restore();
    }
    // Comes after the children, so the frame lies over any child that reaches under it.
    if (fframe) fframe->paint(canvas, {0, 0, frect.cx, frect.cy});
  }
  canvas.restore();
}

void twidget::dopaintbackground(tcanvas& canvas) {
  if (fcolor != cl_transparent) canvas.fillrect({0, 0, frect.cx, frect.cy}, fcolor);
  // Painted over the widget's own colour, and only inside the frame.
  if (fframe && fframe->hascolorclient()) canvas.fillrect(clientrect(), fframe->colorclient());
}

void twidget::dopaint(tcanvas&) {}

// ---- input and focus ------------------------------------------------------------

void twidget::mouseevent(mouseeventinfo&) {}
void twidget::dokeydown(keyeventinfo&) {}
void twidget::dokeyup(keyeventinfo&) {}
// The repaint lets a widget show that it gained or lost the focus.
void twidget::dofocus() { invalidate(); }
void twidget::dodefocus() { invalidate(); }
void twidget::doactivate() {}
void twidget::dodeactivate() {}

bool twidget::focused() const {
  const twindow* w = window();
  return w && w->focusedwidget() == this;
}

bool twidget::entered() const {
  const twindow* w = window();
  return w && w->focusedwidget() && isinside(w->focusedwidget(), this);
}

bool twidget::canfocus() const { return isvisible() && isenabled() && window(); }

bool twidget::setfocus() {
  twindow* w = window();
  if (!w || !canfocus()) return false;
  twidget* current = w->focusedwidget();
  if (current == this) return true;
  // Only the widget that holds the focus now is asked, and before anything changes, so a refusal
  // leaves the focus where it was.
  if (current && !current->canclose(this)) return false;
  w->setfocusedwidget(this);
  return true;
}

bool twidget::canclose(twidget* newfocus) {
  // The first refusal ends the round, so later children are not asked. The size is read afresh
  // each time, which keeps the index in range if a child's answer changes the list.
  for (size_t i = 0; i < fwidgets.size(); ++i)
    if (!fwidgets[i]->canclose(newfocus)) return false;
  return true;
}

bool twidget::windowclosequery() { return canclose(nullptr); }

void twidget::capturemouse() {
  if (twindow* w = window()) w->capturemouse(this);
}

void twidget::releasemouse() {
  // A widget that does not hold the capture cannot end another's.
  if (twindow* w = window(); w && w->mousecapture() == this) w->releasemouse();
}

void twidget::navigatefocus(keyeventinfo& info) {
  // Ctrl and Alt combinations are left unprocessed.
  if (info.shiftstate & (ss_ctrl | ss_alt)) return;
  twindow* w = window();
  if (!w || !w->focusedwidget()) return;
  int current = -1;
  std::vector<focuscandidate> candidates;
  candidates.reserve(fwidgets.size());
  for (size_t i = 0; i < fwidgets.size(); ++i) {
    const twidget* c = fwidgets[i];
    const rectty client = c->clientrect().moved(c->frect.pos());
    // One candidate per child, unfit ones included, so that an index in candidates is also an
    // index in fwidgets. The rectangles are in this widget's coordinates.
    candidates.push_back({client.x, client.y, client.cx, client.cy, c->ftaborder,
                          c->hasoption(ow_tabfocus), c->hasoption(ow_arrowfocus), c->canfocus()});
    // The current child is the one that has the focus or contains the widget that has it.
    if (isinside(w->focusedwidget(), c)) current = static_cast<int>(i);
  }
  if (current < 0) return;
  int target = -1;
  const bool shifted = (info.shiftstate & ss_shift) != 0;
  switch (info.key) {
    case key_tab:
    case key_backtab:
      target = tabfocus(candidates, current, shifted || info.key == key_backtab);
      break;
    case key_left:
    case key_right:
    case key_up:
    case key_down: {
      if (shifted) return;
      const focusdirection d = info.key == key_left    ? focusdirection::left
                               : info.key == key_right ? focusdirection::right
                               : info.key == key_up    ? focusdirection::up
                                                       : focusdirection::down;
      const rectty client = clientrect();
      const int framex = frect.cx - client.cx, framey = frect.cy - client.cy;
      // Adding the frame's share back gives the outer size: a client width of 96 and a frame share
      // of 4 make 100.
      target = arrowfocus(candidates, current, d, {client.cx + framex, client.cy + framey});
      break;
    }
    default:
      return;
  }
  if (target < 0) return;
  // The key counts as used once a target is found, even if that is the current child or the focus
  // change is refused.
  info.processed = true;
  if (target != current) fwidgets[static_cast<size_t>(target)]->setfocus();
}
