/*
 * Helpers that several widgets share: one puts a widget's popup menu on the screen, the others
 * draw a focus rectangle and captions with an underlined accelerator letter.
 */
#include "gui/widgets/widgetpopup.hpp"

#include "gui/caption.hpp"

bool showwidgetpopup(twidget& widget, const tpopupmenu& menu, pointty pos) {
  if (menu.empty()) return false;
  // A top-level widget's rectangle lies on the screen.
  pointty screen = widget.rootwidget()->widgetrect().pos() + widget.rootpos() + pos;
  return showpopupmenu(menu, screen.x, screen.y);
}

void drawfocusrect(tcanvas& canvas, const rectty& rect) {
  if (rect.empty()) return;
  const int right = rect.x + rect.cx - 1, bottom = rect.y + rect.cy - 1;
  // Stepping by two from the corner leaves every other pixel bare. With x 0 and cx 5, right is 4
  // and the dots fall on 0, 2 and 4.
  for (int x = rect.x; x <= right; x += 2) {
    canvas.fillrect({x, rect.y, 1, 1}, cl_dkshadow);
    canvas.fillrect({x, bottom, 1, 1}, cl_dkshadow);
  }
  for (int y = rect.y; y <= bottom; y += 2) {
    canvas.fillrect({rect.x, y, 1, 1}, cl_dkshadow);
    canvas.fillrect({right, y, 1, 1}, cl_dkshadow);
  }
}

widetext captionwithoutmarks(const widetext& caption) {
  int underlined;
  return plaincaption(caption, underlined);
}

void drawcaption(tcanvas& canvas, const widetext& caption, pointty pos, colorty color) {
  int underlined;
  widetext text = plaincaption(caption, underlined);
  canvas.drawtext(text, pos, color);
  tfont* font = canvas.font();
  // Without a marked letter, underlined is negative and the text drawn above is all there is;
  // without a font there is nothing to measure the underline with.
  if (underlined < 0 || !font) return;
  int x = pos.x + font->textwidth(std::u16string_view(text).substr(0, static_cast<size_t>(underlined)));
  int w = font->textwidth(std::u16string_view(text).substr(static_cast<size_t>(underlined), 1));
  canvas.fillrect({x, pos.y + font->ascent() + 1, std::max(w, 1), 1}, color);
}
