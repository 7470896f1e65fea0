/*
 * Forks a bash child that sources the helper script, starts the server and prints eight settings,
 * one a line. The constructor reads them up to end of file, exports them to this process's
 * environment and keeps the password and the log's name. Two pipes join the processes: one brings
 * the settings back, the other stays open as long as the server is wanted, and closing it lets the
 * shell's read loop end and stop the server.
 */
#include "e2e/press/privateserver.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace fwtest {
namespace {

// The shell keeps the server as its own child, so dbserver_stop can wait for
// it; it stops it once its standard input ends, which also happens when the
// test process dies.
const char* const script = R"(
. "$1" || exit 1
dbserver_start >&2 || exit 1
printf '%s\n' "$MYSQL_UNIX_PORT" "$MYSQL_TCP_PORT" "$FENWRIGHT_TEST_DB_NAME" \
  "$FENWRIGHT_TEST_DB_USER" "$FENWRIGHT_TEST_DB_PASSWORD" "$FENWRIGHT_TEST_DB_GENERAL_LOG" \
  "$FENWRIGHT_TEST_DB_ADMIN" "$FENWRIGHT_TEST_DB_DIR"
exec 1>&2
while IFS= read -r line; do :; done
dbserver_stop
)";

}  // namespace

privateserver::privateserver(const std::string& helperscript) {
  int in[2], out[2];
  // Close-on-exec keeps the shell from inheriting the write end of its own input, which would hold
  // off the end of file it waits for; the copies dup2 makes on 0 and 1 stay open.
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("pipe failed");
  }
  fshell = ::fork();
  if (fshell == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execlp("bash", "bash", "-c", script, "privateserver", helperscript.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  fcontrol = in[1];
  if (fshell < 0) {
    ::close(out[0]);
    ::close(fcontrol);
    throw std::runtime_error("fork failed");
  }

  std::string text;
  char buf[512];
  // End of file comes when the shell points its output elsewhere after printing, or when it exits
  // early; the server's own start writes to standard error and so stays out of the text.
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // An empty setting still counts as a line, and the final newline adds none: "a\n\nb\n" gives
  // three.
  if (lines.size() != 8) {
    ::close(fcontrol);
    // No destructor runs for an object whose constructor throws, so the shell is reaped here.
    fcontrol = -1;
    ::waitpid(fshell, nullptr, 0);
    fshell = -1;
    throw std::runtime_error("the private database server did not start");
  }
  const char* names[] = {"MYSQL_UNIX_PORT",           "MYSQL_TCP_PORT",
                         "FENWRIGHT_TEST_DB_NAME",    "FENWRIGHT_TEST_DB_USER",
                         "FENWRIGHT_TEST_DB_PASSWORD", "FENWRIGHT_TEST_DB_GENERAL_LOG",
                         "FENWRIGHT_TEST_DB_ADMIN",   "FENWRIGHT_TEST_DB_DIR"};
  // The names stand in the order of the script's printf; the indexes below rely on it too.
  for (size_t i = 0; i < lines.size(); ++i) ::setenv(names[i], lines[i].c_str(), 1);
  ::setenv("FENWRIGHT_TEST_DB_SOCKET", lines[0].c_str(), 1);
  ::setenv("FENWRIGHT_TEST_DB_PORT", lines[1].c_str(), 1);
  fpassword = lines[4];
  fgenerallog = lines[5];
}

privateserver::~privateserver() {
  // Close before waiting: the shell exits after its input ends, so the other order would wait
  // forever.
  if (fcontrol >= 0) ::close(fcontrol);
  if (fshell > 0) {
    int status = 0;
    while (::waitpid(fshell, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace fwtest
