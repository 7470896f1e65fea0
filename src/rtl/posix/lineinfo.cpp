#include "rtl/lineinfo.hpp"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

class debuginfo {
 public:
  debuginfo() {
    static char* debugpath = nullptr;
    static const Dwfl_Callbacks callbacks = {
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = &debugpath,
    };
    fdwfl = dwfl_begin(&callbacks);
    if (!fdwfl) return;
    if (dwfl_linux_proc_report(fdwfl, getpid()) != 0 || dwfl_report_end(fdwfl, nullptr, nullptr) != 0) {
      dwfl_end(fdwfl);
      fdwfl = nullptr;
    }
  }
  ~debuginfo() {
    if (fdwfl) dwfl_end(fdwfl);
  }
  debuginfo(const debuginfo&) = delete;
  debuginfo& operator=(const debuginfo&) = delete;

  bool lookup(uintptr_t address, lineinfo& info) {
    if (!fdwfl) return false;
    Dwfl_Module* module = dwfl_addrmodule(fdwfl, address);
    if (!module) return false;
    Dwfl_Line* line = dwfl_module_getsrc(module, address);
    if (!line) return false;  // no line information: the address stands alone
    int lineno = 0;
    const char* file = dwfl_lineinfo(line, nullptr, &lineno, nullptr, nullptr, nullptr);
    if (file) info.file = file;
    info.line = lineno;
    if (const char* name = dwfl_module_addrname(module, address)) {
      int status = -1;
      char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
      info.routine = status == 0 && demangled ? demangled : name;
      std::free(demangled);
    }
    return true;
  }

 private:
  Dwfl* fdwfl = nullptr;
};

}  // namespace

bool getlineinfo(void* address, bool returnaddress, lineinfo& info) {
  info = {};
  if (!address) return false;
  static debuginfo debug;
  auto a = reinterpret_cast<uintptr_t>(address);
  // A return address may already lie in the next routine when the call was the
  // last instruction of a routine that does not return.
  if (returnaddress) --a;
  return debug.lookup(a, info);
}
