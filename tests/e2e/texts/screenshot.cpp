/*
 * Reads window pixels through a fresh X connection for each shot and judges them by the window's
 * own coordinates. waitforchange polls with takescreenshot, and caretat and textpixels then look
 * for the caret and the glyphs in a shot that must cover the text area.
 */
#include "e2e/texts/screenshot.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>

#include "support/roundtrip.hpp"

namespace fwtest {

screenshot takescreenshot(const std::string& display, unsigned long window, int x, int y,
                          int width, int height) {
  screenshot shot;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return shot;
  if (XImage* image = XGetImage(d, Window(window), x, y, unsigned(width), unsigned(height), AllPlanes,
                                ZPixmap)) {
    // Position and size are set only once the image was read, so a failed read leaves width 0 and
    // no pixels.
    shot.x = x;
    shot.y = y;
    shot.width = width;
    shot.height = height;
    shot.pixels.reserve(size_t(width) * size_t(height));
    // The test server's screen is 24-bit true colour: a pixel is its RGB value.
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        shot.pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xffffff);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return shot;
}

screenshot waitforchange(const std::string& display, unsigned long window, const screenshot& before,
                         std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    screenshot now = takescreenshot(display, window, before.x, before.y, before.width, before.height);
    if (!(now == before)) {
      // The first change may be only a part of what is to be painted; once
      // the program has handled everything sent to it, the rest is there.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // A change seen after 9.9 of 10 s leaves 100 ms, which is raised to a full second for the
      // program to answer. Without an answer the shot that may be partial is returned.
      if (!programhandledall(display, window, std::max(left, std::chrono::milliseconds(1000)))) return now;
      return takescreenshot(display, window, before.x, before.y, before.width, before.height);
    }
    // At the time-out the result still equals before, which is how a caller can tell that nothing
    // changed.
    if (std::chrono::steady_clock::now() > until) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool caretat(const screenshot& shot, int x) {
  for (int y = texttop; y < texttop + textheight; ++y)
    if (shot.at(x, y) != 0) return false;
  return true;
}

int textpixels(const screenshot& shot, int caretx) {
  int count = 0;
  for (int y = texttop; y < texttop + textheight; ++y)
    for (int x = textleft; x < textleft + textwidth; ++x) {
      const uint32_t p = shot.at(x, y);
      // Dark means a channel sum below 384: the background 0xefebe7 gives 239 + 235 + 231 = 705
      // and is not counted, black gives 0 and is.
      if (x != caretx && ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 0x80) ++count;
    }
  return count;
}

}  // namespace fwtest
