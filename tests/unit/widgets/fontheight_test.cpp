// The font-height rule with the default font's glyph height chosen by the
// "stf_default" font alias, as "--FONTALIAS=" sets it on the command line.
#include <gtest/gtest.h>

#include "mainwindowfixture.hpp"

namespace {

class fontheight : public mainwindow {};

TEST_F(fontheight, sizesfollowthedefaultfont) {
  const int glyph = grid->font()->glyphheight();
  ASSERT_EQ(glyph, GLYPHHEIGHT);
  const int delta = glyph - 13;
  EXPECT_EQ(edit->widgetrect(), (rectty{176, 160, 172, 19 + delta}));
  EXPECT_EQ(grid->widgetrect(), (rectty{16, 16, 146, 82}));
  EXPECT_EQ(grid->fixrows()->row(0).height(), 15 + delta);
  EXPECT_EQ(grid->datarowheight(), 15 + delta);
  EXPECT_EQ(grid->fixcols()->col(0).width(), 15);
  EXPECT_EQ(button->widgetrect(), (rectty{16, 160, 146, 19}));
  EXPECT_EQ(edit->reffontheight(), glyph);
  EXPECT_EQ(grid->reffontheight(), glyph);
}

TEST_F(fontheight, arrowfocusfollowsthetallerorshorteredit) {
  activate();
  edit->setfocus();
  key(key_down);
  EXPECT_EQ(focus(), GLYPHHEIGHT > 13 ? static_cast<twidget*>(grid) : button);
  edit->setfocus();
  key(key_up);
  EXPECT_EQ(focus(), GLYPHHEIGHT <= 11 ? static_cast<twidget*>(grid) : button);
}

}  // namespace

// The alias must be in place before the application creates its window
// system, which measures the default font once.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::vector<std::string> args{"test", "--FONTALIAS=stf_default,sans," + std::to_string(GLYPHHEIGHT)};
  readfontaliases(args);
  return RUN_ALL_TESTS();
}
