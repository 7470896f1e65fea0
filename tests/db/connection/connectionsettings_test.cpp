#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "mysql/connectionsettings.hpp"
#include "rtl/exception.hpp"

namespace {

namespace fs = std::filesystem;

class connectionsettingsfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("fw-settings-" + std::to_string(getpid()));
    fs::create_directories(dir / "fenwright");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    path = (dir / "fenwright" / "connection.conf").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& content, mode_t mode = 0600) {
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the mode changes. The chmod is needed because an existing file keeps its old mode
    // when reopened and a new one gets its mode from the umask.
    std::ofstream(path) << content;
    chmod(path.c_str(), mode);
  }
  std::string failure() {
    try {
      readconnectionsettingsfile(path);
    } catch (const Exception& e) {
      return e.message();
    }
    return "(no failure)";
  }

  fs::path dir;
  std::string path;
};

TEST_F(connectionsettingsfile, isfoundunderxdgconfighomefirst) {
  std::vector<std::string> paths = connectionsettingspaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], path);
  EXPECT_EQ(paths[1], FENWRIGHT_SYSCONFDIR "/fenwright/connection.conf");
}

TEST_F(connectionsettingsfile, defaultsto_dotconfig_inhome) {
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(connectionsettingspaths()[0], "/home/someone/.config/fenwright/connection.conf");
}

TEST_F(connectionsettingsfile, missingfilegivesemptyvalues) {
  connectionsettings s = readconnectionsettingsfile(path);
  EXPECT_EQ(s.host, "");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.file, "");
}

TEST_F(connectionsettingsfile, readshostandpassword) {
  write("# the server\n[connection]\nhost = db.example.org\r\n; secret below\npassword=s3 cr=t\n");
  // Goes through the path search instead of naming the file. The host loses the carriage return of
  // its CRLF line end, and the password line is split at its first equals sign, which leaves "s3
  // cr=t" whole.
  connectionsettings s = readconnectionsettings();
  EXPECT_EQ(s.host, "db.example.org");
  EXPECT_EQ(s.password, "s3 cr=t");
  EXPECT_EQ(s.file, path);
}

// Notepad begins a UTF-8 file with a byte-order mark; only there is it no text.
TEST_F(connectionsettingsfile, aleadingbyteordermarkisignored) {
  write("\xEF\xBB\xBF[connection]\nhost=db.example.org\npassword=s3cr=t\n");
  connectionsettings s = readconnectionsettingsfile(path);
  EXPECT_EQ(s.host, "db.example.org");
  EXPECT_EQ(s.password, "s3cr=t");
  write("[connection]\n\xEF\xBB\xBFhost=db.example.org\n");
  EXPECT_EQ(failure(), "Connection settings file \"" + path + "\": line 2: unknown key; known are host and password");
}

TEST_F(connectionsettingsfile, missingkeyisempty) {
  // Mode 0644 is accepted here because the file holds no password.
  write("[connection]\nhost=localhost\n", 0644);
  connectionsettings s = readconnectionsettingsfile(path);
  EXPECT_EQ(s.host, "localhost");
  EXPECT_EQ(s.password, "");
}

TEST_F(connectionsettingsfile, passwordreadablebyothersisrefused) {
  for (mode_t mode : {0640, 0604, 0644}) {
    write("[connection]\npassword=topsecret\n", mode);
    const std::string message = failure();
    EXPECT_EQ(message, "Connection settings file \"" + path +
                           "\": holds a password and can be read by group or others; its mode "
                           "must be 0600")
        << std::oct << mode;
  }
}

TEST_F(connectionsettingsfile, malformedlinesnamefileandline) {
  struct badcase {
    const char* content;
    const char* what;
  };
  for (const badcase& c : {
           badcase{"[connection]\nhost=a\ntopsecret\n", "line 3: malformed line; expected key=value"},
           // A key is never named: it may be the password on a line of its own.
           badcase{"[connection]\npasword=topsecret\n",
                   "line 2: unknown key; known are host and password"},
           badcase{"[connection]\nhost=a\ntopsecret=1\n", "line 3: unknown key; known are host and password"},
           badcase{"[connection]\nmy topsecret=x\n", "line 2: unknown key; known are host and password"},
           badcase{"host=a\n", "line 1: key outside the [connection] section"},
           badcase{"[server]\n", "line 1: unknown section; only [connection] is known"},
           badcase{"[connection\n", "line 1: malformed section header"},
           badcase{"[connection]\npassword=a\npassword=topsecret\n", "line 3: password given twice"},
       }) {
    write(c.content);
    const std::string message = failure();
    EXPECT_EQ(message, "Connection settings file \"" + path + "\": " + c.what);
    EXPECT_EQ(message.find("topsecret"), std::string::npos);
  }
}

// The client library would take a value only up to its NUL: the file is
// refused wherever one stands, in a comment too, and nothing of it is shown.
TEST_F(connectionsettingsfile, anulbyteanywherenamesfileandline) {
  using namespace std::string_literals;
  struct nulcase {
    std::string content;
    const char* what;
  };
  for (const nulcase& c : {
           nulcase{"[connection]\npassword=PW\0topsecret\n"s, "line 2: holds a NUL byte"},
           nulcase{"[connection]\nhost=127.0.0.1\0topsecret\n"s, "line 2: holds a NUL byte"},
           nulcase{"[connection]\nhost=a\n# topsecret\0\n"s, "line 3: holds a NUL byte"},
           nulcase{"\0\n[connection]\n"s, "line 1: holds a NUL byte"},
           nulcase{"[connection]\n\npassword=topsecret \0 "s, "line 3: holds a NUL byte"},
       }) {
    write(c.content);
    const std::string message = failure();
    EXPECT_EQ(message, "Connection settings file \"" + path + "\": " + c.what);
    EXPECT_EQ(message.find("topsecret"), std::string::npos);
  }
}

// Refused at once, whatever is there: a FIFO without a writer must not hold
// the start-up, and nothing larger than a settings file is read.
TEST_F(connectionsettingsfile, anythingbutasmallregularfileisrefused) {
  const std::string notregular = "is not a regular file";
  const std::string toolarge = "is larger than 65536 bytes";
  struct refusedcase {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const fs::path elsewhere = dir / "elsewhere";
  const refusedcase cases[] = {
      {"directory", [&] { fs::create_directory(path); }, notregular},
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, notregular},
      {"device", [&] { fs::create_symlink("/dev/zero", path); }, notregular},
      {"symlink to a directory",
       [&] {
         fs::create_directory(elsewhere);
         fs::create_symlink(elsewhere, path);
       },
       notregular},
      {"1 MB file", [&] { write(std::string(1 << 20, '#')); }, toolarge},
      {"one byte too many", [&] { write(std::string(maxsettingsfilesize + 1, '\n')); }, toolarge},
  };
  for (const refusedcase& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(failure(), "Connection settings file \"" + path + "\": " + c.reason);
    // Clears the path for the next case. Removing a symlink leaves its target, so elsewhere is
    // removed separately; in the cases that never created it, that call does nothing.
    fs::remove(path);
    fs::remove_all(elsewhere);
  }
}

TEST_F(connectionsettingsfile, asymlinktoaregularfileandafullsizefileareread) {
  const std::string body = "[connection]\nhost=db.example.org\n";
  const fs::path target = dir / "target.conf";
  // The 33 bytes of settings are padded with newlines to exactly maxsettingsfilesize, the largest
  // size still read; one byte more is refused in the test above.
  std::ofstream(target) << body << std::string(maxsettingsfilesize - body.size(), '\n');
  fs::create_symlink(target, path);
  EXPECT_EQ(readconnectionsettingsfile(path).host, "db.example.org");
}

}  // namespace
