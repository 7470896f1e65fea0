#pragma once
// A program under test, started on a given X display with its standard error
// sent to a file or closed, and X clients (xdotool) run against that display.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

class childprocess {
 public:
  // stderrfile empty: descriptor 2 closed in the child. inchild, when given,
  // runs in the child just before the program starts (to close or replace
  // its standard files, set a limit, change the folder).
  childprocess(const std::vector<std::string>& args, const std::string& display,
               const std::string& stderrfile, const std::function<void()>& inchild = {}) {
    fpid = fork();
    if (fpid == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      if (stderrfile.empty()) {
        close(2);
      } else {
        int fd = open(stderrfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
      }
      close(null);
      if (inchild) inchild();
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~childprocess() {
    if (fpid > 0 && !fexited) {
      kill(fpid, SIGKILL);
      waitpid(fpid, nullptr, 0);
    }
  }
  childprocess(const childprocess&) = delete;
  childprocess& operator=(const childprocess&) = delete;

  // The exit code, or -1 when it has not ended within the time.
  int waitexit(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fexited) {
      int status = 0;
      if (waitpid(fpid, &status, WNOHANG) == fpid) {
        fexited = true;
        fstatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        fcoredumped = WIFSIGNALED(status) && WCOREDUMP(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fstatus;
  }
  bool running() { return waitexit(std::chrono::milliseconds(0)) == -1; }
  // Whether the ended process left a core dump, as the system reports it.
  bool coredumped() const { return fcoredumped; }
  pid_t pid() const { return fpid; }

 private:
  pid_t fpid = -1;
  bool fexited = false;
  bool fcoredumped = false;
  int fstatus = -1;
};

// Runs a shell command against the display; its standard output.
inline std::string xclient(const std::string& display, const std::string& command) {
  std::string out;
  FILE* p = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The ids of the windows whose title matches the pattern exactly, as xdotool lists them.
inline std::vector<std::string> windowstitled(const std::string& display, const std::string& title) {
  std::vector<std::string> ids;
  const std::string out = xclient(display, "xdotool search --name '^" + title + "$'");
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) ids.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

// Waits until exactly such windows exist (at least one); their ids.
inline std::vector<std::string> waitforwindows(const std::string& display, const std::string& title,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::string> ids = windowstitled(display, title);
    if (!ids.empty() || std::chrono::steady_clock::now() > end) return ids;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Waits until the window has the keyboard focus, so that keys typed now reach
// it; false when it does not get it within a few seconds.
inline bool waitfocus(const std::string& display, const std::string& id) {
  for (int i = 0; i < 200; ++i) {
    std::string focus = xclient(display, "xdotool getwindowfocus");
    while (!focus.empty() && focus.back() == '\n') focus.pop_back();
    if (focus == id) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Presses key in every window titled title, one at a time, until the process
// ends (at most limit presses); returns the presses. Each window may take a
// press it no longer needs: a dismissed window ignores it, and a later one may
// reuse an earlier one's id.
inline int dismisswindows(childprocess& p, const std::string& display, const std::string& title,
                          const std::string& key, int limit = 20) {
  int presses = 0;
  while (p.running() && presses < limit) {
    const std::vector<std::string> ids = windowstitled(display, title);
    if (ids.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    xclient(display, "xdotool key --window " + ids[0] + " " + key);
    ++presses;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  return presses;
}

}  // namespace fwtest
