// The frame chain of this ABI, the thread's stack, and the program's hook into
// every throw.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "rtl/raise.hpp"

namespace {

struct stackrange {
  uintptr_t low = 0;
  uintptr_t high = 0;
  bool known = false;
};

thread_local stackrange tstack;

const stackrange& currentstack() {
  if (!tstack.known) {
    tstack.known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        tstack.low = reinterpret_cast<uintptr_t>(addr);
        tstack.high = tstack.low + size;
      }
      pthread_attr_destroy(&attr);
    }
  }
  return tstack;
}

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

__attribute__((no_sanitize_address)) int walkcallers(void* frame, void** callers, int max) {
  const stackrange& stack = currentstack();
  auto fp = reinterpret_cast<uintptr_t>(frame);
  int n = 0;
  while (n < max) {
    if (fp == 0 || fp % sizeof(void*) != 0 || fp < stack.low ||
        fp + 2 * sizeof(void*) > stack.high)
      break;
    void* const* f = reinterpret_cast<void* const*>(fp);
    if (!f[1]) break;
    callers[n++] = f[1];
    const auto next = reinterpret_cast<uintptr_t>(f[0]);
    if (next <= fp) break;
    fp = next;
  }
  return n;
}

void threadstack(void*& low, void*& high) {
  const stackrange& s = currentstack();
  low = reinterpret_cast<void*>(s.low);
  high = reinterpret_cast<void*>(s.high);
}

bool inprogramimage(const void* address) {
  Dl_info program{}, found{};
  return dladdr(reinterpret_cast<void*>(&walkcallers), &program) != 0 && dladdr(address, &found) != 0 &&
         found.dli_fbase == program.dli_fbase;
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
