/*
 * Forwards the toolkit's generic window system start-up to the Windows implementation.
 */
#include "gui/windowsystemunit.hpp"

#include "gui/win32/unit.hpp"

void initwindowsystem() { initwin32windowsystem(); }
