/*
 * Turns mouse and key events into a call of onexecute and paints the button raised or pressed. The
 * event methods feed the press marks in fmarks, and once these report a completed press, execute()
 * is called. It runs doexecute() at once or posts an event that comes back through receiveevent(),
 * so the tests for disabled and for the focus are made just before the handler runs. Painting
 * reads the same marks, so a change in them has to be followed by invalidate().
 */
#include "gui/widgets/button.hpp"

#include <array>

#include "gui/application.hpp"
#include "gui/widgets/widgetpopup.hpp"
#include "gui/window.hpp"

namespace {

// A name's position is its member's bit number in the stored set, so the order must match
// actionstatety: "as_invisible" at index 2 stands for the value 4.
constexpr std::array<std::string_view, 25> actionstatenames = {
    "as_disabled",           "as_checked",
    "as_invisible",          "as_default",
    "as_repeatshortcut",     "as_localdisabled",
    "as_localchecked",       "as_localinvisible",
    "as_localdefault",       "as_localrepeatshortcut",
    "as_localcaption",       "as_localimagelist",
    "as_localimagenr",       "as_localimagenrdisabled",
    "as_localimagecheckedoffset", "as_localcolorglyph",
    "as_localcolor",         "as_localhint",
    "as_localshortcut",      "as_localshortcut1",
    "as_localtag",           "as_localgroup",
    "as_localonexecute",     "as_localonbeforeexecute",
    "as_localonafterexecute",
};
// Kept in the order of buttonoptionty for the same reason; a name moved here would give stored
// options another meaning.
constexpr std::array<std::string_view, 9> buttonoptionnames = {
    "bo_executeonclick", "bo_executeonkey",    "bo_executeonshortcut",
    "bo_executedefaultonenterkey", "bo_asyncexecute", "bo_focusonshortcut",
    "bo_shortcutcaption", "bo_altshortcut",    "bo_nocandefocus",
};

// Marks that keep a key from operating the button; the keypad's Enter is
// Return all the same.
bool plainkey(const keyeventinfo& info) {
  // With Shift, a held mouse button or auto-repeat the key does not count as plain. The keypad
  // mark is dropped for Return alone, so a period from the keypad stays refused while the keypad's
  // Enter passes.
  shiftstatesty marks = keyshiftstatesmask | buttonshiftstatesmask | ss_repeat | ss_keypad;
  if (info.key == key_return) marks &= ~shiftstatesty(ss_keypad);
  return (info.shiftstate & marks) == 0;
}

buttonkey classify(keyty key) {
  switch (key) {
    case key_space: return buttonkey::space;
    case key_return: return buttonkey::ret;
    case key_period: return buttonkey::period;
    default: return buttonkey::other;
  }
}

constexpr int executetag = 1;

}  // namespace

const enuminfo actionstate_info{"actionstatety", actionstatenames};
const enuminfo buttonoption_info{"buttonoptionty", buttonoptionnames};

namespace {

const propinfo buttonprops[] = {
    setprop<&tcustombutton::state, &tcustombutton::setstate>("state", actionstate_info),
    wstringprop<&tcustombutton::caption, &tcustombutton::setcaption>("caption"),
    methodprop<&tcustombutton::onexecute, &tcustombutton::setonexecute>("onexecute"),
    setprop<&tcustombutton::options, &tcustombutton::setoptions>("options", buttonoption_info),
};

}  // namespace

const classinfo tcustombutton::classinfo_{"tcustombutton", &tpublishedwidget::classinfo_,
                                           buttonprops};
// Unlike tcustombutton's entry, this one carries a construct function, so a tbutton can be created
// from its class information.
const classinfo tbutton::classinfo_{"tbutton", &tcustombutton::classinfo_, {}, {}, {}, {},
                                    &constructcomponent<tbutton>};

tcustombutton::tcustombutton(tcomponent* owner) : tpublishedwidget(owner) {
  setoptionswidget(owbit(ow_tabfocus) | owbit(ow_arrowfocus) | owbit(ow_autoscale));
}

tcustombutton::~tcustombutton() noexcept(false) {
  // A posted execute event names this button as its receiver, so what is still queued has to go
  // before the object does. The test covers a button destroyed when there is no application
  // object.
  if (applicationexists()) application()->removeevents(this);
}

void tcustombutton::setstate(uint32_t value) {
  // An unchanged value ends here, without touching the enabled and visible marks again.
  if (value == fstate) return;
  fstate = value;
  // The state's flags are the button's own enabled and visible marks.
  setenabled((value & asbit(as_disabled)) == 0);
  // The two flags are independent: a value of 5 (bits 0 and 2) disables and hides the button, and
  // 0 undoes both. The other flags are just stored in fstate.
  setvisible((value & asbit(as_invisible)) == 0);
  invalidate();
}

void tcustombutton::setcaption(std::u16string_view value) {
  fcaption.assign(value);
  invalidate();
}

void tcustombutton::execute() {
  // The posted event carries executetag, the one tag receiveevent() answers to. The caller gets
  // control back before the handler has run.
  if (foptions & bobit(bo_asyncexecute)) {
    application()->postevent(std::make_unique<tobjectevent>(this, executetag));
    return;
  }
  doexecute();
}

void tcustombutton::receiveevent(tobjectevent& event) {
  if (event.tag == executetag) doexecute();
}

void tcustombutton::doexecute() {
  // Tested here and not in execute(), because a button may become disabled between the posting of
  // the event and its arrival.
  if (fstate & asbit(as_disabled)) return;
  if (!application()->candefocus()) return;
  // An exception of the handler is the event loop's to report.
  if (fonexecute) fonexecute(this);
}

void tcustombutton::mouseevent(mouseeventinfo& info) {
  tpublishedwidget::mouseevent(info);
  if (info.processed) return;
  const bool inside = containspoint(info.pos);
  switch (info.kind) {
    case eventkind::buttonpress:
      if (info.button == mb_left && inside && isenabled() && (foptions & bobit(bo_executeonclick))) {
        // The press alone runs nothing; it arms the marks, and the capture lets the button see a
        // release that happens outside it.
        fmarks.leftpress();
        capturemouse();
        invalidate();
        info.processed = true;
      }
      break;
    case eventkind::mousemove:
    case eventkind::mouseenter: {
      // The armed state is compared before and after the move, so the button repaints when the
      // pointer crosses its edge during a press and not on each move.
      bool wasarmed = fmarks.armed();
      fmarks.pointermove(inside, (info.shiftstate & ss_left) != 0);
      if (wasarmed != fmarks.armed()) invalidate();
      break;
    }
    case eventkind::mouseleave:
      // Must be asked before pointerleave(), which may change the answer.
      if (fmarks.armed()) invalidate();
      fmarks.pointerleave();
      break;
    case eventkind::buttonrelease:
      if (info.button == mb_left && fmarks.pressedhere()) {
        // A release that belongs to a press made here is consumed even when leftrelease() reports
        // that nothing is to be run.
        info.processed = true;
        if (fmarks.leftrelease()) {
          invalidate();  // the released look shows once the handler returns
          execute();
        }
      }
      break;
    default:
      break;
  }
}

void tcustombutton::dokeydown(keyeventinfo& info) {
  if (!info.processed && (foptions & bobit(bo_executeonkey))) {
    bool run = false;
    // keydown() returns whether the key is used and sets run when it also executes the button. The
    // two differ so that a key can show the pressed look first and execute on its release. A key
    // that is not used goes on to the base class.
    if (fmarks.keydown(classify(info.key), plainkey(info), run)) {
      info.processed = true;
      invalidate();
      if (run) execute();
      return;
    }
  }
  tpublishedwidget::dokeydown(info);
}

// The mark test differs from plainkey(): auto-repeat is not looked at, and the keypad mark counts
// for Return too.
void tcustombutton::dokeyup(keyeventinfo& info) {
  if (!info.processed && (foptions & bobit(bo_executeonkey))) {
    bool run = false;
    // The key-up of Space ends the press whatever marks it carries.
    bool plain = (info.shiftstate & (keyshiftstatesmask | buttonshiftstatesmask | ss_keypad)) == 0;
    if (fmarks.keyup(classify(info.key), plain, run)) {
      info.processed = true;
      invalidate();
      if (run) execute();
      return;
    }
  }
  tpublishedwidget::dokeyup(info);
}

void tcustombutton::dofocus() {
  tpublishedwidget::dofocus();
  invalidate();
}

void tcustombutton::dodefocus() {
  // A press begun with the focus must not be completed after it is lost, so the marks are cleared
  // before the base class is told.
  fmarks.reset();
  tpublishedwidget::dodefocus();
  invalidate();
}

void tcustombutton::dopaint(tcanvas& canvas) {
  tpublishedwidget::dopaint(canvas);
  const rectty r = clientrect();
  // Read once, so that the border and the caption's offset agree within one painting.
  const bool pressed = fmarks.pressedlook();
  canvas.fillrect(r, cl_background);
  if (pressed) {
    canvas.drawrect(r, cl_dkshadow);
    canvas.drawrect(r.inflated(-1, -1, -1, -1), cl_shadow);
  } else {
    // Raised, two levels: a dark outline outside a light-and-shadow bevel.
    canvas.drawframe3d(r, 2, framestyle::raised);
  }
  tfont* f = canvas.font();
  if (f) {
    widetext text = captionwithoutmarks(fcaption);
    // The width is measured without the caption's marks, since those take no room on the button.
    // With a width of 100 and a text of 41 the caption starts 29 pixels in.
    int x = r.x + (r.cx - f->textwidth(text)) / 2;
    int y = r.y + (r.cy - f->glyphheight()) / 2;
    // The caption moves one pixel right and down with the pressed look.
    if (pressed) {
      ++x;
      ++y;
    }
    drawcaption(canvas, fcaption, {x, y}, isenabled() ? cl_text : cl_disabledtext);
  }
  // Four pixels in, the focus rectangle stays clear of the two-pixel border.
  if (focused()) drawfocusrect(canvas, r.inflated(-4, -4, -4, -4));
}
