#pragma once
// The process's standard handles, as the operating system gives them: on
// Linux descriptors 0 to 2, on Windows what GetStdHandle answers.
#include <string_view>

// Writes all of the text to standard output (1) or standard error (2), as far
// as the handle takes it; a failed write ends it unnoticed.
void writestdhandle(int channel, std::string_view text);

// Whether standard output is a character device (a terminal or console).
bool stdoutisdevice();

// Ends the process at once with the code, without any clean-up.
[[noreturn]] void exitprocessnow(int code);
