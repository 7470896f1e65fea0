#pragma once
// Processor faults as run-time errors, handed to `runerror` with the faulting
// instruction's address and frame. On Linux the signals of a fault are caught
// on an alternate stack (so that a stack overflow is caught as well); on
// Windows a vectored exception handler sees the fault before any frame's own
// handler does.

#if defined(_WIN32)
// The run-time error number of a fault, by the operating system's exception
// code.
int faulterror(unsigned long code);
#else
// The run-time error number of a fault, by kind: `signo` and `code` as the
// signal reports them; `stackoverflow` when the fault hit the stack's guard.
int faulterror(int signo, int code, bool stackoverflow);
#endif

// Installs the handlers (the signal handlers with an alternate signal stack
// for the calling thread; the vectored handler and a stack reserve for
// handling an overflow), and unmasks the floating-point traps for invalid
// operation, division by zero and overflow. Safe to call again.
void installfaulthandlers();
