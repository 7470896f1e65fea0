#include "gui/x11/opendisplay.hpp"

#include <chrono>
#include <thread>

Display* opendisplay(const char* name) {
  Display* display = XOpenDisplay(name);
  for (int attempt = 0; !display && attempt < 20; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display = XOpenDisplay(name);
  }
  return display;
}
