/*
 * Turns a list of menu entries into pixel geometry and answers pointer and key events against it.
 * The constructor fixes the width, height and row height from the entries and the font; placement,
 * hit testing and row layout all reckon from those numbers, so the entries must not change while
 * the object lives. Only the highlight and the pressed-inside mark change later.
 */
#include "gui/openmenu.hpp"

#include <algorithm>

#include "gui/caption.hpp"

namespace {

constexpr int border = 2;    // raised two-level bevel around the entries
constexpr int hpadding = 8;  // left of the caption and right of the shortcut
constexpr int columngap = 24;
constexpr int vpadding = 2;

// Folds only a to z; any other letter has to match an accelerator in its exact case.
char16_t foldcase(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

int menurowheight(int glyphheight) { return glyphheight + 2 * vpadding; }

openmenu::openmenu(const std::vector<menuentry>& entries, measure textwidth, int glyphheight)
    : fentries(entries), ftextwidth(std::move(textwidth)), frowheight(menurowheight(glyphheight)) {
  int caption = 0, shortcut = 0;
  for (const menuentry& e : fentries) {
    int underlined;
    caption = std::max(caption, ftextwidth(plaincaption(e.caption(), underlined)));
    shortcut = std::max(shortcut, ftextwidth(e.shortcuttext()));
  }
  // With captions up to 40 wide and shortcuts up to 50, this gives 4 + 16 + 40 + 24 + 50 = 134.
  // The column gap is kept even when no entry has a shortcut.
  fwidth = 2 * border + 2 * hpadding + caption + columngap + shortcut;
  fheight = 2 * border + static_cast<int>(fentries.size()) * frowheight;
}

pointty openmenu::placed(pointty wanted, int screenwidth, int screenheight) const {
  // The outer max wins for a menu larger than the screen, which then starts at 0 and runs off the
  // far edge.
  return {std::max(0, std::min(wanted.x, screenwidth - fwidth)),
          std::max(0, std::min(wanted.y, screenheight - fheight))};
}

int openmenu::rowat(int x, int y) const {
  // The test for y must come before the division: (1 - 2) / 20 truncates to 0 and would report the
  // top border as row 0.
  if (x < border || x >= fwidth - border || y < border) return -1;
  const int row = (y - border) / frowheight;
  return row < static_cast<int>(fentries.size()) ? row : -1;
}

openmenu::rowplace openmenu::row(size_t index, int ascent) const {
  const menuentry& e = fentries[index];
  rowplace r;
  const int top = border + static_cast<int>(index) * frowheight;
  r.band = {border, top, fwidth - 2 * border, frowheight};
  r.baseline = top + vpadding + ascent;
  int underlined = -1;
  r.caption = plaincaption(e.caption(), underlined);
  r.shortcut = e.shortcuttext();
  r.captionx = border + hpadding;
  r.shortcutx = fwidth - border - hpadding - ftextwidth(r.shortcut);
  if (underlined >= 0) {
    const int ux = r.captionx + ftextwidth(r.caption.substr(0, static_cast<size_t>(underlined)));
    const int uw = ftextwidth(r.caption.substr(static_cast<size_t>(underlined), 1));
    r.underline = {ux, r.baseline + 1, std::max(uw, 1), 1};
  }
  r.enabled = e.enabled;
  // sethighlight also accepts a disabled row, so the enabled state is tested again here.
  r.lit = static_cast<int>(index) == fcurrent && e.enabled;
  return r;
}

bool openmenu::sethighlight(int row) {
  if (row == fcurrent) return false;
  fcurrent = row;
  return true;
}

bool openmenu::step(int delta) {
  const int n = static_cast<int>(fentries.size());
  int row = fcurrent;
  for (int i = 0; i < n; ++i) {
    // With three rows, going up from row 0 gives ((0 - 1) % 3 + 3) % 3 = 2. Without a highlight
    // the search starts at the end it moves away from.
    row = row < 0 ? (delta > 0 ? 0 : n - 1) : ((row + delta) % n + n) % n;
    if (fentries[static_cast<size_t>(row)].enabled) return sethighlight(row);
  }
  return false;
}

std::optional<int> openmenu::press(int x, int y) {
  if (outside(x, y)) return -1;
  fpressedinside = true;
  return std::nullopt;
}

std::optional<int> openmenu::release(int x, int y) const {
  const int row = rowat(x, y);
  if (row >= 0 && fentries[static_cast<size_t>(row)].enabled) return row;
  // Without a press inside first, a release outside leaves the menu open, as when a button held
  // since before the menu appeared is let go.
  if (outside(x, y) && fpressedinside) return -1;
  return std::nullopt;
}

std::optional<int> openmenu::choosecurrent() const {
  if (fcurrent >= 0 && fentries[static_cast<size_t>(fcurrent)].enabled) return fcurrent;
  return std::nullopt;
}

std::optional<int> openmenu::accelerator(char16_t typed) const {
  if (typed == 0) return std::nullopt;  // no character, not the entries without a letter
  const char16_t folded = foldcase(typed);
  for (size_t i = 0; i < fentries.size(); ++i)
    if (fentries[i].enabled && foldcase(fentries[i].accelerator()) == folded) return static_cast<int>(i);
  return std::nullopt;
}
