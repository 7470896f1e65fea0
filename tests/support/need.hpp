#pragma once
// What a test needs of the machine: programs on the path, a server, a build.
// Under scripts/test, which exports FENWRIGHT_TEST_REQUIRE=1, a test that
// lacks one fails and names what is missing; in a developer's own ctest run
// it is skipped, with the same words.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace fwtest {

// Whether missing pieces fail the test (FENWRIGHT_TEST_REQUIRE=1).
bool required();
// The names of those programs that are not on the path, separated by ", ";
// empty when all are there.
std::string missingprograms(std::initializer_list<const char*> names);

}  // namespace fwtest

// Ends the calling function (a fixture's SetUp, a test, or a helper whose
// caller checks HasFatalFailure() || IsSkipped()) unless `present` holds;
// `what` names what is missing.
#define FWTEST_NEED(present, what)                                                           \
  do {                                                                                        \
    if (!(present)) {                                                                         \
      if (::fwtest::required()) GTEST_FAIL() << "missing: " << what;                          \
      GTEST_SKIP() << "missing: " << what;                                                    \
    }                                                                                         \
  } while (0)

// The same for programs that must be on the path.
#define FWTEST_NEED_PROGRAMS(...)                                                    \
  do {                                                                               \
    const std::string fwtest_missing = ::fwtest::missingprograms({__VA_ARGS__});    \
    FWTEST_NEED(fwtest_missing.empty(), fwtest_missing << " (not on the path)");     \
  } while (0)
