// A text far wider than any 16-bit coordinate in the real program's edit: it
// is drawn at its start and at its end, with the caret, and mouse positions
// and the selection are right there.
#include <gtest/gtest.h>

#include "e2e/texts/textsfixture.hpp"

namespace {

using fwtest::screenshot;

class longtext : public fwtest::textsfixture {
 protected:
  void clickat(int clientx, const std::string& modifier = "") {
    const std::string at = "xdotool mousemove " + std::to_string(windowx + clientx) + " " +
                           std::to_string(windowy + fwtest::texttop + fwtest::textheight / 2);
    if (modifier.empty()) x(at + " click 1");
    else x(at + " keydown " + modifier + " click 1 keyup " + modifier);
  }
};

TEST_P(longtext, ahundredthousandcharactersshowattheirstartandendwiththecaretandthemouse) {
  start();
  // Brackets at the ends, so that the two ends look different.
  std::string text = "(";
  while (text.size() < 100'000 - 1) text += char('0' + text.size() % 10);
  text += ")";
  offer(text);
  clickedit();
  const int right = fwtest::textleft + fwtest::textwidth - 1;

  // The paste leaves the caret at the end, at the area's right edge.
  const screenshot end = after("ctrl+v");
  EXPECT_TRUE(fwtest::caretat(end, right));
  EXPECT_GT(fwtest::textpixels(end, right), 30) << "no text at the end";

  const screenshot home = after("Home");
  EXPECT_TRUE(fwtest::caretat(home, fwtest::textleft));
  EXPECT_FALSE(fwtest::caretat(home, right));
  EXPECT_GT(fwtest::textpixels(home, fwtest::textleft), 30) << "no text at the start";
  EXPECT_FALSE(home == end);

  EXPECT_TRUE(fwtest::caretat(after("End"), right));
  // A click at the caret's place and a Shift+click at the left edge select
  // what the area shows: the last characters of the text.
  clickat(right);
  clickat(fwtest::textleft, "shift");
  const std::string shown = copied();
  EXPECT_GT(shown.size(), 10u) << shown;
  EXPECT_LT(shown.size(), 40u) << shown;
  EXPECT_TRUE(text.ends_with(shown)) << shown;

  const std::string all = edittext();
  EXPECT_EQ(all.size(), text.size());
  EXPECT_TRUE(all == text);
}

INSTANTIATE_TEST_SUITE_P(places, longtext, testing::Bool(), fwtest::placename);

}  // namespace
