/*
 * Passes library loading, symbol lookup and release to the Windows loader; a failed load or lookup
 * gives null.
 */
#include "rtl/dynlib.hpp"

#include <windows.h>

void* loadlibrary(const std::string& filename) { return LoadLibraryA(filename.c_str()); }

void* getprocaddress(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool freelibrary(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }
