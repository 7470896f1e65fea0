#pragma once
// The window system's units for the program's start-up table, implemented
// by the backend the build chose (X on Linux, Win32 on Windows). Includes no
// window-system headers, so the program body stays free of them.

// Makes the backend's window system the one that application() sets up.
void initwindowsystem();
// Makes the backend's message box the run-time's (the "Error" boxes).
void initerrorbox();
