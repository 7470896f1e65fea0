/*
 * Writes text to the process's standard output or error through the Win32 handles, dropping it
 * silently when there is no usable handle or a write fails.
 */
#include "rtl/stdhandles.hpp"

#include <windows.h>

namespace {

HANDLE stdhandle(int channel) {
  HANDLE h = GetStdHandle(channel == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

void writestdhandle(int channel, std::string_view text) {
  HANDLE h = stdhandle(channel);
  if (!h) return;
  while (!text.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so a longer text goes out in pieces of at most 1 GiB.
    const auto n = DWORD(std::min<size_t>(text.size(), 1u << 30));
    if (!WriteFile(h, text.data(), n, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

bool stdoutisdevice() {
  HANDLE h = stdhandle(1);
  return h && GetFileType(h) == FILE_TYPE_CHAR;
}

void exitprocessnow(int code) { ExitProcess(UINT(code)); }
