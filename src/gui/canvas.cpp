#include "gui/canvas.hpp"

#include <algorithm>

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
  const pointty device = pos + forigin;
  const rectty extent{device.x, device.y, ffont->textwidth(text), ffont->glyphheight()};
  if (intersectrect(extent, fclip).empty()) return;
  devdrawtext(text, {device.x, device.y + ffont->ascent()}, color, *ffont);
}
