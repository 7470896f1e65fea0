#pragma once
// Watches a process with strace for a while and reports the system calls it
// made; an idle event loop makes none.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fwtest {

struct idletrace {
  bool attached = false;
  // The program lets no process of its own user trace it; only one with the
  // right to trace any process (root's) can watch it.
  bool refused = false;
  std::string calls;  // the summary's rows, one per line; empty when none
  std::string summary;
};

inline idletrace traceidle(pid_t pid, std::chrono::milliseconds duration) {
  char name[] = "/tmp/fwstraceXXXXXX";
  const int fd = ::mkstemp(name);
  idletrace result;
  if (fd < 0) return result;
  ::close(fd);
  const std::string out = name;
  const std::string messages = out + ".messages";
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(devnull, 1);
    ::dup2(err, 2);
    const std::string p = std::to_string(pid);
    ::execlp("strace", "strace", "-f", "-c", "-o", out.c_str(), "-p", p.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(duration);
  ::kill(tracer, SIGINT);
  ::waitpid(tracer, nullptr, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  result.summary = read(out);
  const std::string said = read(messages);
  result.attached = said.find("attached") != std::string::npos;
  result.refused = !result.attached && said.find("Operation not permitted") != std::string::npos;
  ::unlink(out.c_str());
  ::unlink(messages.c_str());
  // strace writes no table when it saw no call at all. Attaching may
  // interrupt the blocked poll, which the kernel then restarts; that one is
  // strace's doing, not the program's.
  std::istringstream lines(result.summary);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.find("% time") != std::string::npos ||
        line.find("---") != std::string::npos || line.find("total") != std::string::npos ||
        line.find("restart_syscall") != std::string::npos)
      continue;
    result.calls += line + "\n";
  }
  return result;
}

}  // namespace fwtest
