// The start-up benchmark's floor: a plain program that does only what the
// start of fenwright must do before its transaction is open, in the same
// order, and nothing else: open the display with its keyboard's detectable
// auto-repeat and the locale's input method (the toolkit loads it at start),
// open the default font through Xft, create the main window with its input
// context and map it, load the client library (every entry point the loader
// requires), connect, select the database and send "START TRANSACTION ".
// A refused login ends it as the failed start ends: the window goes, the
// client library is released, a report with the raise address and a back
// trace of plain addresses goes to standard error, and the exit code is 217.
// Otherwise it waits for SIGTERM, rolls back and ends.
#include <X11/XKBlib.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* entrypoints[] = {
    "mysql_affected_rows", "mysql_autocommit", "mysql_change_user", "mysql_close", "mysql_commit",
    "mysql_data_seek", "mysql_debug", "mysql_dump_debug_info", "mysql_eof", "mysql_errno",
    "mysql_error", "mysql_escape_string", "mysql_fetch_field", "mysql_fetch_field_direct",
    "mysql_fetch_fields", "mysql_fetch_lengths", "mysql_fetch_row", "mysql_field_seek",
    "mysql_field_count", "mysql_field_tell", "mysql_free_result", "mysql_get_client_info",
    "mysql_get_client_version", "mysql_get_host_info", "mysql_get_server_version",
    "mysql_get_proto_info", "mysql_get_server_info", "mysql_info", "mysql_init",
    "mysql_insert_id", "mysql_kill", "mysql_server_end", "mysql_server_init", "mysql_list_dbs",
    "mysql_list_fields", "mysql_list_processes", "mysql_list_tables", "mysql_more_results",
    "mysql_next_result", "mysql_num_fields", "mysql_num_rows", "mysql_options", "mysql_ping",
    "mysql_query", "mysql_real_connect", "mysql_real_escape_string", "mysql_real_query",
    "mysql_refresh", "mysql_rollback", "mysql_row_seek", "mysql_row_tell", "mysql_select_db",
    "mysql_set_server_option", "mysql_sqlstate", "mysql_shutdown", "mysql_stat",
    "mysql_store_result", "mysql_thread_id", "mysql_use_result", "mysql_warning_count",
    "mysql_stmt_init", "mysql_stmt_prepare", "mysql_stmt_execute", "mysql_stmt_fetch",
    "mysql_stmt_fetch_column", "mysql_stmt_store_result", "mysql_stmt_param_count",
    "mysql_stmt_attr_set", "mysql_stmt_attr_get", "mysql_stmt_bind_param",
    "mysql_stmt_bind_result", "mysql_stmt_close", "mysql_stmt_reset", "mysql_stmt_free_result",
    "mysql_stmt_send_long_data", "mysql_stmt_result_metadata", "mysql_stmt_param_metadata",
    "mysql_stmt_errno", "mysql_stmt_error", "mysql_stmt_sqlstate", "mysql_stmt_row_seek",
    "mysql_stmt_row_tell", "mysql_stmt_data_seek", "mysql_stmt_num_rows",
    "mysql_stmt_affected_rows", "mysql_stmt_insert_id", "mysql_stmt_field_count", "mysql_ssl_set",
    "mysql_character_set_name", "mysql_get_character_set_info",
};

// The stored form's values.
constexpr char username[] = "bramwit_quillmark";
constexpr char databasename[] = "bramwit_quillmark";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "start_floor: %s\n", what);
  std::exit(1);
}

struct settings {
  std::string host, password;
};

// The same settings file as the program's, read as simply as it can be.
settings readsettings() {
  settings s;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::ifstream in(std::string(xdg ? xdg : "") + "/fenwright/connection.conf");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("host=", 0) == 0) s.host = line.substr(5);
    if (line.rfind("password=", 0) == 0) s.password = line.substr(9);
  }
  return s;
}

void writeall(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

std::string address(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%016llX", static_cast<unsigned long long>(uintptr_t(p)));
  return buf;
}

// The report of an unhandled exception: the raise address, the class and
// message, and the return addresses of the frame chain.
[[noreturn, gnu::noinline]] void report(const std::string& message) {
  std::string text = "An unhandled exception occurred at " +
                     address(__builtin_return_address(0)) + ":\nemysqlerror: " + message + "\n";
  auto* frame = static_cast<void**>(__builtin_frame_address(0));
  for (int i = 0; frame && i < 32; ++i) {
    void* ret = frame[1];
    if (!ret) break;
    text += "  " + address(ret) + "\n";
    auto* next = static_cast<void**>(*frame);
    if (next <= frame) break;
    frame = next;
  }
  writeall(2, text);
  std::exit(217);
}

void closewindow(Display* display, Window window, XIM im, XIC ic, XftFont* font) {
  if (ic) XDestroyIC(ic);
  if (im) XCloseIM(im);
  XDestroyWindow(display, window);
  XftFontClose(display, font);
  XCloseDisplay(display);
}

template <class F>
F entry(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

int main() {
  // Signals first, so that a stop request cannot arrive unseen.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  std::setlocale(LC_ALL, "");
  const settings config = readsettings();

  Display* display = XOpenDisplay(nullptr);
  if (!display) fail("cannot open the display");
  Bool repeat = False;
  XkbSetDetectableAutoRepeat(display, True, &repeat);
  XIM im = nullptr;
  if (XSupportsLocale() && XSetLocaleModifiers(""))
    im = XOpenIM(display, nullptr, nullptr, nullptr);
  const int screen = DefaultScreen(display);
  XftFont* font = XftFontOpenName(display, screen, "sans-serif:pixelsize=13");
  if (!font) fail("cannot open the font");
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 360,
                                            200, 0, 0, WhitePixel(display, screen));
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | ExposureMask);
  XIC ic = im ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                          window, XNFocusWindow, window, nullptr)
              : nullptr;
  XMapWindow(display, window);
  XFlush(display);

  void* library = dlopen("libmariadb.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!library) fail("cannot load libmariadb.so.3");
  for (const char* name : entrypoints)
    if (!dlsym(library, name)) fail("an entry point is missing");
  const auto clientversion =
      entry<decltype(&mysql_get_client_version)>(library, "mysql_get_client_version");
  const auto init = entry<decltype(&mysql_init)>(library, "mysql_init");
  const auto connect = entry<decltype(&mysql_real_connect)>(library, "mysql_real_connect");
  const auto selectdb = entry<decltype(&mysql_select_db)>(library, "mysql_select_db");
  const auto serverinfo = entry<decltype(&mysql_get_server_info)>(library, "mysql_get_server_info");
  const auto hostinfo = entry<decltype(&mysql_get_host_info)>(library, "mysql_get_host_info");
  const auto realquery = entry<decltype(&mysql_real_query)>(library, "mysql_real_query");
  const auto query = entry<decltype(&mysql_query)>(library, "mysql_query");
  const auto error = entry<decltype(&mysql_error)>(library, "mysql_error");
  const auto close = entry<decltype(&mysql_close)>(library, "mysql_close");

  // Connector/C reports its own package version there; the API level comes
  // from mariadb_get_infov.
  size_t version = clientversion();
  if (const auto info = entry<decltype(&mariadb_get_infov)>(library, "mariadb_get_infov"))
    info(nullptr, MARIADB_CLIENT_VERSION_ID, &version);
  if (version / 100 < 500) fail("the client library is too old");
  MYSQL* handle = init(nullptr);
  if (!connect(handle, config.host.c_str(), username, config.password.c_str(), nullptr, 0, nullptr,
               0)) {
    const std::string message =
        std::string("tmsemysqlconnection1: Server connect failed: ") + error(handle);
    close(handle);
    closewindow(display, window, im, ic, font);
    dlclose(library);
    report(message);
  }
  if (selectdb(handle, databasename) != 0) fail("cannot select the database");
  serverinfo(handle);
  hostinfo(handle);
  static constexpr char start[] = "START TRANSACTION ";
  if (realquery(handle, start, sizeof start - 1) != 0) fail("cannot start the transaction");

  int signal = 0;
  sigwait(&stop, &signal);
  query(handle, "ROLLBACK");
  close(handle);
  closewindow(display, window, im, ic, font);
  dlclose(library);
  return 0;
}
