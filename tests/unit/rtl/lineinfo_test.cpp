// Which addresses get line information: only routines written in the
// program's own folder (here the build's table names this test's folder), named
// as the source tree names their files; everything else prints as the address
// alone, and looking it up reads no file at all.
#include <dirent.h>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/lineinfo.hpp"

namespace {

void* noted = nullptr;
int notedline = 0;

__attribute__((noinline)) void notecaller() {
  noted = __builtin_return_address(0);
  asm volatile("");
}
__attribute__((noinline)) void notecallerof(int) { notecaller(); }

__attribute__((noinline)) void ownroutine() {
  notedline = __LINE__ + 1;
  notecaller();
  asm volatile("");  // keeps the call from becoming a jump
}

// The call to notecallerof sits inside the library's algorithm, inlined here:
// the line is that of the own call that brought the library's code in.
__attribute__((noinline, flatten)) void ownroutinecallingthroughlibrary() {
  static const int one[] = {1};
  notedline = __LINE__ + 1;
  std::for_each(std::begin(one), std::end(one), &notecallerof);
  asm volatile("");
}

std::string line(void* address) { return backtraceline(address, false); }

TEST(lineinfo, own_routines_are_named_with_their_line_and_the_file_as_the_tree_names_it) {
  ownroutine();
  EXPECT_EQ(backtraceline(noted, true), line(noted).substr(0, 2 + 1 + 2 * sizeof(void*)) +
                                            "  (anonymous namespace)::ownroutine(),  line " +
                                            std::to_string(notedline) + " of tests/unit/rtl/lineinfo_test.cpp");
  ownroutinecallingthroughlibrary();
  EXPECT_THAT(backtraceline(noted, true),
              ::testing::EndsWith("  (anonymous namespace)::ownroutinecallingthroughlibrary(),  line " +
                                  std::to_string(notedline) + " of tests/unit/rtl/lineinfo_test.cpp"));
}

TEST(lineinfo, every_other_address_stands_alone) {
  void (*const librarytemplate)(int*, int*) = &std::sort<int*>;  // made in this unit, written elsewhere
  const struct {
    const char* what;
    void* address;
  } others[] = {
      {"another layer of the program", reinterpret_cast<void*>(&hexaddress)},
      {"a library template instantiated in an own unit", reinterpret_cast<void*>(librarytemplate)},
      {"the C library", dlsym(RTLD_DEFAULT, "write")},
      {"the C++ library", dlsym(RTLD_DEFAULT, "__cxa_demangle")},
      {"no code at all", reinterpret_cast<void*>(&noted)},
  };
  for (const auto& o : others) {
    ASSERT_NE(o.address, nullptr) << o.what;
    for (bool returnaddress : {false, true})
      EXPECT_EQ(backtraceline(o.address, returnaddress), "  " + hexaddress(o.address)) << o.what;
  }
}

// The program's mapped files and open descriptors.
std::set<std::string> filesinuse() {
  std::set<std::string> files;
  std::ifstream maps("/proc/self/maps");
  for (std::string l; std::getline(maps, l);)
    if (const size_t slash = l.find('/'); slash != std::string::npos) files.insert(l.substr(slash));
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(fds)) {
      char target[4096];
      const ssize_t n = readlinkat(dirfd(fds), e->d_name, target, sizeof target);
      if (n > 0 && target[0] == '/') files.insert(std::string(target, size_t(n)));
    }
    closedir(fds);
  }
  return files;
}

TEST(lineinfo, looking_up_addresses_opens_and_maps_no_file) {
  const std::set<std::string> before = filesinuse();
  ownroutine();
  line(noted);
  for (const char* name : {"write", "malloc", "__cxa_demangle"}) line(dlsym(RTLD_DEFAULT, name));
  EXPECT_EQ(filesinuse(), before);
}

}  // namespace
