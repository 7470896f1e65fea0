#pragma once
// Routine and source position of a code address, for the program's own
// routines only: those written in the folders that the build names for the
// program (src/app for fenwright). The build writes their line information
// into the finished program as a table (tools/linetable.py), so nothing is
// read at run time and the program needs no debug information; every other
// address (the platform's layers, the C++ and C run-times, any other library),
// and every address of a program without a table, has none.
#include <cstdint>
#include <string>

struct lineinfo {
  std::string routine;  // empty when unknown
  std::string file;     // relative to the source tree; empty when unknown
  int line = 0;         // 0 when unknown
};

// True when the address lies in one of the program's own routines (the code
// at `address`, or the call just before it when `returnaddress` is set).
bool getlineinfo(void* address, bool returnaddress, lineinfo& info);

// The address at which the program's image is loaded: the table's addresses
// count from it (one definition per platform).
uintptr_t programimagebase();
