// Typing into the edit and its shortcuts under other keyboard layouts, the
// layout switched while the program runs, as a user switches it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/keyboard/keyboardfixture.hpp"

namespace {

// Key codes of the evdev keyboard map: rows AE 10-21, AD 24-35, AC 38-48,
// AB 52-61, space 65, right Alt 108 (AltGr, or Compose where so chosen).
struct typedcase {
  const char* name;
  const char* layout;
  const char* variant;
  const char* option;
  const char* keys;
  const char* text;
  const char* selectall;  // Ctrl with the layout's A
};

const typedcase typedcases[] = {
    {"Russian", "ru", "", "", "shift+42 43 56 40 28 57", "Привет", "ctrl+38"},
    {"Greek, with its final sigma", "gr", "", "", "42 26 31 38 65 39 38 25", "γεια σας", "ctrl+38"},
    {"Hebrew", "il", "", "", "38 45 30 32", "שלום", "ctrl+38"},
    {"Polish, letters on AltGr", "pl", "", "", "52 38 108+52 108+32 108+46 108+54", "zażółć", "ctrl+38"},
    {"German, the euro sign on AltGr", "de", "", "", "shift+42 27 47 20 26 65 14 65 108+26", "Größe 5 €",
     "ctrl+38"},
    {"French, a dead circumflex", "fr", "", "", "34 26 65 11", "ê é", "ctrl+24"},
    {"US international, a dead acute", "us", "intl", "", "48 26 65 48 65", "é '", "ctrl+38"},
    {"the compose key, a sequence of the locale", "us", "", "compose:ralt", "108 shift+54 21 108 10 11",
     "€½", "ctrl+38"},
};

class layouts : public fwtest::keyboardfixture {};

// The user's configured input method server is not running: typing still
// goes through the X library's own input method.
TEST_P(layouts, every_layout_types_its_own_text) {
  ::setenv("XMODIFIERS", "@im=nosuchserver", 1);
  start();
  ::unsetenv("XMODIFIERS");
  focusedit();
  for (const typedcase& c : typedcases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fwtest::setlayout(display(), c.layout, c.variant, c.option));
    // Select all, then type over it.
    fwtest::sendkeys(display(), c.selectall + std::string(" ") + c.keys);
    EXPECT_EQ(copiedby(c.selectall + std::string(" ctrl+54")), c.text);
  }
}

// With Ctrl the physical keys act as their Latin letters, whether the map
// has a Latin group besides the Russian one or not.
TEST_P(layouts, shortcuts_under_russian_go_by_the_physical_key) {
  start();
  focusedit();
  for (const char* layout : {"ru", "ru,us"}) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(fwtest::setlayout(display(), layout));
    fwtest::sendkeys(display(), "ctrl+38 42 43 56 40 28 57");  // привет over the whole text
    EXPECT_EQ(copiedby("ctrl+38 ctrl+54"), "привет");  // select all, copy
    fwtest::sendkeys(display(), "ctrl+52");  // Ctrl+Z: the one-line edit has no such undo
    EXPECT_EQ(copiedby("ctrl+53"), "привет");  // cut
    fwtest::sendkeys(display(), "115 60 ctrl+55");  // End, ю, paste
    EXPECT_EQ(copiedby("ctrl+38 ctrl+54"), "юпривет");
  }

  // Under German, AltGr with the period key types the layout's middle dot: it
  // is no period key, and the button does not execute; the period key does.
  ASSERT_TRUE(fwtest::setlayout(display(), "de"));
  fwtest::sendkeys(display(), "shift+23");  // from the edit to the button
  dbtest::generallog mark(db->generallog());
  fwtest::sendkeys(display(), "108+60 60");
  EXPECT_EQ(entriessince(mark, exchange().size()), exchange());
}

INSTANTIATE_TEST_SUITE_P(places, layouts, ::testing::Values(false, true), fwtest::windowmanagername);

}  // namespace
