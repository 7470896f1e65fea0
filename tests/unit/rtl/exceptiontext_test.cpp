/*
 * These tests check what is recorded about the place of a throw and how that record is printed.
 * Small routines throw from known places, caught() turns the throw into an exception_ptr, and the
 * record is read from the Exception object or, through caughtraise(), for thrown types outside
 * that class. The addresses then go through backtraceline(), getexceptiontext() or
 * unhandledreport(), and the text is compared with routine names, lines and fixed wording. The
 * throwing routines must stay out of line, since the tests know them by name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "rtl/backtrace.hpp"
#include "rtl/exceptions.hpp"
#include "rtl/raise.hpp"

namespace {

// Two upper-case digits for each byte of a pointer, so 16 digits where a pointer has 8 bytes.
const std::string hex = "[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}";

// Without an Exception base there is no object to ask for the raise address, so tests that throw
// it go through caughtraise().
struct notanexception {};

// Throws from depth calls down: raisedeep(40) puts 41 frames of its own on the stack, the throwing
// one and 40 callers. If the compiler could inline or merge them, the callers counted below would
// be missing.
__attribute__((noinline)) void raisedeep(int depth) {
  if (depth == 0) throw EReadError("deep");
  raisedeep(depth - 1);
  asm volatile("");  // keeps the call from becoming a jump
}

__attribute__((noinline)) void raiseforeign() { throw notanexception{}; }

// The throws below are the last code of their routines: the return address of
// the throwing call lies in whatever follows.
constexpr int throwingline = __LINE__ + 2;
__attribute__((noinline)) void throwhere() {
  throw EReadError("here");
}
// The 2 counts from this line to the throw statement, so a line added anywhere between them has to
// be added to the number as well.
constexpr int foreignthrowingline = __LINE__ + 2;
__attribute__((noinline)) void throwforeignhere() {
  throw notanexception{};
}

// Gives null when f returns normally. Such a pointer must not reach asexception(), because
// rethrowing a null exception_ptr is undefined.
std::exception_ptr caught(void (*f)()) {
  try {
    f();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The reference outlives the handler only because p still owns the object, so p must be kept as
// long as the reference is used. The rethrow here must leave the record alone, or raiseaddress()
// would name this routine.
const Exception& asexception(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    return e;
  }
}

TEST(raise, records_the_raising_routine_and_its_callers_innermost_first) {
  const std::exception_ptr p = caught([] { raisedeep(3); });
  const Exception& e = asexception(p);
  ASSERT_TRUE(e.raised());
  EXPECT_NE(backtraceline(e.raiseaddress(), false).find("raisedeep(int)"), std::string::npos)
      << backtraceline(e.raiseaddress(), false);
  // Three returns into raisedeep itself, then into the lambda that started it.
  ASSERT_GE(e.callercount(), 4);
  // Entries 0, 1 and 2 belong to the frames with depth 1, 2 and 3, as the frame with depth 0 is
  // the raise place itself.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(backtraceline(e.calleraddresses()[i], true).find("raisedeep(int)"), std::string::npos) << i;
  EXPECT_EQ(backtraceline(e.calleraddresses()[3], true).find("raisedeep(int)"), std::string::npos);
  EXPECT_LE(e.callercount(), Exception::maxcallers);
}

TEST(raise, keeps_at_most_sixteen_callers) {
  // Forty callers are far above the limit, so the count has to be exactly maxcallers and not just
  // below it.
  const std::exception_ptr p = caught([] { raisedeep(40); });
  EXPECT_EQ(asexception(p).callercount(), Exception::maxcallers);
}

TEST(raise, a_reraise_after_a_cleanup_and_a_copy_keep_the_first_raise) {
  void* first = nullptr;
  const std::exception_ptr p = caught([] {
    try {
      raisedeep(0);
    } catch (const Exception&) {
      throw;
    }
  });
  // Both lambdas run the same throw statement in raisedeep(0), so the address seen after the plain
  // rethrow can serve as the expected one for the copy.
  first = asexception(p).raiseaddress();
  const std::exception_ptr copied = caught([] {
    try {
      raisedeep(0);
    } catch (const EReadError& e) {
      throw EReadError(e);  // a new object, thrown from elsewhere
    }
  });
  EXPECT_EQ(asexception(copied).raiseaddress(), first);
}

TEST(raise, foreign_objects_get_a_record_of_their_own) {
  const std::exception_ptr p = caught(&raiseforeign);
  const raiserecord r = caughtraise(p);
  EXPECT_NE(backtraceline(r.address, false).find("raiseforeign()"), std::string::npos);
  EXPECT_GT(r.count, 0);
}

TEST(raise, the_walk_stops_at_a_missing_or_falling_frame) {
  void* callers[4];
  EXPECT_EQ(walkcallers(nullptr, callers, 4), 0);
  // A frame whose successor lies below it ends the walk after its own address.
  alignas(16) void* frames[2] = {nullptr, reinterpret_cast<void*>(0x1234)};
  // Slot 0 links to the next frame and slot 1 holds the return address. This frame links to
  // itself; a walk that followed it would fill all four entries with 0x1234.
  frames[0] = &frames[0];
  EXPECT_EQ(walkcallers(frames, callers, 4), 1);
  EXPECT_EQ(callers[0], reinterpret_cast<void*>(0x1234));
  // A frame outside the stack gives nothing.
  static void* heapframe[2] = {nullptr, reinterpret_cast<void*>(0x1234)};
  EXPECT_EQ(walkcallers(heapframe, callers, 4), 0);
}

TEST(exceptiontext, has_the_fixed_lines) {
  const std::exception_ptr p = caught([] { raisedeep(1); });
  const Exception& e = asexception(p);
  const std::string text = getexceptiontext(p, e.raiseaddress(), e.callercount(), e.calleraddresses());
  // The last group covers the raise address and each caller, hence the + 1: with 5 callers it must
  // match 6 times. What follows an address is left open, as some lines carry routine names and
  // others do not.
  const std::string form("An exception occurred at \\$" + hex + " :\r\n" +
                        "EReadError : deep\r\n" +
                        "(  \\$" + hex + "[^\r\n]*\r\n){" + std::to_string(e.callercount() + 1) + "}");
  EXPECT_THAT(text, ::testing::MatchesRegex(form));
  EXPECT_EQ(getexceptiontext(e), text);  // the object's own record gives the same text
  // Our own code has line information: routine, line and file.
  const std::string ownline("  \\$" + hex + "  .*raisedeep\\(int\\),  line [0-9]+ of tests/unit/rtl/exceptiontext_test\\.cpp");
  EXPECT_THAT(backtraceline(e.raiseaddress(), false), ::testing::MatchesRegex(ownline));
}

// The raise address is the throwing call's own, and its line is looked up
// there; a caller's return address is looked up at the call before it.
TEST(exceptiontext, the_raise_line_is_the_throws_own_line) {
  const struct {
    void (*thrower)();
    const char* routine;
    int line;
  } cases[] = {{&throwhere, "throwhere()", throwingline},
               {&throwforeignhere, "throwforeignhere()", foreignthrowingline}};
  for (const auto& c : cases) {
    const std::exception_ptr p = caught(c.thrower);
    const raiserecord r = caughtraise(p);
    const std::string text = getexceptiontext(p, r.address, r.count, r.callers);
    // The inner find ends the first line, the outer one the class line, and each + 2 steps over a
    // line end, so this is the start of the third line, the one for the raise address.
    const size_t raiseline = text.find("\r\n", text.find("\r\n") + 2) + 2;
    EXPECT_EQ(text.substr(raiseline, text.find("\r\n", raiseline) - raiseline),
              "  " + hexaddress(r.address) + "  (anonymous namespace)::" + c.routine + ",  line " +
                  std::to_string(c.line) + " of tests/unit/rtl/exceptiontext_test.cpp");
  }
}

TEST(exceptiontext, names_a_foreign_object_and_stands_addresses_alone) {
  const std::exception_ptr p = caught(&raiseforeign);
  void* callers[] = {nullptr};
  const std::string text = getexceptiontext(p, reinterpret_cast<void*>(0xAB), 1, callers);
  // Two digits short of the full width, because AB or 00 is written after it: 14 zeros for 8-byte
  // pointers.
  const std::string zeros(2 * sizeof(void*) - 2, '0');
  EXPECT_EQ(text, "An exception occurred at $" + zeros + "AB :\r\n"
                  "Exception object (anonymous namespace)::notanexception is not of class Exception.\r\n"
                  "  $" + zeros + "AB\r\n"
                  "  $" + zeros + "00\r\n");
}

TEST(exceptiontext, unhandled_report_lines) {
  const std::exception_ptr p = std::make_exception_ptr(EClassNotFound("x"));
  void* callers[] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
  const auto lines = unhandledreport(p, reinterpret_cast<void*>(0x10), 2, callers);
  // Heading, class with message, raise address, two callers and a closing empty line: 1 + 1 + 1 +
  // 2 + 1 = 6.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_THAT(lines[0], ::testing::MatchesRegex("An unhandled exception occurred at \\$0+10 :\r\n"));
  EXPECT_EQ(lines[1], "EClassNotFound : x\r\n");
  EXPECT_THAT(lines[2], ::testing::MatchesRegex("  \\$0+10\r\n"));
  EXPECT_THAT(lines[4], ::testing::MatchesRegex("  \\$0+2\r\n"));
  EXPECT_EQ(lines[5], "\r\n");
}

namespace rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr {
__attribute__((noinline)) void raiser() { throw EReadError("long"); }
}  // namespace rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr

TEST(exceptiontext, a_back_trace_line_is_cut_at_255_characters) {
  const std::exception_ptr p = caught(&rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr::raiser);
  const std::string line = backtraceline(asexception(p).raiseaddress(), false);
  // The limit counts the whole line, with the leading spaces and the address, so the long routine
  // name loses its end while the start of the line stays.
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 3), "  $");
}

}  // namespace
