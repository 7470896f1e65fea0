/*
 * Picks the widget that gets the focus next and answers with its position in the given list, or -1
 * for none. Tab moves walk the positions sorted by tab order, while arrow moves score the
 * candidates by distance from the focused widget and take the lowest score. Nothing is kept
 * between calls.
 */
#include "gui/focusrules.hpp"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

bool tabbable(const focuscandidate& w) { return w.tabfocus && w.canfocus; }

// Positions in tab order; stable, so equal tab orders keep the container's order.
std::vector<int> taborderlist(std::span<const focuscandidate> widgets) {
  std::vector<int> order(widgets.size());
  for (size_t i = 0; i < widgets.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return widgets[static_cast<size_t>(a)].taborder < widgets[static_cast<size_t>(b)].taborder;
  });
  return order;
}

// Halves truncate towards zero, as integer division does.
int centre(int pos, int size) { return pos + size / 2; }

// Ranges that only touch do not overlap: 0 to 10 and 10 to 15 give false.
bool overlap(int a, int asize, int b, int bsize) { return a < b + bsize && b < a + asize; }

}  // namespace

int firstfocus(std::span<const focuscandidate> widgets) {
  for (int i : taborderlist(widgets))
    if (tabbable(widgets[static_cast<size_t>(i)])) return i;
  return -1;
}

int tabfocus(std::span<const focuscandidate> widgets, int current, bool backwards) {
  std::vector<int> order = taborderlist(widgets);
  const int n = static_cast<int>(order.size());
  if (n == 0) return -1;
  auto it = std::find(order.begin(), order.end(), current);
  // Without a current widget the search starts just outside the list.
  int pos = it == order.end() ? (backwards ? n : -1) : static_cast<int>(it - order.begin());
  // Step n comes back to the current widget, so it is the answer when no other widget can take the
  // focus.
  for (int step = 1; step <= n; ++step) {
    int p = backwards ? pos - step : pos + step;
    // The second modulo brings negative positions back into range: with n 3, going back from 0
    // gives -1, which becomes 2.
    p = ((p % n) + n) % n;
    int candidate = order[static_cast<size_t>(p)];
    if (tabbable(widgets[static_cast<size_t>(candidate)])) return candidate;
  }
  return -1;
}

// The distance is the travel between centres along the arrow's axis, plus a penalty for candidates
// that do not overlap the focused widget's row or column.
int arrowdistance(const focuscandidate& f, const focuscandidate& c, focusdirection direction,
                  const focuswrap& wrap) {
  const bool horizontal = direction == focusdirection::left || direction == focusdirection::right;
  const bool forwards = direction == focusdirection::right || direction == focusdirection::down;

  int cross = 0;
  bool crossoverlap = horizontal ? overlap(f.y, f.cy, c.y, c.cy) : overlap(f.x, f.cx, c.x, c.cx);
  if (!crossoverlap) {
    // A positive d lies below or to the right. For Right, a centre 10 lower costs 200 and one 10
    // higher costs 300.
    int d = horizontal ? centre(c.y, c.cy) - centre(f.y, f.cy)
                       : centre(c.x, c.cx) - centre(f.x, f.cx);
    // Right and Down favour candidates below or right of the focus, Up and Left
    // the ones above or left of it.
    if (forwards) cross = d > 0 ? d * 20 : d * -30;
    else cross = d > 0 ? d * 30 : d * -20;
  }

  int main = horizontal ? centre(c.x, c.cx) - centre(f.x, f.cx)
                        : centre(c.y, c.cy) - centre(f.y, f.cy);
  if (!forwards) main = -main;
  // A candidate behind the focus is reached by going round: with a wrap width of 400, one 50 to
  // the left costs Right 350.
  if (main < 0) main += horizontal ? wrap.width : wrap.height;
  return cross + main;
}

int arrowfocus(std::span<const focuscandidate> widgets, int current, focusdirection direction,
               const focuswrap& wrap) {
  // Without a valid current widget there is nothing to measure from.
  if (current < 0 || current >= static_cast<int>(widgets.size())) return -1;
  const focuscandidate& focused = widgets[static_cast<size_t>(current)];
  int best = -1;
  int bestdistance = INT_MAX;
  for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
    const focuscandidate& c = widgets[static_cast<size_t>(i)];
    if (i == current || !c.arrowfocus || !c.canfocus) continue;
    int d = arrowdistance(focused, c, direction, wrap);
    if (d < bestdistance) {  // strict: ties stay with the earlier widget
      bestdistance = d;
      best = i;
    }
  }
  return best;
}
