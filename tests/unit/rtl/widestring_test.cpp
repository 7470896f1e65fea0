/*
 * Checks the conversions between byte strings and UTF-16 text, where the system code page is the
 * one of the current C locale, and the comparison of names that ignores case.
 */
#include "rtl/widestring.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

// The locale belongs to the whole process, so leaving the scope puts it back to "C" before
// anything else depends on it.
struct localeguard {
  explicit localeguard(const char* name) { std::setlocale(LC_ALL, name); }
  ~localeguard() { std::setlocale(LC_ALL, "C"); }
};

TEST(widestring, utf8_round_trip_keeps_every_plane) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
  const widetext wide = utf8towide(text);
  // The emoji U+1F600 needs two units: less 0x10000 it is 0xF600, which splits into 0xD800 + 0x3D
  // and 0xDC00 + 0x200.
  EXPECT_EQ(wide, (widetext{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(widetoutf8(wide), text);
}

TEST(widestring, broken_utf8_becomes_question_marks) {
  EXPECT_EQ(utf8towide("x\xC3"), u"x?");
  EXPECT_EQ(utf8towide("\xED\xA0\x80"), u"???");  // an encoded surrogate is no character
  EXPECT_EQ(widetoutf8(widetext{0xD800}), "?");
}

TEST(widestring, latin1_widens_bytes_unchanged) {
  EXPECT_EQ(latin1towide("\xE9"), widetext{0x00E9});
}

TEST(widestring, system_code_page_follows_the_locale) {
  {
    localeguard utf8("C.UTF-8");
    EXPECT_EQ(systowide("\xC3\xA9"), widetext{0x00E9});
    EXPECT_EQ(widetosys(widetext{0x00E9}), "\xC3\xA9");
  }
  {
    localeguard c("C");  // plain ASCII: nothing beyond 0x7F is representable
    EXPECT_EQ(widetosys(u"a\u00E9b"), "a?b");
  }
}

TEST(widestring, names_compare_by_ascii_case_only) {
  EXPECT_TRUE(sameiname("Database", "dataBASE"));
  EXPECT_FALSE(sameiname("\xC3\xA9", "\xC3\x89"));
  EXPECT_EQ(asciiuppercase("btnExec_1"), "BTNEXEC_1");
}

}  // namespace
