#pragma once
// The Win32 window system's unit, for the program's start-up table. Includes
// no Windows headers, so the program body stays free of them.

// Makes the Win32 window system the one that application() sets up.
void initwin32windowsystem();
