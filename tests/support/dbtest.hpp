#pragma once
// Database tests against the private server that scripts/lib/dbserver.sh
// starts: its settings from the environment, an administrator's client for
// setting up and inspecting, the server's general log, and control of the
// client-library shim. A test derived from dbtest needs the server
// (support/need.hpp).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dbtest {

struct serversettings {
  std::string socket;
  std::string port;
  std::string database;
  std::string user;
  std::string password;
  std::string generallog;
  std::string admin;  // the administrator's client command line
};
// Null when the private server's variables are not set.
std::optional<serversettings> fromenvironment();

// Runs statements as the administrator; gives the output, one line per row,
// columns separated by tabs. A failure of the client fails the test.
std::string adminquery(const std::string& sql);

// One command the server logged.
struct logentry {
  long thread = 0;
  std::string command;   // "Connect", "Init DB", "Query", "Quit", ...
  std::string argument;  // the statement, database or login
  bool operator==(const logentry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const logentry& e);

// The general log from where it stood when the reader was made.
class generallog {
 public:
  explicit generallog(std::string path);
  std::vector<logentry> entries() const;
  std::vector<logentry> entries(long thread) const;
  // Waits until thread's entries end with command (the server logs a Quit
  // after the client has gone), at most timeout; gives its entries.
  std::vector<logentry> waitfor(long thread, const std::string& command,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::string fpath;
  size_t fstart;
};

// Steers the client-library shim of this process (tests/shim/shimcontrol.hpp)
// and reads its trace; restores the shim's defaults when it ends.
class shimsession {
 public:
  // variant: "full", "nossl", "noinfo" or "missing".
  shimsession(const std::string& shimdir, const std::string& variant);
  ~shimsession();
  shimsession(const shimsession&) = delete;
  shimsession& operator=(const shimsession&) = delete;

  // The variant's library file.
  const std::string& library() const { return flibrary; }
  // The calls traced so far, in order; with marks, "#load"/"#unload" too.
  std::vector<std::string> calls(bool withmarks = false) const;
  void cleartrace();
  // The server's ids of the client connections opened so far, in order.
  std::vector<long> threads() const;
  // The trace file, for a program started with this session's settings.
  const std::string& tracefile() const { return ftrace; }
  void fail(const std::string& spec);  // "name" or "name:N"; empty for none
  void clientversion(const std::string& version);

 private:
  std::string flibrary;
  std::string ftrace;
};

class dbtest : public ::testing::Test {
 protected:
  void SetUp() override;
  serversettings server;
};

}  // namespace dbtest
