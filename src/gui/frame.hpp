#pragma once
// A widget's frame: the bevel and inner margin around its client area, and
// the colour of that area. A widget has one only when its stored definition
// (or its own code) asks for it.
#include "classes/persistent.hpp"
#include "gui/colors.hpp"
#include "gui/geometry.hpp"

class tcanvas;
class twidget;

class tframe : public tpersistent {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }

  explicit tframe(twidget& owner) : fowner(owner) {}

  // Bevel depth outside the inner margin: negative sunken, positive raised.
  int levelo() const { return flevelo; }
  void setlevelo(int value);
  // Inner margin in pixels between the bevel and the client area.
  int framei_left() const { return fframei[0]; }
  int framei_top() const { return fframei[1]; }
  int framei_right() const { return fframei[2]; }
  int framei_bottom() const { return fframei[3]; }
  void setframei(int left, int top, int right, int bottom);
  // The client area's colour; without one the widget's own colour shows.
  bool hascolorclient() const { return fhascolorclient; }
  colorty colorclient() const { return fcolorclient; }
  void setcolorclient(colorty value);

  // Widths taken from each side of the widget by the bevel and the margin.
  int outerleft() const;
  int outertop() const;
  int outerright() const;
  int outerbottom() const;
  // Paints the bevel inside the widget rectangle (widget coordinates).
  virtual void paint(tcanvas& canvas, const rectty& widgetrect) const;

  // Offers "dummy": its value is read and dropped; naming it is what makes
  // the frame exist while a widget is read.
  void defineproperties(tfiler& filer) override;

 protected:
  twidget& owner() const { return fowner; }

 private:
  void changed();
  twidget& fowner;
  int flevelo = 0;
  int fframei[4] = {0, 0, 0, 0};
  colorty fcolorclient = cl_foreground;
  bool fhascolorclient = false;
};

// The frame of a scrolling client area, with its mouse-wheel zoom steps.
class tscrollboxframe : public tframe {
 public:
  static const classinfo classinfo_;
  const classinfo& classtype() const override { return classinfo_; }
  using tframe::tframe;

  double zoomwidthstep() const { return fzoomwidthstep; }
  void setzoomwidthstep(double value) { fzoomwidthstep = value; }
  double zoomheightstep() const { return fzoomheightstep; }
  void setzoomheightstep(double value) { fzoomheightstep = value; }

 private:
  double fzoomwidthstep = 1;
  double fzoomheightstep = 1;
};
