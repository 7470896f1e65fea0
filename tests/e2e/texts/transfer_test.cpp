// Clipboard transfers far larger than one X request between the real program
// and xclip, in both directions, also while a popup menu of the program is
// open and holds the pointer and the keyboard; and what the program answers as
// the clipboard's owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "e2e/texts/textsfixture.hpp"

namespace {

using fwtest::screenshot;

class transfers : public fwtest::textsfixture {};

// Characters of one, two and three bytes in UTF-8, so that the pieces of a
// transfer end inside characters.
std::string characters(size_t count) {
  static const char* const cycle[] = {"a", "b", "\xc3\xa4", "7", "\xe2\x82\xac", " ", "\xc3\x9f", "z"};
  std::string text;
  for (size_t i = 0; i < count; ++i) text += cycle[i % 8];
  return text;
}

std::string firstdifference(const std::string& a, const std::string& b) {
  const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(pa - a.begin());
}

TEST_P(transfers, amillioncharacterscomeinandgooutwholealsowhileamenuisopen) {
  start();
  const std::string offered = characters(999'999);
  offer(offered);

  // Pasted in pieces; one more character typed makes the text the program's own.
  clickedit();
  const screenshot empty = textarea();
  x("xdotool key --clearmodifiers ctrl+v");
  ASSERT_FALSE(fwtest::waitforchange(display(), id(), empty) == empty) << "nothing was pasted";
  x("xdotool key --clearmodifiers End exclam");
  const std::string text = offered + "!";

  const std::string cut = copiedby("ctrl+a ctrl+x");
  EXPECT_TRUE(cut == text) << firstdifference(cut, text);
  // The cut emptied the edit: only the caret is left.
  const screenshot after = textarea();
  EXPECT_EQ(fwtest::textpixels(after, fwtest::textleft), 0);

  // Right-click on the edit opens its menu, which holds the pointer and the
  // keyboard; another program's request is served all the same.
  x("xdotool mousemove " + std::to_string(windowx + 250) + " " + std::to_string(windowy + 168) +
    " click 3");
  ASSERT_TRUE(waitformenu());
  const std::string served = readclipboard();
  EXPECT_TRUE(served == text) << firstdifference(served, text);
  EXPECT_TRUE(menushown());
  x("xdotool key Escape");
}

// What the ICCCM asks of every owner: the time it took the selection
// (TIMESTAMP), and MULTIPLE among the targets it names.
TEST_P(transfers, whileitownstheclipboarditanswerstimestampandmultiple) {
  start();
  clickedit();
  x("xdotool type --clearmodifiers owned");
  ASSERT_EQ(copiedby("ctrl+a ctrl+c"), "owned");
  // xclip writes an INTEGER answer in decimal; CurrentTime (0) is no time.
  const std::string stamp = x("timeout 20 xclip -selection clipboard -t TIMESTAMP -o");
  char* end = nullptr;
  EXPECT_GT(std::strtoul(stamp.c_str(), &end, 10), 0ul) << "\"" << stamp << "\"";
  EXPECT_TRUE(end != stamp.c_str() && (*end == '\0' || *end == '\n')) << "\"" << stamp << "\"";
  const std::string targets = x("timeout 20 xclip -selection clipboard -t TARGETS -o");
  EXPECT_NE(targets.find("TIMESTAMP"), std::string::npos) << targets;
  EXPECT_NE(targets.find("MULTIPLE"), std::string::npos) << targets;
}

INSTANTIATE_TEST_SUITE_P(places, transfers, testing::Bool(), fwtest::placename);

}  // namespace
