#include "rtl/system.hpp"

#include <clocale>
#include <cstdlib>
#include <exception>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/errorboxchannel.hpp"
#include "rtl/faults.hpp"
#include "rtl/processstart.hpp"
#include "rtl/raise.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/stdhandles.hpp"

int exitcode = 0;
int inoutres = 0;
unhandledhookty unhandledexceptionhook = &catchunhandledexception;
errorprocty errorproc = nullptr;

namespace {

bool windowprogram = false;
bool channelsopen = true;

// What the program's end must finalise, also when a run-time error ends it at once.
std::span<const unitinfo> programunits;
size_t initialisedunits = 0;

void writechannel(int fd, std::string_view text) {
  if (!channelsopen) return;
  if (windowprogram)
    errorboxchannel::write(text);
  else
    writestdhandle(fd, text);
}

// Inside the catch block of an exception that no handler is left for.
void reportunhandled() {
  exitcode = 217;
  try {
    unhandledexceptionhook();
  } catch (...) {
  }
}

void finaliseunits() {
  while (initialisedunits > 0) {
    const unitinfo& u = programunits[--initialisedunits];
    try {
      if (u.finalization) u.finalization();
    } catch (...) {
      // No handler is left above a finalisation: it is reported like one
      // that leaves the body.
      reportunhandled();
    }
  }
}

// Runs what is left of the program and ends it the way every program ends:
// an exception that leaves takes the unhandled-exception path, then the
// units are finalised and the text channels closed. Gives the exit code.
template <class Rest>
int runtoend(const Rest& rest) {
  try {
    rest();
  } catch (...) {
    reportunhandled();
  }
  finaliseunits();
  closetextchannels();
  return exitcode;
}

}  // namespace

std::vector<std::string>& commandline() {
  static std::vector<std::string> args;
  return args;
}

void setwindowprogram(bool value) { windowprogram = value; }
bool iswindowprogram() { return windowprogram; }
void writestdout(std::string_view text) { writechannel(1, text); }
void writestderr(std::string_view text) { writechannel(2, text); }

void closetextchannels() {
  if (!channelsopen) return;
  // Standard error first, standard output second; in a window program the
  // first close shows what is left and the second finds the buffer empty.
  if (windowprogram) errorboxchannel::close();
  channelsopen = false;
}

void catchunhandledexception() {
  const std::exception_ptr object = std::current_exception();
  const raiserecord r = caughtraise(object);
  for (const std::string& line : unhandledreport(object, r.address, r.count, r.callers))
    writestdout(line);
}

void runerror(int number, void* address, void* frame) {
  if (errorproc) errorproc(number, address, frame);
  // Last resort: no exception can be made of it; end the program here.
  exitcode = number;
  finaliseunits();
  const int maxlines = !windowprogram && stdoutisdevice() ? 9 : 257;
  std::vector<void*> frames(static_cast<size_t>(maxlines));
  const int n = walkcallers(frame, frames.data(), maxlines);
  writestdout("Runtime error " + std::to_string(number) + " at " + hexaddress(address) + "\r\n");
  writestdout(backtraceline(address, false) + "\r\n");
  for (int i = 0; i < n; ++i) writestdout(backtraceline(frames[size_t(i)], true) + "\r\n");
  writestdout("\r\n");
  closetextchannels();
  exitprocessnow(number);
}

int runprogram(int argc, char** argv, std::span<const unitinfo> units, void (*body)()) {
  secureprocessstart();
  commandline().assign(argv, argv + argc);
  // The system code page and the keyboard's input method are the locale's
  // character set; numbers and messages keep the C locale's forms.
  std::setlocale(LC_CTYPE, "");
  installfaulthandlers();
  errorproc = &runerrortoexcept;
  channelsopen = true;
  programunits = units;
  initialisedunits = 0;
  return runtoend([&] {
    for (const unitinfo& u : units) {
      if (u.initialization) u.initialization();
      ++initialisedunits;
    }
    body();
  });
}

void endprogram(const std::function<void()>& rest) { std::exit(runtoend(rest)); }
