#pragma once
// What wakes the event loop's wait besides the window system: another thread,
// and on Linux the operating system's log-off and shut-down requests
// (SIGTERM, SIGHUP and SIGINT, whose handler only sets the wake-up). On
// Windows those requests arrive as window messages instead.
#include <cstdint>

// A file descriptor that becomes readable (Linux) or an event that becomes
// set (Windows); nowake when there is none.
using wakehandlety = intptr_t;
constexpr wakehandlety nowake = -1;

// Opens the wake-up and installs the signal handlers; closewakeup undoes both.
void openwakeup();
void closewakeup();
wakehandlety wakehandle();
// From any thread (or signal handler).
void signalwakeup();
// Takes every wake-up that came; true when a log-off or shut-down request
// was among them.
bool takewakeups();
// Blocks until the wake-up is set or timeoutms milliseconds have passed (-1:
// no time-out); for a window system that has nothing else to wait on.
void waitforwakeup(wakehandlety wake, int timeoutms);
