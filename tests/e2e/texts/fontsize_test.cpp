// The default font of the real program is as high as the stored form was laid
// out for, whatever the screen's resolution: measured on the screen, the edit
// keeps its stored height, its caret is as high as the font's glyphs, and the
// button's caption stays inside the button's bevel.
#include <gtest/gtest.h>

#include <set>

#include "e2e/texts/textsfixture.hpp"

namespace {

using fwtest::screenshot;

constexpr uint32_t background = 0xefebe7;

class fontsize : public fwtest::textsfixture {
 protected:
  // The band of the client area that holds the button and the edit.
  screenshot band() { return fwtest::takescreenshot(display(), id(), 0, 150, 371, 40); }
};

TEST_P(fontsize, theglyphsare13pixelshighandtheeditandbuttonkeeptheirstoredsizes) {
  start();
  const screenshot shot = band();
  ASSERT_EQ(shot.width, 371);

  // The edit's frame, from its top shadow to its bottom highlight, in a column
  // of the empty edit.
  int top = -1, bottom = -1;
  for (int y = 150; y < 190; ++y)
    if (shot.at(176 + 172 / 2, y) != background) {
      if (top < 0) top = y;
      bottom = y;
    }
  EXPECT_EQ(top, 160);
  EXPECT_EQ(bottom - top + 1, 19);

  // The button's two-pixel bevel holds bevel colours only, and the caption
  // lies inside it.
  const std::set<uint32_t> bevel{0xe0e0e0, 0xffffff, 0x808080, 0x404040};
  int caption = 0, overdrawn = 0;
  for (int y = 160; y < 160 + 19; ++y)
    for (int x = 16; x < 16 + 146; ++x) {
      const bool onbevel = y < 162 || y >= 160 + 19 - 2 || x < 18 || x >= 16 + 146 - 2;
      if (onbevel) overdrawn += bevel.count(shot.at(x, y)) ? 0 : 1;
      else if (shot.at(x, y) != background) ++caption;
    }
  EXPECT_EQ(overdrawn, 0) << "pixels of the bevel drawn over by the caption";
  EXPECT_GT(caption, 50) << "no caption drawn";

  // The caret of the focused empty edit is exactly one glyph height high.
  const screenshot before = band();
  clickedit();
  const screenshot focused = fwtest::waitforchange(display(), id(), before);
  int caret = 0;
  for (int y = 150; y < 190; ++y) caret += focused.at(fwtest::textleft, y) == 0 ? 1 : 0;
  EXPECT_EQ(caret, 13);
  EXPECT_EQ(focused.at(fwtest::textleft, fwtest::texttop), 0u);
}

INSTANTIATE_TEST_SUITE_P(places, fontsize, testing::Bool(), fwtest::placename);

}  // namespace
