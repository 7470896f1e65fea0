#pragma once
// The client library, loaded at run time and shared by reference count. Every
// call of the system on the client library goes through mysqlapi, whose
// entries are filled from the loaded library; nothing links against it.
#include <mysql.h>

#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "rtl/system.hpp"

// The process's one record of the loaded library.
struct dynlibinfoty {
  void* libhandle = nullptr;    // none while not loaded
  std::string libname;          // the file name it was loaded under
  int refcount = 0;             // successful loads not yet released
  std::recursive_mutex* lock = nullptr;  // exists between start and end of the program
};
extern dynlibinfoty mysqldynlib;

// Creates the record's lock at start and destroys it at the end; the library
// itself is not unloaded then.
extern const unitinfo mysqldynlib_unit;

// Tried in this order.
std::span<const char* const> mysqldefaultlibnames();
// Replaces the default list for the rest of the process, so that tests can
// load a substitute of the library by path; an empty list restores it.
void setmysqllibnames(std::vector<std::string> names);

// The entry points. The required ones must all be exported; the optional ones
// stay null when the library lacks them.
struct mysqlapity {
  decltype(&::mysql_affected_rows) mysql_affected_rows;
  decltype(&::mysql_autocommit) mysql_autocommit;
  decltype(&::mysql_change_user) mysql_change_user;
  decltype(&::mysql_close) mysql_close;
  decltype(&::mysql_commit) mysql_commit;
  decltype(&::mysql_data_seek) mysql_data_seek;
  decltype(&::mysql_debug) mysql_debug;
  decltype(&::mysql_dump_debug_info) mysql_dump_debug_info;
  decltype(&::mysql_eof) mysql_eof;
  decltype(&::mysql_errno) mysql_errno;
  decltype(&::mysql_error) mysql_error;
  decltype(&::mysql_escape_string) mysql_escape_string;
  decltype(&::mysql_fetch_field) mysql_fetch_field;
  decltype(&::mysql_fetch_field_direct) mysql_fetch_field_direct;
  decltype(&::mysql_fetch_fields) mysql_fetch_fields;
  decltype(&::mysql_fetch_lengths) mysql_fetch_lengths;
  decltype(&::mysql_fetch_row) mysql_fetch_row;
  decltype(&::mysql_field_seek) mysql_field_seek;
  decltype(&::mysql_field_count) mysql_field_count;
  decltype(&::mysql_field_tell) mysql_field_tell;
  decltype(&::mysql_free_result) mysql_free_result;
  decltype(&::mysql_get_client_info) mysql_get_client_info;
  decltype(&::mysql_get_client_version) mysql_get_client_version;
  decltype(&::mysql_get_host_info) mysql_get_host_info;
  decltype(&::mysql_get_server_version) mysql_get_server_version;
  decltype(&::mysql_get_proto_info) mysql_get_proto_info;
  decltype(&::mysql_get_server_info) mysql_get_server_info;
  decltype(&::mysql_info) mysql_info;
  decltype(&::mysql_init) mysql_init;
  decltype(&::mysql_insert_id) mysql_insert_id;
  decltype(&::mysql_kill) mysql_kill;
  decltype(&::mysql_server_end) mysql_server_end;
  decltype(&::mysql_server_init) mysql_server_init;
  decltype(&::mysql_list_dbs) mysql_list_dbs;
  decltype(&::mysql_list_fields) mysql_list_fields;
  decltype(&::mysql_list_processes) mysql_list_processes;
  decltype(&::mysql_list_tables) mysql_list_tables;
  decltype(&::mysql_more_results) mysql_more_results;
  decltype(&::mysql_next_result) mysql_next_result;
  decltype(&::mysql_num_fields) mysql_num_fields;
  decltype(&::mysql_num_rows) mysql_num_rows;
  decltype(&::mysql_options) mysql_options;
  decltype(&::mysql_ping) mysql_ping;
  decltype(&::mysql_query) mysql_query;
  decltype(&::mysql_real_connect) mysql_real_connect;
  decltype(&::mysql_real_escape_string) mysql_real_escape_string;
  decltype(&::mysql_real_query) mysql_real_query;
  decltype(&::mysql_refresh) mysql_refresh;
  decltype(&::mysql_rollback) mysql_rollback;
  decltype(&::mysql_row_seek) mysql_row_seek;
  decltype(&::mysql_row_tell) mysql_row_tell;
  decltype(&::mysql_select_db) mysql_select_db;
  decltype(&::mysql_set_server_option) mysql_set_server_option;
  decltype(&::mysql_sqlstate) mysql_sqlstate;
  decltype(&::mysql_shutdown) mysql_shutdown;
  decltype(&::mysql_stat) mysql_stat;
  decltype(&::mysql_store_result) mysql_store_result;
  decltype(&::mysql_thread_id) mysql_thread_id;
  decltype(&::mysql_use_result) mysql_use_result;
  decltype(&::mysql_warning_count) mysql_warning_count;
  decltype(&::mysql_stmt_init) mysql_stmt_init;
  decltype(&::mysql_stmt_prepare) mysql_stmt_prepare;
  decltype(&::mysql_stmt_execute) mysql_stmt_execute;
  decltype(&::mysql_stmt_fetch) mysql_stmt_fetch;
  decltype(&::mysql_stmt_fetch_column) mysql_stmt_fetch_column;
  decltype(&::mysql_stmt_store_result) mysql_stmt_store_result;
  decltype(&::mysql_stmt_param_count) mysql_stmt_param_count;
  decltype(&::mysql_stmt_attr_set) mysql_stmt_attr_set;
  decltype(&::mysql_stmt_attr_get) mysql_stmt_attr_get;
  decltype(&::mysql_stmt_bind_param) mysql_stmt_bind_param;
  decltype(&::mysql_stmt_bind_result) mysql_stmt_bind_result;
  decltype(&::mysql_stmt_close) mysql_stmt_close;
  decltype(&::mysql_stmt_reset) mysql_stmt_reset;
  decltype(&::mysql_stmt_free_result) mysql_stmt_free_result;
  decltype(&::mysql_stmt_send_long_data) mysql_stmt_send_long_data;
  decltype(&::mysql_stmt_result_metadata) mysql_stmt_result_metadata;
  decltype(&::mysql_stmt_param_metadata) mysql_stmt_param_metadata;
  decltype(&::mysql_stmt_errno) mysql_stmt_errno;
  decltype(&::mysql_stmt_error) mysql_stmt_error;
  decltype(&::mysql_stmt_sqlstate) mysql_stmt_sqlstate;
  decltype(&::mysql_stmt_row_seek) mysql_stmt_row_seek;
  decltype(&::mysql_stmt_row_tell) mysql_stmt_row_tell;
  decltype(&::mysql_stmt_data_seek) mysql_stmt_data_seek;
  decltype(&::mysql_stmt_num_rows) mysql_stmt_num_rows;
  decltype(&::mysql_stmt_affected_rows) mysql_stmt_affected_rows;
  decltype(&::mysql_stmt_insert_id) mysql_stmt_insert_id;
  decltype(&::mysql_stmt_field_count) mysql_stmt_field_count;
  decltype(&::mysql_ssl_set) mysql_ssl_set;
  decltype(&::mysql_character_set_name) mysql_character_set_name;
  decltype(&::mysql_get_character_set_info) mysql_get_character_set_info;
  // optional
  decltype(&::mysql_get_ssl_cipher) mysql_get_ssl_cipher;
  decltype(&::mariadb_get_infov) mariadb_get_infov;
  decltype(&::mysql_optionsv) mysql_optionsv;
};
extern mysqlapity mysqlapi;

// One entry of the lookup tables: an exported name and the place that
// receives its address.
struct funcinfoty {
  const char* name;
  void (*assign)(void* address);
};
// The required entry points, in lookup order (92 entries; two names stand
// twice and both entries receive the same address).
std::span<const funcinfoty> mysqlrequiredfuncs();
std::span<const funcinfoty> mysqloptionalfuncs();

// Loads the library, or takes one more reference when it is loaded already.
// An empty list means the default list. Raises Exception on failure.
void initializemysql(std::span<const std::string> libnames = {});
// Gives one reference back; the last one unloads the library.
void releasemysql();

void mysqllock();
void mysqlunlock();
// Holds the lock for its scope.
struct mysqllockguard {
  mysqllockguard() { mysqllock(); }
  ~mysqllockguard() { mysqlunlock(); }
  mysqllockguard(const mysqllockguard&) = delete;
  mysqllockguard& operator=(const mysqllockguard&) = delete;
};

// The client version as the version rule reads it (major*10000+minor*100+
// patch): MariaDB's own answer when the library can give it, otherwise
// mysql_get_client_version's.
unsigned long mysqlclientversion();
