#pragma once
// What every fuzz target checks after a run: that the failed construction
// left no registration behind, and that what it abandoned is freed, so that
// the fuzzer's memory stays what one run needs.
#include <cstdio>
#include <cstdlib>

#include "classes/component.hpp"
#include "classes/modules.hpp"
#include "rtl/exception.hpp"

namespace fuzzrun {

[[noreturn]] inline void fault(const char* target, const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s: %s\n", target, what, detail);
  std::abort();
}

inline void aftereachrun(const char* target) {
  // Kept on purpose by the failed destruction, as a program ends soon after it.
  try {
    freeabandonedcomponents();
  } catch (const Exception& e) {
    fault(target, e.classname(), e.message().c_str());
  }
  if (!abandonedcomponents().empty()) fault(target, "abandoned components", "not freed");
  if (!modulelist().empty()) fault(target, "module list", "a destroyed form is still registered");
  if (pendingfixupcount() != 0) fault(target, "pending references", "left behind by a destroyed form");
  if (moduleloadlevel != 0 || globalloadedlist()) fault(target, "module load", "not ended");
}

}  // namespace fuzzrun
