#include "rtl/faults.hpp"

#include <fenv.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>

#include "rtl/raise.hpp"
#include "rtl/system.hpp"

namespace {

constexpr int fputraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
// Large enough for the unwinder and a sanitizer's bookkeeping on top of the handler.
constexpr size_t altstacksize = 256 * 1024;
// A fault this close below the stack pointer is a frame that did not fit.
constexpr uintptr_t overflowreach = 64 * 1024;

thread_local bool altstackset = false;

bool hitsstackguard(const siginfo_t* info, const ucontext_t* context) {
  const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
  const auto sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
  if (addr <= sp + 256 && sp - addr < overflowreach) return true;
  void* low = nullptr;
  void* high = nullptr;
  threadstack(low, high);
  const auto base = reinterpret_cast<uintptr_t>(low);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return base != 0 && addr < base + page && addr + 16 * page >= base;
}

void restorefpucontrol(const ucontext_t* context) {
  if (!context->uc_mcontext.fpregs) {
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(fputraps);
    return;
  }
  constexpr unsigned mxcsrflags = 0x3F;  // the sticky exception flags
  unsigned mxcsr = context->uc_mcontext.fpregs->mxcsr & ~mxcsrflags;
  unsigned short cw = context->uc_mcontext.fpregs->cwd;
  asm volatile("fnclex\n\tfldcw %0" : : "m"(cw));
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

void onfault(int signo, siginfo_t* info, void* ucontext) {
  auto* context = static_cast<ucontext_t*>(ucontext);
  const bool overflow = (signo == SIGSEGV || signo == SIGBUS) && hitsstackguard(info, context);
  const int number = faulterror(signo, info->si_code, overflow);
  void* address = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
  void* frame = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RBP]);
  // The handler leaves by raising, not by returning through the kernel: undo
  // what the delivery changed (the signal's mask, and the floating-point
  // control that a handler starts with), so that the next fault is caught and
  // the traps stay as the program had them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  restorefpucontrol(context);
  runerror(number, address, frame);
}

void setaltstack() {
  if (altstackset) return;
  // Owned by the thread for its whole life: a fault may come at any time.
  void* mem = mmap(nullptr, altstacksize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  stack_t st{};
  st.ss_sp = mem;
  st.ss_size = altstacksize;
  if (sigaltstack(&st, nullptr) == 0)
    altstackset = true;
  else
    munmap(mem, altstacksize);
}

}  // namespace

int faulterror(int signo, int code, bool stackoverflow) {
  switch (signo) {
    case SIGSEGV:
    case SIGBUS: return stackoverflow ? 202 : 216;
    case SIGILL: return code == ILL_PRVOPC ? 218 : 216;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
        case FPE_FLTDIV: return 200;
        case FPE_INTOVF: return 215;
        case FPE_FLTOVF: return 205;
        case FPE_FLTUND: return 206;
        case FPE_FLTSUB: return 201;
        default: return 207;  // FPE_FLTRES, FPE_FLTINV and whatever else
      }
    default: return 255;
  }
}

void installfaulthandlers() {
  setaltstack();
  struct sigaction sa {};
  sa.sa_sigaction = &onfault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int signo : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signo, &sa, nullptr);
  void* low = nullptr;
  void* high = nullptr;
  threadstack(low, high);  // learnt now, not first inside a handler
  feenableexcept(fputraps);
}
