// Processor faults of the Windows build: the vectored handler turns them into
// the run-time's exceptions, raised at the faulting routine, and the program
// goes on; the heap failing a request is the out-of-memory error.
#include <gtest/gtest.h>
#include <windows.h>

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
  }
}

TEST_F(faultsfixture, faults_raise_at_the_faulting_routine_and_the_program_goes_on) {
  for (int round = 0; round < 2; ++round) {
    expectraisedin<EAccessViolation>(&writenull, "Access violation");
    expectraisedin<EDivByZero>(&dividebyzero, "Division by zero");
    expectraisedin<EOverflow>(&overflowfloat, "Floating point overflow");
  }
}

// Wine leaves the handler of a stack overflow 2,000 bytes of stack whatever
// the thread's guarantee asks for, too little to raise an exception with.
bool underwine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(faultsfixture, a_stack_overflow_is_caught_and_the_program_goes_on) {
  if (underwine()) GTEST_SKIP() << "Wine keeps no stack reserve for handling a stack overflow";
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
