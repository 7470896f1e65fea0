#pragma once
// The texts that tell where an exception was raised: back-trace lines, the
// exception text of the exception window and the unhandled-exception report.
// Every line ends with CR LF; addresses are 2 x sizeof(void*) upper-case hex
// digits.
#include <exception>
#include <string>
#include <vector>

class Exception;

// "$" and the address in upper-case hex, zero-filled.
std::string hexaddress(void* address);

// "  $ADDR", then "  routine", ", line N", " of file" for an address in one of
// the program's own routines, the address alone for any other; at most 255
// characters. `returnaddress` marks an address that follows a call (a
// caller's), which is looked up at the call; a raise address is looked up
// where it is.
std::string backtraceline(void* address, bool returnaddress);

// "Class : message", or for an object that is not an `Exception`
// "Exception object Class is not of class Exception.".
std::string exceptionclassline(const std::exception_ptr& object);

// The class name of any thrown object: the declared one of an `Exception`, the
// C++ type name otherwise.
std::string exceptionclassname(const std::exception_ptr& object);

// "An exception occurred at $ADDR :", the class line and one back-trace line
// for the raise address and for each caller, each ended by CR LF.
std::string getexceptiontext(const std::exception_ptr& object, void* address, int count,
                             void* const* callers);

// The same for an `Exception` with its own raise address and callers.
std::string getexceptiontext(const Exception& e);

// The unhandled-exception report, line by line (each ended by CR LF): the
// heading with the raise address, the class line, the back-trace lines, and an
// empty line.
std::vector<std::string> unhandledreport(const std::exception_ptr& object, void* address, int count,
                                         void* const* callers);
