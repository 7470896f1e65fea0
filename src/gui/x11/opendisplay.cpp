#include "gui/x11/opendisplay.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::vector<Display*> lostdisplays;
bool lostany = false;

// Xlib calls both once a connection breaks; returning from them, which its
// defaults never do, leaves the connection dead and the process running.
int onioerror(Display* display) {
  lostany = true;
  if (!displaylost(display)) lostdisplays.push_back(display);
  return 0;
}
void onioerrorexit(Display*, void*) {}

}  // namespace

Display* opendisplay(const char* name) {
  Display* display = XOpenDisplay(name);
  for (int attempt = 0; !display && attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display = XOpenDisplay(name);
  }
  if (display) {
    XSetIOErrorHandler(&onioerror);
    XSetIOErrorExitHandler(display, &onioerrorexit, nullptr);
  }
  return display;
}

bool displaylost(Display* display) {
  return std::find(lostdisplays.begin(), lostdisplays.end(), display) != lostdisplays.end();
}

bool adisplaywaslost() { return lostany; }

void closedisplay(Display* display) {
  if (!display) return;
  XCloseDisplay(display);
  std::erase(lostdisplays, display);
}
