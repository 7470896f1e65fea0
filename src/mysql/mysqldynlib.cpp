/*
 * Finds the client library at run time, fills the function table mysqlapi from its exports and
 * keeps it loaded while references remain. initializemysql loads on the first reference and
 * releasemysql unloads on the last; both work under one recursive lock, which also guards the list
 * of names to try. A load either resolves every required entry point or throws without raising the
 * reference count. The table is cleared when the library is unloaded, so its entries are usable
 * only between the two calls.
 */
#include "mysql/mysqldynlib.hpp"

#include <memory>

#include "rtl/dynlib.hpp"
#include "rtl/exception.hpp"

dynlibinfoty mysqldynlib;
// Value-initialized, so the entries are null until a library is loaded.
mysqlapity mysqlapi{};

namespace {
#if defined(_WIN32)
constexpr const char* defaultlibnames[] = {"libmysql.dll"};
#else
constexpr const char* defaultlibnames[] = {"libmariadb.so.3", "libmysqlclient.so.21"};
#endif

// One instance per table member. The member pointer is a template argument, so every instance has
// the same plain signature, and entries of different function types fit into one array.
template <auto M>
void assignto(void* address) {
  mysqlapi.*M = reinterpret_cast<std::remove_reference_t<decltype(mysqlapi.*M)>>(address);
}

// The export name and the member come from the same token, so an address cannot land in a member
// of another name.
#define FW_ENTRY(name) funcinfoty{#name, &assignto<&mysqlapity::name>}
constexpr funcinfoty requiredfuncs[] = {
    FW_ENTRY(mysql_affected_rows),       FW_ENTRY(mysql_autocommit),
    FW_ENTRY(mysql_change_user),         FW_ENTRY(mysql_close),
    FW_ENTRY(mysql_commit),              FW_ENTRY(mysql_data_seek),
    FW_ENTRY(mysql_debug),               FW_ENTRY(mysql_dump_debug_info),
    FW_ENTRY(mysql_eof),                 FW_ENTRY(mysql_errno),
    FW_ENTRY(mysql_error),               FW_ENTRY(mysql_escape_string),
    FW_ENTRY(mysql_fetch_field),         FW_ENTRY(mysql_fetch_field_direct),
    FW_ENTRY(mysql_fetch_fields),        FW_ENTRY(mysql_fetch_lengths),
    FW_ENTRY(mysql_fetch_row),           FW_ENTRY(mysql_field_seek),
    FW_ENTRY(mysql_field_count),         FW_ENTRY(mysql_field_tell),
    FW_ENTRY(mysql_free_result),         FW_ENTRY(mysql_get_client_info),
    FW_ENTRY(mysql_get_client_version),  FW_ENTRY(mysql_get_host_info),
    FW_ENTRY(mysql_get_server_version),  FW_ENTRY(mysql_get_proto_info),
    FW_ENTRY(mysql_get_server_info),     FW_ENTRY(mysql_info),
    FW_ENTRY(mysql_init),                FW_ENTRY(mysql_insert_id),
    FW_ENTRY(mysql_kill),                FW_ENTRY(mysql_server_end),
    FW_ENTRY(mysql_server_init),         FW_ENTRY(mysql_list_dbs),
    FW_ENTRY(mysql_list_fields),         FW_ENTRY(mysql_list_processes),
    FW_ENTRY(mysql_list_tables),         FW_ENTRY(mysql_more_results),
    FW_ENTRY(mysql_next_result),         FW_ENTRY(mysql_num_fields),
    FW_ENTRY(mysql_num_rows),            FW_ENTRY(mysql_options),
    FW_ENTRY(mysql_ping),                FW_ENTRY(mysql_query),
    FW_ENTRY(mysql_real_connect),        FW_ENTRY(mysql_real_escape_string),
    FW_ENTRY(mysql_real_query),          FW_ENTRY(mysql_refresh),
    FW_ENTRY(mysql_rollback),            FW_ENTRY(mysql_row_seek),
    FW_ENTRY(mysql_row_tell),            FW_ENTRY(mysql_select_db),
    FW_ENTRY(mysql_server_end),          FW_ENTRY(mysql_server_init),
    FW_ENTRY(mysql_set_server_option),   FW_ENTRY(mysql_sqlstate),
    FW_ENTRY(mysql_shutdown),            FW_ENTRY(mysql_stat),
    FW_ENTRY(mysql_store_result),        FW_ENTRY(mysql_thread_id),
    FW_ENTRY(mysql_use_result),          FW_ENTRY(mysql_warning_count),
    FW_ENTRY(mysql_stmt_init),           FW_ENTRY(mysql_stmt_prepare),
    FW_ENTRY(mysql_stmt_execute),        FW_ENTRY(mysql_stmt_fetch),
    FW_ENTRY(mysql_stmt_fetch_column),   FW_ENTRY(mysql_stmt_store_result),
    FW_ENTRY(mysql_stmt_param_count),    FW_ENTRY(mysql_stmt_attr_set),
    FW_ENTRY(mysql_stmt_attr_get),       FW_ENTRY(mysql_stmt_bind_param),
    FW_ENTRY(mysql_stmt_bind_result),    FW_ENTRY(mysql_stmt_close),
    FW_ENTRY(mysql_stmt_reset),          FW_ENTRY(mysql_stmt_free_result),
    FW_ENTRY(mysql_stmt_send_long_data), FW_ENTRY(mysql_stmt_result_metadata),
    FW_ENTRY(mysql_stmt_param_metadata), FW_ENTRY(mysql_stmt_errno),
    FW_ENTRY(mysql_stmt_error),          FW_ENTRY(mysql_stmt_sqlstate),
    FW_ENTRY(mysql_stmt_row_seek),       FW_ENTRY(mysql_stmt_row_tell),
    FW_ENTRY(mysql_stmt_data_seek),      FW_ENTRY(mysql_stmt_num_rows),
    FW_ENTRY(mysql_stmt_affected_rows),  FW_ENTRY(mysql_stmt_insert_id),
    FW_ENTRY(mysql_stmt_field_count),    FW_ENTRY(mysql_ssl_set),
    FW_ENTRY(mysql_character_set_name),  FW_ENTRY(mysql_get_character_set_info),
};
// A missing export here is no error: its member stays null, and callers have to test it before the
// call.
constexpr funcinfoty optionalfuncs[] = {
    FW_ENTRY(mysql_get_ssl_cipher),
    FW_ENTRY(mariadb_get_infov),
    FW_ENTRY(mysql_optionsv),
};
#undef FW_ENTRY
// Counts entries, not distinct functions: mysql_server_end and mysql_server_init are listed twice,
// so 92 entries fill 90 members. Adding or removing an entry means changing this number.
static_assert(std::size(requiredfuncs) == 92);

// After an unload the old addresses would point into code that is no longer mapped.
void clearentries() { mysqlapi = mysqlapity{}; }

// Unloads; the record forgets the module only when the system let it go.
void unload() {
  if (freelibrary(mysqldynlib.libhandle)) {
    mysqldynlib.libhandle = nullptr;
    mysqldynlib.libname.clear();
    clearentries();
  }
}

// A function-local static is built on first use, so the list does not depend on the initialization
// order of other globals.
std::vector<std::string>& libnamesoverride() {
  static std::vector<std::string> names;
  return names;
}

const std::string loadfailure = "Can not load MySQL library. ";
}  // namespace

// The start step keeps a lock that mysqllock has already created; replacing it could swap the
// mutex while it is held.
const unitinfo mysqldynlib_unit{
    "mysqldynlib",
    [] {
      if (!mysqldynlib.lock) mysqldynlib.lock = new std::recursive_mutex;
    },
    [] {
      delete mysqldynlib.lock;
      mysqldynlib.lock = nullptr;
    }};

std::span<const char* const> mysqldefaultlibnames() { return defaultlibnames; }
// Takes effect at the next real load; a library that is already loaded stays in use until its last
// reference is released.
void setmysqllibnames(std::vector<std::string> names) {
  mysqllockguard guard;
  libnamesoverride() = std::move(names);
}

std::span<const funcinfoty> mysqlrequiredfuncs() { return requiredfuncs; }
std::span<const funcinfoty> mysqloptionalfuncs() { return optionalfuncs; }

void mysqllock() {
  // Code run outside the program's unit table (tests) still gets its lock.
  if (!mysqldynlib.lock) mysqldynlib_unit.initialization();
  // The mutex is recursive, so a thread that holds it may lock again, as long as each lock gets
  // its own unlock.
  mysqldynlib.lock->lock();
}

void mysqlunlock() { mysqldynlib.lock->unlock(); }

// The names matter only for the first reference; later calls share the loaded library whatever
// list they pass. Names given by the caller come first, then those from setmysqllibnames, then the
// built-in defaults.
void initializemysql(std::span<const std::string> libnames) {
  mysqllockguard guard;
  if (mysqldynlib.refcount == 0) {
    std::vector<std::string> names(libnames.begin(), libnames.end());
    if (names.empty()) names = libnamesoverride();
    if (names.empty()) names.assign(std::begin(defaultlibnames), std::end(defaultlibnames));
    // The first name that loads wins, and libname records it for later error messages. If
    // "libmariadb.so.3" fails and "libmysqlclient.so.21" loads, libname is the latter.
    for (const std::string& name : names) {
      mysqldynlib.libhandle = loadlibrary(name);
      if (mysqldynlib.libhandle) {
        mysqldynlib.libname = name;
        break;
      }
    }
    if (!mysqldynlib.libhandle) {
      std::string list;
      // Quotes each name and separates them with commas, for example
      // "libmariadb.so.3","libmysqlclient.so.21".
      for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += ",";
        list += "\"" + names[i] + "\"";
      }
      throw Exception(loadfailure + "Library " + list + " not found.");
    }
    for (const funcinfoty& f : requiredfuncs) {
      void* address = getprocaddress(mysqldynlib.libhandle, f.name);
      if (!address) {
        // The message is put together before unload(), which clears libname. Unloading also wipes
        // the entries already filled in, so no half-filled table is left behind.
        std::string message = loadfailure + "Library \"" + mysqldynlib.libname + "\": Function \"" +
                              f.name + "\" not found.";
        unload();
        throw Exception(std::move(message));
      }
      f.assign(address);
    }
  }
  // Runs on every call, also when the library was loaded before; the lookup then just stores the
  // same addresses again. A null result is stored as it is.
  for (const funcinfoty& f : optionalfuncs) f.assign(getprocaddress(mysqldynlib.libhandle, f.name));
  // Counted last, so a call that threw holds no reference and must not be paired with
  // releasemysql.
  ++mysqldynlib.refcount;
}

// With a count of 3 this only counts down to 2; with 1 it unloads; with 0 it does nothing.
void releasemysql() {
  mysqllockguard guard;
  if (mysqldynlib.refcount > 1) {
    --mysqldynlib.refcount;
  } else if (mysqldynlib.refcount == 1) {
    unload();
    // If the system did not let the library go, the handle is still set and the count stays at 1.
    // The entries then remain valid, and the next release tries to unload again.
    if (!mysqldynlib.libhandle) mysqldynlib.refcount = 0;
  }
}

// Requires a loaded library, since mysql_get_client_version is null otherwise. The first argument
// of mariadb_get_infov is null because the question concerns the library, not a connection; a
// nonzero return means no answer and leads to the fallback.
unsigned long mysqlclientversion() {
  if (mysqlapi.mariadb_get_infov) {
    size_t version = 0;
    if (mysqlapi.mariadb_get_infov(nullptr, MARIADB_CLIENT_VERSION_ID, &version) == 0)
      return static_cast<unsigned long>(version);
  }
  return mysqlapi.mysql_get_client_version();
}
