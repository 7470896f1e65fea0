// Wide text and the system code page on Windows: the ANSI code page, as the
// operating system converts it.
#include <gtest/gtest.h>
#include <windows.h>

#include "rtl/widestring.hpp"

namespace {

TEST(codepage, is_the_ansi_code_page) { EXPECT_EQ(syscodeset(), "CP" + std::to_string(GetACP())); }

TEST(codepage, round_trip_and_unrepresentable_characters) {
  ASSERT_EQ(GetACP(), 1252u) << "the cases are those of Windows-1252";
  EXPECT_EQ(systowide("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  EXPECT_EQ(widetosys(u"caf\u00E9 \u20AC"), "caf\xE9 \x80");
  // Not in the code page: "?" in its place, one per character.
  EXPECT_EQ(widetosys(u"\u0416\U0001F600x"), "??x");
  widetext out;
  EXPECT_TRUE(trysystowide("plain", out));
  EXPECT_EQ(out, u"plain");
  const std::string big(1 << 20, '\xE9');
  EXPECT_EQ(widetosys(systowide(big)), big);
}

}  // namespace
