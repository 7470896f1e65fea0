#include <gtest/gtest.h>

#include <algorithm>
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

// The window system's coordinates cannot hold such a text: the edit hands the
// canvas only the characters it shows, placed inside it, and the mouse finds
// the characters where they are drawn.
TEST_F(edittest, ahundredthousandcharactersaredrawnandpointedatwheretheyare) {
  widetext text(100'000, u'0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(u'0' + i % 10);
  enter(text);
  auto& ws = dynamic_cast<tmemorywindowsystem&>(application()->windowsystem());
  auto drawn = [&](const std::string& op) {
    return std::find(ws.drawlog.begin(), ws.drawlog.end(), op) != ws.drawlog.end();
  };
  // The text area lies at x 179 to 344, y 163 to 175 of the window; the
  // font's characters are 7 pixels wide, its baseline 10 below the top.
  key(key_end);
  ws.drawlog.clear();
  window().update();
  // Scrolled by 699,835 pixels: the last 24 characters from x 176, the caret
  // at the right edge.
  EXPECT_TRUE(drawn("text 176,173 000000 " + widetoutf8(text.substr(99'976)))) << ws.drawlog.size();
  EXPECT_TRUE(drawn("fill 344,163,1,13 000000"));

  key(key_home);
  ws.drawlog.clear();
  window().update();
  EXPECT_TRUE(drawn("text 179,173 000000 " + widetoutf8(text.substr(0, 24))));
  EXPECT_TRUE(drawn("fill 179,163,1,13 000000"));

  key(key_end);
  const int y = centre(edit).y;
  click({344 - 5 * 7 - 2, y});  // nearer to the boundary before the last five
  EXPECT_EQ(edit->model().caret(), 99'995u);
  click({180, y}, mb_left, ss_shift);  // next to the first whole character shown
  EXPECT_EQ(edit->model().selectedtext(), text.substr(99'977, 18));
  ws.drawlog.clear();
  window().update();
  EXPECT_TRUE(drawn("fill 183,163,126,13 3a6ea5"));
  EXPECT_TRUE(drawn("text 183,173 ffffff " + widetoutf8(text.substr(99'977, 18))));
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
