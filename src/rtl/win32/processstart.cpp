/*
 * Treats both null and INVALID_HANDLE_VALUE as having no standard-error handle.
 */
#include "rtl/processstart.hpp"

#include <windows.h>

bool takeprocessstartsteps() {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}
