/*
 * Holds a widget's bevel depth, margins and client colour, and works out how much room they take
 * on each side. The setters defined here invalidate the owning widget through changed(), so a new
 * look gets painted. The property tables give stored forms access to the bevel and the zoom steps
 * by name.
 */
#include "gui/frame.hpp"

#include <cstdlib>

#include "classes/reader.hpp"
#include "gui/canvas.hpp"
#include "gui/widget.hpp"

namespace {
const propinfo frameprops[] = {
    ordprop<&tframe::levelo, &tframe::setlevelo>("levelo"),
};
const propinfo scrollboxframeprops[] = {
    floatprop<&tscrollboxframe::zoomwidthstep, &tscrollboxframe::setzoomwidthstep>("zoomwidthstep"),
    floatprop<&tscrollboxframe::zoomheightstep, &tscrollboxframe::setzoomheightstep>(
        "zoomheightstep"),
};
}  // namespace

const classinfo tframe::classinfo_{"tframe", &tpersistent::classinfo_, frameprops};
const classinfo tscrollboxframe::classinfo_{"tscrollboxframe", &tframe::classinfo_,
                                            scrollboxframeprops};

void tframe::changed() { fowner.invalidate(); }

void tframe::setlevelo(int value) {
  // An unchanged depth causes no repaint.
  if (value == flevelo) return;
  flevelo = value;
  changed();
}

void tframe::setframei(int left, int top, int right, int bottom) {
  fframei[0] = left;
  fframei[1] = top;
  fframei[2] = right;
  fframei[3] = bottom;
  changed();
}

void tframe::setcolorclient(colorty value) {
  fcolorclient = value;
  fhascolorclient = true;
  changed();
}

// The sign of the depth only chooses the style, so a level of -2 with a left margin of 3 takes 5
// pixels.
int tframe::outerleft() const { return std::abs(flevelo) + fframei[0]; }
int tframe::outertop() const { return std::abs(flevelo) + fframei[1]; }
int tframe::outerright() const { return std::abs(flevelo) + fframei[2]; }
int tframe::outerbottom() const { return std::abs(flevelo) + fframei[3]; }

void tframe::paint(tcanvas& canvas, const rectty& widgetrect) const {
  if (flevelo == 0) return;
  canvas.drawframe3d(widgetrect, std::abs(flevelo),
                     flevelo < 0 ? framestyle::sunken : framestyle::raised);
}

void tframe::defineproperties(tfiler& filer) {
  tpersistent::defineproperties(filer);
  // The value must be read even though it is unused, or the reader would not reach the next
  // property.
  filer.defineproperty("dummy", [](treader& reader) { reader.readinteger(); });
}
