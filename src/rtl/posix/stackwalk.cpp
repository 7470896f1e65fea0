// The callers of a routine on Linux (the frame chain of this ABI), the
// thread's stack, the program's image, and the program's hook into every
// throw.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "rtl/framechain.hpp"
#include "rtl/raise.hpp"

namespace {

using cxathrowty = void (*)(void*, std::type_info*, void (*)(void*));

cxathrowty realcxathrow() {
  static const cxathrowty real = [] {
    auto f = reinterpret_cast<cxathrowty>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!f) {
      std::fputs("fenwright: the C++ run-time's __cxa_throw was not found\n", stderr);
      std::abort();
    }
    return f;
  }();
  return real;
}

}  // namespace

void systemthreadstack(uintptr_t& low, uintptr_t& high) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* addr = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
    low = reinterpret_cast<uintptr_t>(addr);
    high = low + size;
  }
  pthread_attr_destroy(&attr);
}

int walkcallers(void* frame, void** callers, int max) { return walkframechain(frame, callers, max); }

bool inprogramimage(const void* address) {
  static const void* const programbase = [] {
    Dl_info program{};
    return dladdr(reinterpret_cast<void*>(&walkcallers), &program) != 0 ? program.dli_fbase : nullptr;
  }();
  Dl_info found{};
  return programbase && dladdr(address, &found) != 0 && found.dli_fbase == programbase;
}

// Every throw of the program comes here first (this definition in the program
// takes precedence over the C++ run-time's, and over a sanitizer's interceptor,
// which is the next one in line and still runs).
extern "C" __attribute__((noinline, noreturn)) void __cxa_throw(void* object, std::type_info* type,
                                                               void (*destructor)(void*)) {
  void* const* frame = static_cast<void* const*>(__builtin_frame_address(0));
  raisethrow(object, type, destructor, __builtin_return_address(0), frame[0]);
  realcxathrow()(object, type, destructor);
  __builtin_unreachable();
}
