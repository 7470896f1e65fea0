/*
 * Checks how X11 key symbols become the toolkit's keys, shift states and typed text. One table
 * feeds mapkeysym a symbol per row; the other feeds latinkey the symbols of a key's layout groups
 * together with the key's name. A plain test at the end covers mapstate and keysymtext. All inputs
 * are constants, so no display is opened here.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "gui/x11/keymap.hpp"

namespace {

struct keycase {
  KeySym sym;
  keyty key;
  bool keypad;
};

class keymaptest : public ::testing::TestWithParam<keycase> {};

TEST_P(keymaptest, keepsthedistinctionsthewidgetsrelyon) {
  const mappedkey k = mapkeysym(GetParam().sym);
  EXPECT_EQ(k.key, GetParam().key);
  EXPECT_EQ(k.keypad, GetParam().keypad);
}

// Main and keypad Enter both give key_return, so only the keypad flag tells them apart; the two
// Delete symbols work the same way.
INSTANTIATE_TEST_SUITE_P(
    keys, keymaptest,
    ::testing::Values(keycase{XK_period, key_period, false}, keycase{XK_KP_Decimal, key_decimal, true},
                      keycase{XK_KP_Delete, key_delete, true}, keycase{XK_Delete, key_delete, false},
                      keycase{XK_Return, key_return, false}, keycase{XK_KP_Enter, key_return, true},
                      keycase{XK_space, key_space, false}, keycase{XK_a, key_a, false},
                      keycase{XK_A, key_a, false}, keycase{XK_KP_5, keyty('5'), true},
                      keycase{XK_ISO_Left_Tab, key_tab, false}, keycase{XK_Menu, key_menu, false},
                      keycase{XK_F10, key_f10, false}, keycase{XK_Insert, key_insert, false}));

struct latincase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<KeySym> groupsyms;
  std::string_view keyname;
  keyty key;
};

class latinkeytest : public ::testing::TestWithParam<latincase> {};

// With {XK_Cyrillic_ef, XK_q} the second group decides and gives Q, although AC01 alone would give
// key_a.
TEST_P(latinkeytest, isthefirstlatingroupsorelsetheuskeyatthatplace) {
  EXPECT_EQ(latinkey(GetParam().groupsyms, GetParam().keyname), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    keys, latinkeytest,
    ::testing::Values(
        latincase{"ru_alone", {XK_Cyrillic_ef}, "AC01", key_a},
        latincase{"ru_then_us", {XK_Cyrillic_ef, XK_a}, "AC01", key_a},
        latincase{"ru_then_fr_takes_the_group_not_the_place", {XK_Cyrillic_ef, XK_q}, "AC01", keyty('Q')},
        latincase{"ru_yu_is_the_period_place", {XK_Cyrillic_yu}, "AB09", key_period},
        latincase{"gr_with_no_group_at_all", {}, "AB03", key_c},
        latincase{"a_key_off_the_main_block", {XK_ISO_Level3_Shift}, "RALT", key_none}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(keymap, statemarksandtypedtext) {
  EXPECT_EQ(mapstate(ShiftMask | ControlMask | Mod1Mask | Button1Mask),
            shiftstatesty(ss_shift | ss_ctrl | ss_alt | ss_left));
  EXPECT_EQ(keysymtext(XK_a), u"a");
  EXPECT_EQ(keysymtext(XK_eacute), u"\u00e9");
  // 0x01000000 plus a code point is X's form for a Unicode symbol, here U+20AC.
  EXPECT_EQ(keysymtext(0x010020ac), u"\u20ac");
  EXPECT_EQ(keysymtext(XK_Return), u"");
}

}  // namespace
