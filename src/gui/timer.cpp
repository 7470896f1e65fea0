/*
 * Keeps the running timers in a list of plain pointers held by the application's timer service,
 * and fires those whose due time has passed. A timer enters the list when enabled and leaves it
 * when disabled or destroyed, with fenabled recording that it is listed. The loop asks timeout how
 * long it may sleep, then calls firedue.
 */
#include "gui/timer.hpp"

#include <algorithm>

#include "gui/application.hpp"

ttimer::ttimer(int intervalms, std::function<void()> ontimer, bool singleshot)
    : fontimer(std::move(ontimer)), finterval(std::max(0, intervalms)), fsingleshot(singleshot) {}

ttimer::~ttimer() { setenabled(false); }

void ttimer::setenabled(bool value) {
  if (value) {
    fdue = timerclock::now() + std::chrono::milliseconds(finterval);
    if (!fenabled && applicationexists()) application()->timers().add(*this);
    // Without an application there is no service to fire the timer, so it stays disabled.
    fenabled = applicationexists();
  } else if (fenabled) {
    fenabled = false;
    if (applicationexists()) application()->timers().remove(*this);
  }
}

void ttimer::setinterval(int ms) {
  finterval = std::max(0, ms);
  if (fenabled) fdue = timerclock::now() + std::chrono::milliseconds(finterval);
}

void ttimerservice::add(ttimer& timer) {
  if (std::find(ftimers.begin(), ftimers.end(), &timer) == ftimers.end()) ftimers.push_back(&timer);
}

void ttimerservice::remove(ttimer& timer) { std::erase(ftimers, &timer); }

int ttimerservice::timeout() const {
  if (ftimers.empty()) return -1;
  timerclock::time_point first = ftimers.front()->fdue;
  for (const ttimer* t : ftimers) first = std::min(first, t->fdue);
  // Rounded up, so that the wait does not end just before the due time: 0.3 ms left gives 1, not
  // 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - timerclock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

void ttimerservice::firedue() {
  const timerclock::time_point now = timerclock::now();
  std::vector<ttimer*> due;
  for (ttimer* t : ftimers)
    if (t->fdue <= now) due.push_back(t);
  std::stable_sort(due.begin(), due.end(),
                   [](const ttimer* a, const ttimer* b) { return a->fdue < b->fdue; });
  for (ttimer* t : due) {
    // A handler may stop or destroy timers that are still to come.
    if (std::find(ftimers.begin(), ftimers.end(), t) == ftimers.end()) continue;
    if (t->fsingleshot) {
      // Disabled before its handler runs, so the handler can enable the timer again.
      t->setenabled(false);
    } else {
      // The next firing counts from now, so a late loop does not fire twice.
      t->fdue = now + std::chrono::milliseconds(t->finterval);
    }
    if (t->fontimer) t->fontimer();
  }
}

void ttimerservice::stop() {
  // Cleared flags keep a later destructor from asking the service to remove the timer.
  for (ttimer* t : ftimers) t->fenabled = false;
  ftimers.clear();
}
