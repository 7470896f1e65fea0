#pragma once
// The process's first steps, taken before any other code of the program opens
// a file or reads a secret:
// - whether standard error is present is noted (descriptor 2 open at start);
// - each of descriptors 0, 1 and 2 that is closed is filled with /dev/null, so
//   that no file of the program's own (the X connection, the wake-up pipe, the
//   server's socket) gets one of those numbers, where any library's warning to
//   standard error would land in it;
// - the process is made non-dumpable: it comes to hold the password, so no
//   core file is written and no process of the same user may trace it;
// - a write to a pipe or socket whose reader is gone fails with EPIPE instead
//   of ending the process, whoever writes (the report, Xlib, the client
//   library).
// On Windows only the first step has a counterpart: whether GetStdHandle
// gives a standard-error handle.

// Takes the steps once; the program's earliest constructor runs it, and a
// later call does nothing. runprogram calls it as well, which also keeps this
// file in every program.
void secureprocessstart();

// The platform's steps (posix/processstart.cpp, win32/processstart.cpp), taken
// once by secureprocessstart; true when standard error is present.
bool takeprocessstartsteps();
