#pragma once
// The Windows build of fenwright under Wine, on an X server and a database
// server of the test's own, in a Wine prefix of its own: started as from a
// Unix shell (standard error to a file, or closed) or as from the desktop
// (no standard handle at all), looked at through the window system's own
// answers (the probe run in the same prefix), and driven by real X clients.
// The parameter is the Windows build tree (x86_64 or i686) under test.
#include <string>
#include <vector>

#include "e2e/press/programsession.hpp"

namespace fwtest {

struct clientarea {
  int x = 0, y = 0, cx = 0, cy = 0;
  bool foreground = false;
};

// The Windows build trees the tests run against, and a test name for one.
std::vector<std::string> windowsbuilds();
std::string windowsbuildname(const ::testing::TestParamInfo<std::string>& build);

class winefixture : public programsession, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;

  enum class standarderror { file, closed, none };
  // Starts the program (by default the built one beside its DLL).
  void launch(standarderror how = standarderror::file, const std::string& program = {});
  // Starts it with the settings for the server (in the application-data
  // folder unless it has them beside it) and waits until the main window is
  // shown and the transaction started.
  void start(const std::string& program = {});
  // Writes the settings file in the prefix's application-data folder, with
  // the Unix mode that Wine makes the file's access list from.
  void writesettings(const std::string& password, unsigned mode = 0600);
  // The settings file's text for the server's host and the password.
  static std::string settingstext(const std::string& password);
  // The program and its client library copied into a folder of its own.
  std::string copyprogram(const std::string& folder, bool withlibrary = true) const;
  // A press shows "active false" after the query's exchange; the close rolls
  // back, disconnects, and the program ends with 0 and nothing on standard
  // error.
  void pressandclose();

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
  // The build's programs, and how many hex digits an address has there.
  std::string fenwrightexe, probeexe, nostdhandlesexe;
  int addressdigits = 0;
  // The sign-in method of the program's accounts on the test's server
  // (empty: the server's default), set by a fixture before SetUp.
  std::string signin;

 private:
  // Runs a Windows program of the build in the prefix; its standard output.
  std::string wine(const std::string& arguments) const;
};

}  // namespace fwtest
