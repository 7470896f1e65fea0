// The program as `cmake --install` lays it out: with no settings file of the
// user's, it reads the system-wide one from the installation's configuration
// folder, where the example lies too. Runs when the build tree is configured
// with an installation prefix inside it (scripts/test does so); a prefix
// elsewhere, such as /usr/local, is not the test's to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/press/programfixture.hpp"

namespace {

namespace fs = std::filesystem;

class installed : public fwtest::programfixture {};

TEST_F(installed, readsthesettingsfileofitsconfigurationfolder) {
  const std::string prefix = FENWRIGHT_INSTALL_PREFIX, tree = FENWRIGHT_BINARY_DIR;
  if (prefix.rfind(tree + "/", 0) != 0)
    GTEST_SKIP() << "the installation prefix " << prefix << " lies outside the build tree";
  ASSERT_EQ(std::system(("\"" CMAKE_COMMAND "\" --install \"" + tree + "\" >\"" + workdir +
                         "/install.log\" 2>&1")
                            .c_str()),
            0)
      << fwtest::readfile(workdir + "/install.log");
  const fs::path folder = fs::path(FENWRIGHT_SYSCONFDIR) / "fenwright";
  EXPECT_TRUE(fs::is_regular_file(folder / "connection.conf.example"));

  // The user has none: the system-wide file gives the password.
  fs::remove(workdir + "/config/fenwright/connection.conf");
  const fs::path conf = folder / "connection.conf";
  {
    std::ofstream out(conf);
    ::chmod(conf.c_str(), 0600);
    out << "[connection]\nhost=localhost\npassword=" << db->password() << "\n";
  }
  dbtest::generallog mark(db->generallog());
  program = std::make_unique<fwtest::childprocess>(
      std::vector<std::string>{FENWRIGHT_BINDIR "/fenwright"}, display(), stderrfile);
  waitformainwindow();
  waitforsession(mark);
  fs::remove(conf);
  EXPECT_NE(thread, 0);
  closemainwindow();
  EXPECT_EQ(program->waitexit(std::chrono::seconds(30)), 0) << fwtest::readfile(stderrfile);
}

}  // namespace
