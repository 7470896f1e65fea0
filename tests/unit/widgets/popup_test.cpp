/*
 * Drives the fixture's grid, edit and button with right clicks and the menu key, and checks what
 * reaches the recording popup: entry texts, enabled flags, screen position and the action run for
 * the chosen index. The popup returns its preset choice at once, so a test must set it before
 * sending the event. The count of menus shown adds up within a test, and an unchanged count proves
 * that an event opened nothing.
 */
#include <gtest/gtest.h>

#include "gui/clipboard.hpp"
#include "mainwindowfixture.hpp"

namespace {

class popuptest : public mainwindow {
 protected:
  void SetUp() override {
    // The base set-up comes first, as activate() dispatches to the window created there.
    mainwindow::SetUp();
    activate();
  }
  void TearDown() override {
    setclipboardbackend(nullptr);
    mainwindow::TearDown();
  }
  std::vector<widetext> texts() const {
    std::vector<widetext> t;
    for (const menuentry& e : popup.entries) t.push_back(e.text);
    return t;
  }
  std::vector<bool> enabled() const {
    std::vector<bool> t;
    for (const menuentry& e : popup.entries) t.push_back(e.enabled);
    return t;
  }
};

TEST_F(popuptest, gridrightclickopensitsthreerowentries) {
  click({40, 50}, mb_right);
  ASSERT_EQ(popup.shown, 1);
  EXPECT_EQ(texts(), (std::vector<widetext>{u"&Insert Row\t(Ctrl+Ins)",
                                             u"&Append Row\t(Shift+Ctrl+Ins)",
                                             u"&Delete Row\t(Ctrl+Del)"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
  // Positions are handed over in screen coordinates: the form's origin (160, 581) plus the click
  // at (40, 50) gives (200, 631).
  EXPECT_EQ(popup.at, (pointty{160 + 40, 581 + 50}));
  EXPECT_EQ(focus(), grid);
}

TEST_F(popuptest, choosingarowentrychangesnothing) {
  popup.choose = 0;
  click({40, 50}, mb_right);
  popup.choose = 1;
  click({40, 50}, mb_right);
  EXPECT_EQ(grid->rowcount(), 0);
  EXPECT_EQ(grid->focusedrow(), -1);
  // The keys of the entries do nothing either, and the focus stays.
  key(key_insert, ss_ctrl);
  key(key_insert, ss_ctrl | ss_shift);
  key(key_delete, ss_ctrl);
  EXPECT_EQ(grid->rowcount(), 0);
  EXPECT_EQ(focus(), grid);
  EXPECT_EQ(popup.shown, 2);
}

TEST_F(popuptest, contextmenukeyopensatthegridcentreandbelowtheeditcaret) {
  key(key_menu);
  ASSERT_EQ(popup.shown, 1);
  // Half of the grid's 146 by 82 pixels is (73, 41); with its origin (16, 16) and the form's, the
  // menu opens at (249, 638).
  EXPECT_EQ(popup.at, (pointty{160 + 16 + 73, 581 + 16 + 41}));
  edit->settext(u"ab");
  edit->setfocus();
  key(key_menu);
  ASSERT_EQ(popup.shown, 2);
  EXPECT_EQ(popup.at, (pointty{160 + edit->bounds_x() + edit->caretx(),
                               581 + edit->bounds_y() + edit->clientrect().y +
                                   edit->clientrect().cy}));
  button->setfocus();
  key(key_menu);
  EXPECT_EQ(popup.shown, 2);
  key(key_menu, ss_shift);  // only without modifier
  edit->setfocus();
  key(key_menu, ss_ctrl);
  EXPECT_EQ(popup.shown, 2);
}

TEST_F(popuptest, editentriesandtheirenabledstates) {
  edit->settext(u"abc");
  click(centre(edit));  // focus: everything selected
  click(centre(edit), mb_right);
  ASSERT_EQ(popup.shown, 1);
  EXPECT_EQ(texts(), (std::vector<widetext>{u"&Undo\t(Esc)", u"&Copy\t(Ctrl+C)",
                                             u"Cu&t\t(Ctrl+X)", u"&Paste\t(Ctrl+V)"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, false}));

  // Each step flips one state: the copied text enables Paste, End drops the selection that Copy
  // and Cut need, and the typed letter gives Undo something to take back.
  copytoclipboard(u"pasted");
  key(key_end);
  type(u"d");
  click(centre(edit), mb_right);  // caret placed, nothing selected
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true}));

  edit->setoptionsedit(edit->optionsedit() | oebit(oe_readonly));
  key(key_a, ss_ctrl);
  click(centre(edit), mb_right);
  // Read-only: no cutting or pasting; copying and Esc's undo stay.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(popuptest, thechosenentryrunsitsaction) {
  edit->settext(u"abc");
  edit->setfocus();
  type(u"x");
  // The choice is an index into the entries in menu order. Focusing selects "abc", so the typed
  // "x" replaces it and Undo brings it back.
  popup.choose = 0;  // Undo
  key(key_menu);
  EXPECT_EQ(edit->text(), u"abc");
  popup.choose = 2;  // Cut
  key(key_menu);
  EXPECT_EQ(edit->text(), u"");
  popup.choose = 3;  // Paste
  key(key_menu);
  EXPECT_EQ(edit->text(), u"abc");
}

TEST_F(popuptest, anemptymenuisnotshown) {
  grid->setoptionsgrid(grid->optionsgrid() & ~ogbit(og_autopopup));
  click({40, 50}, mb_right);
  key(key_menu);
  EXPECT_EQ(popup.shown, 0);
  // A right press on the edit released elsewhere opens nothing either.
  mouse(eventkind::buttonpress, centre(edit), mb_right, ss_right);
  // The release lies over the grid, whose own menu is switched off above, so neither widget may
  // open one.
  mouse(eventkind::buttonrelease, {40, 50}, mb_right, ss_right);
  EXPECT_EQ(popup.shown, 0);
}

}  // namespace
