#include "gui/buttonmarks.hpp"

#include <gtest/gtest.h>

namespace {

TEST(buttonmarks, mousepressreleaseandreentry) {
  buttonmarks b;
  b.leftpress();
  EXPECT_TRUE(b.pressedlook());
  b.pointermove(false, true);  // out with the button held
  EXPECT_FALSE(b.armed());
  EXPECT_FALSE(b.leftrelease());  // released outside: nothing

  b.leftpress();
  b.pointermove(false, true);
  b.pointermove(true, true);  // back in: re-armed
  EXPECT_TRUE(b.armed());
  EXPECT_TRUE(b.leftrelease());
  EXPECT_FALSE(b.pressedhere());

  // Entering with the button held after a press elsewhere does not arm.
  b.pointermove(true, true);
  EXPECT_FALSE(b.armed());
  b.leftpress();
  b.pointerleave();
  EXPECT_FALSE(b.leftrelease());
}

TEST(buttonmarks, keys) {
  buttonmarks b;
  bool execute = false;
  EXPECT_TRUE(b.keydown(buttonkey::ret, true, execute));
  EXPECT_TRUE(execute);
  EXPECT_TRUE(b.keydown(buttonkey::period, true, execute));
  EXPECT_TRUE(execute);
  EXPECT_FALSE(b.keydown(buttonkey::ret, false, execute));  // Shift+Return, repeats
  EXPECT_FALSE(execute);
  EXPECT_FALSE(b.keydown(buttonkey::other, true, execute));

  EXPECT_TRUE(b.keydown(buttonkey::space, true, execute));
  EXPECT_FALSE(execute);
  EXPECT_TRUE(b.pressedlook());
  EXPECT_TRUE(b.keyup(buttonkey::space, true, execute));
  EXPECT_TRUE(execute);
  EXPECT_FALSE(b.pressedlook());

  b.keydown(buttonkey::space, true, execute);
  EXPECT_TRUE(b.keyup(buttonkey::space, false, execute));  // Ctrl held at release
  EXPECT_FALSE(execute);
  EXPECT_FALSE(b.pressedlook());
  EXPECT_FALSE(b.keyup(buttonkey::space, true, execute));  // no press pending
}

}  // namespace
