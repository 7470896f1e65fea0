#include "rtl/processstart.hpp"

#include "rtl/system.hpp"

namespace {

bool secured = false;
bool stderrpresent = false;

// Before the constructors of every other file of the program.
__attribute__((constructor(101))) void atprocessstart() { secureprocessstart(); }

}  // namespace

void secureprocessstart() {
  if (secured) return;
  secured = true;
  stderrpresent = takeprocessstartsteps();
}

bool stderrhandlepresent() { return stderrpresent; }
