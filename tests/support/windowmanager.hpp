#pragma once
// A standard EWMH window manager (Debian's openbox with its default settings)
// on a test's own X server, so that the program can be tested where users run
// it: framed, placed and focused by a window manager.
#include <sys/types.h>

#include <chrono>
#include <string>

namespace fwtest {

// A round trip through the window manager: it handles its events in order,
// so once it has answered a request sent now (the frame extents of a window
// of our own), it has done what the clicks and requests before it asked for,
// such as sending a client the close request of its frame's button.
bool windowmanagerroundtrip(const std::string& display,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));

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
