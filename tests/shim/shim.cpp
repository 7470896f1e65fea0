// The client-library shim: state, trace, chosen failures and the entry points
// whose arguments or failures need care of their own.
#include "shim/shim.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "shim/shimcontrol.hpp"

namespace fwshim {
namespace {

// Guards the three label tables and both counted controls, which calls from different threads
// share. writetrace runs without it.
std::recursive_mutex statelock;

// Loads the library on the first call and keeps the handle for the rest of the process. RTLD_NOW
// makes unresolved symbols fail here and not in the middle of a test, and a failed load aborts, so
// callers never get a null handle.
void* reallibrary() {
  // By full path: the plain name would find this shim again.
  static void* handle = dlopen(FWSHIM_REAL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "shim: cannot load %s: %s\n", FWSHIM_REAL_LIBRARY, dlerror());
    std::abort();
  }
  return handle;
}

// Opens and closes the file for every line, so a test may change, empty or unset the path between
// calls. An unset or empty variable means no trace.
void writetrace(const std::string& line) {
  const char* path = std::getenv(traceenv);
  if (!path || !*path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The newline is joined on first so that the line goes out in a single appending write, which
  // keeps lines of different threads from mixing.
  std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) {
    // a lost trace line shows as a failed comparison in the test
  }
  close(fd);
}

// Numbers for the handles of one kind, by address. next only grows, so a number is not given
// twice: after mysql1 and mysql2, a handle made at the forgotten address of mysql1 becomes mysql3.
struct labels {
  std::map<const void*, int> ids;
  int next = 1;
};
labels mysqllabels, stmtlabels, reslabels;

// The caller holds statelock. A known address keeps its number; only a new one uses up next.
// Labels stand in for addresses so that traces of two runs can be compared.
std::string label(const void* p, const char* kind, labels& l) {
  if (!p) return "NULL";
  auto [it, added] = l.ids.try_emplace(p, l.next);
  if (added) ++l.next;
  return std::string(kind) + std::to_string(it->second);
}

// Goes by length and not by a terminator, so a zero byte inside the data shows as \x00. Line feeds
// are escaped too, which keeps a call on one trace line: the bytes a, quote, line feed become
// "a\"\x0a". Bytes from 0x80 up pass unchanged.
std::string quoted(const char* text, size_t length) {
  std::string r = "\"";
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Needs five bytes: backslash, x, two digits and the terminator.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// A control variable's value as last read, and the calls of the name it
// gives that have been counted since it took that value.
struct countedcontrol {
  std::string value;
  int count = 0;
};
// Counted apart, so failing and holding the same name do not disturb each other's count.
countedcontrol failcontrol, holdcontrol;

// Reads the variable into control; a new value starts the count again.
const std::string& readcontrol(const char* variable, countedcontrol& control) {
  // The returned reference points into control, so callers hold statelock for as long as they use
  // it. Only a changed value resets the count; setting the same text again goes on counting.
  const char* v = std::getenv(variable);
  std::string s = v ? v : "";
  if (s != control.value) {
    control.value = std::move(s);
    control.count = 0;
  }
  return control.value;
}

}  // namespace

// Aborts on a missing name, so the entry points can call the result without a check.
void* realsymbol(const char* name) {
  void* p = dlsym(reallibrary(), name);
  if (!p) {
    std::fprintf(stderr, "shim: the real library lacks %s\n", name);
    std::abort();
  }
  return p;
}

// The text must end with a zero byte; data with a length goes through quoted instead.
std::string traced(const char* text) {
  return text ? quoted(text, std::strlen(text)) : "NULL";
}
// An output buffer may still be uninitialised when the call is traced, so its content is not read.
std::string traced(char* buffer) { return buffer ? "buffer" : "NULL"; }
std::string traced(MYSQL* handle) {
  std::lock_guard g(statelock);
  return label(handle, "mysql", mysqllabels);
}
std::string traced(MYSQL_STMT* handle) {
  std::lock_guard g(statelock);
  return label(handle, "stmt", stmtlabels);
}
std::string traced(MYSQL_RES* handle) {
  std::lock_guard g(statelock);
  return label(handle, "res", reslabels);
}
// The address itself would differ from run to run, so only null or not is shown.
std::string traced(const void* pointer) { return pointer ? "ptr" : "NULL"; }

// The kind of the handle is not known here, so it is taken out of all three tables; erasing an
// address that is absent does nothing.
void forgethandle(const void* handle) {
  std::lock_guard g(statelock);
  mysqllabels.ids.erase(handle);
  stmtlabels.ids.erase(handle);
  reslabels.ids.erase(handle);
}

void record(const char* name, const std::string& arguments) {
  writetrace(std::string(name) + "(" + arguments + ")");
}

// Has a side effect: each call with the chosen name is counted, so an entry point must ask just
// once per call. With "mysql_query:2" the colon is at 11, the target is mysql_query and nth is 2:
// the first call gives false, the second true, the third false. No number, or 0, fails every one.
bool failnow(const char* name) {
  std::lock_guard g(statelock);
  const std::string& s = readcontrol(failenv, failcontrol);
  if (s.empty()) return false;
  std::string target = s;
  int nth = 0;
  if (size_t colon = s.find(':'); colon != std::string::npos) {
    target = s.substr(0, colon);
    nth = std::atoi(s.c_str() + colon + 1);
  }
  if (target != name) return false;
  ++failcontrol.count;
  return nth == 0 || failcontrol.count == nth;
}

// Only a complete "name:N:path" for this name counts the call; anything else returns at once.
void holdnow(const char* name) {
  std::string path;
  {
    // The lock ends with this block, before the wait, so that other threads can go on making calls
    // while this one is held.
    std::lock_guard g(statelock);
    // "name:N:path"
    const std::string& s = readcontrol(holdenv, holdcontrol);
    const size_t first = s.find(':');
    if (first == std::string::npos || s.substr(0, first) != name) return;
    const size_t second = s.find(':', first + 1);
    if (second == std::string::npos) return;
    if (++holdcontrol.count != std::atoi(s.c_str() + first + 1)) return;
    // Everything after the second colon, so the path may contain colons itself.
    path = s.substr(second + 1);
  }
  // Bounded, so that a test that never lets go cannot hang the program.
  for (int i = 0; i < 60000 && ::access(path.c_str(), F_OK) != 0; ++i) ::usleep(1000);
}

namespace {
// The real library's code for a failure it cannot name better.
constexpr unsigned int refusederror = 2000;  // CR_UNKNOWN_ERROR

// The array sizes come from the types of the library's own fields, so snprintf cuts a long name to
// fit and still ends the text with a zero.
template <size_t N, size_t M>
void recorderror(unsigned int& number, char (&text)[N], char (&state)[M], const char* name) {
  number = refusederror;
  std::snprintf(text, N, "fenwright shim refuses %s", name);
  std::snprintf(state, M, "HY000");
}
}  // namespace

// Writes straight into the library's structures, so the layout in mysql.h has to match that of the
// real library loaded at run time.
void seterror(const char* name, MYSQL_STMT* stmt) {
  if (!stmt) return;
  if (std::strcmp(name, "mysql_stmt_fetch") == 0) return seterror(name, stmt->mysql);
  recorderror(stmt->last_errno, stmt->last_error, stmt->sqlstate, name);
}

void seterror(const char* name, MYSQL* mysql) {
  if (mysql) recorderror(mysql->net.last_errno, mysql->net.last_error, mysql->net.sqlstate, name);
}

}  // namespace fwshim

using namespace fwshim;

namespace {
// A statement the server refuses with a syntax error of its own.
constexpr char refusedstatement[] = "fenwright shim refuses this statement";

// Null for both unset and empty, which makes the callers report the real version.
const char* chosenversion() {
  const char* v = std::getenv(versionenv);
  return v && *v ? v : nullptr;
}

// Needs only the environment and the trace file: no global of this file has to be constructed yet,
// and the real library is not loaded by it.
__attribute__((constructor)) void shimloaded() { writetrace("#load"); }
__attribute__((destructor)) void shimunloaded() { writetrace("#unload"); }
}  // namespace

extern "C" {

void STDCALL mysql_close(MYSQL* mysql) {
  static const auto real = resolve<decltype(&::mysql_close)>("mysql_close");
  // Traced before the real call, while the handle still has its label; the label is dropped only
  // once the handle is freed.
  record("mysql_close", traced(mysql));
  real(mysql);
  forgethandle(mysql);
}

unsigned long STDCALL mysql_get_client_version(void) {
  static const auto real = reinterpret_cast<decltype(&::mysql_get_client_version)>(
      realsymbol("mysql_get_client_version"));
  record("mysql_get_client_version", "");
  // A client version 3.3.1 is given as 30301 and returned as that number.
  if (const char* v = chosenversion()) return std::strtoul(v, nullptr, 10);
  return real();
}

my_bool mariadb_get_infov(MYSQL* mysql, enum mariadb_value value, void* arg, ...) {
  static const auto real =
      reinterpret_cast<decltype(&::mariadb_get_infov)>(realsymbol("mariadb_get_infov"));
  record("mariadb_get_infov", traced(mysql) + ", " + traced(static_cast<int>(value)) + ", " +
                                  traced(static_cast<const void*>(arg)));
  // Nonzero means failure. The real library is not called and no error is recorded on the
  // connection.
  if (failnow("mariadb_get_infov")) return 1;
  // The second way to ask for the client version has to give the same answer as
  // mysql_get_client_version. The result is written as a size_t, and a null arg goes on to the
  // real library.
  if (value == MARIADB_CLIENT_VERSION_ID && arg) {
    if (const char* v = chosenversion()) {
      *static_cast<size_t*>(arg) = std::strtoul(v, nullptr, 10);
      return 0;
    }
  }
  return real(mysql, value, arg);
}

// Variadic in the library; every option the system sets through it takes one
// text, which the trace shows.
int mysql_optionsv(MYSQL* mysql, enum mysql_option option, ...) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_optionsv)>(realsymbol("mysql_optionsv"));
  // A variable argument list cannot be handed on to another variadic function, so the one pointer
  // is taken out here and passed again below.
  va_list args;
  va_start(args, option);
  const char* text = va_arg(args, const char*);
  va_end(args);
  record("mysql_optionsv", traced(mysql) + ", " + traced(static_cast<int>(option)) + ", " +
                               traced(text));
  if (failnow("mysql_optionsv")) return 1;
  return real(mysql, option, text);
}

MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host, const char* user,
                                  const char* passwd, const char* db, unsigned int port,
                                  const char* unix_socket, unsigned long clientflag) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_real_connect)>(realsymbol("mysql_real_connect"));
  // The password is not written out; its length shows what arrived.
  const std::string password =
      passwd ? "<" + std::to_string(std::strlen(passwd)) + " bytes>" : "NULL";
  record("mysql_real_connect", traced(mysql) + ", " + traced(host) + ", " + traced(user) + ", " +
                                   password + ", " + traced(db) + ", " + traced(port) + ", " +
                                   traced(unix_socket) + ", " + traced(clientflag));
  // A chosen failure logs in with a wrong password, so the refusal comes from the server and the
  // library fills in its own error.
  MYSQL* result =
      failnow("mysql_real_connect")
          ? real(mysql, host, user, "fenwright-shim-refused", db, port, unix_socket, clientflag)
          : real(mysql, host, user, passwd, db, port, unix_socket, clientflag);
  // The server's id of the new client connection, so that a test can find it
  // in the server's general log.
  if (result) {
    // Calls the real function directly, so that asking for the id adds no call line to the trace.
    static const auto threadid = resolve<decltype(&::mysql_thread_id)>("mysql_thread_id");
    writetrace("#thread " + std::to_string(threadid(result)));
  }
  return result;
}

int STDCALL mysql_select_db(MYSQL* mysql, const char* db) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_select_db)>(realsymbol("mysql_select_db"));
  record("mysql_select_db", traced(mysql) + ", " + traced(db));
  // Asks for a database that should not exist, so that the error is the server's own.
  if (failnow("mysql_select_db")) return real(mysql, "fenwright_shim_refused_database");
  return real(mysql, db);
}

int STDCALL mysql_query(MYSQL* mysql, const char* q) {
  static const auto real = reinterpret_cast<decltype(&::mysql_query)>(realsymbol("mysql_query"));
  record("mysql_query", traced(mysql) + ", " + traced(q));
  if (failnow("mysql_query")) return real(mysql, refusedstatement);
  return real(mysql, q);
}

int STDCALL mysql_real_query(MYSQL* mysql, const char* q, unsigned long length) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_real_query)>(realsymbol("mysql_real_query"));
  record("mysql_real_query",
         traced(mysql) + ", " + (q ? quoted(q, length) : std::string("NULL")) + ", " + traced(length));
  // The length leaves out the terminator, which sizeof counts: 38 - 1 = 37 bytes.
  if (failnow("mysql_real_query"))
    return real(mysql, refusedstatement, sizeof refusedstatement - 1);
  return real(mysql, q, length);
}

int STDCALL mysql_stmt_prepare(MYSQL_STMT* stmt, const char* query, unsigned long length) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_stmt_prepare)>(realsymbol("mysql_stmt_prepare"));
  record("mysql_stmt_prepare",
         traced(stmt) + ", " + (query ? quoted(query, length) : std::string("NULL")) + ", " + traced(length));
  // The library gets a real syntax error from the server and records it on the statement, so
  // seterror is not needed here.
  if (failnow("mysql_stmt_prepare"))
    return real(stmt, refusedstatement, sizeof refusedstatement - 1);
  return real(stmt, query, length);
}

unsigned long STDCALL mysql_escape_string(char* to, const char* from, unsigned long length) {
  static const auto real =
      reinterpret_cast<decltype(&::mysql_escape_string)>(realsymbol("mysql_escape_string"));
  // Only the source is shown, since the target is filled by the real call that follows.
  record("mysql_escape_string",
         "buffer, " + (from ? quoted(from, length) : std::string("NULL")) + ", " + traced(length));
  return real(to, from, length);
}

unsigned long STDCALL mysql_real_escape_string(MYSQL* mysql, char* to, const char* from,
                                               unsigned long length) {
  static const auto real = reinterpret_cast<decltype(&::mysql_real_escape_string)>(
      realsymbol("mysql_real_escape_string"));
  record("mysql_real_escape_string",
         traced(mysql) + ", buffer, " + (from ? quoted(from, length) : std::string("NULL")) + ", " +
             traced(length));
  return real(mysql, to, from, length);
}

my_bool STDCALL mysql_stmt_send_long_data(MYSQL_STMT* stmt, unsigned int param_number,
                                          const char* data, unsigned long length) {
  static const auto real = reinterpret_cast<decltype(&::mysql_stmt_send_long_data)>(
      realsymbol("mysql_stmt_send_long_data"));
  record("mysql_stmt_send_long_data", traced(stmt) + ", " + traced(param_number) + ", " +
                                          (data ? quoted(data, length) : std::string("NULL")) + ", " +
                                          traced(length));
  // The real library never sees a refused call, so the error must be set here for the caller to
  // find beside the nonzero result.
  if (failnow("mysql_stmt_send_long_data")) {
    seterror("mysql_stmt_send_long_data", stmt);
    return 1;
  }
  return real(stmt, param_number, data, length);
}

}  // extern "C"
