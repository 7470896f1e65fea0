/*
 * Routes window system initialization to its X11 implementation.
 */
#include "gui/windowsystemunit.hpp"

#include "gui/x11/unit.hpp"

void initwindowsystem() { initx11windowsystem(); }
