#pragma once
// The operating system's loader of shared libraries by file name:
// dlopen/dlsym/dlclose on Linux, LoadLibraryA/GetProcAddress/FreeLibrary on
// Windows.
#include <string>

// The library's module handle, or null when it does not load.
void* loadlibrary(const std::string& filename);
// The exported entry point's address, or null.
void* getprocaddress(void* library, const char* name);
// True when the system let the library go.
bool freelibrary(void* library);
