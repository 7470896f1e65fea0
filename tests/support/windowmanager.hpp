#pragma once
// A standard EWMH window manager (Debian's openbox with its default settings)
// on a test's own X server, so that the program can be tested where users run
// it: framed, placed and focused by a window manager.
#include <sys/types.h>

#include <string>

namespace fwtest {

class windowmanager {
 public:
  // Starts openbox on the display with its settings and cache in folder
  // (nobody's own settings take part), and waits until it manages the
  // screen. Throws std::runtime_error when it does not.
  windowmanager(const std::string& display, const std::string& folder);
  ~windowmanager();
  windowmanager(const windowmanager&) = delete;
  windowmanager& operator=(const windowmanager&) = delete;

  // What it printed, for a failure's message.
  std::string log() const;

 private:
  void stop();

  pid_t fpid = -1;
  std::string flog;
};

}  // namespace fwtest
