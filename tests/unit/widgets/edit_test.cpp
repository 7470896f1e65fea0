#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/clipboard.hpp"
#include "gui/memorywindowsystem.hpp"
#include "mainwindowfixture.hpp"

namespace {

struct changecounter : tobject {
  int changes = 0, edits = 0;
  static void onchange(tobject* self, tobject*) { ++static_cast<changecounter*>(self)->changes; }
  static void onedited(tobject* self, tobject*) { ++static_cast<changecounter*>(self)->edits; }
};

class edittest : public mainwindow {
 protected:
  void SetUp() override {
    mainwindow::SetUp();
    edit->setonchange({&changecounter::onchange, &changes});
    edit->setontextedited({&changecounter::onedited, &changes});
    activate();
  }
  void TearDown() override {
    setclipboardbackend(nullptr);
    mainwindow::TearDown();
  }
  void enter(std::u16string_view text) {
    edit->settext(text);
    edit->setfocus();
  }
  std::unique_ptr<changecounter> holder = std::make_unique<changecounter>();
  changecounter& changes = *holder;
};

TEST_F(edittest, typingreplacestheselectionandescundoesit) {
  enter(u"active false");
  type(u"xy");
  EXPECT_EQ(edit->text(), u"xy");
  EXPECT_EQ(changes.edits, 2);
  EXPECT_EQ(changes.changes, 3);  // settext counts as a change, not an edit
  key(key_escape);
  EXPECT_EQ(edit->text(), u"active false");
  EXPECT_TRUE(edit->model().allselected());
  key(key_z, ss_ctrl);  // no Ctrl+Z undo in a one-line edit
  key(key_z, ss_ctrl | ss_shift);
  EXPECT_EQ(edit->text(), u"active false");
}

TEST_F(edittest, overwriteandtheeditingkeys) {
  enter(u"abcd");
  key(key_home);
  key(key_insert);
  type(u"XY");
  EXPECT_EQ(edit->text(), u"XYcd");
  key(key_insert);
  type(u"-");
  EXPECT_EQ(edit->text(), u"XY-cd");
  key(key_backspace);
  key(key_delete);
  EXPECT_EQ(edit->text(), u"XYd");
  key(key_end, ss_shift);
  EXPECT_EQ(edit->model().selectedtext(), u"d");
  key(key_home, ss_shift);
  EXPECT_EQ(edit->model().selectedtext(), u"XY");
  key(key_a, ss_ctrl);
  EXPECT_TRUE(edit->model().allselected());
  key(key_backspace);
  EXPECT_EQ(edit->text(), u"");
  key(key_backspace);  // nothing left: nothing happens
  key(key_delete);
  EXPECT_EQ(edit->text(), u"");
}

TEST_F(edittest, keysthatgoontothefocusrules) {
  enter(u"x");
  key(key_up);
  EXPECT_EQ(focus(), button);
  edit->setfocus();
  key(key_tab);
  EXPECT_EQ(focus(), grid);
  edit->setfocus();
  key(key_return);
  EXPECT_EQ(focus(), edit);
  EXPECT_EQ(edit->text(), u"x");
  EXPECT_EQ(counter.count, 0);
}

TEST_F(edittest, clipboardkeys) {
  enter(u"hello");
  key(key_c, ss_ctrl);
  widetext clip;
  ASSERT_TRUE(pastefromclipboard(clip));
  EXPECT_EQ(clip, u"hello");
  key(key_end);
  key(key_v, ss_ctrl);
  EXPECT_EQ(edit->text(), u"hellohello");
  key(key_insert, ss_shift);
  EXPECT_EQ(edit->text(), u"hellohellohello");
  key(key_home, ss_shift);
  key(key_x, ss_ctrl);
  EXPECT_EQ(edit->text(), u"");
  ASSERT_TRUE(pastefromclipboard(clip));
  EXPECT_EQ(clip, u"hellohellohello");
  key(key_insert, ss_shift);
  key(key_home, ss_shift);
  key(key_delete, ss_shift);  // Shift+Delete cuts as well
  EXPECT_EQ(edit->text(), u"");
  key(key_escape);  // the text before the cut comes back
  EXPECT_EQ(edit->text(), u"hellohellohello");
}

TEST_F(edittest, firstclickselectsalllaterclicksplacethecaretanddragselects) {
  edit->settext(u"abcdef");
  const rectty client = edit->clientrect();
  auto at = [&](size_t index) {
    return pointty{edit->bounds_x() + client.x + static_cast<int>(index) * tmemoryfont::charwidth,
                   centre(edit).y};
  };
  click(at(2));
  EXPECT_TRUE(edit->model().allselected());
  click(at(2));
  EXPECT_EQ(edit->model().caret(), 2u);
  EXPECT_FALSE(edit->model().hasselection());
  click(at(4), mb_left, ss_shift);
  EXPECT_EQ(edit->model().selectedtext(), u"cd");
  mouse(eventkind::buttonpress, at(1), mb_left, ss_left);
  mouse(eventkind::mousemove, at(5), mb_none, ss_left);
  mouse(eventkind::buttonrelease, at(5), mb_left, ss_left);
  EXPECT_EQ(edit->model().selectedtext(), u"bcde");
  key(key_tab);  // leaving clears the selection
  EXPECT_FALSE(edit->model().hasselection());

  // A right press brings the focus too, but the next left click places the caret.
  click(at(1), mb_right);
  EXPECT_EQ(focus(), edit);
  EXPECT_TRUE(edit->model().allselected());
  click(at(3));
  EXPECT_EQ(edit->model().caret(), 3u);
  EXPECT_FALSE(edit->model().hasselection());
}

TEST_F(edittest, draggingoutsidethetextkeepsselectingwiththetimer) {
  edit->settext(u"abcdefghijklmnopqrstuvwxyz0123456789");  // wider than the edit
  const int left = edit->bounds_x() + edit->clientrect().x, y = centre(edit).y;
  click({left + 2, y});  // the focusing click
  key(key_home);          // scrolled back to the start
  mouse(eventkind::buttonpress, {left + 2, y}, mb_left, ss_left);
  const int beyond = edit->bounds_x() + edit->bounds_cx() + 20;
  mouse(eventkind::mousemove, {beyond, y}, mb_none, ss_left);
  const size_t caret = edit->model().caret();
  // The repeater fires from the loop's timers once its interval has passed.
  for (int tick = 1; tick <= 3; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    application()->timers().firedue();
    EXPECT_EQ(edit->model().caret(), caret + size_t(tick));
  }
  EXPECT_EQ(edit->model().selstart(), 0u);
  const rectty area = edit->clientrect();
  EXPECT_LE(edit->caretx(), area.x + area.cx);  // scrolled along with the caret
  mouse(eventkind::buttonrelease, {beyond, y}, mb_left, ss_left);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  application()->timers().firedue();
  EXPECT_EQ(edit->model().caret(), caret + 3);
}

TEST_F(edittest, settextmarksforrepaintandcallsonlyonchange) {
  enter(u"abc");
  window().update();
  ASSERT_FALSE(window().hasinvalid());
  edit->settext(u"active true");
  EXPECT_TRUE(window().hasinvalid());
  EXPECT_EQ(changes.changes, 2);
  EXPECT_EQ(changes.edits, 0);
  EXPECT_EQ(focus(), edit);
}

}  // namespace
