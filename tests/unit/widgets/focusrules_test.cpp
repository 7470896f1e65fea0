#include "gui/focusrules.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

// The main window's widgets as their client areas lie inside their frames
// (two-pixel frames; the edit adds a one-pixel margin), at font delta d.
std::array<focuscandidate, 3> mainwindow(int delta) {
  focuscandidate grid{18, 18, 142, 78, 0, true, true, true};
  focuscandidate button{16, 160, 146, 19, 1, true, true, true};
  focuscandidate edit{179, 163, 166, 13 + delta, 2, true, true, true};
  return {grid, button, edit};
}
constexpr focuswrap wrap{371, 194};
enum { grid, button, edit };

struct arrowcase {
  int delta;
  int from;
  focusdirection dir;
  int to;
};

class arrowtable : public testing::TestWithParam<arrowcase> {};

TEST_P(arrowtable, nearestwidget) {
  const arrowcase& c = GetParam();
  auto widgets = mainwindow(c.delta);
  EXPECT_EQ(arrowfocus(widgets, c.from, c.dir, wrap), c.to);
}

using enum focusdirection;
INSTANTIATE_TEST_SUITE_P(
    mainwindow, arrowtable,
    testing::Values(
        // As laid out for a 13-pixel font.
        arrowcase{0, grid, left, button}, arrowcase{0, grid, right, button},
        arrowcase{0, button, left, edit}, arrowcase{0, button, right, edit},
        arrowcase{0, button, up, grid}, arrowcase{0, button, down, grid},
        arrowcase{0, edit, left, button}, arrowcase{0, edit, right, button},
        arrowcase{0, edit, up, button}, arrowcase{0, edit, down, button},
        // A taller edit moves its centre below the button's: Down wraps to the grid.
        arrowcase{1, edit, down, grid}, arrowcase{1, edit, up, button},
        arrowcase{1, button, left, edit}, arrowcase{1, edit, left, button},
        // A shorter one moves it above: Up passes the button and reaches the grid.
        arrowcase{-2, edit, up, grid}, arrowcase{-2, edit, down, button},
        arrowcase{-2, button, right, edit}, arrowcase{-1, edit, up, button}));

TEST(arrowdistance, crossfactorsandwraparound) {
  focuscandidate f{0, 0, 10, 10};
  focuscandidate below{100, 50, 10, 10};  // no overlap on either axis
  // Right: below-right counts 20 per pixel across, plus the main offset.
  EXPECT_EQ(arrowdistance(f, below, right, {1000, 1000}), 50 * 20 + 100);
  // Left: the candidate lies behind, so the container's width is added, and
  // Left weights a positive cross offset by 30.
  EXPECT_EQ(arrowdistance(f, below, left, {1000, 1000}), 50 * 30 + (-100 + 1000));
  // Down and Up swap the axes; Up weights a positive cross offset by 30.
  EXPECT_EQ(arrowdistance(f, below, down, {1000, 1000}), 100 * 20 + 50);
  EXPECT_EQ(arrowdistance(f, below, up, {1000, 1000}), 100 * 30 + (-50 + 1000));
  focuscandidate above{-100, -50, 10, 10};
  EXPECT_EQ(arrowdistance(f, above, right, {1000, 1000}), 50 * 30 + (-100 + 1000));
  EXPECT_EQ(arrowdistance(f, above, left, {1000, 1000}), 50 * 20 + 100);
  // Centres truncate halves: 0 + 7/2 = 3 against 10 + 5/2 = 12.
  EXPECT_EQ(arrowdistance({0, 0, 7, 7}, {10, 0, 5, 7}, right, {0, 0}), 9);
}

TEST(arrowfocus, tiesgototheearlierandunfocusableareskipped) {
  std::array<focuscandidate, 3> w{focuscandidate{0, 0, 10, 10, 0, true, true, true},
                                  focuscandidate{20, 0, 10, 10, 0, true, true, true},
                                  focuscandidate{20, 0, 10, 10, 0, true, true, true}};
  EXPECT_EQ(arrowfocus(w, 0, right, {100, 100}), 1);
  w[1].canfocus = false;
  EXPECT_EQ(arrowfocus(w, 0, right, {100, 100}), 2);
  w[2].arrowfocus = false;
  EXPECT_EQ(arrowfocus(w, 0, right, {100, 100}), -1);
}

TEST(tabfocus, cyclesinbothdirectionsandskipsunfocusable) {
  auto w = mainwindow(0);
  EXPECT_EQ(firstfocus(w), grid);
  EXPECT_EQ(tabfocus(w, grid, false), button);
  EXPECT_EQ(tabfocus(w, button, false), edit);
  EXPECT_EQ(tabfocus(w, edit, false), grid);
  EXPECT_EQ(tabfocus(w, grid, true), edit);
  EXPECT_EQ(tabfocus(w, edit, true), button);
  w[button].canfocus = false;
  EXPECT_EQ(tabfocus(w, grid, false), edit);
  w[grid].tabfocus = false;
  EXPECT_EQ(firstfocus(w), edit);
  EXPECT_EQ(tabfocus(w, edit, false), edit);
}

TEST(firstfocus, lowesttaborderthentheearlierwidget) {
  std::array<focuscandidate, 3> w{focuscandidate{0, 0, 1, 1, 5, true, true, true},
                                  focuscandidate{0, 0, 1, 1, 2, true, true, true},
                                  focuscandidate{0, 0, 1, 1, 2, true, true, true}};
  EXPECT_EQ(firstfocus(w), 1);
  w[1].canfocus = false;
  EXPECT_EQ(firstfocus(w), 2);
  EXPECT_EQ(tabfocus(w, 2, false), 0);
  w[0].canfocus = w[2].canfocus = false;
  EXPECT_EQ(firstfocus(w), -1);
}

}  // namespace
