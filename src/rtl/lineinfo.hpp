#pragma once
// Routine and source position of a code address, from the build's debug
// information. Read once per run; when it cannot be read at all, every later
// lookup of the run answers "nothing known".
#include <string>

struct lineinfo {
  std::string routine;  // empty when unknown
  std::string file;     // empty when unknown
  int line = 0;         // 0 when unknown
};

// True when debug information covers the address (the code at `address`, or the
// call just before it when `returnaddress` is set).
bool getlineinfo(void* address, bool returnaddress, lineinfo& info);
