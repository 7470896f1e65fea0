#pragma once
// The run-time's program start and end: initialisation of the units in a fixed
// order, the program body, the report of an exception that leaves the body,
// finalisation of the initialised units in reverse order, the exit code; the
// standard text channels, and run-time errors.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One initialisation step of start-up, with the finalisation that undoes it.
struct unitinfo {
  const char* name;
  void (*initialization)();  // may be null
  void (*finalization)();    // may be null
};

// Runs the program: installs the fault handlers and the run-time error hook,
// then the units' initialisation in the given order, the body, then the
// finalisation of every unit whose initialisation completed, in reverse order,
// and closes the standard text channels. An exception that leaves an
// initialisation step or the body goes to the unhandled-exception hook and sets
// the exit code to 217. Returns the exit code.
int runprogram(int argc, char** argv, std::span<const unitinfo> units, void (*body)());

// Ends the program from inside its body, as if the body had returned after
// running `rest`: an exception that leaves `rest` takes the unhandled-exception
// path, then the units are finalised, the text channels closed, and the
// process ends with the exit code. For an operating system that ends the
// process as soon as the program has answered it.
[[noreturn]] void endprogram(const std::function<void()>& rest);

// The process's exit code, 0 until something sets it.
extern int exitcode;

// The command line, as the run-time keeps it; the toolkit may remove the
// arguments it consumed.
std::vector<std::string>& commandline();

// Called from inside a catch block for an exception that found no handler; it
// may rethrow to inspect the object. The toolkit installs its own at start-up.
using unhandledhookty = void (*)();
extern unhandledhookty unhandledexceptionhook;
// The run-time library's own report of an unhandled exception: written line by
// line to the standard output text channel.
void catchunhandledexception();

// Whether the process has a standard-error handle: descriptor 2 was open when
// the process started (see processstart.hpp; a closed one is filled at once).
bool stderrhandlepresent();

// Standard text channels. A console program writes them to descriptors 1 and
// 2; a window program has no console, and both go into the error-box channel.
void setwindowprogram(bool windowprogram);
bool iswindowprogram();
void writestdout(std::string_view text);
void writestderr(std::string_view text);
// Flushes and closes standard error first, then standard output.
void closetextchannels();

// Run-time errors. `errorproc` turns one into an exception (runerrortoexcept,
// installed at program start); without it the error ends the program at once
// with the last-resort report and the error number as exit code.
using errorprocty = void (*)(int number, void* address, void* frame);
extern errorprocty errorproc;
[[noreturn]] void runerror(int number, void* address, void* frame);

// The pending result of the last file operation; 0 when none.
extern int inoutres;
