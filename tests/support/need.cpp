/*
 * Collects the absent program names into one message and reads the environment on each call, so
 * the header's macros can choose between failing and skipping.
 */
#include "support/need.hpp"

#include <cstdlib>
#include <cstring>

#include "support/xserver.hpp"

namespace fwtest {

bool required() {
  // Only the exact value "1" counts.
  const char* v = std::getenv("FENWRIGHT_TEST_REQUIRE");
  return v && std::strcmp(v, "1") == 0;
}

std::string missingprograms(std::initializer_list<const char*> names) {
  std::string missing;
  for (const char* name : names)
    if (!programonpath(name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
  return missing;
}

}  // namespace fwtest
