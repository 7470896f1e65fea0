/*
 * Opens and closes X connections and records which ones broke, which names would not open, and
 * whether a break has happened since the process began. Xlib's error callback fills the first
 * record from inside whatever call met the break, so callers learn of it by asking displaylost
 * afterwards.
 */
#include "gui/x11/opendisplay.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/x11/xerrors.hpp"

namespace {

std::vector<Display*> lostdisplays;
std::vector<std::string> refusednames;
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
  const char* given = name ? name : std::getenv("DISPLAY");
  // A null name is recorded under the value of $DISPLAY, so both spellings share one entry.
  const std::string key = given ? given : "";
  if (std::find(refusednames.begin(), refusednames.end(), key) != refusednames.end()) return nullptr;
  Display* display = XOpenDisplay(name);
  if (!display) {
    refusednames.push_back(key);
    return nullptr;
  }
  installxerrorhandler();
  XSetIOErrorHandler(&onioerror);
  XSetIOErrorExitHandler(display, &onioerrorexit, nullptr);
  return display;
}

bool displaylost(Display* display) {
  return std::find(lostdisplays.begin(), lostdisplays.end(), display) != lostdisplays.end();
}

bool adisplaywaslost() { return lostany; }

void closedisplay(Display* display) {
  if (!display) return;
  forgetxexpectations(display);
  XCloseDisplay(display);
  // Xlib may give a later connection the same address, which would otherwise count as lost from
  // the start.
  std::erase(lostdisplays, display);
}
