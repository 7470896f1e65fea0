/*
 * Gives database tests their private server, an administrator's way to run SQL on it, a view of
 * its general log and control over the client-library shim. The settings come from environment
 * variables, which SetUp reads into server before a test runs. A generallog remembers how long the
 * log was when it was made and parses only what was added since. A shimsession steers the shim
 * through process-wide environment variables and reads back its trace file, so two sessions at
 * once would overwrite each other's settings. The thread ids found in that trace select a
 * connection's entries in the log.
 */
#include "support/dbtest.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/need.hpp"

namespace dbtest {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A file that cannot be opened reads as empty text.
std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// mkstemp creates the file, which reserves the name; the caller removes it. The copy in a vector
// is there because mkstemp writes the final name into its argument.
std::string tempname(const std::string& stem) {
  std::string pattern = (env("TMPDIR").empty() ? "/tmp" : env("TMPDIR")) + "/" + stem + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd >= 0) close(fd);
  return buf.data();
}

// A log line: optional time stamp, then the thread id, the command, a tab and
// the argument; a statement over several lines continues on the next lines.
bool parseline(const std::string& line, logentry& e) {
  // With a time stamp, a tab, "12 Query", a tab and "SELECT 1", the search from the first tab
  // finds 12 as the thread, Query as the command and SELECT 1 as the argument. Without a stamp the
  // line starts with the tab, and the same search works.
  size_t tab = line.find('\t');
  if (tab == std::string::npos) return false;
  size_t p = line.find_first_not_of("\t ", tab);
  if (p == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[p]))) return false;
  size_t end = line.find(' ', p);
  if (end == std::string::npos) return false;
  e.thread = std::atol(line.c_str() + p);
  size_t cmd = line.find_first_not_of(' ', end);
  // The command ends at a tab and not at a space, since names such as "Init DB" contain one.
  size_t cmdend = line.find('\t', cmd);
  e.command = line.substr(cmd, cmdend == std::string::npos ? std::string::npos : cmdend - cmd);
  e.argument = cmdend == std::string::npos ? "" : line.substr(cmdend + 1);
  return true;
}

}  // namespace

std::optional<serversettings> fromenvironment() {
  serversettings s{env("FENWRIGHT_TEST_DB_SOCKET"),   env("FENWRIGHT_TEST_DB_PORT"),
                   env("FENWRIGHT_TEST_DB_NAME"),     env("FENWRIGHT_TEST_DB_USER"),
                   env("FENWRIGHT_TEST_DB_PASSWORD"), env("FENWRIGHT_TEST_DB_GENERAL_LOG"),
                   env("FENWRIGHT_TEST_DB_ADMIN")};
  // Only these three are required; the other settings may be empty.
  if (s.socket.empty() || s.admin.empty() || s.generallog.empty()) return std::nullopt;
  return s;
}

// The SQL goes in through a file, so its quotes need no escaping for the shell. Error output is
// joined to the result, and a failure is reported without stopping the test, so the returned text
// may be an error message.
std::string adminquery(const std::string& sql) {
  const std::string in = tempname("fw-admin-in"), out = tempname("fw-admin-out");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // client reads it.
  std::ofstream(in) << sql << "\n";
  const std::string command = env("FENWRIGHT_TEST_DB_ADMIN") + " -N -B <" + in + " >" + out + " 2>&1";
  const int status = std::system(command.c_str());
  std::string result = readfile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  EXPECT_EQ(status, 0) << "admin client failed on: " << sql << "\n" << result;
  return result;
}

std::ostream& operator<<(std::ostream& os, const logentry& e) {
  return os << e.thread << " " << e.command << " [" << e.argument << "]";
}

// fstart is computed from fpath, so fpath has to be declared first in the class.
generallog::generallog(std::string path) : fpath(std::move(path)), fstart(readfile(fpath).size()) {}

std::vector<logentry> generallog::entries() const {
  std::string text = readfile(fpath);
  // With fstart 500 and a log of 620 bytes, the last 120 are parsed. A log no longer than at the
  // start gives no entries.
  text = text.size() > fstart ? text.substr(fstart) : std::string();
  std::vector<logentry> result;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    logentry e;
    // A line that is no entry belongs to the statement before it; ahead of the first entry it is
    // dropped.
    if (parseline(line, e)) result.push_back(std::move(e));
    else if (!result.empty()) result.back().argument += "\n" + line;
  }
  return result;
}

std::vector<logentry> generallog::entries(long thread) const {
  std::vector<logentry> result;
  for (logentry& e : entries())
    if (e.thread == thread) result.push_back(std::move(e));
  return result;
}

// Polls until the thread's latest entry has the command. When time runs out it returns what is
// there, so the caller must still check the last entry.
std::vector<logentry> generallog::waitfor(long thread, const std::string& command,
                                          std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<logentry> e = entries(thread);
    if ((!e.empty() && e.back().command == command) || std::chrono::steady_clock::now() > until)
      return e;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Has to exist before the shim is loaded if the "#load" mark is to reach this trace.
shimsession::shimsession(const std::string& shimdir, const std::string& variant)
    : flibrary(shimdir + "/" + variant + "/libmariadb.so.3"), ftrace(tempname("fw-shim-trace")) {
  setenv("FENWRIGHT_SHIM_TRACE", ftrace.c_str(), 1);
  unsetenv("FENWRIGHT_SHIM_FAIL");
  unsetenv("FENWRIGHT_SHIM_CLIENT_VERSION");
}

// The trace variable goes first: the shim creates its file when missing, so a call after the
// removal would bring it back.
shimsession::~shimsession() {
  unsetenv("FENWRIGHT_SHIM_TRACE");
  unsetenv("FENWRIGHT_SHIM_FAIL");
  unsetenv("FENWRIGHT_SHIM_CLIENT_VERSION");
  std::remove(ftrace.c_str());
}

// The "#thread" lines are left out even with marks, because their ids change from run to run;
// threads() returns them.
std::vector<std::string> shimsession::calls(bool withmarks) const {
  std::vector<std::string> result;
  std::istringstream lines(readfile(ftrace));
  std::string line;
  while (std::getline(lines, line))
    if (line.empty()) continue;
    else if (line[0] != '#') result.push_back(line);
    else if (withmarks && line.rfind("#thread ", 0) != 0) result.push_back(line);
  return result;
}

std::vector<long> shimsession::threads() const {
  std::vector<long> result;
  std::istringstream lines(readfile(ftrace));
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("#thread ", 0) == 0) result.push_back(std::atol(line.c_str() + 8));
  return result;
}

// Truncating in place is enough, as the shim opens the file anew for each line and appends.
void shimsession::cleartrace() { std::ofstream(ftrace, std::ios::trunc); }

// Takes effect at the next call that reads it. Repeating the spec already in force does not
// restart its count.
void shimsession::fail(const std::string& spec) {
  if (spec.empty()) unsetenv("FENWRIGHT_SHIM_FAIL");
  else setenv("FENWRIGHT_SHIM_FAIL", spec.c_str(), 1);
}

void shimsession::clientversion(const std::string& version) {
  if (version.empty()) unsetenv("FENWRIGHT_SHIM_CLIENT_VERSION");
  else setenv("FENWRIGHT_SHIM_CLIENT_VERSION", version.c_str(), 1);
}

void dbtest::SetUp() {
  std::optional<serversettings> s = fromenvironment();
  FWTEST_NEED(s.has_value(),
              "the private database server (scripts/lib/dbserver.sh; FENWRIGHT_TEST_DB_SOCKET is not set)");
  // Relies on FWTEST_NEED having left SetUp when there are no settings.
  server = *s;
}

}  // namespace dbtest
