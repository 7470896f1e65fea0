#pragma once
// Opening a display connection, and what becomes of it when its X server goes
// away. Xlib's own handling prints a message and ends the process with exit
// code 1; on every connection opened here a lost connection instead prints
// nothing and returns, every later request on it does nothing, and
// displaylost tells, so that the program can end in its own way.
#include <X11/Xlib.h>

// XOpenDisplay, once: a server that refuses the connection (a cookie that
// does not match) or a display that is not there says so at once, and Xlib
// prints its one line about it. A name that could not be opened is not
// tried again in this process, so the report that follows prints no second
// line. Null when it cannot be opened; name null means $DISPLAY. Installs
// the process's X error handler (xerrors.hpp).
Display* opendisplay(const char* name);

// Whether the connection broke (the X server ended, or the socket failed).
bool displaylost(Display* display);
// Whether any connection of the process broke, closed since or not.
bool adisplaywaslost();

// XCloseDisplay, which also forgets that the connection was lost.
void closedisplay(Display* display);
