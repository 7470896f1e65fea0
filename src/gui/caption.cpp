/*
 * Strips the accelerator marks in one pass and looks up the marked letter in the stripped result.
 */
#include "gui/caption.hpp"

widetext plaincaption(const widetext& caption, int& underlined) {
  widetext out;
  underlined = -1;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A lone "&" at the end stays as text. "A&&B&C" gives "A&BC" with underlined 3.
    if (caption[i] == u'&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != u'&' && underlined < 0) underlined = static_cast<int>(out.size());
    }
    out.push_back(caption[i]);
  }
  return out;
}

char16_t captionaccelerator(const widetext& caption) {
  int underlined;
  const widetext plain = plaincaption(caption, underlined);
  return underlined < 0 ? 0 : plain[static_cast<size_t>(underlined)];
}
