#include "rtl/system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <exception>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/errorboxchannel.hpp"
#include "rtl/faults.hpp"
#include "rtl/raise.hpp"
#include "rtl/runerrors.hpp"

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

void writefd(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;  // nobody to tell; the exit code still tells the failure
    text.remove_prefix(size_t(n));
  }
}

void writechannel(int fd, std::string_view text) {
  if (!channelsopen) return;
  if (windowprogram)
    errorboxchannel::write(text);
  else
    writefd(fd, text);
}

void finaliseunits() {
  while (initialisedunits > 0) {
    const unitinfo& u = programunits[--initialisedunits];
    try {
      if (u.finalization) u.finalization();
    } catch (...) {
      // No handler is left above a finalisation: it is reported like one
      // that leaves the body.
      exitcode = 217;
      try {
        unhandledexceptionhook();
      } catch (...) {
      }
    }
  }
}

bool teststderr() {
  if (fcntl(2, F_GETFD) != -1) return true;
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0 && fd != 2) close(fd);  // 0 or 1 were closed as well; leave them be
  return false;
}

// Before main: the program's first files and connections come later.
const bool stderrpresent = teststderr();

bool stdoutisdevice() {
  struct stat st;
  return !windowprogram && fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

std::vector<std::string>& commandline() {
  static std::vector<std::string> args;
  return args;
}

bool stderrhandlepresent() { return stderrpresent; }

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
  const int maxlines = stdoutisdevice() ? 9 : 257;
  std::vector<void*> frames(static_cast<size_t>(maxlines));
  const int n = walkcallers(frame, frames.data(), maxlines);
  writestdout("Runtime error " + std::to_string(number) + " at " + hexaddress(address) + "\r\n");
  writestdout(backtraceline(address, false) + "\r\n");
  for (int i = 0; i < n; ++i) writestdout(backtraceline(frames[size_t(i)], true) + "\r\n");
  writestdout("\r\n");
  closetextchannels();
  _exit(number);
}

int runprogram(int argc, char** argv, std::span<const unitinfo> units, void (*body)()) {
  commandline().assign(argv, argv + argc);
  // The system code page and the keyboard's input method are the locale's
  // character set; numbers and messages keep the C locale's forms.
  std::setlocale(LC_CTYPE, "");
  installfaulthandlers();
  errorproc = &runerrortoexcept;
  channelsopen = true;
  programunits = units;
  initialisedunits = 0;
  try {
    for (const unitinfo& u : units) {
      if (u.initialization) u.initialization();
      ++initialisedunits;
    }
    body();
  } catch (...) {
    exitcode = 217;
    try {
      unhandledexceptionhook();
    } catch (...) {
    }
  }
  finaliseunits();
  closetextchannels();
  return exitcode;
}
