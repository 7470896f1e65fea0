/*
 * Hooks the toolkit's report of an unhandled exception into the run-time and writes it to standard
 * error, or leaves it to the run-time when that handle is absent.
 */
#include "gui/unhandledexcept.hpp"

#include <exception>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/raise.hpp"
#include "rtl/stdhandles.hpp"
#include "rtl/system.hpp"

void catchunhandledexcept() {
  if (!stderrhandlepresent()) {
    catchunhandledexception();
    return;
  }
  // Has a value only while the exception is being handled, hence the call from inside the catch
  // block.
  const std::exception_ptr object = std::current_exception();
  const raiserecord r = caughtraise(object);
  const std::vector<std::string> lines = unhandledreport(object, r.address, r.count, r.callers);
  std::string rest;
  for (size_t i = 1; i < lines.size(); ++i) rest += lines[i];
  // A failed write goes unnoticed; the exit code still tells.
  writestdhandle(2, lines[0]);
  writestdhandle(2, rest);
}

void initunhandledexcept() {
  setwindowprogram(true);
  unhandledexceptionhook = &catchunhandledexcept;
}
