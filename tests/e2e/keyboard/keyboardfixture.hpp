#pragma once
// The real program driven by keys as a physical keyboard sends them: key codes
// through XTEST, read as the active keyboard map gives them. xdotool's typing
// by characters would map spare key codes to the characters it wants and so
// bypass the layout under test.
#include <string>

#include "e2e/press/programfixture.hpp"

namespace fwtest {

// Sets the keyboard map as setxkbmap does; true when the server took it.
bool setlayout(const std::string& display, const std::string& layout, const std::string& variant = "",
               const std::string& option = "");

// Sends keys by key code, e.g. "shift+42 108+26 ctrl+38".
void sendkeys(const std::string& display, const std::string& keys);

// The program under the test's locale; on a bare server, or under a window
// manager when the parameter says so.
class keyboardfixture : public programfixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override;
  // Clicks the edit and waits until the window has the keyboard focus.
  void focusedit();
};

std::string windowmanagername(const ::testing::TestParamInfo<bool>& info);

}  // namespace fwtest
