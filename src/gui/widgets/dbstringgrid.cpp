/*
 * Implements the grid's fixed cells, its frame, its popup menu and its key and mouse handling. The
 * fixed columns and rows are two collections owned by the grid; each holds a reference back to it
 * and asks for a repaint when its count changes. Keys and menu entries both end in the virtual
 * rowinsert(), rowappend() and rowdelete(), whose versions here do nothing. The option set decides
 * which of them can be reached. Painting walks the fixed rows and columns and adds up their sizes
 * as it goes.
 */
#include "gui/widgets/dbstringgrid.hpp"

#include <array>

#include "gui/frame.hpp"
#include "gui/shortcuts.hpp"
#include "gui/stocktexts.hpp"
#include "gui/widgets/widgetpopup.hpp"
#include "gui/window.hpp"

namespace {

// Indexed by bit number, so the order must follow optiongridty: "og_rowinserting" at index 6
// stands for the value 64. A new option needs its name at the same position.
constexpr std::array<std::string_view, 27> optiongridnames = {
    "og_colsizing",     "og_colmoving",     "og_keycolmoving",
    "og_rowsizing",     "og_rowmoving",     "og_keyrowmoving",
    "og_rowinserting",  "og_rowdeleting",   "og_selectedrowsdeleting",
    "og_focuscellonenter", "og_containerfocusbackonesc", "og_autofirstrow",
    "og_autoappend",    "og_appendempty",   "og_savestate",
    "og_sorted",        "og_folded",        "og_colchangeontabkey",
    "og_colchangeonreturnkey", "og_rotaterow", "og_wrapcol",
    "og_wraprow",       "og_visiblerowpagestep", "og_autopopup",
    "og_colmerged",     "og_rowheight",     "og_mousescrollcol",
};

bool isshortcut(sysshortcut id, const keyeventinfo& info) { return issysshortcut(id, info); }

}  // namespace

const enuminfo optiongrid_info{"optiongridty", optiongridnames};

namespace {

const propinfo fixcolprops[] = {ordprop<&tfixcol::width, &tfixcol::setwidth>("width")};
const propinfo fixrowprops[] = {ordprop<&tfixrow::height, &tfixrow::setheight>("height")};

// Fixed columns and rows are object properties without a setter: the grid keeps its own
// collections for life, and reading a stored grid fills these.
const propinfo gridprops[] = {
    setprop<&tcustomgrid::optionsgrid, &tcustomgrid::setoptionsgrid>("optionsgrid",
                                                                     optiongrid_info),
    objprop<&tcustomgrid::fixcols>("fixcols", tfixcols::classinfo_),
    objprop<&tcustomgrid::fixrows>("fixrows", tfixrows::classinfo_),
    ordprop<&tcustomgrid::datarowheight, &tcustomgrid::setdatarowheight>("datarowheight"),
};

}  // namespace

const classinfo tfixcol::classinfo_{"tfixcol", &tpersistent::classinfo_, fixcolprops};
const classinfo tfixrow::classinfo_{"tfixrow", &tpersistent::classinfo_, fixrowprops};
const classinfo tfixcols::classinfo_{"tfixcols", &tpersistentarrayprop::classinfo_};
const classinfo tfixrows::classinfo_{"tfixrows", &tpersistentarrayprop::classinfo_};
const classinfo tcustomgrid::classinfo_{"tcustomgrid", &tpublishedwidget::classinfo_, gridprops};
// The construct function is given here and not for tcustomgrid, so the derived class is the one
// that can be created from class information.
const classinfo tdbstringgrid::classinfo_{"tdbstringgrid", &tcustomgrid::classinfo_, {}, {}, {},
                                          {}, &constructcomponent<tdbstringgrid>};

// ---- fixed columns and rows ------------------------------------------------------

tfixcols::tfixcols(tcustomgrid& grid) : tpersistentarrayprop(&arrayitem<tfixcol>), fgrid(grid) {}

// The sum of the widths, 0 without columns; two columns of the default width give 100. The cast in
// col() relies on the item factory passed to the constructor, which makes tfixcol objects.
int tfixcols::totalwidth() const {
  int w = 0;
  for (int i = 0; i < count(); ++i) w += col(i).width();
  return w;
}

// Called through the collection base when items come or go; the grid then repaints with the new
// number of cells.
void tfixcols::countchanged() { fgrid.invalidatelayout(); }

tfixrows::tfixrows(tcustomgrid& grid) : tpersistentarrayprop(&arrayitem<tfixrow>), fgrid(grid) {}

int tfixrows::totalheight() const {
  int h = 0;
  for (int i = 0; i < count(); ++i) h += row(i).height();
  return h;
}

void tfixrows::countchanged() { fgrid.invalidatelayout(); }

// ---- the grid ----------------------------------------------------------------------

tcustomgrid::tcustomgrid(tcomponent* owner)
    : tpublishedwidget(owner),
      fixcolsobj(std::make_unique<tfixcols>(*this)),
      fixrowsobj(std::make_unique<tfixrows>(*this)) {
  // The collections were built in the initializer list with a reference to a grid still under
  // construction. Their constructors just store it and must not call into the grid.
  setoptionswidget(owbit(ow_mousefocus) | owbit(ow_tabfocus) | owbit(ow_arrowfocus) |
                   owbit(ow_focusbackonesc) | owbit(ow_mousewheel) | owbit(ow_fontglyphheight) |
                   owbit(ow_autoscale));
  // During construction a virtual call ends in this class, so a createframe() overridden further
  // down would not be used for this frame.
  getframe();  // a grid always has its sunken frame
}

tcustomgrid::~tcustomgrid() noexcept(false) = default;

std::unique_ptr<tframe> tcustomgrid::createframe() {
  auto f = std::make_unique<tframe>(*this);
  // The negative level gives the sunken look; the client colour is the one dopaint() fills the
  // data area with.
  f->setlevelo(-2);
  f->setcolorclient(cl_foreground);
  return f;
}

void tcustomgrid::setdatarowheight(int value) {
  // At least one pixel, so that a large negative font change cannot bring the row height to zero
  // or below.
  fdatarowheight = std::max(1, value);
  invalidate();
}

void tcustomgrid::dofontheightdelta(int delta) {
  // Fixed rows follow the font by the same number of pixels as the data rows: a delta of 3 takes a
  // row from 20 to 23. Setting a fixed row's height asks for no repaint; the call of
  // setdatarowheight() at the end does it for both.
  for (int i = 0; i < fixrowsobj->count(); ++i) {
    tfixrow& r = fixrowsobj->row(i);
    if (!r.hasownfont()) r.setheight(r.height() + delta);
  }
  setdatarowheight(fdatarowheight + delta);
}

// Row operations go to the data link, which inserts, appends or deletes only
// while it is active (deleting needs a focused row as well). A grid without a
// data link has nothing to act on, and none of them asks anything.
void tcustomgrid::rowinsert() {}
void tcustomgrid::rowappend() {}
void tcustomgrid::rowdelete() {}

void tcustomgrid::fillpopupmenu(tpopupmenu& menu) {
  // Without og_autopopup the menu is left as it came. The same holds when neither row option is
  // set, which is the case with the default options.
  if (!hasoption(og_autopopup)) return;
  auto name = [](sysshortcut id) { return shortcutname(sysshortcutkeys(id).key); };
  if (hasoption(og_rowinserting)) {
    // The entries call the grid through a bare pointer, so the grid must outlive the menu. Their
    // labels take the key from the shortcut table that dokeydown() also tests against.
    menu.add(menuentrytext(stocktext(stockcaption::insertrow), name(sysshortcut::rowinsert)), true,
             [this] { rowinsert(); });
    menu.add(menuentrytext(stocktext(stockcaption::appendrow), name(sysshortcut::rowappend)), true,
             [this] { rowappend(); });
  }
  if (hasoption(og_rowdeleting)) {
    // The entry is enabled while a row is focused; ffocusedrow starts at -1, which leaves it
    // greyed.
    menu.add(menuentrytext(stocktext(stockcaption::deleterow), name(sysshortcut::rowdelete)),
             ffocusedrow >= 0, [this] { rowdelete(); });
  }
}

void tcustomgrid::dofocus() {
  tpublishedwidget::dofocus();
  // og_focuscellonenter would focus the current cell; without data columns
  // there is none.
  invalidate();
}

void tcustomgrid::dodefocus() {
  tpublishedwidget::dodefocus();
  invalidate();
}

void tcustomgrid::dokeydown(keyeventinfo& info) {
  if (!info.processed) {
    // Mouse button, keypad and repeat marks are masked out, so an arrow key held down or pressed
    // on the keypad is treated like a single plain one.
    const shiftstatesty mods = info.shiftstate & keyshiftstatesmask;
    bool used = false;
    switch (info.key) {
      case key_up:
      case key_down:
        // Row movement (plain or Shift), or scrolling by one row (Ctrl); over
        // zero rows neither moves anything.
        used = mods == 0 || mods == ss_shift || mods == ss_ctrl;
        break;
      case key_pageup:
      case key_pagedown:
        // Exact comparisons, so one modifier at a time: Shift with Ctrl matches none of them and
        // the key goes on to the base class.
        used = mods == 0 || mods == ss_shift || mods == ss_ctrl;
        break;
      case key_home:
      case key_end:
        // Plain Home and End are left to the base class; they are used here with Ctrl alone.
        used = mods == ss_ctrl;
        break;
      case key_menu:
        if (mods == 0 && hasoption(og_autopopup)) {
          used = true;
          tpopupmenu menu;
          fillpopupmenu(menu);
          // A key has no pointer position, so the menu opens at the middle of the grid: {100, 50}
          // for a size of 200 by 100.
          showwidgetpopup(*this, menu, {bounds_cx() / 2, bounds_cy() / 2});
        }
        break;
      case key_escape:
        // Focus back to the widget that had it before the grid.
        if (mods == 0 && hasoption(ow_focusbackonesc) && window()) {
          twidget* back = window()->previousfocusedwidget();
          // If there is no earlier widget, if it is the grid itself, or if it cannot take the
          // focus now, Escape stays unused and goes on to the base class.
          if (back && back != this && back->canfocus()) {
            used = true;
            back->setfocus();
          }
        }
        break;
      default:
        // Shortcuts are tested last, so one bound to a key handled above would not get here. With
        // its option off, a row shortcut is not consumed.
        if (hasoption(og_rowinserting) && isshortcut(sysshortcut::rowinsert, info)) {
          used = true;
          rowinsert();
        } else if (hasoption(og_rowinserting) && isshortcut(sysshortcut::rowappend, info)) {
          used = true;
          rowappend();
        } else if (hasoption(og_rowdeleting) && isshortcut(sysshortcut::rowdelete, info)) {
          used = true;
          rowdelete();
        }
        break;
    }
    if (used) {
      info.processed = true;
      return;
    }
  }
  tpublishedwidget::dokeydown(info);
}

void tcustomgrid::mouseevent(mouseeventinfo& info) {
  tpublishedwidget::mouseevent(info);
  if (info.processed) return;
  if (info.button != mb_right) return;
  if (info.kind == eventkind::buttonpress) {
    // Remembers whether the right press began inside the grid; a release without such a press
    // opens no menu.
    frightpress = containspoint(info.pos);
    info.processed = frightpress;
  } else if (info.kind == eventkind::buttonrelease && frightpress) {
    // Cleared before the menu is shown, so one press can open one menu. A release outside the grid
    // is still consumed but shows nothing.
    frightpress = false;
    info.processed = true;
    if (containspoint(info.pos)) {
      tpopupmenu menu;
      fillpopupmenu(menu);
      showwidgetpopup(*this, menu, info.pos);
    }
  }
}

void tcustomgrid::dopaint(tcanvas& canvas) {
  tpublishedwidget::dopaint(canvas);
  const rectty area = clientrect();
  canvas.fillrect(area, cl_foreground);
  // Paired with restore() at the end. The clip keeps fixed cells that are larger than the client
  // area off the frame.
  canvas.save();
  canvas.intersectcliprect(area);
  // The fixed row meets the fixed column in the corner; without data columns
  // and rows it is the only cell.
  int y = area.y;
  for (int r = 0; r < fixrowsobj->count(); ++r) {
    int x = area.x;
    const int h = fixrowsobj->row(r).height();
    for (int c = 0; c < fixcolsobj->count(); ++c) {
      const int w = fixcolsobj->col(c).width();
      const rectty cell{x, y, w, h};
      canvas.fillrect(cell, cl_background);
      // Shadow on the right and bottom, highlight on the left and top. In a cell of 50 by 20 at
      // the origin the shadow lies on x 49 and y 19, and the highlight ends at x 48 and y 18, so
      // it does not paint over the shadow's corners.
      canvas.drawline({cell.x + w - 1, cell.y}, {cell.x + w - 1, cell.y + h - 1}, cl_shadow);
      canvas.drawline({cell.x, cell.y + h - 1}, {cell.x + w - 1, cell.y + h - 1}, cl_shadow);
      canvas.drawline({cell.x, cell.y}, {cell.x + w - 2, cell.y}, cl_highlight);
      canvas.drawline({cell.x, cell.y}, {cell.x, cell.y + h - 2}, cl_highlight);
      x += w;
    }
    y += h;
  }
  // Drawn after the cells, which would otherwise cover it.
  if (focused()) drawfocusrect(canvas, area.inflated(-1, -1, -1, -1));
  canvas.restore();
}

// Its rows are its data link's records: none while no data source is set.
tdbstringgrid::tdbstringgrid(tcomponent* owner) : tcustomgrid(owner) {}
