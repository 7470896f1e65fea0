#pragma once
// The X window system's unit, for the program's start-up table. Includes no
// X headers, so the program body stays free of them.

// Makes the X window system the one that application() sets up.
void initx11windowsystem();
