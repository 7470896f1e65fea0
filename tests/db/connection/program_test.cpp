// The real program against the private server, on an X server of its own, with the client-library shim found first on the library path: the
// calls of a start-up and a shutdown by SIGTERM, and a refused login that ends
// the program with 217 and the unhandled-exception report on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/dbtest.hpp"
#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Runs the built program as a child process. The test sees it only from outside: through the
// shim's trace, the server's log, the exit code and a file that receives standard error.
class program : public dbtest::dbtest {
 protected:
  void SetUp() override {
    dbtest::dbtest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FWTEST_NEED_PROGRAMS("Xvfb");
    screen = std::make_unique<fwtest::xserver>();
    dir = fs::temp_directory_path() / ("fw-program-" + std::to_string(getpid()));
    fs::create_directories(dir / "fenwright");
    shim = std::make_unique<::dbtest::shimsession>(FWSHIM_DIR, "full");
    log = std::make_unique<::dbtest::generallog>(server.generallog);
  }
  void TearDown() override {
    // wait() sets pid to -1 once the child is reaped. The guard matters because kill with -1 would
    // signal every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir);
  }

  void settings(const std::string& password) {
    const fs::path conf = dir / "fenwright" / "connection.conf";
    std::ofstream(conf) << "[connection]\nhost=localhost\npassword=" << password << "\n";
    chmod(conf.c_str(), 0600);
  }

  // keepsleftovers: the run ends with what a failed connect leaves to the end
  // of the process (the client handle), which a leak check would count.
  void start(bool keepsleftovers = false) {
    // Built before the fork, so the child uses the finished path for its standard error.
    const std::string errfile = (dir / "stderr").string();
    pid = fork();
    if (pid == 0) {
      // The environment is changed in the child only, so the test process keeps its own.
      setenv("DISPLAY", screen->display().c_str(), 1);
      if (keepsleftovers) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appended after the caller's options so that they stay in force; "a=1" becomes
        // "a=1:detect_leaks=0".
        setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "detect_leaks=0").c_str(), 1);
      }
      setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
      // The loader reads this at program start, so it has to be set before execl.
      setenv("LD_LIBRARY_PATH", (std::string(FWSHIM_DIR) + "/full").c_str(), 1);
      int fd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      execl(FENWRIGHT_PROGRAM, FENWRIGHT_PROGRAM, static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child without running the test process's
      // exit handlers, and wait() then reports 127.
      _exit(127);
    }
  }

  // The exit code, or -1 when the program did not end in time.
  int wait(std::chrono::seconds timeout = 30s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // With WNOHANG the call returns 0 while the program still runs, so the loop can keep to its
      // deadline.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // A death by signal becomes 128 plus its number: an unhandled SIGTERM would give 143 and
        // not pass for a clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    // pid is kept on a timeout, so that TearDown kills the program.
    return -1;
  }

  bool waitforcall(const std::string& call, std::chrono::seconds timeout = 30s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      // The trace is read anew in each round because the program, another process, is still adding
      // to it.
      for (const std::string& c : shim->calls())
        if (c == call) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Splits at carriage return plus line feed; a lone line feed stays inside its line. "a\r\nb"
  // gives "a" and "b", and a line end at the very end of the text adds no empty line.
  strings stderrlines() {
    std::ifstream in(dir / "stderr", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    strings lines;
    std::string text = s.str();
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }

  fs::path dir;
  std::unique_ptr<fwtest::xserver> screen;
  std::unique_ptr<::dbtest::shimsession> shim;
  std::unique_ptr<::dbtest::generallog> log;
  pid_t pid = -1;
};

std::string connectcall(size_t passwordlength) {
  return "mysql_real_connect(mysql1, \"localhost\", \"bramwit_quillmark\", <" +
         std::to_string(passwordlength) + " bytes>, NULL, 0, NULL, 0)";
}

TEST_F(program, startsatransactionandrollsitbackattheend) {
  settings(server.password);
  start();
  // This is the last call of the start-up, so once it is seen the whole list below can be
  // compared.
  ASSERT_TRUE(waitforcall("mysql_real_query(mysql1, \"START TRANSACTION \", 18)"));
  EXPECT_EQ(shim->calls(true),
            (strings{"#load", "mariadb_get_infov(NULL, 4, ptr)", "mysql_init(NULL)",
                     connectcall(server.password.size()),
                     "mysql_select_db(mysql1, \"bramwit_quillmark\")",
                     "mysql_get_server_info(mysql1)", "mysql_get_host_info(mysql1)",
                     "mysql_real_query(mysql1, \"START TRANSACTION \", 18)"}));
  ASSERT_EQ(shim->threads().size(), 1u);
  // The client handle lives in the other process, so the server's connection id comes from the
  // shim.
  const long thread = shim->threads()[0];
  // Cleared before the signal, so that the trace afterwards holds the shutdown alone.
  shim->cleartrace();
  // The operating system's request to end: shutdown as after closing the window.
  kill(pid, SIGTERM);
  EXPECT_EQ(wait(), 0);
  EXPECT_EQ(shim->calls(true),
            (strings{"mysql_query(mysql1, \"ROLLBACK\")", "mysql_close(mysql1)", "#unload"}));
  std::vector<::dbtest::logentry> entries = log->waitfor(thread, "Quit");
  strings commands;
  for (const auto& e : entries) commands.push_back(e.command);
  EXPECT_EQ(commands, (strings{"Connect", "Init DB", "Query", "Query", "Quit"}));
  // The expectation above does not stop the test, so the size is checked again before indexing.
  if (entries.size() == 5) {
    EXPECT_EQ(entries[1].argument, "bramwit_quillmark");
    EXPECT_EQ(entries[2].argument, "START TRANSACTION");
    EXPECT_EQ(entries[3].argument, "ROLLBACK");
  }
  EXPECT_TRUE(stderrlines().empty() || stderrlines() == strings{""});
}

TEST_F(program, arefusedloginendsitwith217) {
  settings("not-the-password");
  // A refused login leaves its client handle open until the process ends, so leak detection is
  // turned off for this run.
  start(true);
  EXPECT_EQ(wait(), 217);
  const strings lines = stderrlines();
  ASSERT_GE(lines.size(), 2u);
  // Only the beginning is compared, because the address after the dollar sign can change with each
  // build or run.
  EXPECT_EQ(lines[0].rfind("An unhandled exception occurred at $", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1],
            "emysqlerror : tmsemysqlconnection1: Server connect failed: Access denied for user "
            "'bramwit_quillmark'@'localhost' (using password: YES)");
  const strings calls = shim->calls();
  ASSERT_FALSE(calls.empty());
  // The list ends with the error reads and has no mysql_close, and 16 is the length of
  // "not-the-password".
  EXPECT_EQ(calls, (strings{"mariadb_get_infov(NULL, 4, ptr)", "mysql_init(NULL)", connectcall(16),
                            "mysql_error(mysql1)", "mysql_errno(mysql1)", "mysql_sqlstate(mysql1)"}));
}

TEST_F(program, apasswordfilereadablebyothersstopsthestart) {
  settings(server.password);
  // Undoes the mode that settings() has just set, which makes the file readable by group and
  // others.
  chmod((dir / "fenwright" / "connection.conf").c_str(), 0644);
  start();
  EXPECT_EQ(wait(), 217);
  const strings lines = stderrlines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Exception : Connection settings file \"" +
                          (dir / "fenwright" / "connection.conf").string() +
                          "\": holds a password and can be read by group or others; its mode "
                          "must be 0600");
  // The report names the file and its required mode but must not repeat the password.
  for (const std::string& l : lines) EXPECT_EQ(l.find(server.password), std::string::npos);
  // The settings are rejected before the connection makes its first client call.
  EXPECT_TRUE(shim->calls().empty());
}

}  // namespace
