/*
 * Loads libraries through dlopen with symbols bound at once, so an unresolved one fails the load.
 */
#include "rtl/dynlib.hpp"

#include <dlfcn.h>

void* loadlibrary(const std::string& filename) { return dlopen(filename.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* getprocaddress(void* library, const char* name) { return dlsym(library, name); }

bool freelibrary(void* library) { return dlclose(library) == 0; }
