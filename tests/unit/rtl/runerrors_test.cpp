/*
 * These tests follow run-time error numbers to the exceptions they become, and processor faults
 * and failed heap requests to the same numbers. Some call runerrorexception(), runerrortoexcept()
 * and faulterror() directly; those on faultsfixture have the handlers and the errorproc hook set
 * up first and then run routines that really fault. The hook decides the outcome: with
 * runerrortoexcept in it an error arrives as an exception that can be caught, with null it ends
 * the process. Tests that end the process do so in a death-test child, so what they change there
 * does not reach the other tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "faultroutines.hpp"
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

// The texts are copied out, so the result does not depend on the exception object living on. A
// thrown type outside Exception passes through and fails the calling test.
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
  // Numbers without an entry give a plain Exception whose number is filled up to three digits: 7
  // becomes 007, while 1000 keeps its four. Gaps inside the known range, such as 202 and 226, are
  // treated the same way.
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

TEST(runerrors, memory_and_pointer_errors_share_one_object_each) {
  EXPECT_EQ(objectof(runerrorexception(1)), objectof(runerrorexception(203)));
  EXPECT_EQ(objectof(runerrorexception(204)), objectof(runerrorexception(204)));
  // Both temporary exception_ptrs live until the comparison is done, so two separate objects
  // cannot happen to get the same address.
  EXPECT_NE(objectof(runerrorexception(200)), objectof(runerrorexception(200)));
}

TEST(runerrors, an_inout_error_carries_its_code_and_clears_the_pending_result) {
  // Set beforehand so that the zero checked at the end shows a real clearing. The error number
  // handed over below is the same 103, which also has to arrive in errorcode.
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
      // Error 203 gives the same shared object in both rounds, so the second raise must replace
      // the address left by the first: 0x1000, then 0x1001. The null last argument leaves nothing
      // to walk, hence no callers.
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
  // No signal is sent here; only the mapping is called. Several causes share a number: integer and
  // floating point division both give 200, FPE_FLTRES and FPE_FLTINV both 207. The one row with
  // overflow set gives 202, which has no class of its own, and SIGTRAP ends up at 255.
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

using faulting::allocatetoomuch;
using faulting::dividebyzero;
using faulting::overflowfloat;
using faulting::recurse;
using faulting::writenull;

// Faults must name the faulting routine as the raise place: those of
// faultroutines.hpp, and this one, whose faulting store is the first
// instruction of its line, if not of the routine (the byte before it belongs
// to another line or routine). The sanitizer would stop at the store before
// the processor does.
constexpr int faultingline = __LINE__ + 2;
__attribute__((noinline, no_sanitize("undefined"))) void writeto(volatile int* p) {
  *p = 1;
}

// Runs f, which must raise an E with this message, and returns the back-trace line of the raise
// address for the caller to search. If f returns normally, the failure is noted and the empty
// result lets the test go on; an exception of another type leaves this routine and ends the test.
template <class E>
std::string raisedin(void (*f)(), const char* message) {
  try {
    f();
  } catch (const E& e) {
    EXPECT_EQ(e.message(), message);
    EXPECT_GT(e.callercount(), 0);
    return backtraceline(e.raiseaddress(), false);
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
  // A signal is normally blocked while its handler runs. If it stayed blocked after the handler
  // was left by a throw, the next fault of that kind would end the process. For this one the
  // floating point trap must also still be on.
  raisedin<EOverflow>(&overflowfloat, "Floating point overflow");
}

// Its line in the report is looked up at the faulting instruction itself, not
// one byte before it as for a return address.
TEST_F(faultsfixture, the_raise_line_of_a_fault_is_the_faulting_line) {
  // Being volatile, the pointer is read at run time, so the compiler cannot build on knowing that
  // it is null.
  int* volatile target = nullptr;
  try {
    writeto(target);
    ADD_FAILURE();
  } catch (const EAccessViolation& e) {
    const std::string text = getexceptiontext(e);
    // Skips the heading and the class line, each with its two-character line end, to reach the
    // line of the raise address.
    const size_t raiseline = text.find("\r\n", text.find("\r\n") + 2) + 2;
    EXPECT_EQ(text.substr(raiseline, text.find("\r\n", raiseline) - raiseline),
              "  " + hexaddress(e.raiseaddress()) + "  (anonymous namespace)::writeto(int volatile*),  line " +
                  std::to_string(faultingline) + " of tests/unit/rtl/runerrors_test.cpp");
  }
}

// Here the throw lies in the routine itself, so its name is on the raise line; for
// allocatetoomuch() it may only show up at the first caller.
__attribute__((noinline)) void throwbadalloc() { throw std::bad_alloc(); }

// The heap failing a request, whoever finds it, is run-time error 203: the one
// out-of-memory object, raised where the failure was found. Found inside the
// C++ library, the routine that asked for the memory is its first caller.
TEST_F(faultsfixture, bad_alloc_is_the_heap_overflow_error) {
  // Holding the shared object allows a check by address that the std::bad_alloc was replaced by
  // this very object and not by another with the same text.
  const std::exception_ptr outofmemory = runerrorexception(203);
  const struct {
    void (*failure)();
    const char* raiser;  // the routine named by the raise line or, else, the first caller's
  } cases[] = {{&throwbadalloc, "throwbadalloc()"}, {&allocatetoomuch, "allocatetoomuch()"}};
  for (const auto& c : cases) {
    try {
      c.failure();
      ADD_FAILURE();
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(&e, objectof(outofmemory));
      EXPECT_EQ(e.message(), "Out of memory");
      ASSERT_GT(e.callercount(), 0);
      // Joining the two lines lets one check serve both rows, whichever line has the name. The
      // ASSERT_GT before it makes sure that entry 0 exists.
      const std::string named = backtraceline(e.raiseaddress(), false) + backtraceline(e.calleraddresses()[0], true);
      EXPECT_THAT(named, ::testing::HasSubstr(std::string("::") + c.raiser + ",  line")) << c.raiser;
    } catch (...) {
      // Reached, for example, when a std::bad_alloc arrives unchanged; the message then names the
      // class that came instead.
      ADD_FAILURE() << exceptionclassname(std::current_exception());
    }
  }
}

TEST(unhandled, bad_alloc_leaving_the_program_body_is_reported_as_out_of_memory) {
  // The exit code is 217 and not the 203 of the memory error, because here the error has become an
  // exception that nobody handles. The last test below shows the other case, where the number
  // itself is the exit code.
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the run-time's own report goes to standard output
        std::exit(runprogram(0, nullptr, {}, &throwbadalloc));
      },
      ::testing::ExitedWithCode(217),
      "An unhandled exception occurred at \\$[0-9A-F]{16} :\r\nEOutOfMemory : Out of memory\r\n");
}

TEST_F(faultsfixture, a_stack_overflow_is_caught_and_the_program_goes_on) {
  try {
    // The recursion has no end of its own, so only the fault stops it. When it comes the normal
    // stack is used up, so the handler needs a separate stack to run on.
    recurse(0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), "Unknown Run-Time error : 202");
  }
  // A plain null write after the overflow must again be an access violation: neither the handler
  // nor its way of telling the two apart may be spoiled by the first fault.
  raisedin<EAccessViolation>(&writenull, "Access violation");
}

TEST(lastresort, an_error_without_the_hook_ends_the_program_with_its_number) {
  const struct {
    void (*failure)();
    int number;
    const char* routine;
  } cases[] = {{&writenull, 216, "writenull"}, {&throwbadalloc, 203, "throwbadalloc"}};
  for (const auto& c : cases) {
    // The handlers are installed but the hook is null, so the error cannot become an exception and
    // c.failure() must not come back. Both numbers fit into an exit code, which holds 0 to 255.
    EXPECT_EXIT(
        {
          installfaulthandlers();
          errorproc = nullptr;
          dup2(2, 1);  // the report goes to standard output; the death test reads standard error
          c.failure();
        },
        ::testing::ExitedWithCode(c.number),
        "Runtime error " + std::to_string(c.number) + " at \\$[0-9A-F]{16}.*" + c.routine);
  }
}

}  // namespace
