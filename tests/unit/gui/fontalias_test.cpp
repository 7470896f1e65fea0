/*
 * Checks the reading of font aliases, first as single comma-separated values and then as
 * command-line options that fill a table shared by the whole program. The in-memory window system
 * takes its default font's height from that table, so an alias must be read before the window
 * system is created.
 */
#include <gtest/gtest.h>

#include "gui/fontalias.hpp"
#include "gui/memorywindowsystem.hpp"

namespace {

// height is compared only when the value is well formed.
struct aliascase {
  const char* value;
  bool wellformed;
  int height;
};

class fontaliasparse : public ::testing::TestWithParam<aliascase> {};

TEST_P(fontaliasparse, fieldcountsandnumbers) {
  const auto a = parsefontalias(GetParam().value);
  EXPECT_EQ(a.has_value(), GetParam().wellformed) << GetParam().value;
  if (a) {
    EXPECT_EQ(a->height, GetParam().height);
  }
}

// Two to seven fields pass. A comma inside quotes does not separate fields, an empty field is
// allowed, and a missing height reads as 0.
INSTANTIATE_TEST_SUITE_P(
    cases, fontaliasparse,
    ::testing::Values(aliascase{"stf_default,sans-serif", true, 0},
                      aliascase{"stf_default,sans-serif,16", true, 16},
                      aliascase{"stf_default,\"DejaVu Sans, Book\",16,0,,1.5,stf_x", true, 16},
                      aliascase{"stf_default", false, 0},
                      aliascase{"a,b,1,2,3,4,5,6", false, 0},
                      aliascase{"stf_default,sans,sixteen", false, 0},
                      aliascase{"stf_default,sans,16,0,,wide", false, 0},
                      aliascase{"stf_default,\"sans", false, 0}));

TEST(fontalias, wellformedoptionsareconsumedandmalformedonesstay) {
  // The alias table is global, so it is emptied before the test and again at its end.
  clearfontaliases();
  std::vector<std::string> args{"prog", "--fontalias=stf_default,sans,16", "other",
                                "--FONTALIAS=broken", "--FONTALIAS=stf_x,serif,9"};
  readfontaliases(args);
  EXPECT_EQ(args, (std::vector<std::string>{"prog", "other", "--FONTALIAS=broken"}));
  // The name was given in lower case, so finding it this way shows that the lookup ignores case.
  ASSERT_TRUE(findfontalias("STF_DEFAULT"));
  EXPECT_EQ(findfontalias("stf_default")->height, 16);
  // The in-memory window system's default font takes the alias's height.
  tmemorywindowsystem ws;
  EXPECT_EQ(ws.defaultfont()->glyphheight(), 16);
  clearfontaliases();
}

}  // namespace
