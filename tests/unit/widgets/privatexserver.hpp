/*
 * Runs Xvfb as a child process and learns its display number through a pipe, so no number has to
 * be agreed beforehand. The display name is filled in only once start() has returned true; stop(),
 * which the destructor also calls, ends the child and waits for it.
 */
#pragma once
// An Xvfb of the test's own, so that tests touching the selection or the
// keyboard focus do not meet another test's windows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class privatexserver {
 public:
  privatexserver() = default;
  privatexserver(const privatexserver&) = delete;
  privatexserver& operator=(const privatexserver&) = delete;
  ~privatexserver() { stop(); }

  bool start() {
    int fd[2];
    if (pipe(fd) != 0) return false;
    fpid = fork();
    if (fpid == 0) {
      close(fd[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::string fdtext = std::to_string(fd[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fdtext.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the parent's write end closed, a child that exits early gives end of file at once
    // instead of a ten-second wait.
    close(fd[1]);
    std::string number;
    pollfd p{fd[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fd[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fd[0]);
    if (number.empty()) {
      stop();
      return false;
    }
    fdisplay = ":" + number;
    return true;
  }

  void stop() {
    if (fpid > 0) {
      kill(fpid, SIGTERM);
      waitpid(fpid, nullptr, 0);
      fpid = -1;
    }
  }

  const std::string& display() const { return fdisplay; }

 private:
  pid_t fpid = -1;
  std::string fdisplay;
};
