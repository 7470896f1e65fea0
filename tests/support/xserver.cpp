#include "support/xserver.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fwtest {

namespace {

constexpr int startseconds = 20;

std::string readdisplaynumber(int fd, pid_t pid) {
  // Xvfb writes the display number followed by a newline once it listens.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(startseconds);
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("Xvfb did not report its display in time");
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int status = 0;
      ::waitpid(pid, &status, WNOHANG);
      throw std::runtime_error("Xvfb ended before it reported its display");
    }
    text.append(buf, static_cast<size_t>(n));
  }
  text.resize(text.find('\n'));
  if (text.empty()) throw std::runtime_error("Xvfb reported an empty display number");
  return ":" + text;
}

}  // namespace

xserver::xserver(const std::string& authfile) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // The write end must survive exec; put it at a fixed number.
    ::dup2(fds[1], 3);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // -noreset: a server that resets as its last client leaves refuses the
    // clients that come meanwhile, such as a window manager whose readiness
    // a test is probing with short connections, and drops the keyboard map a
    // test set and the keys it holds down.
    std::vector<const char*> args = {"Xvfb",     "-displayfd", "3",   "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp",        "-noreset"};
    if (!authfile.empty()) args.insert(args.end(), {"-auth", authfile.c_str()});
    args.push_back(nullptr);
    ::execvp("Xvfb", const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ::close(fds[1]);
  try {
    display_ = readdisplaynumber(fds[0], pid_);
  } catch (...) {
    ::close(fds[0]);
    stop();
    throw;
  }
  ::close(fds[0]);
}

xserver::~xserver() { stop(); }

void xserver::exportdisplay() const { ::setenv("DISPLAY", display_.c_str(), 1); }

void xserver::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    ::usleep(10000);
  }
  pid_ = -1;
}

std::string programpath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string p(path);
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

bool programonpath(const std::string& name) { return !programpath(name).empty(); }

}  // namespace fwtest
