#include "rtl/stdhandles.hpp"

#include <sys/stat.h>
#include <unistd.h>

void writestdhandle(int channel, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(channel, text.data(), text.size());
    if (n <= 0) return;  // nobody to tell; the exit code still tells the failure
    text.remove_prefix(size_t(n));
  }
}

bool stdoutisdevice() {
  struct stat st;
  return fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
}

void exitprocessnow(int code) { _exit(code); }
