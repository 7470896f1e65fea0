/*
 * Runs openbox as a child process on a test's display and learns its state from window properties,
 * not from its output. The constructor forks and then polls until the manager has announced
 * itself; stop ends and reaps the child. A positive fpid means a child still to be reaped, -1 that
 * there is none. The round trip uses only the display, so it needs no windowmanager object, but a
 * manager must be running there to answer.
 */
#include "support/windowmanager.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/xserver.hpp"

namespace fwtest {

namespace {

using namespace std::chrono_literals;

Window windowproperty(Display* d, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Window value = 0;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib hands over 32-bit properties as an array of long, which is the size of a Window, so the
    // cast fits on 64-bit systems too. A missing property or one of another type gives 0.
    if (type == XA_WINDOW && format == 32 && count == 1) value = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  return value;
}

// A window manager that follows EWMH announces itself last, once it has
// taken over the screen: the root names a window that names itself.
bool managed(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const Window w = windowproperty(d, DefaultRootWindow(d), check);
  // The zero test comes first because asking for a property of window 0 is an X error.
  const bool ready = w != 0 && windowproperty(d, w, check) == w;
  XCloseDisplay(d);
  return ready;
}

}  // namespace


windowmanager::windowmanager(const std::string& display, const std::string& folder)
    : flog(folder + "/openbox.log") {
  fpid = ::fork();
  if (fpid < 0) throw std::runtime_error("fork failed");
  if (fpid == 0) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    const int devnull = ::open("/dev/null", O_RDONLY);
    // Truncated at each start, so log() shows this run only.
    const int log = ::open(flog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(devnull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!managed(display)) {
    int status = 0;
    // Notices an early end, a failed exec with its status 127 included, without waiting out the 20
    // seconds. The child is reaped by this call, so fpid is cleared.
    if (::waitpid(fpid, &status, WNOHANG) == fpid) {
      fpid = -1;
      throw std::runtime_error("openbox ended at start: " + log());
    }
    if (std::chrono::steady_clock::now() > until) {
      // A constructor that throws gets no destructor call, so the child has to be ended here.
      stop();
      throw std::runtime_error("openbox did not take over the screen: " + log());
    }
    std::this_thread::sleep_for(20ms);
  }
}

windowmanager::~windowmanager() { stop(); }

void windowmanager::stop() {
  // kill with 0 or -1 would signal a whole group of processes instead of one child.
  if (fpid <= 0) return;
  ::kill(fpid, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + 5s;
  int status = 0;
  // Zero means the child is still running. After 5 seconds it is killed, and the blocking wait
  // then reaps it.
  while (::waitpid(fpid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(fpid, SIGKILL);
      ::waitpid(fpid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  fpid = -1;
}

std::string windowmanager::log() const {
  std::ifstream in(flog);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool windowmanagerroundtrip(const std::string& display, std::chrono::milliseconds timeout) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  const Window root = DefaultRootWindow(d);
  const Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  // Selected before the request goes out, or the change that answers it could pass unnoticed.
  XSelectInput(d, w, PropertyChangeMask);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = w;
  request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  // Sent to the root with the substructure masks, the message reaches the client that selected
  // them there, which is the window manager.
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
  const auto until = std::chrono::steady_clock::now() + timeout;
  bool answered = false;
  while (!answered) {
    XEvent e;
    if (XCheckTypedWindowEvent(d, w, PropertyNotify, &e)) {
      // Changes of other properties are taken off the queue and ignored; a notice for the extents
      // ends the loop, and their values are not read.
      answered = e.xproperty.atom == extents;
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
    // Moves what poll reported from the socket into Xlib's queue for the next search.
    XEventsQueued(d, QueuedAfterReading);
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return answered;
}

}  // namespace fwtest
