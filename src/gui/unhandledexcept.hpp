#pragma once
// The toolkit's report of an exception that leaves the program body. With a
// standard-error handle it writes the report there itself, unbuffered, in two
// writes (the heading line, then the rest); without one it hands over to the
// run-time's own report, which goes into the error boxes of a window program.

// Called by the run-time inside the catch block of the unhandled exception.
void catchunhandledexcept();

// Initialisation step: the process is a window program, and the run-time's
// unhandled-exception hook is catchunhandledexcept.
void initunhandledexcept();
