/*
 * Checks how a message box arranges its text and its OK button, using made-up fonts so that sizes
 * can be worked out by hand. layoutmessage gets the text, a minimum width and two measuring
 * functions, and returns the lines and rectangles. The margins are 10 pixels on each side with 10
 * more between text and button, and the text area is at least as wide as the button.
 */
#include "gui/showmessagelayout.hpp"

#include <gtest/gtest.h>

namespace {

// A proportional font: narrow, wide and ordinary letters, so that wrapping
// depends on what the words hold, not only on their length.
int charwidth(char16_t c) {
  switch (c) {
    case u'i': case u'l': case u'.': case u',': return 3;
    case u' ': return 4;
    case u'W': case u'M': case u'm': return 11;
    default: return 7;
  }
}

// The second value is the glyph height, so a line of text takes 15 pixels.
const textmeasure messagefont{[](std::u16string_view s) {
                                int w = 0;
                                for (char16_t c : s) w += charwidth(c);
                                return w;
                              },
                              15};
const textmeasure buttonfont{[](std::u16string_view s) { return int(s.size()) * 8; }, 13};

// OK measures 2 * 8 = 16, and with 10 added that is 26, so the minimum of 50 decides. The height
// is 13 + 6 = 19.
int buttonwidth() { return std::max(buttonfont.textwidth(u"OK") + 10, 50); }
int buttonheight() { return buttonfont.glyphheight + 6; }

// Hi is 7 + 3 = 10 pixels wide, less than the button's 50, so the client area is 50 + 20 = 70
// wide. Its height is 15 + 10 + 19 + 20 = 64.
TEST(showmessagelayout, a_short_text_gives_the_button_width_plus_the_margins) {
  const messagelayout l = layoutmessage(u"Hi", 0, messagefont, buttonfont);
  ASSERT_EQ(l.lines, std::vector<widetext>{u"Hi"});
  EXPECT_EQ(l.clientwidth, buttonwidth() + 20);
  EXPECT_EQ(l.clientheight, messagefont.glyphheight + 10 + buttonheight() + 20);
  EXPECT_EQ(l.textrect, (messagerect{10, 10, buttonwidth(), messagefont.glyphheight}));
  EXPECT_EQ(l.buttonrect, (messagerect{10, 10 + messagefont.glyphheight + 10, buttonwidth(), buttonheight()}));
}

// A carriage return with line feed counts as one break, and either character alone is a break too,
// which gives four lines. The widest is 136 pixels, so the client width is 156 and the button
// starts at 10 + (136 - 50) / 2 = 53.
TEST(showmessagelayout, a_multi_line_text_is_as_wide_as_its_widest_line_and_centres_the_button) {
  const widetext text = u"First line\r\nthe second, longer line\nthird\rfourth";
  const messagelayout l = layoutmessage(text, 0, messagefont, buttonfont);
  ASSERT_EQ(l.lines, (std::vector<widetext>{u"First line", u"the second, longer line", u"third", u"fourth"}));
  const int textwidth = messagefont.textwidth(u"the second, longer line");
  ASSERT_GT(textwidth, buttonwidth());
  EXPECT_EQ(l.textrect, (messagerect{10, 10, textwidth, 4 * messagefont.glyphheight}));
  EXPECT_EQ(l.clientwidth, textwidth + 20);
  EXPECT_EQ(l.clientheight, 4 * messagefont.glyphheight + 10 + buttonheight() + 20);
  EXPECT_EQ(l.buttonrect.x, 10 + (textwidth - buttonwidth()) / 2);
  EXPECT_EQ(l.buttonrect.y, 10 + 4 * messagefont.glyphheight + 10);
}

TEST(showmessagelayout, a_text_wider_than_500_pixels_wraps_at_words_into_500) {
  widetext text;
  // Mixes words of 35 and 28 pixels, so the number of words that fit differs from line to line.
  // The whole text measures 1,399 pixels.
  for (int i = 0; i < 40; ++i) text += i % 3 ? u"word " : u"Mimic ";
  text += u"end";
  ASSERT_GT(messagefont.textwidth(text), 500);
  const messagelayout l = layoutmessage(text, 0, messagefont, buttonfont);
  ASSERT_GT(l.lines.size(), 1u);
  widetext joined;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    EXPECT_LE(messagefont.textwidth(l.lines[i]), 500) << i;
    if (i + 1 < l.lines.size()) {
      // Greedy: the next word would not have fitted.
      const widetext next = l.lines[i + 1].substr(0, l.lines[i + 1].find(u' '));
      EXPECT_GT(messagefont.textwidth(l.lines[i] + u" " + next), 500) << i;
    }
    joined += (i ? u" " : u"") + l.lines[i];
  }
  // Joining the lines with single blanks restores the text, so a break uses up exactly one blank
  // and loses no word.
  EXPECT_EQ(joined + u" ", text.substr(0, text.size() - 3) + u"end ");
  // Once a text wraps, the area keeps the full 500 pixels even if no line fills it.
  EXPECT_EQ(l.textrect, (messagerect{10, 10, 500, int(l.lines.size()) * messagefont.glyphheight}));
  EXPECT_EQ(l.clientwidth, 520);
  EXPECT_EQ(l.buttonrect.x, 10 + (500 - buttonwidth()) / 2);
}

// At 11 pixels a letter, at most 45 fit into 500 (495 pixels), so 100 letters need at least three
// lines. No blank is dropped, as there is none to break at.
TEST(showmessagelayout, a_word_wider_than_a_line_is_broken_and_a_minimum_width_widens_the_area) {
  const widetext word(100, u'm');  // 1,100 pixels
  const messagelayout l = layoutmessage(word, 0, messagefont, buttonfont);
  widetext joined;
  for (const widetext& line : l.lines) {
    EXPECT_LE(messagefont.textwidth(line), 500);
    joined += line;
  }
  EXPECT_EQ(joined, word);
  // The minimum applies to the text area, so 300 becomes 320 with the margins.
  EXPECT_EQ(layoutmessage(u"Hi", 300, messagefont, buttonfont).clientwidth, 320);
}

}  // namespace
