#include <gtest/gtest.h>

#include "mainwindowfixture.hpp"

namespace {

using widgetfocus = mainwindow;

TEST_F(widgetfocus, nofocusbeforeactivationthenthegridandbackafterreactivation) {
  EXPECT_EQ(focus(), nullptr);
  activate();
  EXPECT_EQ(focus(), grid);
  key(key_tab);
  twindowevent out(eventkind::focusout, window().winid());
  window().dispatch(out);
  activate();
  EXPECT_EQ(focus(), button);
}

TEST_F(widgetfocus, tabandshifttabcyclethetaborder) {
  activate();
  key(key_tab);
  EXPECT_EQ(focus(), button);
  key(key_tab);
  EXPECT_EQ(focus(), edit);
  key(key_tab);
  EXPECT_EQ(focus(), grid);
  key(key_tab, ss_shift);
  EXPECT_EQ(focus(), edit);
  key(key_tab, ss_shift);
  EXPECT_EQ(focus(), button);
  key(key_tab, ss_shift);
  EXPECT_EQ(focus(), grid);
}

TEST_F(widgetfocus, arrowkeysfollowthedistancerule) {
  activate();
  key(key_up);  // the grid keeps Up and Down
  EXPECT_EQ(focus(), grid);
  key(key_down);
  EXPECT_EQ(focus(), grid);
  key(key_right);
  EXPECT_EQ(focus(), button);
  key(key_left);  // wraps round to the edit
  EXPECT_EQ(focus(), edit);
  key(key_up);
  EXPECT_EQ(focus(), button);
  key(key_down);  // wraps round to the grid
  EXPECT_EQ(focus(), grid);
  key(key_right);
  key(key_right);
  EXPECT_EQ(focus(), edit);
  key(key_down);
  EXPECT_EQ(focus(), button);
  key(key_right, ss_shift);  // Shift+arrow is no focus key
  EXPECT_EQ(focus(), button);
}

TEST_F(widgetfocus, editpassesleftandrightonlyattheendsorwitheverythingselected) {
  edit->settext(u"ab");
  activate();
  edit->setfocus();  // everything selected, caret at the end
  key(key_left);
  EXPECT_EQ(focus(), button);
  edit->setfocus();
  key(key_end);
  key(key_left);  // inside the text: the caret moves
  EXPECT_EQ(focus(), edit);
  EXPECT_EQ(edit->model().caret(), 1u);
  key(key_right);
  EXPECT_EQ(focus(), edit);
  key(key_right);  // at the end: passed on
  EXPECT_EQ(focus(), button);
}

TEST_F(widgetfocus, escinthegridgivesthefocusback) {
  activate();
  key(key_escape);  // nobody had it before
  EXPECT_EQ(focus(), grid);
  key(key_tab);
  key(key_tab);
  EXPECT_EQ(focus(), edit);
  key(key_tab);
  EXPECT_EQ(focus(), grid);
  key(key_escape);
  EXPECT_EQ(focus(), edit);
  key(key_escape);  // Esc with nothing to undo leaves the focus in the edit
  EXPECT_EQ(focus(), edit);
  key(key_tab, ss_shift);
  key(key_escape);
  EXPECT_EQ(focus(), button);
}

TEST_F(widgetfocus, apressfocusesthegridandtheeditbutneverthebutton) {
  activate();
  click(centre(edit));
  EXPECT_EQ(focus(), edit);
  click(centre(button));
  EXPECT_EQ(focus(), edit);
  EXPECT_EQ(counter.count, 1);
  click(centre(grid), mb_middle);
  EXPECT_EQ(focus(), grid);
}

TEST_F(widgetfocus, buttonclickwhiletheedithasthefocuskeepsitandsettextclampsthecaret) {
  edit->settext(u"typed by hand");
  activate();
  click(centre(edit));
  button->setonexecute({[](tobject* self, tobject*) {
                          static_cast<tedit*>(self)->settext(u"active false");
                        },
                        edit});
  click(centre(button));
  EXPECT_EQ(focus(), edit);
  EXPECT_EQ(edit->text(), u"active false");
  EXPECT_EQ(edit->model().caret(), 12u);
  key(key_escape);  // the undo text is still the one of focus-in
  EXPECT_EQ(edit->text(), u"typed by hand");
}

}  // namespace
