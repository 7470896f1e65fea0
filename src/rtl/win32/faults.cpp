// Processor faults on Windows. A vectored exception handler sees a fault of
// the program's own code before any frame's handler does (the window system
// would otherwise swallow faults inside its callbacks), and makes the faulting
// thread continue as if the faulting instruction had called the raise: the
// exception then unwinds from the faulting routine like any other. Faults in
// other modules take their own handlers' way; the top-level filter turns
// those that nobody handles into run-time errors the same way.
#include <windows.h>

#include <cstdint>

#include "rtl/faults.hpp"
#include "rtl/raise.hpp"
#include "rtl/system.hpp"

namespace {

// Room the operating system keeps for handling a stack overflow: the raise
// and the unwinder run on what is left of the overflowed stack.
constexpr ULONG overflowreserve = 64 * 1024;

PVOID vectoredhandler = nullptr;

bool isprocessorfault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: return true;
    default: return false;
  }
}

// Both floating-point units, SSE and x87, trap on invalid operation, division
// by zero and overflow. Each keeps its own masks and flags in the same order
// (invalid, denormal, zero divide, overflow, underflow, inexact): in the low
// six bits of the x87 control and status words, and of MXCSR's flags, its
// masks seven bits higher. The x87 unit is used beside SSE on both
// processors: for long double, and by the 32-bit calling convention, which
// returns floating-point results on the x87 stack.
constexpr unsigned fpinvalid = 0x01, fpdenormal = 0x02, fpzerodivide = 0x04, fpoverflow = 0x08,
                   fpunderflow = 0x10, fpinexact = 0x20;
constexpr unsigned fpall = 0x3F;
constexpr unsigned fpmasked = fpdenormal | fpunderflow | fpinexact;
constexpr unsigned mxcsrmaskshift = 7;

unsigned short x87controlword() {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

unsigned mxcsr() {
  unsigned v;
  asm volatile("stmxcsr %0" : "=m"(v));
  return v;
}

void unmasktraps() {
  asm volatile("fnclex");
  const unsigned short cw = (x87controlword() & ~fpall) | fpmasked;
  asm volatile("fldcw %0" : : "m"(cw));
  const unsigned csr = (mxcsr() & ~(fpall | fpall << mxcsrmaskshift)) | fpmasked << mxcsrmaskshift;
  asm volatile("ldmxcsr %0" : : "m"(csr));
}

// The SSE unit's status and control in a fault's context.
DWORD& contextmxcsr(CONTEXT& c) {
#if defined(__x86_64__)
  return c.MxCsr;
#else
  // The FXSAVE image: MXCSR at byte 24.
  return *reinterpret_cast<DWORD*>(c.ExtendedRegisters + 24);
#endif
}

bool hasmxcsr(const CONTEXT& c) {
#if defined(__x86_64__)
  (void)c;
  return true;
#else
  return (c.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS;
#endif
}

// 32-bit Windows reports a fault of the SSE unit as "multiple faults" (or
// traps), whichever condition it was: that stands in MXCSR, an unmasked flag
// that is set, taken in the processor's own order of precedence.
DWORD floatingpointcode(const EXCEPTION_RECORD& r, CONTEXT& c) {
  if (r.ExceptionCode != STATUS_FLOAT_MULTIPLE_FAULTS && r.ExceptionCode != STATUS_FLOAT_MULTIPLE_TRAPS)
    return r.ExceptionCode;
  if (!hasmxcsr(c)) return r.ExceptionCode;
  const DWORD csr = contextmxcsr(c);
  const DWORD raised = csr & ~(csr >> mxcsrmaskshift) & fpall;
  if (raised & fpinvalid) return EXCEPTION_FLT_INVALID_OPERATION;
  if (raised & fpdenormal) return EXCEPTION_FLT_DENORMAL_OPERAND;
  if (raised & fpzerodivide) return EXCEPTION_FLT_DIVIDE_BY_ZERO;
  if (raised & fpoverflow) return EXCEPTION_FLT_OVERFLOW;
  if (raised & fpunderflow) return EXCEPTION_FLT_UNDERFLOW;
  if (raised & fpinexact) return EXCEPTION_FLT_INEXACT_RESULT;
  return r.ExceptionCode;
}

// The raise continues with the floating-point state the program had, less
// the exception flags that the fault left behind (an x87 one would fire again
// at the next floating-point instruction), and with the x87 register stack
// empty, as it is at every call: what the abandoned routines left there would
// otherwise fill its eight places, fault after fault, until a load overflows
// it.
void resetfloatingpointstate(CONTEXT& c) {
  // Exception flags, stack fault, summary, the top of the stack and busy.
  constexpr WORD x87status = 0xB8FF;
#if defined(__x86_64__)
  c.FltSave.MxCsr &= ~fpall;
  c.FltSave.StatusWord &= WORD(~x87status);
  c.FltSave.TagWord = 0;  // the FXSAVE form: one bit a register, 0 for empty
#else
  c.FloatSave.StatusWord &= ~DWORD(x87status);
  c.FloatSave.TagWord |= 0xFFFF;  // two bits a register, 11 for empty
  if (hasmxcsr(c)) {
    // The FXSAVE image of the same state: status word at byte 2, tags at 4.
    auto& status = *reinterpret_cast<WORD*>(c.ExtendedRegisters + 2);
    status &= WORD(~x87status);
    c.ExtendedRegisters[4] = 0;
  }
#endif
  if (hasmxcsr(c)) contextmxcsr(c) &= ~fpall;
}

}  // namespace

// Entered as if called from the faulting instruction, with the error number,
// the fault's address and the faulting routine's frame in registers; calls
// raisefault with a stack aligned as the ABI wants, whatever the faulting
// routine's stack was.
extern "C" void faultraiseentry();
extern "C" [[noreturn]] void raisefault(int number, void* address, void* frame) {
  runerror(number, address, frame);
}

#if defined(__x86_64__)
asm(R"(
  .text
  .globl faultraiseentry
  .def faultraiseentry; .scl 2; .type 32; .endef
  .seh_proc faultraiseentry
faultraiseentry:
  pushq %rbp
  .seh_pushreg %rbp
  movq %rsp, %rbp
  .seh_setframe %rbp, 0
  .seh_endprologue
  andq $-16, %rsp
  subq $32, %rsp
  call raisefault
  int3
  .seh_endproc
)");
#else
asm(R"(
  .text
  .globl _faultraiseentry
  .def _faultraiseentry; .scl 2; .type 32; .endef
_faultraiseentry:
  .cfi_startproc
  pushl %ebp
  .cfi_def_cfa_offset 8
  .cfi_offset %ebp, -8
  movl %esp, %ebp
  .cfi_def_cfa_register %ebp
  andl $-16, %esp
  subl $16, %esp
  movl %eax, 0(%esp)
  movl %edx, 4(%esp)
  movl %ecx, 8(%esp)
  call _raisefault
  ud2
  .cfi_endproc
)");
#endif

namespace {

// Makes the thread go on in faultraiseentry, with a return address one past
// the faulting instruction's first byte: an unwinder looks up the instruction
// before a return address, which is then the faulting one itself.
LONG raiseinthread(EXCEPTION_POINTERS* info) {
  CONTEXT& c = *info->ContextRecord;
  const int number = faulterror(floatingpointcode(*info->ExceptionRecord, c));
  resetfloatingpointstate(c);
#if defined(__x86_64__)
  const DWORD64 address = c.Rip;
  const DWORD64 frame = c.Rsp;
  c.Rsp -= sizeof(DWORD64);
  *reinterpret_cast<DWORD64*>(c.Rsp) = address + 1;
  c.Rcx = DWORD64(number);
  c.Rdx = address;
  c.R8 = frame;
  c.Rip = reinterpret_cast<DWORD64>(&faultraiseentry);
#else
  const DWORD address = c.Eip;
  c.Esp -= sizeof(DWORD);
  *reinterpret_cast<DWORD*>(c.Esp) = address + 1;
  c.Eax = DWORD(number);
  c.Edx = address;
  c.Ecx = c.Ebp;
  c.Eip = reinterpret_cast<DWORD>(&faultraiseentry);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG CALLBACK onfault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& r = *info->ExceptionRecord;
  if (!isprocessorfault(r.ExceptionCode) || !inprogramimage(r.ExceptionAddress))
    return EXCEPTION_CONTINUE_SEARCH;
  return raiseinthread(info);
}

LONG WINAPI onunhandledfault(EXCEPTION_POINTERS* info) {
  if (!isprocessorfault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  return raiseinthread(info);
}

}  // namespace

int faulterror(unsigned long code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION: return 216;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return 201;
    case EXCEPTION_FLT_DENORMAL_OPERAND: return 206;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return 200;
    case EXCEPTION_FLT_INEXACT_RESULT: return 207;
    case EXCEPTION_FLT_INVALID_OPERATION: return 207;
    case EXCEPTION_FLT_OVERFLOW: return 205;
    case EXCEPTION_FLT_STACK_CHECK: return 207;
    case EXCEPTION_FLT_UNDERFLOW: return 206;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return 200;
    case EXCEPTION_INT_OVERFLOW: return 215;
    case EXCEPTION_PRIV_INSTRUCTION: return 218;
    case EXCEPTION_STACK_OVERFLOW: return 202;
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: return 207;
    case STATUS_CONTROL_C_EXIT: return 217;
    default: return (code & 0xC0000000u) == 0xC0000000u ? 217 : 255;
  }
}

void installfaulthandlers() {
  if (!vectoredhandler) {
    vectoredhandler = AddVectoredExceptionHandler(1, &onfault);
    SetUnhandledExceptionFilter(&onunhandledfault);
  }
  ULONG reserve = overflowreserve;
  SetThreadStackGuarantee(&reserve);
  unmasktraps();
}
