#pragma once
// Opening a display connection, and what becomes of it when its X server goes
// away. Xlib's own handling prints a message and ends the process with exit
// code 1; on every connection opened here a lost connection instead prints
// nothing and returns, every later request on it does nothing, and
// displaylost tells, so that the program can end in its own way.
#include <X11/Xlib.h>

// XOpenDisplay, tried again for about a second: a busy X server now and then
// refuses a new connection for a moment. Null when it still cannot be opened;
// name null means $DISPLAY.
Display* opendisplay(const char* name);

// Whether the connection broke (the X server ended, or the socket failed).
bool displaylost(Display* display);
// Whether any connection of the process broke, closed since or not.
bool adisplaywaslost();

// XCloseDisplay, which also forgets that the connection was lost.
void closedisplay(Display* display);
