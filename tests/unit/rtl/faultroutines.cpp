#include "faultroutines.hpp"

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "rtl/faults.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/system.hpp"

namespace faulting {

namespace {

volatile int intsink;
volatile double floatsink;
// Called through a variable, so that the compiler cannot prove that the
// recursion raises nothing and drop the handlers around it.
int (*volatile next)(int) = &recurse;

}  // namespace

// The sanitizer would stop at the faulting operations before the processor does.
__attribute__((noinline, no_sanitize("undefined"))) void writenull() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) void dividebyzero() {
  volatile int zero = 0;
  intsink = 7 / zero;
}

__attribute__((noinline)) void overflowfloat() {
  volatile double big = DBL_MAX;
  floatsink = big * 4.0;
}

__attribute__((noinline)) int recurse(int n) {
  volatile char pad[512];
  pad[0] = char(n);
  return next(n + 1) + pad[0];
}

__attribute__((noinline)) void allocatetoomuch() {
  volatile size_t count = SIZE_MAX / 2;
  delete[] new int[count];
}

}  // namespace faulting

void faultsfixture::SetUp() {
  installfaulthandlers();
  errorproc = &runerrortoexcept;
}

void faultsfixture::TearDown() { errorproc = nullptr; }

const Exception* objectof(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    return &e;
  } catch (...) {
  }
  return nullptr;
}
