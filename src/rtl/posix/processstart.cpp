#include "rtl/processstart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isopen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

void fillclosedstandardfiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (isopen(fd)) continue;
    // Every lower number is taken by now, so the new descriptor is this one;
    // it stays open across exec like any standard file.
    const int null = open("/dev/null", O_RDWR);
    if (null > fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

bool takeprocessstartsteps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const bool stderrpresent = isopen(2);
  fillclosedstandardfiles();
  signal(SIGPIPE, SIG_IGN);
  return stderrpresent;
}
