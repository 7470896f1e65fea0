#pragma once
// The toolkit's timers. They fire from the event loop, in the idle steps of
// a pass; the loop's wait is bounded by the next due time, so an idle
// program with no timer running sleeps until an event arrives.
#include <chrono>
#include <functional>
#include <vector>

using timerclock = std::chrono::steady_clock;

class ttimer {
 public:
  // intervalms: time from start (or from the last firing) to the next firing.
  explicit ttimer(int intervalms = 1000, std::function<void()> ontimer = {}, bool singleshot = false);
  ~ttimer();
  ttimer(const ttimer&) = delete;
  ttimer& operator=(const ttimer&) = delete;

  bool enabled() const { return fenabled; }
  // Enabling (again) starts the interval from now.
  void setenabled(bool value);
  int interval() const { return finterval; }
  void setinterval(int ms);
  void setontimer(std::function<void()> handler) { fontimer = std::move(handler); }
  bool singleshot() const { return fsingleshot; }

 private:
  friend class ttimerservice;
  std::function<void()> fontimer;
  timerclock::time_point fdue;
  int finterval;
  bool fsingleshot;
  bool fenabled = false;
};

class ttimerservice {
 public:
  void add(ttimer& timer);
  void remove(ttimer& timer);
  // Milliseconds until the first timer is due (0 when one is due now), or
  // -1 when no timer runs.
  int timeout() const;
  // Fires every timer that is due now, the earliest first; each fires at
  // most once per call. An exception of a handler leaves at once.
  void firedue();
  void stop();  // forgets every timer
  bool empty() const { return ftimers.empty(); }

 private:
  std::vector<ttimer*> ftimers;
};
