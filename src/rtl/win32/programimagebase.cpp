#include <windows.h>

#include "rtl/lineinfo.hpp"

uintptr_t programimagebase() { return reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)); }
