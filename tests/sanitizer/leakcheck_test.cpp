// The leak check itself: the suppressions in lsan.supp must hide only the
// libraries' one-time set-up, never a leak that the program makes through
// them. The same program runs twice on a display of its own, once clean and
// once leaving an XGetAtomName result unfreed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

struct outcome {
  int status = -1;
  std::string output;
};

outcome run(const fwtest::xserver& server, const std::string& mode) {
  const std::string command = "DISPLAY=" + server.display() +
                              " ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:exitcode=23"
                              " LSAN_OPTIONS=suppressions=" SUPPRESSIONS ":print_suppressions=0 " XLEAKPROGRAM
                              " " + mode + " 2>&1";
  outcome o;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return o;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.output.append(buf, n);
  const int status = ::pclose(p);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

TEST(leakcheck, thesuppressionshidethesetupbutnotaleakthroughxlib) {
  FWTEST_NEED_PROGRAMS("Xvfb");
  fwtest::xserver server;
  const outcome clean = run(server, "clean");
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(clean.output.find("LeakSanitizer"), std::string::npos) << clean.output;

  const outcome leaked = run(server, "leak");
  EXPECT_EQ(leaked.status, 23) << leaked.output;
  EXPECT_NE(leaked.output.find("XGetAtomName"), std::string::npos) << leaked.output;
  // The atom name and nothing else: "WM_PROTOCOLS" and its terminator.
  EXPECT_NE(leaked.output.find("SUMMARY: AddressSanitizer: 13 byte(s) leaked in 1 allocation(s)."),
            std::string::npos)
      << leaked.output;
}

}  // namespace
