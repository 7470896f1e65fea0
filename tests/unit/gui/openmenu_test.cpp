// An open popup menu without a window system: its layout in a font of fixed
// advance, and what the pointer and the keys do to it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gui/openmenu.hpp"

namespace {

// Every character 5 pixels wide; rows of 13 + 4 pixels.
int fivewide(const widetext& t) { return 5 * static_cast<int>(t.size()); }

const std::vector<menuentry> entries = {{u"&Insert Row\t(Ctrl+Ins)", true, {}},
                                        {u"&Append Row\t(Shift+Ctrl+Ins)", true, {}},
                                        {u"&Delete Row\t(Ctrl+Del)", false, {}}};

TEST(openmenu, rowsandtheirtextsgowheretheirwidthsputthem) {
  const openmenu menu(entries, &fivewide, 13);
  // Bevel, padding, the widest caption, the gap, the widest shortcut.
  EXPECT_EQ(menu.width(), 4 + 16 + 5 * 10 + 24 + 5 * 16);
  EXPECT_EQ(menu.height(), 4 + 3 * 17);
  const openmenu::rowplace r = menu.row(1, 10);
  EXPECT_EQ(r.band, (rectty{2, 19, menu.width() - 4, 17}));
  EXPECT_EQ(r.baseline, 19 + 2 + 10);
  EXPECT_EQ(r.caption, u"Append Row");
  EXPECT_EQ(r.captionx, 10);
  EXPECT_EQ(r.shortcutx, menu.width() - 10 - 5 * 16);
  EXPECT_EQ(r.underline, (rectty{10, 32, 5, 1}));
  EXPECT_EQ(menu.placed({1270, 1000}, 1280, 1024), (pointty{1280 - menu.width(), 1024 - menu.height()}));
  EXPECT_EQ(menu.placed({-5, 3}, 1280, 1024), (pointty{0, 3}));
}

TEST(openmenu, stepsandchoicesskipthedisabledentry) {
  openmenu menu(entries, &fivewide, 13);
  EXPECT_EQ(menu.choosecurrent(), std::nullopt);
  EXPECT_TRUE(menu.step(-1));
  EXPECT_EQ(menu.current(), 1);  // the last enabled one
  EXPECT_TRUE(menu.step(1));
  EXPECT_EQ(menu.current(), 0);  // round the end, past the disabled one
  EXPECT_EQ(menu.choosecurrent(), 0);
  menu.sethighlight(2);
  EXPECT_FALSE(menu.row(2, 10).lit);
  EXPECT_EQ(menu.choosecurrent(), std::nullopt);
  EXPECT_EQ(menu.accelerator(u'a'), 1);
  EXPECT_EQ(menu.accelerator(u'I'), 0);
  EXPECT_EQ(menu.accelerator(u'd'), std::nullopt);
  EXPECT_EQ(menu.accelerator(0), std::nullopt);
}

TEST(openmenu, apressoutsidedismissesandareleasechoosesanenabledrow) {
  openmenu menu(entries, &fivewide, 13);
  EXPECT_EQ(menu.release(-1, -1), std::nullopt) << "no press inside yet";
  EXPECT_EQ(menu.press(5, 5), std::nullopt);
  EXPECT_EQ(menu.release(5, 2 + 2 * 17 + 5), std::nullopt) << "the disabled row";
  EXPECT_EQ(menu.release(5, 2 + 17 + 5), 1);
  EXPECT_EQ(menu.release(menu.width(), 5), -1);
  EXPECT_EQ(menu.press(-1, 5), -1);
}

}  // namespace
