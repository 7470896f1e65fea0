/*
 * Turns run-time error numbers into exception objects and raises them. runerrorexception picks the
 * object for a number; the runerrortoexcept that takes a frame collects the callers and passes
 * them to the other one, which stamps the object with the raise place before rethrowing it. Heap
 * exhaustion and invalid pointers reuse two objects made at start, while other numbers get a new
 * object on each call. Asking for an I/O error's object also resets inoutres, even if nothing is
 * raised afterwards.
 */
#include "rtl/runerrors.hpp"

#include <cstdio>

#include "rtl/raise.hpp"
#include "rtl/sysexceptions.hpp"
#include "rtl/system.hpp"

namespace {

struct inouttext {
  int number;
  const char* text;
};

constexpr inouttext inouterrors[] = {
    {2, "File not found"},         {3, "Invalid filename"},
    {4, "Too many open files"},    {5, "Access denied"},
    {6, "Invalid file handle"},    {15, "Invalid drive specified"},
    {100, "Read past end of file"}, {101, "Disk Full"},
    {102, "File not assigned"},    {103, "File not open"},
    {104, "File not open for input"}, {105, "File not open for output"},
    {106, "Invalid input"},
};

// Made before they are needed: when memory is exhausted or the heap damaged,
// making a new object is what cannot be done.
const std::exception_ptr outofmemory = std::make_exception_ptr(EOutOfMemory("Out of memory"));
const std::exception_ptr invalidpointer =
    std::make_exception_ptr(EInvalidPointer("Invalid pointer operation"));

// Rethrowing is the way to reach the object inside an exception_ptr. The pointer refers to the
// stored object and holds only as long as something owns it; null means it is not an Exception.
Exception* objectof(const std::exception_ptr& p) {
  try {
    std::rethrow_exception(p);
  } catch (Exception& e) {
    return &e;
  } catch (...) {
  }
  return nullptr;
}

template <class E>
std::exception_ptr make(const char* text) {
  return std::make_exception_ptr(E(text));
}

}  // namespace

std::exception_ptr runerrorexception(int number) {
  switch (number) {
    case 1:
    case 203: return outofmemory;
    case 204: return invalidpointer;
    case 200: return make<EDivByZero>("Division by zero");
    case 201: return make<ERangeError>("Range check error");
    case 205: return make<EOverflow>("Floating point overflow");
    case 206: return make<EOverflow>("Floating point underflow");
    case 207: return make<EInvalidOp>("Invalid floating point operation");
    case 211: return make<EAbstractError>("Abstract method called");
    case 215: return make<EIntOverflow>("Arithmetic overflow");
    case 216: return make<EAccessViolation>("Access violation");
    case 217: return make<EControlC>("Control-C hit");
    case 218: return make<EPrivilege>("Privileged instruction");
    case 219: return make<EInvalidCast>("Invalid type cast");
    case 220: return make<EVariantError>("Invalid variant type cast");
    case 221: return make<EVariantError>("Invalid variant operation");
    case 222: return make<EVariantError>("No variant method call dispatch");
    case 223: return make<EVariantError>("Variant array cannot be created");
    case 224: return make<EVariantError>("Variant doesn't contain an array");
    case 225: return make<EVariantError>("Variant array bounds error");
    case 227: return make<EAssertionFailed>("Assertion failed");
    case 228: return make<EIntfCastError>("Interface not supported");
    case 229: return make<ESafecallException>("Exception in safecall method");
    default: break;
  }
  // Reached only by numbers the switch does not handle, so an entry added here for one of those
  // would have no effect. Number 2 gives EInOutError with "File not found" and keeps the 2.
  for (const inouttext& e : inouterrors) {
    if (e.number == number) {
      // The exception carries the error from here on, so the variable does not keep it as well.
      inoutres = 0;
      return std::make_exception_ptr(EInOutError(e.text, number));
    }
  }
  // The fixed text takes 25 characters and an int at most 11, so 48 is enough. Number 7 is shown
  // as 007.
  char text[48];
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", number);
  return make<Exception>(text);
}

// The address is not looked up in the chain: it is stamped as given, and the walk from frame
// supplies only the callers.
void runerrortoexcept(int number, void* address, void* frame) {
  void* callers[Exception::maxcallers];
  const int count = walkcallers(frame, callers, Exception::maxcallers);
  runerrortoexcept(number, address, callers, count);
}

void runerrortoexcept(int number, void* address, void* const* callers, int count) {
  std::exception_ptr object = runerrorexception(number);
  // Raised again and again through the same object: each raise names its own place.
  if (Exception* e = objectof(object)) e->setraise(address, callers, count);
  std::rethrow_exception(object);
}

// An ordinary throw, so its place is stamped by the hook into every throw and needs no setraise
// here.
void raiseabort() { throw EAbort("Operation aborted"); }
