// Arbitrary bytes as the stored definition of a form. A read may fail only
// with the loader's own exceptions; anything else, a crash, a leak or a hang
// is a fault.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "classes/modules.hpp"
#include "rtl/exceptions.hpp"
#include "testcomponents.hpp"

namespace {

[[noreturn]] void fault(const char* what, const char* detail) {
  std::fprintf(stderr, "reader_fuzz: %s: %s\n", what, detail);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (testtree::registerclasses(), true);
  (void)registered;
  testtree::log().clear();

  std::vector<uint8_t> stream(data, data + size);
  testtree::registerform(testtree::record(stream));
  try {
    auto form = std::make_unique<testtree::tform>(nullptr);
  } catch (const EReadError&) {
  } catch (const EClassNotFound&) {
  } catch (const EComponentError&) {
  } catch (const Exception& e) {
    fault(e.classname(), e.message().c_str());
  }
  if (!modulelist().empty()) fault("module list", "a destroyed form is still registered");
  if (pendingfixupcount() != 0) fault("pending references", "left behind by a destroyed form");
  if (moduleloadlevel != 0 || globalloadedlist()) fault("module load", "not ended");
  return 0;
}
