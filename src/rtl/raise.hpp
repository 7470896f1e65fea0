#pragma once
// Where exceptions are raised. Every throw on any thread passes through the
// run-time, which stamps an `Exception` with the raise address (the throwing
// call's own) and the return addresses of the frames active then;
// `throw EClass("...")` is all a raiser writes. Objects that are not an
// `Exception` get the same record, kept per thread for the report of the one
// that is being handled. A `std::bad_alloc` (the heap failing a request) is
// not thrown at all: it is run-time error 203, the one `EOutOfMemory`.
#include <cxxabi.h>

#include <exception>
#include <typeinfo>

#include "rtl/exception.hpp"

struct raiserecord {
  void* address = nullptr;
  int count = 0;
  void* callers[Exception::maxcallers] = {};
};

// The return addresses of the frame chain from `frame` on, innermost first, at
// most `max`. Stops at a missing address or frame, at a frame that does not lie
// above the one before, and at a frame outside the thread's stack. A frame is
// what the platform's walk starts from: the frame pointer of the routine where
// the frame chain is the ABI's, its stack pointer where only the unwinder
// knows the frames (64-bit Windows).
int walkcallers(void* frame, void** callers, int max);

// The thrown object's destructor as the C++ run-time hands it over: a member
// function's own calling convention, which on 32-bit Windows (thiscall) takes
// the object in a register, not on the stack.
using throwdestructor = void (_GLIBCXX_CDTOR_CALLABI*)(void*);

// What the platform's hook into every throw does before the C++ run-time
// throws: stamps the object with its raise (the throwing call and its
// callers), given the throw's return address and the thrower's frame. A
// `std::bad_alloc` does not come back: it is raised as run-time error 203.
void raisethrow(void* object, std::type_info* type, throwdestructor destructor, void* returnaddress,
                void* frame);

// Whether the code address lies in the program's own image (not in a library).
bool inprogramimage(const void* address);

// The next throw on this thread is raised at `address`, its callers walked from
// `frame`: how a fault or a failed check names its own place.
void setnextraise(void* address, void* frame);

// The raise record of the exception being handled (inside a catch block): the
// object's own for an `Exception`, the thread's last foreign record otherwise.
raiserecord caughtraise(const std::exception_ptr& object);

// The address range of the calling thread's stack, [low, high).
void threadstack(void*& low, void*& high);
