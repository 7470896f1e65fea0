#pragma once
// The rules that choose which widget of a container receives the keyboard
// focus: first focus, Tab order and the arrow-key search. They work on plain
// descriptions of the widgets, so the window's focus handling and the tests
// share one implementation.
#include <span>

enum class focusdirection { left, right, up, down };

// One widget of a container, in the container's order.
struct focuscandidate {
  // The widget's client area (inside its frame), in container coordinates.
  int x = 0, y = 0, cx = 0, cy = 0;
  int taborder = 0;
  bool tabfocus = false;    // takes the focus by Tab
  bool arrowfocus = false;  // takes the focus by arrow keys
  bool canfocus = false;    // visible and enabled
};

// The container's client size plus its frame thickness on each axis: the
// distance by which the arrow search wraps around.
struct focuswrap {
  int width = 0;
  int height = 0;
};

// The widget that gets the focus when a window becomes active without one:
// the lowest tab order among Tab-focusable widgets that can take it, ties to
// the earlier widget. -1 when there is none.
int firstfocus(std::span<const focuscandidate> widgets);

// The next (or, backwards, previous) Tab-focusable widget after current in
// tab order, wrapping around. -1 when no other widget qualifies; current
// itself when it is the only one.
int tabfocus(std::span<const focuscandidate> widgets, int current, bool backwards);

// The arrow-key search distance from the focused client rectangle to a
// candidate's.
int arrowdistance(const focuscandidate& focused, const focuscandidate& candidate,
                  focusdirection direction, const focuswrap& wrap);

// The nearest other arrow-focusable widget in the direction; -1 when none.
int arrowfocus(std::span<const focuscandidate> widgets, int current, focusdirection direction,
               const focuswrap& wrap);
