// The callers of a routine on Windows, the thread's stack, and the program's
// hook into every throw. On 32-bit x86 the frame chain is the ABI's; on
// 64-bit x86 a frame pointer may point anywhere into its frame, so the
// operating system's unwinder walks the frames from their unwind tables.
#include <windows.h>

#include <cstdint>
#include <utility>
#include <typeinfo>

#include "rtl/framechain.hpp"
#include "rtl/raise.hpp"

void systemthreadstack(uintptr_t& low, uintptr_t& high) {
  ULONG_PTR l = 0, h = 0;
  GetCurrentThreadStackLimits(&l, &h);
  low = l;
  high = h;
}

#if defined(__x86_64__)

// `frame` is the stack pointer inside the routine whose callers are wanted.
// The walk unwinds from here, passes the frames below it (the run-time's own
// on the way here), and collects the return address of every frame above it.
int walkcallers(void* frame, void** callers, int max) {
  const auto target = reinterpret_cast<uintptr_t>(frame);
  if (!onthreadstack(target, sizeof(void*))) return 0;
  CONTEXT context{};
  RtlCaptureContext(&context);
  int n = 0;
  bool found = false;
  // Bounded: a damaged stack can't keep the walk going.
  for (int step = 0; step < 1024 && n < max; ++step) {
    const DWORD64 pc = context.Rip;
    const DWORD64 sp = context.Rsp;
    if (!pc || !onthreadstack(uintptr_t(sp), sizeof(void*))) break;
    if (found) callers[n++] = reinterpret_cast<void*>(pc);
    if (sp >= target) found = true;
    DWORD64 imagebase = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(pc, &imagebase, nullptr);
    if (function) {
      void* handlerdata = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, imagebase, pc, function, &context, &handlerdata, &establisher,
                       nullptr);
    } else {
      // A leaf routine: its return address is on top of its stack.
      context.Rip = *reinterpret_cast<DWORD64*>(sp);
      context.Rsp = sp + sizeof(DWORD64);
    }
    if (context.Rsp <= sp) break;  // the frames stop rising
  }
  return n;
}

#else

int walkcallers(void* frame, void** callers, int max) { return walkframechain(frame, callers, max); }

#endif

bool inprogramimage(const void* address) {
  static const auto [low, high] = [] {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return std::pair{reinterpret_cast<uintptr_t>(base),
                     reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.SizeOfImage};
  }();
  const auto a = reinterpret_cast<uintptr_t>(address);
  return a >= low && a < high;
}

// Every throw of the program comes here first: the linker sends the program's
// calls of __cxa_throw, and the C++ run-time's own, to this wrapper.
extern "C" [[noreturn]] void __real___cxa_throw(void* object, std::type_info* type,
                                                throwdestructor destructor);

extern "C" __attribute__((noinline, noreturn)) void __wrap___cxa_throw(void* object, std::type_info* type,
                                                                      throwdestructor destructor) {
#if defined(__x86_64__)
  // The thrower's stack pointer: where this call returns to.
  void* frame = __builtin_dwarf_cfa();
#else
  void* frame = static_cast<void* const*>(__builtin_frame_address(0))[0];
#endif
  raisethrow(object, type, destructor, __builtin_return_address(0), frame);
  __real___cxa_throw(object, type, destructor);
}
