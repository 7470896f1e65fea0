#include "rtl/system.hpp"

#include <unistd.h>

#include <exception>
#include <string>

#include "rtl/exception.hpp"

int exitcode = 0;
unhandledhookty unhandledexceptionhook = &catchunhandledexception;

std::vector<std::string>& commandline() {
  static std::vector<std::string> args;
  return args;
}

void catchunhandledexception() {
  std::string report = "An unhandled exception occurred\r\n";
  try {
    throw;
  } catch (const Exception& e) {
    report += std::string(e.classname()) + " : " + e.message() + "\r\n";
  } catch (...) {
  }
  report += "\r\n";
  if (write(2, report.data(), report.size()) < 0) {
    // nothing to be done: the exit code still tells the failure
  }
}

int runprogram(int argc, char** argv, std::span<const unitinfo> units, void (*body)()) {
  commandline().assign(argv, argv + argc);
  size_t initialised = 0;
  try {
    for (const unitinfo& u : units) {
      if (u.initialization) u.initialization();
      ++initialised;
    }
    body();
  } catch (...) {
    exitcode = 217;
    try {
      unhandledexceptionhook();
    } catch (...) {
    }
  }
  while (initialised > 0) {
    const unitinfo& u = units[--initialised];
    try {
      if (u.finalization) u.finalization();
    } catch (...) {
      if (exitcode == 0) exitcode = 217;
    }
  }
  return exitcode;
}
