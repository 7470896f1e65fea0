#pragma once
// The real program driven by keys as a physical keyboard sends them: key codes
// through XTEST, read as the active keyboard map gives them. xdotool's typing
// by characters would map spare key codes to the characters it wants and so
// bypass the layout under test.
#include <string>

#include "e2e/press/programfixture.hpp"

namespace fwtest {

// Sets the keyboard map as setxkbmap does; true when the server took it. The
// server goes back to its own map when its last client leaves, so a client
// must stay connected while the map is to hold.
bool setlayout(const std::string& display, const std::string& layout, const std::string& variant = "",
               const std::string& option = "");

// Sends keys by key code, e.g. "shift+42 108+26 ctrl+38".
void sendkeys(const std::string& display, const std::string& keys);

class keyboardfixture : public programfixture {
 protected:
  void SetUp() override;
  // Clicks the edit: the window becomes active and the edit's text is selected.
  void clickedit();
  // Puts a marker on the clipboard, sends the keys and gives what the program
  // put there instead ("(nothing copied)" when it put nothing).
  std::string copiedwith(const std::string& keys);
};

}  // namespace fwtest
