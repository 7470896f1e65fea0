#pragma once
// Routine and source position of a code address, from the program's own debug
// information, for the program's own routines only: those written in one
// folder of the source tree. Every other address (the platform's layers, the
// C++ and C run-times, any other library) has none, and no other library's
// debug information is ever read. The program's file is opened at the first
// lookup; when it cannot be read, every lookup of the run answers "nothing
// known".
#include <string>

struct lineinfo {
  std::string routine;  // empty when unknown
  std::string file;     // relative to the source tree; empty when unknown
  int line = 0;         // 0 when unknown
};

// True when the address lies in one of the program's own routines (the code
// at `address`, or the call just before it when `returnaddress` is set).
bool getlineinfo(void* address, bool returnaddress, lineinfo& info);

// The folder, relative to the source tree and ending in "/", whose routines
// are the program's own: "src/app/" unless set otherwise.
void setownsourcefolder(std::string folder);
