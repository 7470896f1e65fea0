#include "gui/canvas.hpp"

#include <algorithm>

namespace {

// Long texts are measured this many code units at a time: short enough that
// no font's piece overflows an int, long enough to keep the calls few.
constexpr size_t piecelength = 256;

bool lowsurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The end of the piece that starts at index: never inside a surrogate pair.
size_t pieceend(std::u16string_view text, size_t index) {
  size_t end = std::min(text.size(), index + piecelength);
  if (end < text.size() && lowsurrogate(text[end])) ++end;
  return end;
}

}  // namespace

size_t nextcharindex(std::u16string_view text, size_t index) {
  if (index >= text.size()) return text.size();
  ++index;
  while (index < text.size() && lowsurrogate(text[index])) ++index;
  return index;
}

int64_t tfont::longtextwidth(std::u16string_view text) const {
  int64_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t end = pieceend(text, i);
    width += textwidth(text.substr(i, end - i));
    i = end;
  }
  return width;
}

size_t tfont::fitcount(std::u16string_view text, int64_t width, int64_t* advance) const {
  int64_t used = 0;
  size_t i = 0;
  auto take = [&](auto stepend) {
    while (i < text.size()) {
      const size_t end = stepend(i);
      const int w = textwidth(text.substr(i, end - i));
      if (used + w > width) return;
      used += w;
      i = end;
    }
  };
  // Whole pieces first, then the characters of the piece that the width ends in.
  take([&](size_t at) { return pieceend(text, at); });
  take([&](size_t at) { return nextcharindex(text, at); });
  if (advance) *advance = used;
  return i;
}

size_t tfont::visiblecount(std::u16string_view text, int64_t width) const {
  if (width <= 0) return 0;
  return nextcharindex(text, fitcount(text, width));
}

void tcanvas::initclip(const rectty& deviceclip) {
  fclip = deviceclip;
  devsetclip(fclip);
}

void tcanvas::intersectcliprect(const rectty& rect) {
  fclip = intersectrect(fclip, rect.moved(forigin));
  devsetclip(fclip);
}

void tcanvas::save() { fsaved.push_back({forigin, fclip, ffont}); }

void tcanvas::restore() {
  if (fsaved.empty()) return;
  const savedstate s = fsaved.back();
  fsaved.pop_back();
  forigin = s.origin;
  ffont = s.font;
  if (!(s.clip == fclip)) {
    fclip = s.clip;
    devsetclip(fclip);
  }
}

void tcanvas::fillrect(const rectty& rect, colorty color) {
  const rectty r = intersectrect(rect.moved(forigin), fclip);
  if (!r.empty()) devfillrect(r, color);
}

void tcanvas::drawline(pointty a, pointty b, colorty color) {
  if (fclip.empty()) return;
  // Horizontal and vertical lines, the only ones frames need, are clipped
  // here exactly; the device clips the rest.
  if (a.y == b.y || a.x == b.x) {
    const rectty r{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1,
                   std::abs(b.y - a.y) + 1};
    fillrect(r, color);
    return;
  }
  devdrawline(a + forigin, b + forigin, color);
}

void tcanvas::drawrect(const rectty& rect, colorty color) {
  if (rect.empty()) return;
  const int r = rect.x + rect.cx - 1, b = rect.y + rect.cy - 1;
  drawline({rect.x, rect.y}, {r, rect.y}, color);
  drawline({rect.x, b}, {r, b}, color);
  drawline({rect.x, rect.y}, {rect.x, b}, color);
  drawline({r, rect.y}, {r, b}, color);
}

void tcanvas::drawframe3d(const rectty& rect, int levels, framestyle style) {
  // Outer ring in the outer shades, inner rings in the inner ones.
  rectty r = rect;
  for (int i = 0; i < levels && !r.empty(); ++i) {
    const bool outer = i == 0;
    colorty topleft, bottomright;
    if (style == framestyle::sunken) {
      topleft = outer ? cl_shadow : cl_dkshadow;
      bottomright = outer ? cl_highlight : cl_light;
    } else {
      topleft = outer ? cl_light : cl_highlight;
      bottomright = outer ? cl_dkshadow : cl_shadow;
    }
    const int right = r.x + r.cx - 1, bottom = r.y + r.cy - 1;
    drawline({r.x, r.y}, {right, r.y}, topleft);
    drawline({r.x, r.y}, {r.x, bottom}, topleft);
    drawline({r.x, bottom}, {right, bottom}, bottomright);
    drawline({right, r.y}, {right, bottom}, bottomright);
    r = r.inflated(-1, -1, -1, -1);
  }
}

void tcanvas::drawtext(std::u16string_view text, pointty pos, colorty color) {
  if (text.empty() || !ffont || fclip.empty()) return;
  pointty device = pos + forigin;
  if (device.y >= fclip.y + fclip.cy || device.y + ffont->glyphheight() <= fclip.y) return;
  // Only what the clip rectangle shows goes to the device: window systems
  // take 16-bit coordinates, and a long text would reach far beyond them.
  if (device.x < fclip.x) {
    int64_t hidden = 0;
    text.remove_prefix(ffont->fitcount(text, fclip.x - device.x, &hidden));
    device.x += static_cast<int>(hidden);
  }
  text = text.substr(0, ffont->visiblecount(text, int64_t(fclip.x) + fclip.cx - device.x));
  if (text.empty()) return;
  devdrawtext(text, {device.x, device.y + ffont->ascent()}, color, *ffont);
}
