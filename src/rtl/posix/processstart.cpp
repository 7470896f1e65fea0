#include "rtl/processstart.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/system.hpp"

namespace {

bool secured = false;
bool stderrpresent = false;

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

// Before the constructors of every other file of the program.
__attribute__((constructor(101))) void atprocessstart() { secureprocessstart(); }

}  // namespace

void secureprocessstart() {
  if (secured) return;
  secured = true;
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  stderrpresent = isopen(2);
  fillclosedstandardfiles();
  signal(SIGPIPE, SIG_IGN);
}

bool stderrhandlepresent() { return stderrpresent; }
