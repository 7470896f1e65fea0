// Processor faults of the Windows build: the vectored handler turns them into
// the run-time's exceptions, raised at the faulting routine, and the program
// goes on; the heap failing a request is the out-of-memory error.
#include <gtest/gtest.h>
#include <windows.h>

#include <cfloat>
#include <cstdint>

#include "rtl/backtrace.hpp"
#include "rtl/faults.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/sysexceptions.hpp"
#include "unit/rtl/faultroutines.hpp"

namespace {

using faulting::allocatetoomuch;
using faulting::dividebyzero;
using faulting::overflowfloat;
using faulting::recurse;
using faulting::writenull;

TEST(faults, codes_map_to_run_time_errors) {
  const struct {
    unsigned long code;
    int number;
  } rows[] = {
      {EXCEPTION_ACCESS_VIOLATION, 216},     {EXCEPTION_ILLEGAL_INSTRUCTION, 216},
      {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, 201}, {EXCEPTION_FLT_DENORMAL_OPERAND, 206},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, 200},   {EXCEPTION_FLT_INEXACT_RESULT, 207},
      {EXCEPTION_FLT_INVALID_OPERATION, 207}, {EXCEPTION_FLT_OVERFLOW, 205},
      {EXCEPTION_FLT_STACK_CHECK, 207},      {EXCEPTION_FLT_UNDERFLOW, 206},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, 200},   {EXCEPTION_INT_OVERFLOW, 215},
      {EXCEPTION_PRIV_INSTRUCTION, 218},     {EXCEPTION_STACK_OVERFLOW, 202},
      {STATUS_FLOAT_MULTIPLE_FAULTS, 207},   {STATUS_FLOAT_MULTIPLE_TRAPS, 207},
      {STATUS_CONTROL_C_EXIT, 217},          {0xC0001234, 217},
      {0x80000003, 255},                     {0x40010006, 255},
  };
  for (const auto& r : rows) EXPECT_EQ(faulterror(r.code), r.number) << std::hex << r.code;
}

// The raise address lies in the faulting routine, and the first caller is
// the return into this test.
template <class E>
void expectraisedin(void (*f)(), const char* message) {
  try {
    f();
    ADD_FAILURE() << "nothing raised for " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.message(), message);
    const auto start = reinterpret_cast<uintptr_t>(f);
    const auto at = reinterpret_cast<uintptr_t>(e.raiseaddress());
    EXPECT_GE(at, start) << message;
    EXPECT_LT(at, start + 64) << message;
    EXPECT_GT(e.callercount(), 0) << message;
  } catch (const Exception& e) {
    ADD_FAILURE() << "\"" << e.message() << "\" raised for " << message;
  }
}

TEST_F(faultsfixture, faults_raise_at_the_faulting_routine_and_the_program_goes_on) {
  for (int round = 0; round < 2; ++round) {
    expectraisedin<EAccessViolation>(&writenull, "Access violation");
    expectraisedin<EDivByZero>(&dividebyzero, "Division by zero");
    expectraisedin<EOverflow>(&overflowfloat, "Floating point overflow");
  }
}

// Each floating-point unit on its own: double arithmetic runs on SSE (also
// on 32-bit x86, which is built for it), long double on the x87 unit, whose
// fault comes at the next x87 instruction, the store in the same routine.
volatile double dsink;
volatile long double xsink;
__attribute__((noinline)) void sseoverflow() {
  volatile double big = DBL_MAX;
  dsink = big * 4.0;
}
__attribute__((noinline)) void ssezerodivide() {
  volatile double zero = 0;
  dsink = 1.0 / zero;
}
__attribute__((noinline)) void sseinvalid() {
  volatile double zero = 0;
  dsink = zero / zero;
}
__attribute__((noinline)) void sseunderflow() {
  volatile double tiny = DBL_MIN;
  dsink = tiny / 1e10;
}
__attribute__((noinline)) void x87overflow() {
  volatile long double big = LDBL_MAX;
  xsink = big * 4.0L;
}
__attribute__((noinline)) void x87zerodivide() {
  volatile long double zero = 0;
  xsink = 1.0L / zero;
}
__attribute__((noinline)) void x87invalid() {
  volatile long double zero = 0;
  xsink = zero / zero;
}
__attribute__((noinline)) void x87underflow() {
  volatile long double tiny = LDBL_MIN;
  xsink = tiny / 1e10L;
}

TEST_F(faultsfixture, both_floating_point_units_trap_invalid_zero_divide_and_overflow_alike) {
  for (int round = 0; round < 2; ++round) {
    expectraisedin<EOverflow>(&sseoverflow, "Floating point overflow");
    expectraisedin<EDivByZero>(&ssezerodivide, "Division by zero");
    expectraisedin<EInvalidOp>(&sseinvalid, "Invalid floating point operation");
    expectraisedin<EOverflow>(&x87overflow, "Floating point overflow");
    expectraisedin<EDivByZero>(&x87zerodivide, "Division by zero");
    expectraisedin<EInvalidOp>(&x87invalid, "Invalid floating point operation");
  }
  // Underflow and an inexact result stay masked: they give denormals and
  // rounded values, as everywhere.
  sseunderflow();
  EXPECT_GT(dsink, 0.0);
  x87underflow();
  EXPECT_GT(xsink, 0.0L);
}

bool underwine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(faultsfixture, a_stack_overflow_is_caught_and_the_program_goes_on) {
  // 64-bit Wine hands a stack overflow to the handler with about 2,000 bytes
  // of the overflowed stack left, whatever the thread's guarantee asks for:
  // the raise overflows it again and Wine ends the process. 32-bit Wine keeps
  // the room, and Windows does on both.
  if (underwine() && sizeof(void*) == 8)
    GTEST_SKIP() << "64-bit Wine leaves about 2,000 bytes of stack for handling a stack overflow, whatever "
                    "SetThreadStackGuarantee asks for; too little to raise an exception, so Wine ends the "
                    "process";
  try {
    recurse(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "Unknown Run-Time error : 202");
  }
  expectraisedin<EAccessViolation>(&writenull, "Access violation");
}

TEST_F(faultsfixture, the_heap_failing_a_request_is_the_one_out_of_memory_object) {
  const std::exception_ptr outofmemory = runerrorexception(203);
  try {
    allocatetoomuch();
    ADD_FAILURE();
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(&e, objectof(outofmemory));
    EXPECT_EQ(e.message(), "Out of memory");
  }
}

TEST(addresses, print_with_16_digits_on_64_bit_and_8_on_32_bit) {
  EXPECT_EQ(hexaddress(reinterpret_cast<void*>(0xABCDEF)).size(), 1 + 2 * sizeof(void*));
  EXPECT_EQ(hexaddress(reinterpret_cast<void*>(0xABCDEF)).substr(1 + 2 * sizeof(void*) - 6), "ABCDEF");
}

}  // namespace
