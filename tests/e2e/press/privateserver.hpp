#pragma once
// A MariaDB server of one test's own, started and stopped by the same helper
// that scripts/test and scripts/demo use (scripts/lib/dbserver.sh). A test
// that drops the program's table, kills its connection or reads the whole
// general log can't share the common server with tests running beside it.
#include <sys/types.h>

#include <string>

namespace fwtest {

class privateserver {
 public:
  // Starts the server and points this process's environment at it (the
  // client library's MYSQL_UNIX_PORT and MYSQL_TCP_PORT, and the
  // FENWRIGHT_TEST_DB_* settings that tests/support/dbtest reads), so that
  // dbtest's helpers and every program started afterwards use it. Throws
  // std::runtime_error when it does not start.
  explicit privateserver(const std::string& helperscript);
  // Stops the server and removes its files.
  ~privateserver();
  privateserver(const privateserver&) = delete;
  privateserver& operator=(const privateserver&) = delete;

  const std::string& password() const { return fpassword; }
  const std::string& generallog() const { return fgenerallog; }

 private:
  pid_t fshell = -1;
  int fcontrol = -1;  // closing it tells the shell to stop the server
  std::string fpassword;
  std::string fgenerallog;
};

}  // namespace fwtest
