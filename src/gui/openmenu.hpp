#pragma once
// One open popup menu as every window system shows it: where its rows and
// their texts go in the menu's font, which row is highlighted, and what the
// pointer and the keys do to it. The backend draws the menu from this and
// hands it the events of its own loop.
#include <functional>
#include <optional>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/popupmenu.hpp"

// The height of one row for a font of that glyph height (ascent plus descent).
int menurowheight(int glyphheight);

class openmenu {
 public:
  // Measures a text in the menu's font.
  using measure = std::function<int(const widetext&)>;
  // entries must outlive the menu.
  openmenu(const std::vector<menuentry>& entries, measure textwidth, int glyphheight);

  int width() const { return fwidth; }
  int height() const { return fheight; }
  int rowheight() const { return frowheight; }
  size_t rows() const { return fentries.size(); }
  // The top-left corner for the wanted one, moved so that the menu stays on
  // a screen of that size.
  pointty placed(pointty wanted, int screenwidth, int screenheight) const;

  // The row at the point (menu coordinates), or -1.
  int rowat(int x, int y) const;
  bool outside(int x, int y) const { return x < 0 || y < 0 || x >= fwidth || y >= fheight; }

  // Where one entry's row and its texts go, in menu coordinates.
  struct rowplace {
    rectty band;  // what the highlight fills
    int baseline = 0;
    int captionx = 0, shortcutx = 0;
    widetext caption;  // as drawn, without the accelerator's mark
    widetext shortcut;
    rectty underline;  // under the accelerator letter; empty when there is none
    bool enabled = true;
    bool lit = false;  // highlighted (only an enabled entry is)
  };
  // ascent: the font's, for the baseline.
  rowplace row(size_t index, int ascent) const;

  int current() const { return fcurrent; }
  // True when the highlight moved, so that the menu is to be drawn again.
  bool sethighlight(int row);
  // To the next enabled entry in that direction (1 or -1), round the end.
  bool step(int delta);

  // What the events do: nothing while the menu stays open (nullopt), else
  // the menu's result, the chosen entry or -1 when it is dismissed.
  // A press outside dismisses; a release on an enabled entry chooses it, and
  // one outside after a press inside dismisses.
  std::optional<int> press(int x, int y);
  std::optional<int> release(int x, int y) const;
  // Return or Space: the highlighted entry, if enabled.
  std::optional<int> choosecurrent() const;
  // A typed character: the enabled entry with that accelerator letter.
  std::optional<int> accelerator(char16_t typed) const;

 private:
  const std::vector<menuentry>& fentries;
  measure ftextwidth;
  int frowheight;
  int fwidth = 0, fheight = 0;
  int fcurrent = -1;
  bool fpressedinside = false;
};
