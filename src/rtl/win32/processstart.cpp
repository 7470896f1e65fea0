#include "rtl/processstart.hpp"

#include <windows.h>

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
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  stderrpresent = h != nullptr && h != INVALID_HANDLE_VALUE;
}

bool stderrhandlepresent() { return stderrpresent; }
