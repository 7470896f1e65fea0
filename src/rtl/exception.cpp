/*
 * Holds an exception's message and raise record; setraise copies at most maxcallers addresses, so
 * the caller's array may go afterwards.
 */
#include "rtl/exception.hpp"

#include <algorithm>

Exception::Exception(std::string message) : fmessage(std::move(message)) {}

Exception::~Exception() = default;

void Exception::setraise(void* address, void* const* callers, int count) {
  fraiseaddress = address;
  fcallercount = std::clamp(count, 0, maxcallers);
  std::copy_n(callers, fcallercount, fcallers.begin());
  fraised = true;
}
