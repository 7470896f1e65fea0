#pragma once
// Run-time errors by number, and how they become exceptions. Faults and the
// run-time's own checks report a number; the installed error hook turns it
// into an exception raised at the failing place.
#include <exception>
#include <string>

// The exception object for a run-time error number: its class and message
// from the table; 1 and 203 give the one `EOutOfMemory`, 204 the one
// `EInvalidPointer` made at start, every other number a new object.
std::exception_ptr runerrorexception(int number);

// The run-time's error hook: raises the exception for `number` at `address`,
// with its callers walked from `frame`.
[[noreturn]] void runerrortoexcept(int number, void* address, void* frame);
// The same with the callers already known.
[[noreturn]] void runerrortoexcept(int number, void* address, void* const* callers, int count);

// Stops the current operation without a report: `EAbort` "Operation aborted".
[[noreturn]] void raiseabort();
