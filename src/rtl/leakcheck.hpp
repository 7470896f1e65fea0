#pragma once
// Memory that is kept on purpose until the process ends, made known to the
// leak checker of a sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
#define FENWRIGHT_LEAKCHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENWRIGHT_LEAKCHECK 1
#endif
#endif
#ifdef FENWRIGHT_LEAKCHECK
#include <sanitizer/lsan_interface.h>
#endif

// The allocation at p, and what it refers to, stays for good: a leak check
// does not report it. Does nothing in other builds.
inline void keptforgood(const void* p) {
#ifdef FENWRIGHT_LEAKCHECK
  if (p) __lsan_ignore_object(p);
#else
  (void)p;
#endif
}
