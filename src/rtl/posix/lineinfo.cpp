#include "rtl/lineinfo.hpp"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Made at its first use: a test may set it while the program's statics are made.
std::string& ownfolder() {
  static std::string folder = "src/app/";
  return folder;
}

bool isown(const char* file) { return file && std::string_view(file).starts_with(ownfolder()); }

std::string demangled(const char* name) {
  int status = -1;
  std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                &std::free);
  return status == 0 && d ? d.get() : name;
}

uintptr_t programbias() {
  uintptr_t bias = 0;
  // The first object listed is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<uintptr_t*>(data) = info->dlpi_addr;
        return 1;
      },
      &bias);
  return bias;
}

// The program's own file, and nothing else: the shared libraries are never
// reported, so their debug information is never looked for (reading libc's
// alone costs more than all the rest of a failed start).
class programdebuginfo {
 public:
  programdebuginfo() {
    static char* debugpath = nullptr;
    static const Dwfl_Callbacks callbacks = {
        .find_elf = nullptr,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = &debugpath,
    };
    fdwfl = dwfl_begin(&callbacks);
    if (!fdwfl) return;
    fmodule = dwfl_report_elf(fdwfl, "program", "/proc/self/exe", -1, programbias(), false);
    if (!fmodule || dwfl_report_end(fdwfl, nullptr, nullptr) != 0) fmodule = nullptr;
  }
  ~programdebuginfo() {
    if (fdwfl) dwfl_end(fdwfl);
  }
  programdebuginfo(const programdebuginfo&) = delete;
  programdebuginfo& operator=(const programdebuginfo&) = delete;

  bool lookup(uintptr_t address, lineinfo& info) {
    if (!fmodule) return false;
    Dwarf_Addr bias = 0;
    Dwarf_Die* cu = dwfl_module_addrdie(fmodule, address, &bias);
    if (!cu) return false;
    const Dwarf_Addr pc = address - bias;
    std::vector<Dwarf_Die> scopes;
    if (!findscopes(cu, pc, scopes)) return false;
    // Where the routine is written decides, not the unit it was compiled in:
    // a unit of the program's folder also holds the library templates it uses.
    if (!isown(dwarf_decl_file(&scopes.front()))) return false;
    info.routine = routinename(&scopes.front(), address);
    ownposition(cu, pc, scopes, info);
    return true;
  }

 private:
  // The routine that holds pc and, inside it, the blocks and inlined calls
  // that do, outermost first. Routines sit at the unit's top or inside
  // namespaces and classes.
  static bool findscopes(Dwarf_Die* parent, Dwarf_Addr pc, std::vector<Dwarf_Die>& scopes) {
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0) return false;
    const bool inroutine = !scopes.empty();
    do {
      switch (dwarf_tag(&child)) {
        case DW_TAG_namespace:
        case DW_TAG_class_type:
        case DW_TAG_structure_type:
        case DW_TAG_union_type:
          if (!inroutine && findscopes(&child, pc, scopes)) return true;
          break;
        case DW_TAG_subprogram:
          if (inroutine) break;
          [[fallthrough]];
        case DW_TAG_inlined_subroutine:
        case DW_TAG_lexical_block:
          if (dwarf_haspc(&child, pc) == 1) {
            scopes.push_back(child);
            findscopes(&child, pc, scopes);
            return true;
          }
          break;
        default: break;
      }
    } while (dwarf_siblingof(&child, &child) == 0);
    return false;
  }

  std::string routinename(Dwarf_Die* subprogram, uintptr_t address) const {
    if (const char* symbol = dwfl_module_addrname(fmodule, address)) {
      // A part or copy that the compiler split off (the cold path, a copy for
      // constant arguments) is still the routine the source names.
      std::string name = demangled(symbol);
      if (const size_t clone = name.find(" [clone "); clone != std::string::npos) name.resize(clone);
      return name;
    }
    const char* name = dwarf_diename(subprogram);
    return name ? name : "";
  }

  // The innermost position in the program's own files: the address's own line,
  // or, inside code inlined from elsewhere, the line of the call that brought
  // it in.
  static void ownposition(Dwarf_Die* cu, Dwarf_Addr pc, std::vector<Dwarf_Die>& scopes, lineinfo& info) {
    if (Dwarf_Line* line = dwarf_getsrc_die(cu, pc)) {
      int lineno = 0;
      const char* file = dwarf_linesrc(line, nullptr, nullptr);
      if (isown(file) && dwarf_lineno(line, &lineno) == 0) {
        info.file = file;
        info.line = lineno;
        return;
      }
    }
    Dwarf_Files* files = nullptr;
    size_t nfiles = 0;
    if (dwarf_getsrcfiles(cu, &files, &nfiles) != 0) return;
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
      if (dwarf_tag(&*scope) != DW_TAG_inlined_subroutine) continue;
      Dwarf_Attribute attr;
      Dwarf_Word fileindex = 0, lineno = 0;
      if (dwarf_formudata(dwarf_attr(&*scope, DW_AT_call_file, &attr), &fileindex) != 0 ||
          dwarf_formudata(dwarf_attr(&*scope, DW_AT_call_line, &attr), &lineno) != 0 || fileindex >= nfiles)
        continue;
      const char* file = dwarf_filesrc(files, fileindex, nullptr, nullptr);
      if (isown(file)) {
        info.file = file;
        info.line = int(lineno);
        return;
      }
    }
  }

  Dwfl* fdwfl = nullptr;
  Dwfl_Module* fmodule = nullptr;
};

}  // namespace

void setownsourcefolder(std::string folder) { ownfolder() = std::move(folder); }

bool getlineinfo(void* address, bool returnaddress, lineinfo& info) {
  info = {};
  if (!address) return false;
  static programdebuginfo debug;
  auto a = reinterpret_cast<uintptr_t>(address);
  // A return address may already lie in the next line, or the next routine
  // when the call was the last instruction of one that does not return.
  if (returnaddress) --a;
  return debug.lookup(a, info);
}
