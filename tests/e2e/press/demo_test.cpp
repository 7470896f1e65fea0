// scripts/demo as a user runs it: the window it shows works against the
// demo's own server, and nothing of the server is left once the window closes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/press/programfixture.hpp"
#include "support/need.hpp"

namespace {

namespace fs = std::filesystem;

// The processes whose command line names the path.
std::vector<std::string> processesnaming(const std::string& path) {
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    const std::string pid = e.path().filename();
    // Besides one numbered folder per process, /proc holds entries such as "self" and "meminfo"; a
    // name with any non-digit is passed over.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = fwtest::readfile(e.path() / "cmdline");
    // The kernel ends each argument with a NUL; as spaces they print readably in a failure, e.g.
    // "4312: mariadbd --datadir=/w/tmp/x ".
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(path) != std::string::npos) found.push_back(pid + ": " + cmdline);
  }
  return found;
}

class demotest : public fwtest::programfixture {
 protected:
  // The test framework constructs the fixture before it calls SetUp, so the base's SetUp already
  // finds the flag cleared.
  demotest() { withserver = false; }
  void SetUp() override {
    programfixture::SetUp();
    // A skip or fatal failure in the base's SetUp returns from that function alone, so it has to
    // be asked for here before workdir is used.
    if (IsSkipped() || HasFatalFailure()) return;
    FWTEST_NEED_PROGRAMS("mariadbd", "mariadb-install-db");
    tmpdir = workdir + "/tmp";
    fs::create_directory(tmpdir);
  }
  std::string tmpdir;  // the demo's temporary folder: it puts everything there
};

TEST_F(demotest, shows_the_window_on_its_own_server_and_leaves_nothing_behind) {
  ::setenv("TMPDIR", tmpdir.c_str(), 1);
  ::setenv("FENWRIGHT_DEMO_PROGRAM", FENWRIGHT, 1);
  // The script inherits the environment as it starts: both variables are set before this and
  // removed right after, so later children do not get them.
  program = std::make_unique<fwtest::childprocess>(
      std::vector<std::string>{FENWRIGHT_SOURCE_DIR "/scripts/demo"}, display(), stderrfile);
  ::unsetenv("TMPDIR");
  ::unsetenv("FENWRIGHT_DEMO_PROGRAM");
  waitformainwindow();

  std::string log;
  // The server's folder is recognised by the general.log inside it, not by its name.
  for (const fs::directory_entry& e : fs::directory_iterator(tmpdir))
    if (fs::exists(e.path() / "general.log")) log = e.path() / "general.log";
  ASSERT_FALSE(log.empty()) << "no server folder in " << tmpdir;
  dbtest::generallog mark(log);
  press();
  EXPECT_EQ(edittext(), "active false");
  bool prepared = false;
  for (const dbtest::logentry& e : mark.entries())
    prepared = prepared || (e.command == "Prepare" && e.argument == "select * from smalltable");
  EXPECT_TRUE(prepared) << "the demo's server did not see the query";

  closemainwindow();
  // The checks below look at what is left behind, so they have to wait for the script's own exit.
  EXPECT_EQ(program->waitexit(std::chrono::seconds(60)), 0) << fwtest::readfile(stderrfile);
  EXPECT_TRUE(fs::is_empty(tmpdir)) << "left in " << tmpdir;
  EXPECT_THAT(processesnaming(tmpdir), ::testing::IsEmpty());
}

// A plain test without the fixture, as no X server is needed.
TEST(demo, says_so_when_there_is_no_display) {
  const std::string err = ::testing::TempDir() + "fenwright-demo-nodisplay.txt";
  fwtest::childprocess demo({FENWRIGHT_SOURCE_DIR "/scripts/demo"}, "", err);
  EXPECT_EQ(demo.waitexit(), 1);
  EXPECT_THAT(fwtest::readfile(err), ::testing::StartsWith("demo: no X display (DISPLAY is not set)."));
  // The checks above do not end the test when they fail, so the file is removed either way.
  std::remove(err.c_str());
}

}  // namespace
