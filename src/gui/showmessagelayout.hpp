#pragma once
// The geometry of the message window: where its text goes, how it wraps, how
// large its OK button is and how large the client area becomes. Pure
// arithmetic over the fonts' measures, so that the rules can be checked
// without a window.
#include <functional>
#include <string_view>
#include <vector>

#include "rtl/widestring.hpp"

struct textmeasure {
  std::function<int(std::u16string_view)> textwidth;  // advance width of one line
  int glyphheight = 0;                                // ascent + descent
};

struct messagerect {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool operator==(const messagerect&) const = default;
};

struct messagelayout {
  std::vector<widetext> lines;  // the text as drawn, one entry per line
  messagerect textrect;      // client coordinates; drawing starts at its top-left
  messagerect buttonrect;    // the OK button
  int clientwidth = 0;
  int clientheight = 0;
};

constexpr int messagemargin = 10;
constexpr int messagewrapwidth = 500;
constexpr int messagebuttonminwidth = 50;

// Lines of text at its line breaks (CR LF, LF or CR).
std::vector<widetext> messagelines(std::u16string_view text);
// One line wrapped at word boundaries into width; a word wider than width is
// broken between characters.
std::vector<widetext> wrapline(std::u16string_view line, int width, const textmeasure& font);

// text in messagefont, the button's caption (without its accelerator mark) in
// buttonfont; minwidth widens the text's area.
messagelayout layoutmessage(std::u16string_view text, int minwidth, const textmeasure& messagefont,
                            const textmeasure& buttonfont, std::u16string_view buttoncaption = u"OK");
