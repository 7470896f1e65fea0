/*
 * Builds the report texts from two independent parts: a class line, found by rethrowing the
 * exception object and catching it by type, and back-trace lines, found by looking addresses up in
 * the line information. exceptiontext joins them into one string, while unhandledreport keeps them
 * as separate lines. The caller supplies the addresses, except for the overload that takes an
 * Exception, which uses the object's own record.
 */
#include "rtl/backtrace.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "rtl/exception.hpp"
#include "rtl/lineinfo.hpp"

namespace {

constexpr size_t maxlinelength = 255;
const char* const crlf = "\r\n";

}  // namespace

std::string hexaddress(void* address) {
  // Room for "$", two digits per byte and the terminating zero: 18 characters with 8-byte
  // pointers.
  char buf[2 + 2 * sizeof(void*)];
  std::snprintf(buf, sizeof buf, "$%0*" PRIXPTR, int(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(address));
  return buf;
}

std::string backtraceline(void* address, bool returnaddress) {
  std::string line = "  " + hexaddress(address);
  lineinfo info;
  if (getlineinfo(address, returnaddress, info)) {
    if (!info.routine.empty()) line += "  " + info.routine;
    if (!info.file.empty()) {
      if (!info.routine.empty()) line += ", ";
      if (info.line != 0) line += " line " + std::to_string(info.line);
      line += " of " + info.file;
    }
  }
  // The cut comes before the callers append CR LF, so even a shortened line keeps its ending.
  if (line.size() > maxlinelength) line.resize(maxlinelength);
  return line;
}

// An exception_ptr does not expose its object, so rethrowing is the way to reach the virtual
// classname. Anything else falls through the empty handler to the C++ type name.
std::string exceptionclassname(const std::exception_ptr& object) {
  if (!object) return {};
  try {
    std::rethrow_exception(object);
  } catch (const Exception& e) {
    return e.classname();
  } catch (...) {
  }
  const std::type_info* type = object.__cxa_exception_type();
  if (!type) return {};
  int status = -1;
  // Given no buffer, the demangler allocates the result with malloc, so it is released with free
  // once copied. If it fails, the mangled name is used.
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type->name();
  std::free(demangled);
  return name;
}

std::string exceptionclassline(const std::exception_ptr& object) {
  if (object) {
    try {
      std::rethrow_exception(object);
    } catch (const Exception& e) {
      return std::string(e.classname()) + " : " + e.message();
    } catch (...) {
    }
  }
  return "Exception object " + exceptionclassname(object) + " is not of class Exception.";
}

namespace {

// The raise address's line, then one for each caller, innermost first.
std::vector<std::string> backtracelines(void* address, int count, void* const* callers) {
  std::vector<std::string> lines{backtraceline(address, false) + crlf};
  // Bounds a count passed in from outside: -1 gives the raise line alone, 40 gives 16 callers.
  count = std::clamp(count, 0, Exception::maxcallers);
  for (int i = 0; i < count; ++i) lines.push_back(backtraceline(callers[i], true) + crlf);
  return lines;
}

std::string exceptiontext(const std::string& classline, void* address, int count, void* const* callers) {
  std::string text = "An exception occurred at " + hexaddress(address) + " :" + crlf;
  text += classline + crlf;
  for (const std::string& line : backtracelines(address, count, callers)) text += line;
  return text;
}

}  // namespace

std::string getexceptiontext(const std::exception_ptr& object, void* address, int count,
                             void* const* callers) {
  return exceptiontext(exceptionclassline(object), address, count, callers);
}

std::string getexceptiontext(const Exception& e) {
  return exceptiontext(std::string(e.classname()) + " : " + e.message(), e.raiseaddress(), e.callercount(),
                       e.calleraddresses());
}

std::vector<std::string> unhandledreport(const std::exception_ptr& object, void* address, int count,
                                         void* const* callers) {
  std::vector<std::string> lines;
  lines.push_back("An unhandled exception occurred at " + hexaddress(address) + " :" + crlf);
  lines.push_back(exceptionclassline(object) + crlf);
  for (std::string& line : backtracelines(address, count, callers)) lines.push_back(std::move(line));
  lines.push_back(crlf);
  return lines;
}
