#pragma once
// What both benchmarks share: the environment's settings, the clocks, the
// one statistic (the median of the runs) and the line that prints a target
// as met or MISSED.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// The environment variable's value, empty when it is not set.
inline std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline double clockseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
inline double wallnow() { return clockseconds(CLOCK_MONOTONIC); }
inline double cpunow() { return clockseconds(CLOCK_PROCESS_CPUTIME_ID); }

// The median: robust against the odd run that another process on the
// machine slowed down, and the same statistic for every figure.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Collects the targets of one run; the program's exit status says whether
// all of them were met.
class targets {
 public:
  // Prints "what: figure <= limit met" or "... MISSED".
  void check(const std::string& what, double figure, double limit, const char* unit = "x") {
    const bool met = figure <= limit;
    if (!met) ++fmissed;
    std::printf("  %-48s %8.3f%s <= %.2f%s  %s\n", what.c_str(), figure, unit, limit, unit,
                met ? "met" : "MISSED");
  }
  int missed() const { return fmissed; }
  int exitstatus() const { return fmissed ? 1 : 0; }

 private:
  int fmissed = 0;
};

}  // namespace bench
