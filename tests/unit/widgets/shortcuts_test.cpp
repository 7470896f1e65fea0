/*
 * Checks how key events are matched to the system shortcuts, how keys are spelled out as text, and
 * the English captions. The popup menus join such captions and key names into their entries, so a
 * change here also shows in the menu tests.
 */
#include "gui/shortcuts.hpp"

#include <gtest/gtest.h>

#include "gui/stocktexts.hpp"

namespace {

keyeventinfo key(keyty k, shiftstatesty s) { return {eventkind::keypress, k, {}, s}; }

TEST(shortcuts, matchingcomparesshiftctrlaltandkeypadbutnotrepeat) {
  EXPECT_TRUE(issysshortcut(sysshortcut::copy, key(key_c, ss_ctrl)));
  // Auto-repeat and a held mouse button share the state word with the modifiers, and must be
  // masked out before comparing.
  EXPECT_TRUE(issysshortcut(sysshortcut::copy, key(key_c, ss_ctrl | ss_repeat | ss_left)));
  EXPECT_FALSE(issysshortcut(sysshortcut::copy, key(key_c, ss_ctrl | ss_shift)));
  EXPECT_TRUE(issysshortcut(sysshortcut::copycells, key(key_c, ss_ctrl | ss_shift)));
  EXPECT_FALSE(issysshortcut(sysshortcut::copy, key(key_c, ss_ctrl | ss_alt)));
  // Paste and Cut answer to a second combination each, besides the Ctrl+V and Ctrl+X named in the
  // edit's menu.
  EXPECT_TRUE(issysshortcut(sysshortcut::paste, key(key_insert, ss_shift)));
  // The keypad's Ins (Num Lock off) is another key.
  EXPECT_FALSE(issysshortcut(sysshortcut::paste, key(key_insert, ss_shift | ss_keypad)));
  EXPECT_TRUE(issysshortcut(sysshortcut::cut, key(key_delete, ss_shift)));
  EXPECT_TRUE(issysshortcut(sysshortcut::rowappend, key(key_insert, ss_shift | ss_ctrl)));
  EXPECT_FALSE(issysshortcut(sysshortcut::rowinsert, key(key_insert, ss_shift | ss_ctrl)));
}

TEST(shortcuts, namesputthemarksinfixedorder) {
  EXPECT_EQ(shortcutname(sysshortcutkeys(sysshortcut::rowinsert).key), u"Ctrl+Ins");
  EXPECT_EQ(shortcutname(sysshortcutkeys(sysshortcut::rowappend).key), u"Shift+Ctrl+Ins");
  EXPECT_EQ(shortcutname(sysshortcutkeys(sysshortcut::rowdelete).key), u"Ctrl+Del");
  EXPECT_EQ(shortcutname(sysshortcutkeys(sysshortcut::copycells).key), u"Shift+Ctrl+C");
  // The order in which the bits are combined has no influence: the text runs Shift, Alt, Ctrl,
  // Pad, then the key.
  EXPECT_EQ(shortcutname({key_home, ss_shift | ss_alt | ss_ctrl | ss_keypad}),
            u"Shift+Alt+Ctrl+Pad+Home");
  // Return and Enter are separate keys with separate names, as are Tab and Backtab.
  const std::pair<keyty, const char16_t*> names[] = {
      {key_space, u"Space"},   {key_escape, u"Esc"},   {key_tab, u"Tab"},
      {key_backtab, u"Backtab"}, {key_backspace, u"Back"}, {key_return, u"Ret"},
      {key_enter, u"Enter"},   {key_pause, u"Pause"},  {key_print, u"Print"},
      {key_sysreq, u"SysReq"}, {key_end, u"End"},      {key_left, u"Left"},
      {key_up, u"Up"},         {key_right, u"Right"},  {key_down, u"Down"},
      {key_pageup, u"PgUp"},   {key_pagedown, u"PgDown"}, {key_0, u"0"},
      {key_z, u"Z"}};
  for (auto [k, n] : names) EXPECT_EQ(keyname(k), n);
}

TEST(stocktexts, englishcaptions) {
  EXPECT_EQ(stocktext(stockcaption::insertrow), u"&Insert Row");
  EXPECT_EQ(stocktext(stockcaption::appendrow), u"&Append Row");
  EXPECT_EQ(stocktext(stockcaption::deleterow), u"&Delete Row");
  // The ampersand precedes the accelerator letter; the edit's four entries use U, C, T and P, so
  // none collides.
  EXPECT_EQ(stocktext(stockcaption::undo), u"&Undo");
  EXPECT_EQ(stocktext(stockcaption::copy), u"&Copy");
  EXPECT_EQ(stocktext(stockcaption::cut), u"Cu&t");
  EXPECT_EQ(stocktext(stockcaption::paste), u"&Paste");
}

}  // namespace
