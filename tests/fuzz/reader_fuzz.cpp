// Arbitrary bytes as the stored definition of a form. A read may fail only
// with the loader's own exceptions; anything else, a crash, a leak or a hang
// is a fault. What a failed construction abandons (kept on purpose, as a
// program ends soon after) is freed after each run, so the fuzzer's memory
// stays what one run needs.
#include <memory>
#include <vector>

#include "aftereachrun.hpp"
#include "rtl/exceptions.hpp"
#include "testcomponents.hpp"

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
    fuzzrun::fault("reader_fuzz", e.classname(), e.message().c_str());
  }
  fuzzrun::aftereachrun("reader_fuzz");
  return 0;
}
