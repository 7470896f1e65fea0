// The wake-up on Windows: a manual-reset event, so that every wait that looks
// at it (the loop's, a popup menu's) sees it until the loop takes it.
#include <windows.h>

#include "gui/wakeup.hpp"

namespace {
HANDLE wakeevent = nullptr;
}

void openwakeup() {
  if (!wakeevent) wakeevent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void closewakeup() {
  if (wakeevent) CloseHandle(wakeevent);
  wakeevent = nullptr;
}

wakehandlety wakehandle() { return wakeevent ? reinterpret_cast<wakehandlety>(wakeevent) : nowake; }

void signalwakeup() {
  if (wakeevent) SetEvent(wakeevent);
}

bool takewakeups() {
  if (wakeevent) ResetEvent(wakeevent);
  return false;
}

void waitforwakeup(wakehandlety wake, int timeoutms) {
  const DWORD timeout = timeoutms < 0 ? INFINITE : DWORD(timeoutms);
  if (wake == nowake)
    Sleep(timeout);
  else
    WaitForSingleObject(reinterpret_cast<HANDLE>(wake), timeout);
}
