#pragma once
// Opening a widget's popup menu at a point of the widget, and the drawing
// pieces the widgets share.
#include "gui/popupmenu.hpp"
#include "gui/widget.hpp"

// Shows the menu with its corner at pos (widget coordinates); false when the
// menu is empty or cannot be shown.
bool showwidgetpopup(twidget& widget, const tpopupmenu& menu, pointty pos);

// The classic dotted focus rectangle along the inside of rect.
void drawfocusrect(tcanvas& canvas, const rectty& rect);

// Text with "&" accelerator marks: drawn without them, the marked letter
// underlined.
void drawcaption(tcanvas& canvas, const widetext& caption, pointty pos, colorty color);
widetext captionwithoutmarks(const widetext& caption);
