// The wake-up on Linux: a self-pipe; a shutdown request is the byte 's'.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "gui/wakeup.hpp"

namespace {

int wakepipe[2] = {-1, -1};
constexpr char wakebyte = 'w';
constexpr char shutdownbyte = 's';
constexpr int shutdownsignals[] = {SIGTERM, SIGHUP, SIGINT};
// Entry i holds the former action of shutdownsignals[i], for closewakeup to put back.
struct sigaction savedactions[3];

void onshutdownsignal(int) {
  // The handler may interrupt code that is about to read errno, and write can change it.
  const int saved = errno;
  if (wakepipe[1] >= 0) {
    const char b = shutdownbyte;
    [[maybe_unused]] ssize_t n = ::write(wakepipe[1], &b, 1);
  }
  errno = saved;
}

}  // namespace

void openwakeup() {
  if (::pipe2(wakepipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakepipe[0] = wakepipe[1] = -1;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = &onshutdownsignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(shutdownsignals); ++i)
    ::sigaction(shutdownsignals[i], &sa, &savedactions[i]);
}

void closewakeup() {
  if (wakepipe[0] < 0) return;
  // The old actions return before the pipe closes, so our handler no longer runs with a closed
  // descriptor.
  for (size_t i = 0; i < std::size(shutdownsignals); ++i)
    ::sigaction(shutdownsignals[i], &savedactions[i], nullptr);
  ::close(wakepipe[0]);
  ::close(wakepipe[1]);
  wakepipe[0] = wakepipe[1] = -1;
}

wakehandlety wakehandle() { return wakepipe[0]; }

void signalwakeup() {
  if (wakepipe[1] < 0) return;
  const char b = wakebyte;
  // The pipe does not block: when it is full the byte is dropped, but the pipe is readable already
  // and the wait still ends.
  [[maybe_unused]] ssize_t n = ::write(wakepipe[1], &b, 1);
}

bool takewakeups() {
  if (wakepipe[0] < 0) return false;
  char buf[64];
  bool shutdown = false;
  for (;;) {
    const ssize_t n = ::read(wakepipe[0], buf, sizeof buf);
    // An empty pipe makes read return -1, which ends the loop with every byte taken.
    if (n <= 0) break;
    shutdown = shutdown || std::find(buf, buf + n, shutdownbyte) != buf + n;
  }
  return shutdown;
}

void waitforwakeup(wakehandlety wake, int timeoutms) {
  pollfd p{int(wake), POLLIN, 0};
  // With no wake handle poll watches nothing and just sleeps. SA_RESTART does not cover poll, so a
  // signal is handled here by waiting again.
  while (::poll(&p, wake >= 0 ? 1 : 0, timeoutms) < 0 && errno == EINTR) {
  }
}
