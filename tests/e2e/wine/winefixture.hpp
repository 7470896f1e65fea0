#pragma once
// The Windows build of fenwright under Wine, on an X server and a database
// server of the test's own, in a Wine prefix of its own: started as from a
// Unix shell (standard error to a file, or closed) or as from the desktop
// (no standard handle at all), looked at through the window system's own
// answers (the probe run in the same prefix), and driven by real X clients.
#include <string>
#include <vector>

#include "e2e/press/programsession.hpp"

namespace fwtest {

struct clientarea {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool foreground = false;
};

class winefixture : public programsession {
 protected:
  void SetUp() override;
  void TearDown() override;

  enum class standarderror { file, closed, none };
  // Starts the program (by default the built one beside its DLL).
  void launch(standarderror how = standarderror::file, const std::string& program = {});
  // Starts it with the settings for the server and waits until the main
  // window is shown and the transaction started.
  void start();
  // Writes the settings file in the prefix's application-data folder, with
  // the Unix mode that Wine makes the file's access list from.
  void writesettings(const std::string& password, unsigned mode = 0600);

  // The visible toolkit windows with this title ("-": empty), as the window
  // system has them; waits until there is one, at most limit.
  std::vector<clientarea> windows(const std::string& title, int limitms = 30000);
  // Until no window with the title is left; true when none is.
  bool gone(const std::string& title);

  void click(int clientx, int clienty);
  void press();
  std::string edittext();
  void closemainwindow();

  std::string prefix;
  clientarea main;

 private:
  // Runs a Windows program of the build in the prefix; its standard output.
  std::string wine(const std::string& arguments) const;
};

}  // namespace fwtest
