/*
 * Follows saved frame pointers to collect return addresses, reading a frame only when it lies
 * within the thread's stack. The bounds are asked for once per thread and cached, even when
 * unknown; they then stay 0 and no address passes.
 */
#include "rtl/framechain.hpp"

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
    systemthreadstack(tstack.low, tstack.high);
  }
  return tstack;
}

}  // namespace

bool onthreadstack(uintptr_t address, size_t size) {
  const stackrange& stack = currentstack();
  return address >= stack.low && address + size <= stack.high;
}

__attribute__((no_sanitize_address)) int walkframechain(void* frame, void** callers, int max) {
  auto fp = reinterpret_cast<uintptr_t>(frame);
  int n = 0;
  while (n < max) {
    if (fp == 0 || fp % sizeof(void*) != 0 || !onthreadstack(fp, 2 * sizeof(void*))) break;
    void* const* f = reinterpret_cast<void* const*>(fp);
    if (!f[1]) break;
    callers[n++] = f[1];
    const auto next = reinterpret_cast<uintptr_t>(f[0]);
    // Callers' frames lie at higher addresses, so requiring progress ends the walk on a looping
    // chain.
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
