#pragma once
// A private X server (Xvfb) for tests that need a screen of their own: their
// own keyboard focus, no window manager, nothing else drawn on it.
#include <string>
#include <sys/types.h>

namespace fwtest {

class xserver {
 public:
  // Starts Xvfb with one 1280x1024x24 screen, no TCP listener and no reset
  // when its last client leaves; waits until it accepts connections. Throws
  // std::runtime_error when it does not start. With an authorization file
  // (Xvfb's -auth) it accepts only the clients that bring one of its cookies.
  explicit xserver(const std::string& authfile = "");
  ~xserver();
  xserver(const xserver&) = delete;
  xserver& operator=(const xserver&) = delete;

  // The display name, e.g. ":7".
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

  // Sets DISPLAY in this process's environment to this server.
  void exportdisplay() const;
  // Ends the server; called by the destructor as well.
  void stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Where the executable of that name lies on the path; empty when it is not there.
std::string programpath(const std::string& name);
// True when an executable of that name is on the path.
bool programonpath(const std::string& name);

}  // namespace fwtest
