#pragma once
// Fonts through Xft, and the toolkit's default font: the one that the
// "stf_default" alias names, else sans-serif, at the pixel size whose glyph
// height (ascent + descent) is the one the stored forms were laid out for.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <memory>

#include "gui/canvas.hpp"

class tx11font final : public tfont {
 public:
  // Takes ownership of font. glyphheight > 0 reports exactly that height
  // (the descent takes up what the chosen pixel size leaves over).
  tx11font(Display* display, XftFont* font, int glyphheight);
  ~tx11font() override;
  tx11font(const tx11font&) = delete;
  tx11font& operator=(const tx11font&) = delete;
  int ascent() const override { return fascent; }
  int descent() const override { return fdescent; }
  int textwidth(std::u16string_view text) const override;
  XftFont* xftfont() const { return ffont; }

 private:
  Display* fdisplay;
  XftFont* ffont;
  int fascent;
  int fdescent;
  size_t fchunk;  // characters whose advances together always fit Xft's 16-bit field
};

// Null when not even the platform's sans-serif font opens. Call it first on a
// display: it also makes every font of the display go as it is closed.
std::unique_ptr<tx11font> opendefaultfont(Display* display, int screen);
