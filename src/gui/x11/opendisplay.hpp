#pragma once
// Opening a display connection.
#include <X11/Xlib.h>

// XOpenDisplay, tried again for about a second: a busy X server now and then
// refuses a new connection for a moment. Null when it still cannot be opened;
// name null means $DISPLAY.
Display* opendisplay(const char* name);
