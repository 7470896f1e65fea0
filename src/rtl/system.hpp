#pragma once
// The run-time's program start and end: initialisation of the units in a fixed
// order, the program body, the report of an exception that leaves the body,
// finalisation of the initialised units in reverse order, the exit code.
#include <span>
#include <string>
#include <vector>

// One initialisation step of start-up, with the finalisation that undoes it.
struct unitinfo {
  const char* name;
  void (*initialization)();  // may be null
  void (*finalization)();    // may be null
};

// Runs the program: units' initialisation in the given order, body, then the
// finalisation of every unit whose initialisation completed, in reverse order.
// An exception that leaves an initialisation step or the body goes to the
// unhandled-exception hook and sets the exit code to 217. Returns the exit code.
int runprogram(int argc, char** argv, std::span<const unitinfo> units, void (*body)());

// The process's exit code, 0 until something sets it.
extern int exitcode;

// The command line, as the run-time keeps it; the toolkit may remove the
// arguments it consumed.
std::vector<std::string>& commandline();

// Called from inside a catch block for an exception that found no handler; it
// may rethrow to inspect the object. The toolkit installs its own at start-up.
using unhandledhookty = void (*)();
extern unhandledhookty unhandledexceptionhook;
// The run-time library's own report of an unhandled exception.
void catchunhandledexception();
