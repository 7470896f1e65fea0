/*
 * Sends mouse and key events to a focused button and checks how often its handler ran. A click
 * executes on the release inside the button, Return and period when the key goes down, space when
 * it comes up. The button's marks hold a press between its two events, so the tests look at the
 * pressed state before the release decides. The counter adds up within a test, and later
 * expectations build on earlier ones.
 */
#include <gtest/gtest.h>

#include "mainwindowfixture.hpp"
#include "rtl/sysexceptions.hpp"

namespace {

class buttontest : public mainwindow {
 protected:
  // Keys go to the focused widget, so the button gets the focus here and a test can send keys at
  // once.
  void SetUp() override {
    mainwindow::SetUp();
    activate();
    button->setfocus();
  }
  pointty inside() { return centre(button); }
  pointty outside() { return {300, 100}; }
};

TEST_F(buttontest, clickexecuteswiththebuttonassender) {
  click(inside());
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(counter.sender, button);
}

TEST_F(buttontest, pressoutreleasenothingandoutinreleaseonce) {
  mouse(eventkind::buttonpress, inside(), mb_left, ss_left);
  EXPECT_TRUE(button->marks().pressedlook());
  // No button changes during a move, so the held left button shows only in the shift state.
  mouse(eventkind::mousemove, outside(), mb_none, ss_left);
  EXPECT_FALSE(button->marks().pressedlook());
  mouse(eventkind::buttonrelease, outside(), mb_left, ss_left);
  EXPECT_EQ(counter.count, 0);

  mouse(eventkind::buttonpress, inside(), mb_left, ss_left);
  mouse(eventkind::mousemove, outside(), mb_none, ss_left);
  mouse(eventkind::mousemove, inside(), mb_none, ss_left);
  mouse(eventkind::buttonrelease, inside(), mb_left, ss_left);
  EXPECT_EQ(counter.count, 1);
}

TEST_F(buttontest, doubleclickexecutestwiceandotherbuttonsnothing) {
  click(inside());
  // The second press of a double click comes marked with ss_double and still counts in full: one
  // execution from the click before, one from the release below.
  mouse(eventkind::buttonpress, inside(), mb_left, ss_left | ss_double);
  mouse(eventkind::buttonrelease, inside(), mb_left, ss_left);
  EXPECT_EQ(counter.count, 2);
  click(inside(), mb_right);
  click(inside(), mb_middle);
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(popup.shown, 0);  // the button has no popup menu
}

TEST_F(buttontest, returnandperiodexecuteonkeydownonceevenwhenheld) {
  keydown(key_return);
  keydown(key_return, ss_repeat);
  keydown(key_return, ss_repeat);
  keyup(key_return);
  EXPECT_EQ(counter.count, 1);
  key(key_return, ss_keypad);  // the keypad's Enter is Return
  EXPECT_EQ(counter.count, 2);
  key(key_period);
  EXPECT_EQ(counter.count, 3);
}

// The name becomes the end of the generated test's name, so it must be unique and made of letters,
// digits or underscores.
struct nokey {
  const char* name;
  keyty key;
  shiftstatesty shift;
};

class buttonkeys : public buttontest, public testing::WithParamInterface<nokey> {};

TEST_P(buttonkeys, doesnotexecute) {
  key(GetParam().key, GetParam().shift);
  EXPECT_EQ(counter.count, 0);
  EXPECT_EQ(focus(), button);
}

INSTANTIATE_TEST_SUITE_P(marksandotherkeys, buttonkeys,
                         testing::Values(nokey{"shiftreturn", key_return, ss_shift},
                                         nokey{"ctrlreturn", key_return, ss_ctrl},
                                         nokey{"keypaddecimal", key_decimal, ss_keypad},
                                         nokey{"keypaddelete", key_delete, ss_keypad},
                                         nokey{"delete", key_delete, 0},
                                         nokey{"keypadperiod", key_period, ss_keypad},
                                         nokey{"returnwithmousebutton", key_return, ss_left}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(buttontest, spaceexecutesonreleaseonlywithoutmarks) {
  keydown(key_space);
  EXPECT_TRUE(button->marks().pressedlook());
  EXPECT_EQ(counter.count, 0);
  keyup(key_space);
  EXPECT_EQ(counter.count, 1);
  EXPECT_FALSE(button->marks().pressedlook());

  keydown(key_space);
  keyup(key_space, ss_ctrl);  // released with Ctrl held
  EXPECT_EQ(counter.count, 1);
  EXPECT_FALSE(button->marks().pressedlook());

  keydown(key_space, ss_shift);  // a marked key-down does not arm
  keyup(key_space);
  EXPECT_EQ(counter.count, 1);
}

// A widget with a value check that fails.
struct refusingedit : tedit {
  using tedit::tedit;
  // Asked before the button executes while this edit holds the focus; false refuses the execution.
  bool canclose(twidget*) override { return false; }
};

TEST_F(buttontest, disabledstateorarefusingfocusedwidgetdropstheexecution) {
  // The state is written as a whole, so the one bit is merged in here and masked out below,
  // leaving the others as they were.
  button->setstate(button->state() | asbit(as_disabled));
  key(key_return);
  click(inside());
  EXPECT_EQ(counter.count, 0);
  button->setstate(button->state() & ~asbit(as_disabled));
  key(key_return);
  EXPECT_EQ(counter.count, 1);

  auto* refusing = new refusingedit(form);
  refusing->setparentwidget(form->container());
  refusing->setwidgetrect({176, 100, 50, 19});
  refusing->setfocus();
  ASSERT_EQ(focus(), refusing);
  click(inside());  // the click does not move the focus, and it is refused
  EXPECT_EQ(counter.count, 1);
}

TEST_F(buttontest, anexceptionofthehandlerreachesthecaller) {
  // The handler is a function with the object it gets as first argument; this one uses neither
  // argument, so a null object will do.
  button->setonexecute({[](tobject*, tobject*) { throw EAbort("stop"); }, nullptr});
  EXPECT_THROW(key(key_return), EAbort);
  EXPECT_FALSE(button->marks().pressedlook());
}

}  // namespace
