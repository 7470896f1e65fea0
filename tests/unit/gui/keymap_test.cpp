#include <gtest/gtest.h>

#include <X11/keysym.h>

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

INSTANTIATE_TEST_SUITE_P(
    keys, keymaptest,
    ::testing::Values(keycase{XK_period, key_period, false}, keycase{XK_KP_Decimal, key_decimal, true},
                      keycase{XK_KP_Delete, key_delete, true}, keycase{XK_Delete, key_delete, false},
                      keycase{XK_Return, key_return, false}, keycase{XK_KP_Enter, key_return, true},
                      keycase{XK_space, key_space, false}, keycase{XK_a, key_a, false},
                      keycase{XK_A, key_a, false}, keycase{XK_KP_5, keyty('5'), true},
                      keycase{XK_ISO_Left_Tab, key_tab, false}, keycase{XK_Menu, key_menu, false},
                      keycase{XK_F10, key_f10, false}, keycase{XK_Insert, key_insert, false}));

TEST(keymap, statemarksandtypedtext) {
  EXPECT_EQ(mapstate(ShiftMask | ControlMask | Mod1Mask | Button1Mask),
            shiftstatesty(ss_shift | ss_ctrl | ss_alt | ss_left));
  EXPECT_EQ(keysymtext(XK_a), u"a");
  EXPECT_EQ(keysymtext(XK_eacute), u"\u00e9");
  EXPECT_EQ(keysymtext(0x010020ac), u"\u20ac");
  EXPECT_EQ(keysymtext(XK_Return), u"");
}

}  // namespace
