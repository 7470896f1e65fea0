// Loaded into the program under test with LD_PRELOAD. On SIGUSR1 it writes a
// warning to descriptor 2, as any library of the program may, after noting in
// the file named by FENWRIGHT_PROBE_FILE what descriptors 0, 1 and 2 are
// ("0 /dev/null" and so on), and then "written".
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

char probefile[4096];

void append(int fd, const char* text) {
  if (write(fd, text, strlen(text)) < 0) {
    // the test sees the missing line
  }
}

void onprobe(int) {
  const int out = open(probefile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return;
  for (const char* fd : {"0", "1", "2"}) {
    char link[64] = "/proc/self/fd/";
    strcat(link, fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    target[n > 0 ? n : 0] = '\0';
    append(out, fd);
    append(out, " ");
    append(out, target);
    append(out, "\n");
  }
  append(2, "warning: something the library wants to say\n");
  append(out, "written\n");
  close(out);
}

__attribute__((constructor)) void installprobe() {
  const char* path = std::getenv("FENWRIGHT_PROBE_FILE");
  if (!path || strlen(path) >= sizeof probefile) return;
  strcpy(probefile, path);
  struct sigaction sa {};
  sa.sa_handler = &onprobe;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

}  // namespace
