#pragma once
// The drawing surface widgets paint on, and the fonts they measure text with.
// Coordinates are relative to the canvas's origin, which the toolkit moves to
// each widget's top-left corner before the widget paints; drawing is clipped
// to the clip rectangle. The window system backend supplies the device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "gui/colors.hpp"
#include "gui/geometry.hpp"

class tfont {
 public:
  virtual ~tfont() = default;
  virtual int ascent() const = 0;
  virtual int descent() const = 0;
  // The font-height rule's measure: ascent plus descent, in pixels.
  int glyphheight() const { return ascent() + descent(); }
  // The advance width of a short text on one line: a caption, a message line,
  // a piece of a longer text. Advances add up: a text is as wide as its
  // pieces together.
  virtual int textwidth(std::u16string_view text) const = 0;

  // The same for a text of any length, measured in pieces and summed in 64
  // bits, so that no length wraps it.
  int64_t longtextwidth(std::u16string_view text) const;
  // How many leading characters of text fit into width pixels, never ending
  // inside a surrogate pair; their advance goes to *advance.
  size_t fitcount(std::u16string_view text, int64_t width, int64_t* advance = nullptr) const;
  // How many leading characters begin left of width: those that fit and the
  // one that the edge cuts.
  size_t visiblecount(std::u16string_view text, int64_t width) const;
};

// The index after the character (one code unit, or a surrogate pair) at index.
size_t nextcharindex(std::u16string_view text, size_t index);

// Bevelled frame looks: a sunken frame is dark at the top and left.
enum class framestyle { sunken, raised };

class tcanvas {
 public:
  explicit tcanvas(tfont* font) : ffont(font) {}
  virtual ~tcanvas() = default;
  tcanvas(const tcanvas&) = delete;
  tcanvas& operator=(const tcanvas&) = delete;

  pointty origin() const { return forigin; }
  // Moves the origin by delta (device coordinates follow).
  void move(pointty delta) { forigin = forigin + delta; }
  void setorigin(pointty value) { forigin = value; }

  // The clip rectangle in canvas coordinates.
  rectty cliprect() const { return fclip.moved(pointty{} - forigin); }
  // Narrows the clip rectangle to its common part with rect.
  void intersectcliprect(const rectty& rect);
  // Saves origin, clip and font; restore brings back the last saved.
  void save();
  void restore();

  tfont* font() const { return ffont; }
  void setfont(tfont* value) { ffont = value; }

  void fillrect(const rectty& rect, colorty color);
  // A one-pixel line from a to b, both ends included.
  void drawline(pointty a, pointty b, colorty color);
  // A one-pixel outline along the inside of rect.
  void drawrect(const rectty& rect, colorty color);
  // A bevel of `levels` pixels along the inside of rect.
  void drawframe3d(const rectty& rect, int levels, framestyle style);
  // Text on one line with its top-left corner at pos, in the canvas's font.
  void drawtext(std::u16string_view text, pointty pos, colorty color);

 protected:
  // Device operations, already clipped to a non-empty device rectangle.
  virtual void devfillrect(const rectty& rect, colorty color) = 0;
  virtual void devdrawline(pointty a, pointty b, colorty color) = 0;
  // baseline: the left end of the text's baseline in device coordinates.
  virtual void devdrawtext(std::u16string_view text, pointty baseline, colorty color,
                           tfont& font) = 0;
  virtual void devsetclip(const rectty& rect) = 0;
  // Sets the device clip for the first time; call from the constructor of
  // the device canvas.
  void initclip(const rectty& deviceclip);

 private:
  struct savedstate {
    pointty origin;
    rectty clip;
    tfont* font;
  };
  pointty forigin;
  rectty fclip{0, 0, 1 << 30, 1 << 30};  // device coordinates
  tfont* ffont;
  std::vector<savedstate> fsaved;
};
