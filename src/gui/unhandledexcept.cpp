#include "gui/unhandledexcept.hpp"

#include <unistd.h>

#include <exception>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/raise.hpp"
#include "rtl/system.hpp"

namespace {

void writeall(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(2, text.data(), text.size());
    if (n <= 0) return;  // a failed write goes unnoticed; the exit code still tells
    text.remove_prefix(size_t(n));
  }
}

}  // namespace

void catchunhandledexcept() {
  if (!stderrhandlepresent()) {
    catchunhandledexception();
    return;
  }
  const std::exception_ptr object = std::current_exception();
  const raiserecord r = caughtraise(object);
  const std::vector<std::string> lines = unhandledreport(object, r.address, r.count, r.callers);
  std::string rest;
  for (size_t i = 1; i < lines.size(); ++i) rest += lines[i];
  writeall(lines[0]);
  writeall(rest);
}

void initunhandledexcept() {
  setwindowprogram(true);
  unhandledexceptionhook = &catchunhandledexcept;
}
