// Preloaded into a program under the start-up benchmark: notes the moment
// the client library sends "START TRANSACTION " to the server, with the
// process's CPU time at that moment, and writes both to the descriptor named
// by FENWRIGHT_STARTMARK_FD. Everything is forwarded to the real send.
#include <dlfcn.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using sendfn = ssize_t (*)(int, const void*, size_t, int);

long long nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A COM_QUERY packet: 3 bytes of length, a sequence number, the command 3,
// then the statement.
bool startstransaction(const void* buffer, size_t length) {
  static constexpr char statement[] = "START TRANSACTION ";
  constexpr size_t header = 5, textlength = sizeof statement - 1;
  if (length < header + textlength) return false;
  const auto* p = static_cast<const unsigned char*>(buffer);
  return p[4] == 3 && std::memcmp(p + header, statement, textlength) == 0;
}

void mark() {
  const long long cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
  const long long wall = nanoseconds(CLOCK_MONOTONIC);
  const char* fdtext = std::getenv("FENWRIGHT_STARTMARK_FD");
  if (!fdtext) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%lld %lld\n", wall, cpu);
  if (write(std::atoi(fdtext), line, static_cast<size_t>(n)) != n) {
    // the benchmark sees no mark and says so
  }
}

}  // namespace

extern "C" ssize_t send(int fd, const void* buffer, size_t length, int flags) {
  static const auto real = reinterpret_cast<sendfn>(dlsym(RTLD_NEXT, "send"));
  if (startstransaction(buffer, length)) mark();
  return real(fd, buffer, length, flags);
}
