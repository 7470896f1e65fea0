#pragma once
// The pixels of part of a window as the X server holds them, that is what a
// user sees there, and the places in the main window that the tests look at.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace fwtest {

struct screenshot {
  int x = 0, y = 0;  // where it was taken, in the window's coordinates
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row

  // A pixel by the window's coordinates.
  uint32_t at(int wx, int wy) const {
    return pixels[size_t(wy - y) * size_t(width) + size_t(wx - x)];
  }
  bool operator==(const screenshot&) const = default;
};

// The area of the window (its own coordinates); empty when it cannot be read.
screenshot takescreenshot(const std::string& display, unsigned long window, int x, int y,
                          int width, int height);

// Takes screenshots until one differs from before, then one more once the
// program has handled everything sent to it (support/roundtrip.hpp) and so
// painted all of it; the last one taken at the time-out.
screenshot waitforchange(const std::string& display, unsigned long window, const screenshot& before,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The edit's text area in the main window, inside its two-level frame and
// its one-pixel margin.
constexpr int textleft = 176 + 3, texttop = 160 + 3, textwidth = 172 - 6, textheight = 19 - 6;

// Whether the column of the text area is the caret's: black from its top to
// its bottom, which no glyph of a digit or bracket is.
bool caretat(const screenshot& shot, int x);
// Pixels of the text area dark enough to be text, apart from the caret's column.
int textpixels(const screenshot& shot, int caretx);

}  // namespace fwtest
