#pragma once
// The real program for the tests of texts, clipboard and font: on the bare
// test server and under a window manager, with the edit's text area at hand.
#include <fstream>
#include <string>
#include <thread>

#include "e2e/press/programfixture.hpp"
#include "e2e/texts/screenshot.hpp"

namespace fwtest {

// The parameter: whether a window manager runs.
class textsfixture : public programfixture, public ::testing::WithParamInterface<bool> {
 protected:
  textsfixture() { withwindowmanager = GetParam(); }

  unsigned long id() const { return std::stoul(mainwindow); }
  screenshot textarea() {
    return takescreenshot(display(), id(), textleft, texttop, textwidth, textheight);
  }
  // What xclip reads from the clipboard; a client that is not answered gives up.
  std::string readclipboard() { return x("timeout 20 xclip -selection clipboard -o"); }
  // Offers the text on the clipboard from xclip and waits until it is there.
  void offer(const std::string& text) {
    const std::string file = workdir + "/offered.txt";
    std::ofstream(file, std::ios::binary) << text;
    x("xclip -selection clipboard -i " + file + " >/dev/null");
    for (int i = 0; i < 250 && readclipboard() != text; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The text area once the program has painted what the keys did.
  screenshot after(const std::string& keys) {
    const screenshot before = textarea();
    x("xdotool key --clearmodifiers " + keys);
    return waitforchange(display(), id(), before);
  }
};

inline std::string placename(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "windowmanager" : "bare";
}

}  // namespace fwtest
