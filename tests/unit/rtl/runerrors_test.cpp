#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cfloat>
#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/faults.hpp"
#include "rtl/runerrors.hpp"
#include "rtl/sysexceptions.hpp"
#include "rtl/system.hpp"

namespace {

struct named {
  std::string classname;
  std::string message;
};

named describe(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    return {e.classname(), e.message()};
  }
}

struct tablerow {
  int number;
  const char* classname;
  const char* message;
};

TEST(runerrors, numbers_give_their_class_and_words) {
  const tablerow rows[] = {
      {1, "EOutOfMemory", "Out of memory"},
      {2, "EInOutError", "File not found"},
      {6, "EInOutError", "Invalid file handle"},
      {15, "EInOutError", "Invalid drive specified"},
      {101, "EInOutError", "Disk Full"},
      {106, "EInOutError", "Invalid input"},
      {200, "EDivByZero", "Division by zero"},
      {201, "ERangeError", "Range check error"},
      {203, "EOutOfMemory", "Out of memory"},
      {204, "EInvalidPointer", "Invalid pointer operation"},
      {205, "EOverflow", "Floating point overflow"},
      {206, "EOverflow", "Floating point underflow"},
      {207, "EInvalidOp", "Invalid floating point operation"},
      {211, "EAbstractError", "Abstract method called"},
      {215, "EIntOverflow", "Arithmetic overflow"},
      {216, "EAccessViolation", "Access violation"},
      {217, "EControlC", "Control-C hit"},
      {218, "EPrivilege", "Privileged instruction"},
      {219, "EInvalidCast", "Invalid type cast"},
      {220, "EVariantError", "Invalid variant type cast"},
      {224, "EVariantError", "Variant doesn't contain an array"},
      {225, "EVariantError", "Variant array bounds error"},
      {227, "EAssertionFailed", "Assertion failed"},
      {228, "EIntfCastError", "Interface not supported"},
      {229, "ESafecallException", "Exception in safecall method"},
      {0, "Exception", "Unknown Run-Time error : 000"},
      {7, "Exception", "Unknown Run-Time error : 007"},
      {202, "Exception", "Unknown Run-Time error : 202"},
      {226, "Exception", "Unknown Run-Time error : 226"},
      {255, "Exception", "Unknown Run-Time error : 255"},
      {1000, "Exception", "Unknown Run-Time error : 1000"},
  };
  for (const tablerow& row : rows) {
    const named n = describe(runerrorexception(row.number));
    EXPECT_EQ(n.classname, row.classname) << row.number;
    EXPECT_EQ(n.message, row.message) << row.number;
  }
}

const Exception* objectof(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    return &e;
  }
}

TEST(runerrors, memory_and_pointer_errors_share_one_object_each) {
  EXPECT_EQ(objectof(runerrorexception(1)), objectof(runerrorexception(203)));
  EXPECT_EQ(objectof(runerrorexception(204)), objectof(runerrorexception(204)));
  EXPECT_NE(objectof(runerrorexception(200)), objectof(runerrorexception(200)));
}

TEST(runerrors, an_inout_error_carries_its_code_and_clears_the_pending_result) {
  inoutres = 103;
  try {
    std::rethrow_exception(runerrorexception(103));
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.errorcode, 103);
  }
  EXPECT_EQ(inoutres, 0);
}

TEST(runerrors, raised_at_the_given_address_each_time) {
  for (int round = 0; round < 2; ++round) {
    void* const address = reinterpret_cast<void*>(0x1000 + round);
    try {
      runerrortoexcept(203, address, nullptr);
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(e.raiseaddress(), address);
      EXPECT_EQ(e.callercount(), 0);
    }
  }
}

TEST(runerrors, abort_says_operation_aborted) {
  try {
    raiseabort();
  } catch (const EAbort& e) {
    EXPECT_EQ(e.message(), "Operation aborted");
  }
}

struct faultrow {
  int signo;
  int code;
  bool overflow;
  int number;
};

TEST(faults, kinds_map_to_run_time_errors) {
  const faultrow rows[] = {
      {SIGSEGV, SEGV_MAPERR, false, 216}, {SIGSEGV, SEGV_ACCERR, true, 202},
      {SIGBUS, BUS_ADRERR, false, 216},   {SIGILL, ILL_ILLOPC, false, 216},
      {SIGILL, ILL_PRVOPC, false, 218},   {SIGFPE, FPE_INTDIV, false, 200},
      {SIGFPE, FPE_INTOVF, false, 215},   {SIGFPE, FPE_FLTDIV, false, 200},
      {SIGFPE, FPE_FLTOVF, false, 205},   {SIGFPE, FPE_FLTUND, false, 206},
      {SIGFPE, FPE_FLTRES, false, 207},   {SIGFPE, FPE_FLTINV, false, 207},
      {SIGTRAP, 0, false, 255},
  };
  for (const faultrow& r : rows) EXPECT_EQ(faulterror(r.signo, r.code, r.overflow), r.number) << r.signo;
}

// Faults raised in the routines below must name them as the raise place. The
// sanitizer would stop at the faulting operations before the processor does.
__attribute__((noinline, no_sanitize("undefined"))) void writenull() {
  volatile int* volatile p = nullptr;
  *p = 1;
}
volatile int intsink;
volatile double floatsink;
__attribute__((noinline, no_sanitize("undefined"))) void dividebyzero() {
  volatile int zero = 0;
  intsink = 7 / zero;
}
__attribute__((noinline)) void overflowfloat() {
  volatile double big = DBL_MAX;
  floatsink = big * 4.0;
}
// Called through a variable, so that the compiler cannot prove that the
// recursion raises nothing and drop the handlers around it.
int recurse(int n);
int (*volatile next)(int) = &recurse;
__attribute__((noinline)) int recurse(int n) {
  volatile char pad[512];
  pad[0] = char(n);
  return next(n + 1) + pad[0];
}

class faultsfixture : public ::testing::Test {
 protected:
  void SetUp() override {
    installfaulthandlers();
    errorproc = &runerrortoexcept;
  }
  void TearDown() override { errorproc = nullptr; }
};

template <class E>
std::string raisedin(void (*f)(), const char* message) {
  try {
    f();
  } catch (const E& e) {
    EXPECT_EQ(e.message(), message);
    EXPECT_GT(e.callercount(), 0);
    return backtraceline(e.raiseaddress());
  }
  ADD_FAILURE() << "nothing raised for " << message;
  return {};
}

TEST_F(faultsfixture, faults_raise_at_the_faulting_routine) {
  EXPECT_NE(raisedin<EAccessViolation>(&writenull, "Access violation").find("writenull"), std::string::npos);
  EXPECT_NE(raisedin<EDivByZero>(&dividebyzero, "Division by zero").find("dividebyzero"),
            std::string::npos);
  EXPECT_NE(raisedin<EOverflow>(&overflowfloat, "Floating point overflow").find("overflowfloat"),
            std::string::npos);
  // The handler went by raising; a second fault of each kind is still caught.
  raisedin<EAccessViolation>(&writenull, "Access violation");
  raisedin<EOverflow>(&overflowfloat, "Floating point overflow");
}

TEST_F(faultsfixture, a_stack_overflow_is_caught_and_the_program_goes_on) {
  try {
    recurse(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "Unknown Run-Time error : 202");
  }
  raisedin<EAccessViolation>(&writenull, "Access violation");
}

TEST(lastresort, an_error_without_the_hook_ends_the_program_with_its_number) {
  EXPECT_EXIT(
      {
        installfaulthandlers();
        errorproc = nullptr;
        dup2(2, 1);  // the report goes to standard output; the death test reads standard error
        writenull();
      },
      ::testing::ExitedWithCode(216), "Runtime error 216 at \\$[0-9A-F]{16}.*writenull");
}

}  // namespace
