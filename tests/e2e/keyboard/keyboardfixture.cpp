#include "e2e/keyboard/keyboardfixture.hpp"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace fwtest {

using namespace std::chrono_literals;

namespace {

// Where the stored definition puts the edit in the main window's client area.
constexpr int editx = 176 + 172 / 2, edity = 160 + 19 / 2;

const std::string marker = "fw-keyboard-marker";

}  // namespace

bool setlayout(const std::string& display, const std::string& layout, const std::string& variant,
               const std::string& option) {
  std::string command = "setxkbmap -layout '" + layout + "'";
  command += " -variant '" + variant + "'";
  command += " -option '' ";
  if (!option.empty()) command += " -option '" + option + "'";
  xclient(display, command);
  const std::string query = xclient(display, "setxkbmap -query");
  return query.find("layout:     " + layout + "\n") != std::string::npos;
}

void sendkeys(const std::string& display, const std::string& keys) {
  xclient(display, "xdotool key --delay 20 " + keys);
}

void keyboardfixture::SetUp() {
  programfixture::SetUp();
  // The compose sequences come with the locale; the program takes it from here.
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

void keyboardfixture::clickedit() {
  x("xdotool mousemove " + std::to_string(windowx + editx) + " " + std::to_string(windowy + edity) +
    " click 1");
}

std::string keyboardfixture::copiedwith(const std::string& keys) {
  const std::string file = workdir + "/marker";
  std::ofstream(file) << marker;
  x("xclip -selection clipboard -i " + file + " >/dev/null");
  auto until = std::chrono::steady_clock::now() + 5s;
  while (x("xclip -selection clipboard -o") != marker && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  sendkeys(display(), keys);
  until = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    const std::string text = x("xclip -selection clipboard -o");
    if (text != marker) return text;
    if (std::chrono::steady_clock::now() > until) return "(nothing copied)";
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace fwtest
