#pragma once
// The output channel of a window program: standard output and standard error
// both write into one buffer of 1,024 characters, and every full buffer is
// shown in a message box captioned "Error" at once; closing the channel shows
// what is left.
#include <cstddef>
#include <string_view>

// Shows `text` in a modal box with `caption` and one OK button, and returns
// when it is dismissed. Installed by the window system; while none is
// installed (or no display is there) the text is dropped.
using messageboxproc = void (*)(const char* text, const char* caption);
extern messageboxproc messageboxhook;

namespace errorboxchannel {

constexpr size_t buffersize = 1024;

void write(std::string_view text);
// Shows the rest in one more box and empties the buffer.
void close();
// Characters waiting in the buffer.
size_t pending();

}  // namespace errorboxchannel
