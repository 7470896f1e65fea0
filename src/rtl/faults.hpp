#pragma once
// Processor faults as run-time errors: the signals of a fault are caught on an
// alternate stack (so that a stack overflow is caught as well) and handed to
// `runerror` with the faulting instruction's address and frame.

// The run-time error number of a fault, by kind: `signo` and `code` as the
// signal reports them; `stackoverflow` when the fault hit the stack's guard.
int faulterror(int signo, int code, bool stackoverflow);

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE with an
// alternate signal stack for the calling thread, and unmasks the floating-point
// traps for invalid operation, division by zero and overflow. Safe to call again.
void installfaulthandlers();
