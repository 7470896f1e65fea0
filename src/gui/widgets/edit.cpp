/*
 * Implements a one-line text field on top of fmodel, which holds the text, the caret, the
 * selection and the undo state. Keys, mouse events and menu entries are turned into calls of the
 * model; when one reports a changed text, edited() scrolls, repaints and runs the handlers. The
 * widget itself keeps the horizontal scroll offset fscroll in pixels, and positions on screen are
 * text widths less this offset. A drag is described by fselecting, fanchor and fpointerx, which
 * mouseevent() sets and the autoscroll timer reads.
 */
#include "gui/widgets/edit.hpp"

#include <algorithm>
#include <array>

#include "gui/clipboard.hpp"
#include "gui/frame.hpp"
#include "gui/shortcuts.hpp"
#include "gui/stocktexts.hpp"
#include "gui/widgets/widgetpopup.hpp"

namespace {

// The index is the bit number in the stored option set, so the names must stay in the order of the
// option enumeration.
constexpr std::array<std::string_view, 27> optioneditnames = {
    "oe_readonly",          "oe_undoonesc",         "oe_closequery",
    "oe_checkmrcancel",     "oe_shiftreturn",       "oe_eatreturn",
    "oe_resetselectonexit", "oe_exitoncursor",      "oe_nogray",
    "oe_caretonreadonly",   "oe_forcereturncheckvalue", "oe_trimright",
    "oe_trimleft",          "oe_uppercase",         "oe_lowercase",
    "oe_hintclippedtext",   "oe_locate",            "oe_keyexecute",
    "oe_casesensitive",     "oe_endonenter",        "oe_homeonenter",
    "oe_autoselect",        "oe_autoselectonfirstclick", "oe_autopopupmenu",
    "oe_checkvaluepaststatread", "oe_savevalue",    "oe_savestate",
};

// One character is added per tick, so a drag held outside the text grows the selection by about
// ten characters a second.
constexpr int autoscrollms = 100;

bool printable(const widetext& chars) {
  // Keys that produce no characters must not count as typing. One control character, such as a tab
  // (0x09), refuses the whole string.
  if (chars.empty()) return false;
  for (char16_t c : chars)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool isshortcut(sysshortcut id, keyty key, shiftstatesty mods) {
  // A shortcut may have two key combinations; either one matches.
  const sysshortcutentry& e = sysshortcutkeys(id);
  return matchesshortcut(key, mods, e.key) || matchesshortcut(key, mods, e.key2);
}

}  // namespace

const enuminfo optionedit_info{"optioneditty", optioneditnames};

namespace {

const propinfo editprops[] = {
    objprop<&tcustomedit::readframe>("frame", tframe::classinfo_),
    wstringprop<&tcustomedit::text, &tcustomedit::settext>("text"),
    setprop<&tcustomedit::optionsedit, &tcustomedit::setoptionsedit>("optionsedit",
                                                                     optionedit_info),
    methodprop<&tcustomedit::onchange, &tcustomedit::setonchange>("onchange"),
    methodprop<&tcustomedit::ontextedited, &tcustomedit::setontextedited>("ontextedited"),
};

}  // namespace

const classinfo tcustomedit::classinfo_{"tcustomedit", &tpublishedwidget::classinfo_, editprops};
const classinfo tedit::classinfo_{"tedit", &tcustomedit::classinfo_, {}, {}, {}, {},
                                  &constructcomponent<tedit>};

tcustomedit::tcustomedit(tcomponent* owner)
    : tpublishedwidget(owner), fscrolltimer(autoscrollms, [this] { autoscroll(); }) {
  // The scroll timer's callback uses the widget through a bare pointer; the timer is a member and
  // so does not outlive it.
  setoptionswidget(owbit(ow_mousefocus) | owbit(ow_tabfocus) | owbit(ow_arrowfocus) |
                   owbit(ow_fontglyphheight) | owbit(ow_autoscale));
}

tcustomedit::~tcustomedit() noexcept(false) = default;

// While the component is being read, getframe() supplies a frame for the stored values. Otherwise
// the result may be null, and a field without a frame is not given one just because the property
// was looked at.
tframe* tcustomedit::readframe() { return hasstate(cs_reading) ? getframe() : frame(); }

std::unique_ptr<tframe> tcustomedit::createframe() {
  auto f = std::make_unique<tframe>(*this);
  f->setlevelo(-2);
  // A margin of one pixel between the bevel and the text, which dopaint() fills with the client
  // colour.
  f->setframei(1, 1, 1, 1);
  f->setcolorclient(cl_foreground);
  return f;
}

// Setting the text from code runs onchange but not ontextedited, which is kept for edits by the
// user. There is no test for an equal text, so onchange runs for that too. The view scrolls just
// when focused; otherwise dofocus() does it later.
void tcustomedit::settext(std::u16string_view value) {
  fmodel.replacetext(value);
  invalidate();
  dochange();
  fmodel.limitcaret();
  if (focused()) scrolltocaret();
}

void tcustomedit::dochange() {
  if (fonchange) fonchange(this);
}

void tcustomedit::dotextedited() {
  if (fontextedited) fontextedited(this);
}

// The common end of a successful edit by the user. The view is settled before the handlers run,
// and onchange comes before ontextedited. Callers test the model's result first, so an edit that
// changed nothing runs no handler.
void tcustomedit::edited() {
  scrolltocaret();
  invalidate();
  dochange();
  dotextedited();
}

void tcustomedit::dofontheightdelta(int delta) { setbounds_cy(bounds_cy() + delta); }

// ---- geometry ----------------------------------------------------------------

rectty tcustomedit::textarea() const { return clientrect(); }

// The width in pixels of the first count characters, 0 without a font. A count beyond the end is
// cut to the text's length by substr().
int64_t tcustomedit::prefixwidth(size_t count) const {
  tfont* f = font();
  return f ? f->longtextwidth(std::u16string_view(fmodel.text()).substr(0, count)) : 0;
}

int tcustomedit::caretx() const {
  // A caret scrolled out of sight stands just beyond the edge it lies behind.
  const rectty area = textarea();
  // Clamped while still 64-bit, so the cast cannot overflow in a very long text. In an area 100
  // wide, an offset of -40 becomes -1 and one of 250 becomes 100.
  const int64_t x = prefixwidth(fmodel.caret()) - fscroll;
  return area.x + static_cast<int>(std::clamp<int64_t>(x, -1, area.cx));
}

size_t tcustomedit::indexatx(int x) const {
  tfont* f = font();
  const std::u16string_view t(fmodel.text());
  if (!f || t.empty()) return 0;
  // From the widget's coordinates to those of the unscrolled text; at or left of its start the
  // answer is index 0.
  const int64_t local = int64_t(x) - textarea().x + fscroll;
  if (local <= 0) return 0;
  // The boundary at or before x, or the next one when that is nearer.
  int64_t before = 0;
  // fitcount() gives the boundary before the point and its width. With characters 8 wide, x = 3
  // stays at index 0, while x = 5 is 3 from the next boundary and 5 from the last, so it yields 1;
  // a tie at 4 also goes to the next. Past the end there is no next character and the text's
  // length is returned.
  size_t index = f->fitcount(t, local, &before);
  if (index < t.size()) {
    // Not simply index + 1, because a UTF-16 character can take two units and the caret must not
    // land between them.
    const size_t next = nextcharindex(t, index);
    const int64_t after = before + f->textwidth(t.substr(index, next - index));
    if (after - local <= local - before) index = next;
  }
  return index;
}

void tcustomedit::scrolltocaret() {
  tfont* f = font();
  if (!f) return;
  const rectty area = textarea();
  const int64_t total = f->longtextwidth(fmodel.text());
  // At the end of the text the total just measured is reused instead of measuring the same text
  // again.
  const int64_t x = fmodel.caret() >= fmodel.text().size() ? total : prefixwidth(fmodel.caret());
  const int64_t old = fscroll;
  // One pixel is kept for the caret. With an area of 100 and the caret at 250, the offset becomes
  // 151 and the caret stands in the last column, 99. If the text then shrinks to 120, the caret
  // would lie left of the view, so the offset first becomes 120 and the limit below cuts it to 21,
  // again with the caret at 99.
  if (x - fscroll > area.cx - 1) fscroll = x - area.cx + 1;
  if (x - fscroll < 0) fscroll = x;
  // Never leave empty room on the right while text is hidden on the left.
  fscroll = std::max<int64_t>(0, std::min(fscroll, std::max<int64_t>(0, total - area.cx + 1)));
  // Callers that change the caret or selection ask for a repaint themselves, since the offset
  // often stays the same.
  if (old != fscroll) invalidate();
}

pointty tcustomedit::caretpopuppos() const {
  const rectty area = textarea();
  // Just below the text area at the caret, or at the nearer edge when the caret is scrolled out of
  // sight.
  return {caretx(), area.y + area.cy};
}

// ---- focus ---------------------------------------------------------------------

void tcustomedit::dofocus() {
  tpublishedwidget::dofocus();
  fmodel.enter();
  // Marks that the next press may be the one that brought the focus. A key, a pointer move without
  // the left button, or the press itself clears it.
  ffocusclick = true;
  scrolltocaret();
  invalidate();
}

void tcustomedit::dodefocus() {
  // Losing the focus ends a drag in progress; otherwise the timer would go on changing the
  // selection of an unfocused field.
  fscrolltimer.setenabled(false);
  fselecting = false;
  ffocusclick = false;
  if (foptionsedit & oebit(oe_resetselectonexit)) fmodel.leave();
  tpublishedwidget::dodefocus();
  invalidate();
}

// ---- editing -------------------------------------------------------------------

void tcustomedit::undo() {
  if (fmodel.undo()) edited();
}

void tcustomedit::copy() {
  // Allowed in a read-only field, since the text stays as it is. Without a selection the clipboard
  // keeps its content.
  if (fmodel.hasselection()) copytoclipboard(fmodel.selectedtext());
}

void tcustomedit::cut() {
  if (readonly() || !fmodel.hasselection()) return;
  copytoclipboard(fmodel.cut());
  edited();
}

void tcustomedit::paste() {
  // Tested before the clipboard is read. An empty result or a paste the model refuses leaves the
  // field alone and runs no handler.
  if (readonly()) return;
  widetext value;
  if (pastefromclipboard(value) && fmodel.paste(value)) edited();
}

void tcustomedit::fillpopupmenu(tpopupmenu& menu) {
  auto name = [](sysshortcut id) { return shortcutname(sysshortcutkeys(id).key); };
  // The enabled marks are worked out here, once, so the menu has to be filled anew for each
  // showing. The entries call the same methods as the keys, and these make their own tests again.
  menu.add(stocktext(stockcaption::undo) + u"\t(Esc)", fmodel.canundo(), [this] { undo(); });
  menu.add(menuentrytext(stocktext(stockcaption::copy), name(sysshortcut::copy)),
           fmodel.hasselection(), [this] { copy(); });
  menu.add(menuentrytext(stocktext(stockcaption::cut), name(sysshortcut::cut)),
           fmodel.hasselection() && !readonly(), [this] { cut(); });
  menu.add(menuentrytext(stocktext(stockcaption::paste), name(sysshortcut::paste)),
           !readonly() && clipboardhastext(), [this] { paste(); });
}

void tcustomedit::dokeydown(keyeventinfo& info) {
  ffocusclick = false;
  if (info.processed) return tpublishedwidget::dokeydown(info);
  // Only Shift, Ctrl and Alt count here.
  const shiftstatesty mods = info.shiftstate & keyshiftstatesmask;
  const bool shift = mods == ss_shift;
  const bool plain = mods == 0;
  bool used = true;
  // The configured shortcuts are tested first, so they win over the fixed keys below and over
  // typing.
  if (isshortcut(sysshortcut::selectall, info.key, mods)) {
    fmodel.selectall();
    scrolltocaret();
    invalidate();
  } else if (isshortcut(sysshortcut::copy, info.key, mods)) {
    // The shortcut counts as used even when nothing is selected or the field is read-only, so it
    // does not go on to the base class.
    copy();
  } else if (isshortcut(sysshortcut::paste, info.key, mods)) {
    paste();
  } else if (isshortcut(sysshortcut::cut, info.key, mods)) {
    cut();
  } else if (plain && info.key == key_menu && (foptionsedit & oebit(oe_autopopupmenu))) {
    tpopupmenu menu;
    fillpopupmenu(menu);
    showwidgetpopup(*this, menu, caretpopuppos());
  } else if (plain && info.key == key_escape) {
    // Escape is taken just when there is something to undo; otherwise the base class gets it.
    used = (foptionsedit & oebit(oe_undoonesc)) && fmodel.canundo();
    if (used) undo();
  } else if ((plain || shift) && info.key == key_backspace) {
    // In a read-only field the key is still consumed but changes nothing.
    if (!readonly() && fmodel.backspace()) edited();
  } else if (plain && info.key == key_delete) {
    if (!readonly() && fmodel.deleteforward()) edited();
  } else if (plain && info.key == key_insert) {
    fmodel.toggleoverwrite();
    invalidate();
  } else if ((plain || shift) && (info.key == key_home || info.key == key_end)) {
    if (info.key == key_home) fmodel.home(shift);
    else fmodel.end(shift);
    scrolltocaret();
    invalidate();
  } else if ((plain || shift) && (info.key == key_left || info.key == key_right)) {
    // The model returns false when it did not use the key, and the arrow then goes on to the base
    // class.
    used = info.key == key_left ? fmodel.left(shift) : fmodel.right(shift);
    if (used) {
      scrolltocaret();
      invalidate();
    }
  } else if ((mods & (ss_ctrl | ss_alt)) == 0 && printable(info.chars)) {
    // Reached without Ctrl and Alt; Shift is allowed, as capitals need it. A read-only field
    // swallows the characters.
    if (!readonly() && fmodel.type(info.chars)) edited();
  } else {
    used = false;
  }
  if (used) info.processed = true;
  else tpublishedwidget::dokeydown(info);
}

// ---- mouse ---------------------------------------------------------------------

void tcustomedit::autoscroll() {
  // The drag may have ended between two ticks; the timer then stops itself.
  if (!fselecting) {
    fscrolltimer.setenabled(false);
    return;
  }
  const rectty area = textarea();
  size_t caret = fmodel.caret();
  // Goes one step towards the side the pointer is on. With the pointer inside, or the caret
  // already at that end of the text, nothing happens and the timer is left as it is.
  if (fpointerx < area.x && caret > 0) --caret;
  else if (fpointerx >= area.x + area.cx && caret < fmodel.text().size()) ++caret;
  else return;
  // Selecting from the fixed anchor lets the selection shrink and turn over when the direction
  // changes.
  fmodel.select(fanchor, caret);
  scrolltocaret();
  invalidate();
}

void tcustomedit::mouseevent(mouseeventinfo& info) {
  tpublishedwidget::mouseevent(info);
  if (info.processed) return;
  const rectty area = textarea();
  switch (info.kind) {
    case eventkind::buttonpress: {
      // Only the press that brought the focus is the focusing click.
      const bool focusclick = ffocusclick || !focused();
      ffocusclick = false;
      if (info.button == mb_right) {
        // The menu waits for the release; the press just records that it began inside.
        frightpress = containspoint(info.pos);
        info.processed = frightpress;
        break;
      }
      if (info.button != mb_left) break;
      info.processed = true;
      if (focusclick) {
        // The click that brings the focus leaves the whole text selected.
        fselecting = false;
        break;
      }
      // With Shift the old selection is extended to the click, otherwise the caret is simply
      // placed.
      fmodel.setcaret(indexatx(info.pos.x), (info.shiftstate & ss_shift) != 0);
      // The anchor is the end of the selection away from the caret. For a selection from 3 to 8, a
      // caret at 3 gives 3 + 5 = 8, and a caret at 8 gives 3. Without a selection the anchor is
      // the caret itself.
      fanchor = fmodel.hasselection()
                    ? (fmodel.caret() == fmodel.selstartclipped()
                           ? fmodel.selstartclipped() + fmodel.sellengthclipped()
                           : fmodel.selstartclipped())
                    : fmodel.caret();
      fselecting = true;
      fpointerx = info.pos.x;
      // The drag needs moves from outside the field too, as these start the autoscroll.
      capturemouse();
      scrolltocaret();
      invalidate();
      break;
    }
    case eventkind::mousemove:
      // Once the pointer moves with the left button up, a focus gained earlier, by Tab for
      // example, no longer makes the next press a focusing click.
      if (!(info.shiftstate & ss_left)) ffocusclick = false;
      if (!fselecting || !(info.shiftstate & ss_left)) break;
      info.processed = true;
      fpointerx = info.pos.x;
      fmodel.select(fanchor, indexatx(info.pos.x));
      scrolltocaret();
      invalidate();
      // Outside the text the selection keeps growing while the pointer stays;
      // further moves out there must not restart the interval.
      if (info.pos.x >= area.x && info.pos.x < area.x + area.cx) fscrolltimer.setenabled(false);
      else if (!fscrolltimer.enabled()) fscrolltimer.setenabled(true);
      break;
    case eventkind::buttonrelease:
      if (info.button == mb_left) {
        fselecting = false;
        fscrolltimer.setenabled(false);
        break;
      }
      if (info.button == mb_right && frightpress) {
        // Consumed wherever it happens; the menu needs both a release inside and oe_autopopupmenu.
        frightpress = false;
        info.processed = true;
        if (containspoint(info.pos) && (foptionsedit & oebit(oe_autopopupmenu))) {
          tpopupmenu menu;
          fillpopupmenu(menu);
          showwidgetpopup(*this, menu, info.pos);
        }
      }
      break;
    default:
      break;
  }
}

// ---- painting ------------------------------------------------------------------

void tcustomedit::dopaint(tcanvas& canvas) {
  tpublishedwidget::dopaint(canvas);
  const rectty area = textarea();
  // The inner margin belongs to the white area inside the bevel.
  if (const tframe* f = frame())
    canvas.fillrect(area.inflated(f->framei_left(), f->framei_top(), f->framei_right(),
                                  f->framei_bottom()),
                    f->hascolorclient() ? f->colorclient() : cl_foreground);
  else
    canvas.fillrect(area, cl_foreground);
  tfont* f = canvas.font();
  // The background is already filled, so a field without a font still paints as an empty one.
  if (!f) return;
  canvas.save();
  canvas.intersectcliprect(area);
  // Positions in the text are 64-bit; on the canvas only the characters that
  // the area shows are placed, so their coordinates stay small.
  const std::u16string_view t(fmodel.text());
  int64_t hidden = 0;
  // Skips the characters that lie wholly left of the view. With characters 10 wide and an offset
  // of 35, first is 3 and hidden is 30, so drawing starts 5 pixels left of the area and the clip
  // cuts the partly shown character. The room asked for below grows by the same 5 pixels.
  const size_t first = f->fitcount(t, fscroll, &hidden);
  const std::u16string_view shown =
      t.substr(first, f->visiblecount(t.substr(first), area.cx + fscroll - hidden));
  const size_t last = first + shown.size();
  const int x0 = area.x - static_cast<int>(fscroll - hidden);
  auto xof = [&](size_t index) { return x0 + f->textwidth(t.substr(first, index - first)); };
  const int y = area.y + (area.cy - f->glyphheight()) / 2;
  canvas.drawtext(shown, {x0, y}, isenabled() ? cl_text : cl_disabledtext);
  if (focused() && fmodel.hasselection()) {
    // The selection is cut to the drawn characters: 1 to 20 becomes 3 to 14 when those are shown.
    // One wholly out of view collapses to start == end and is skipped.
    const size_t selstart = fmodel.selstartclipped();
    const size_t start = std::clamp(selstart, first, last);
    const size_t end = std::clamp(selstart + fmodel.sellengthclipped(), first, last);
    if (end > start) {
      const int sx = xof(start);
      // Painted over the plain text, so the selected part is drawn a second time in its own
      // colour.
      canvas.fillrect({sx, area.y, xof(end) - sx, area.cy}, cl_selectedtextbackground);
      canvas.drawtext(t.substr(start, end - start), {sx, y}, cl_selectedtext);
    }
  }
  // The range test also protects xof(), whose index - first would wrap around for a caret before
  // the first drawn character. The caret comes last so that the selection does not cover it.
  if (focused() && fmodel.caret() >= first && fmodel.caret() <= last) {
    // Overwrite mode shows a wider caret.
    const int caretwidth = fmodel.overwrite() ? 2 : 1;
    canvas.fillrect({xof(fmodel.caret()), y, caretwidth, f->glyphheight()}, cl_text);
  }
  canvas.restore();
}
