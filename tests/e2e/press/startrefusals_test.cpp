// Starts that the program refuses before any secret can leak: a settings file
// with a mistyped key or a NUL byte, and an account whose server asks for the
// password in the clear over TCP (PAM). Each ends with 217 and a clear report,
// which never holds the file's text; over TCP the password is on no packet
// that leaves the program (strace sees every write and send it makes).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "e2e/press/programfixture.hpp"
#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

using namespace std::string_literals;

class startrefusals : public fwtest::programfixture {
 protected:
  std::string settingsfile() const { return workdir + "/config/fenwright/connection.conf"; }
  void writesettings(const std::string& content) {
    std::ofstream(settingsfile(), std::ios::binary | std::ios::trunc) << content;
    ::chmod(settingsfile().c_str(), 0600);
  }
  // Runs the program (under command's prefix, if any) until it ends; its
  // exit code. A refused connect leaves its client handle to the process's
  // end, which a leak check would count.
  int run(std::vector<std::string> prefix = {}) {
    prefix.push_back(FENWRIGHT);
    program = std::make_unique<fwtest::childprocess>(prefix, display(), stderrfile, [] {
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", ((asan ? asan + ":"s : ""s) + "detect_leaks=0").c_str(), 1);
    });
    return program->waitexit(std::chrono::seconds(60));
  }
  std::string report() const { return fwtest::readfile(stderrfile); }
};

// As strace -xx shows bytes: "\x61\x62".
std::string hexbytes(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : text) r += "\\x"s + digits[c >> 4] + digits[c & 15];
  return r;
}

TEST_F(startrefusals, amistypedkeyisnamedbyitslineonly) {
  writesettings("[connection]\nhost=localhost\nS3cret=1\npassword=" + db->password() + "\n");
  EXPECT_EQ(run(), 217);
  const std::string text = report();
  EXPECT_NE(text.find("Exception : Connection settings file \"" + settingsfile() +
                      "\": line 3: unknown key; known are host and password"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find(db->password()), std::string::npos);
}

TEST_F(startrefusals, anulbyteinthepasswordlinestopsthestart) {
  writesettings("[connection]\nhost=localhost\npassword=" + db->password() + "\0tail\n"s);
  EXPECT_EQ(run(), 217);
  const std::string text = report();
  EXPECT_NE(text.find("Exception : Connection settings file \"" + settingsfile() +
                      "\": line 3: holds a NUL byte"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(db->password()), std::string::npos);
  EXPECT_EQ(text.find("tail"), std::string::npos);
}

// The server's PAM plugin asks the client to switch to the dialog method,
// which answers with the bare password.
TEST_F(startrefusals, apamaccountovertcpisrefusedbeforethepasswordissent) {
  FWTEST_NEED_PROGRAMS("strace");
  dbtest::adminquery(
      "alter user 'bramwit_quillmark'@'127.0.0.1' identified via pam using 'fenwright-test'");
  writesettings("[connection]\nhost=127.0.0.1\npassword=" + db->password() + "\n");
  const std::string trace = workdir + "/strace.txt";
  EXPECT_EQ(run({fwtest::programpath("strace"), "-f", "-qq", "-xx", "-s", "1000000", "-o", trace,
                 "-e", "trace=write,writev,pwrite64,pwritev,sendto,sendmsg,sendmmsg"}),
            217);
  EXPECT_NE(report().find("emysqlerror : tmsemysqlconnection1: Server connect failed: The "
                          "server asks for a sign-in method that is not allowed over the network. "
                          "Methods that send the password in the clear (mysql_clear_password; "
                          "dialog, which PAM accounts use) are allowed only over the local "
                          "socket."),
            std::string::npos)
      << report();
  const std::string sent = fwtest::readfile(trace);
  // The sign-in packet went out (the user's name is on it); the password
  // never did.
  EXPECT_NE(sent.find(hexbytes("bramwit_quillmark")), std::string::npos);
  EXPECT_EQ(sent.find(hexbytes(db->password())), std::string::npos);
}

// Over the local socket nothing changes: the password goes to PAM, whose
// verdict the server gives (no system user of that name here).
TEST_F(startrefusals, apamaccountoverthesocketgetstheserversanswer) {
  dbtest::adminquery(
      "alter user 'bramwit_quillmark'@'localhost' identified via pam using 'fenwright-test'");
  EXPECT_EQ(run(), 217);
  EXPECT_NE(report().find("emysqlerror : tmsemysqlconnection1: Server connect failed: Access "
                          "denied for user 'bramwit_quillmark'@'localhost'"),
            std::string::npos)
      << report();
}

}  // namespace
