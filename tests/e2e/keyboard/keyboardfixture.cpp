#include "e2e/keyboard/keyboardfixture.hpp"

#include <cstdlib>

namespace fwtest {

bool setlayout(const std::string& display, const std::string& layout, const std::string& variant,
               const std::string& option) {
  std::string command = "setxkbmap -layout '" + layout + "' -variant '" + variant + "' -option ''";
  if (!option.empty()) command += " -option '" + option + "'";
  xclient(display, command);
  return xclient(display, "setxkbmap -query").find("layout:     " + layout + "\n") != std::string::npos;
}

void sendkeys(const std::string& display, const std::string& keys) {
  xclient(display, "xdotool key --delay 20 " + keys);
}

void keyboardfixture::SetUp() {
  withwindowmanager = GetParam();
  // The compose sequences come with the locale, which the program takes from here.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  programfixture::SetUp();
}

void keyboardfixture::focusedit() {
  clickedit();
  // A window manager takes the click first and hands it on once it has given
  // the window the focus; keys sent before that would overtake the click.
  if (withwindowmanager) {
    ASSERT_TRUE(waitfocus(display(), mainwindow));
  }
}

std::string windowmanagername(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "underawindowmanager" : "onabareserver";
}

}  // namespace fwtest
