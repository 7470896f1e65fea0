// One forwarder per entry point that needs no care of its own.
#include "shim/shim.hpp"

using fwshim::forward;
using fwshim::resolve;

extern "C" {

// Passes the call to the library's function of the same name and returns its answer unchanged. The
// forwarders below share this shape: find the real function, then hand it, its name and the
// arguments to forward. A failed query gives the unsigned form of -1 here, the largest 64-bit
// value, and that too must reach the caller untouched.
my_ulonglong STDCALL mysql_affected_rows(MYSQL* a0) {
  // The lookup runs on the first call only. A function-local static is initialised once even when
  // two threads arrive together, and later calls reuse the pointer. decltype takes the type from
  // the library's own header, so arguments and calling convention follow the declaration. The
  // string is not checked by the compiler: a wrong one would look up another function under this
  // type.
  static const auto real = resolve<decltype(&::mysql_affected_rows)>("mysql_affected_rows");
  // The name is given again because forward receives only a pointer and the arguments. It has to
  // match the string used for the lookup.
  return forward(real, "mysql_affected_rows", a0);
}
my_bool STDCALL mysql_autocommit(MYSQL* a0, my_bool a1) {
  static const auto real = resolve<decltype(&::mysql_autocommit)>("mysql_autocommit");
  return forward(real, "mysql_autocommit", a0, a1);
}
// The three strings are user, password and default database, in that order. They have one type, so
// the compiler would not notice two of them swapped.
my_bool STDCALL mysql_change_user(MYSQL* a0, const char* a1, const char* a2, const char* a3) {
  static const auto real = resolve<decltype(&::mysql_change_user)>("mysql_change_user");
  return forward(real, "mysql_change_user", a0, a1, a2, a3);
}
my_bool STDCALL mysql_commit(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_commit)>("mysql_commit");
  return forward(real, "mysql_commit", a0);
}
// Nothing is returned, so forward stands as a plain statement; the other void entry points do the
// same.
void STDCALL mysql_data_seek(MYSQL_RES* a0, unsigned long long a1) {
  static const auto real = resolve<decltype(&::mysql_data_seek)>("mysql_data_seek");
  forward(real, "mysql_data_seek", a0, a1);
}
// Takes a debug string and no handle, so the call belongs to no connection, result or statement.
void STDCALL mysql_debug(const char* a0) {
  static const auto real = resolve<decltype(&::mysql_debug)>("mysql_debug");
  forward(real, "mysql_debug", a0);
}
int STDCALL mysql_dump_debug_info(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_dump_debug_info)>("mysql_dump_debug_info");
  return forward(real, "mysql_dump_debug_info", a0);
}
my_bool STDCALL mysql_eof(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_eof)>("mysql_eof");
  return forward(real, "mysql_eof", a0);
}
// The number describes the latest call on the connection. Another library call on the same
// connection between the failing one and this one could replace it, so nothing extra is asked of
// the library here.
unsigned int STDCALL mysql_errno(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_errno)>("mysql_errno");
  return forward(real, "mysql_errno", a0);
}
// The text stays in memory the library owns, and the pointer is passed on as it is. The caller
// must not free it, and a later call on the connection may overwrite it.
const char* STDCALL mysql_error(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_error)>("mysql_error");
  return forward(real, "mysql_error", a0);
}
// Each real call moves the result's field cursor one on and gives null after the last field. One
// call in must therefore stay exactly one call out, or the caller would miss columns.
MYSQL_FIELD* STDCALL mysql_fetch_field(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_fetch_field)>("mysql_fetch_field");
  return forward(real, "mysql_fetch_field", a0);
}
MYSQL_FIELD* STDCALL mysql_fetch_field_direct(MYSQL_RES* a0, unsigned int a1) {
  static const auto real = resolve<decltype(&::mysql_fetch_field_direct)>("mysql_fetch_field_direct");
  return forward(real, "mysql_fetch_field_direct", a0, a1);
}
MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_fetch_fields)>("mysql_fetch_fields");
  return forward(real, "mysql_fetch_fields", a0);
}
// The lengths belong to the row fetched last, so they must be read before the next fetch. They are
// needed for values with zero bytes inside, where strlen would stop early.
unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_fetch_lengths)>("mysql_fetch_lengths");
  return forward(real, "mysql_fetch_lengths", a0);
}
// Null means no more rows, but with an unbuffered result it can also mean a lost connection. The
// caller tells the two apart through mysql_errno, so the null is passed on as it came.
MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_fetch_row)>("mysql_fetch_row");
  return forward(real, "mysql_fetch_row", a0);
}
MYSQL_FIELD_OFFSET STDCALL mysql_field_seek(MYSQL_RES* a0, MYSQL_FIELD_OFFSET a1) {
  static const auto real = resolve<decltype(&::mysql_field_seek)>("mysql_field_seek");
  return forward(real, "mysql_field_seek", a0, a1);
}
// Tells what a null from mysql_store_result meant: zero columns for a statement that returns no
// rows, more than zero when a result was due but could not be read.
unsigned int STDCALL mysql_field_count(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_field_count)>("mysql_field_count");
  return forward(real, "mysql_field_count", a0);
}
unsigned int STDCALL mysql_field_tell(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_field_tell)>("mysql_field_tell");
  return forward(real, "mysql_field_tell", a0);
}
// Frees the result, then has the shim drop what it holds for the handle.
void STDCALL mysql_free_result(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_free_result)>("mysql_free_result");
  forward(real, "mysql_free_result", a0);
  // Runs after the real call, while the pointer serves only as a key: the memory behind it is gone
  // and must not be read. The allocator may give the same address to a later result, which must
  // not be taken for this one.
  fwshim::forgethandle(a0);
}
const char* STDCALL mysql_get_client_info() {
  static const auto real = resolve<decltype(&::mysql_get_client_info)>("mysql_get_client_info");
  return forward(real, "mysql_get_client_info");
}
char* STDCALL mysql_get_host_info(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_get_host_info)>("mysql_get_host_info");
  return forward(real, "mysql_get_host_info", a0);
}
unsigned long STDCALL mysql_get_server_version(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_get_server_version)>("mysql_get_server_version");
  return forward(real, "mysql_get_server_version", a0);
}
unsigned int STDCALL mysql_get_proto_info(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_get_proto_info)>("mysql_get_proto_info");
  return forward(real, "mysql_get_proto_info", a0);
}
char* STDCALL mysql_get_server_info(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_get_server_info)>("mysql_get_server_info");
  return forward(real, "mysql_get_server_info", a0);
}
const char* STDCALL mysql_info(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_info)>("mysql_info");
  return forward(real, "mysql_info", a0);
}
// Given null, the library allocates the connection object itself. The returned pointer, not the
// argument, is then the handle to use.
MYSQL* STDCALL mysql_init(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_init)>("mysql_init");
  return forward(real, "mysql_init", a0);
}
my_ulonglong STDCALL mysql_insert_id(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_insert_id)>("mysql_insert_id");
  return forward(real, "mysql_insert_id", a0);
}
int STDCALL mysql_kill(MYSQL* a0, unsigned long a1) {
  static const auto real = resolve<decltype(&::mysql_kill)>("mysql_kill");
  return forward(real, "mysql_kill", a0, a1);
}
// Also reached by programs that call mysql_library_end, which the client header defines as another
// name for this function. It ends the library as a whole, so there is no handle to pass.
void STDCALL mysql_server_end() {
  static const auto real = resolve<decltype(&::mysql_server_end)>("mysql_server_end");
  forward(real, "mysql_server_end");
}
// The counterpart of mysql_server_end, also reached under the name mysql_library_init. Zero means
// success.
int STDCALL mysql_server_init(int a0, char ** a1, char ** a2) {
  static const auto real = resolve<decltype(&::mysql_server_init)>("mysql_server_init");
  return forward(real, "mysql_server_init", a0, a1, a2);
}
// The caller owns the returned result and gives it back through mysql_free_result, as with the
// other list functions below.
MYSQL_RES* STDCALL mysql_list_dbs(MYSQL* a0, const char* a1) {
  static const auto real = resolve<decltype(&::mysql_list_dbs)>("mysql_list_dbs");
  return forward(real, "mysql_list_dbs", a0, a1);
}
MYSQL_RES* STDCALL mysql_list_fields(MYSQL* a0, const char* a1, const char* a2) {
  static const auto real = resolve<decltype(&::mysql_list_fields)>("mysql_list_fields");
  return forward(real, "mysql_list_fields", a0, a1, a2);
}
MYSQL_RES* STDCALL mysql_list_processes(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_list_processes)>("mysql_list_processes");
  return forward(real, "mysql_list_processes", a0);
}
MYSQL_RES* STDCALL mysql_list_tables(MYSQL* a0, const char* a1) {
  static const auto real = resolve<decltype(&::mysql_list_tables)>("mysql_list_tables");
  return forward(real, "mysql_list_tables", a0, a1);
}
my_bool STDCALL mysql_more_results(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_more_results)>("mysql_more_results");
  return forward(real, "mysql_more_results", a0);
}
// Has three outcomes: 0 when another result follows, -1 when there is none, and a positive number
// on an error. Reducing it to true or false would turn the normal end into a failure.
int STDCALL mysql_next_result(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_next_result)>("mysql_next_result");
  return forward(real, "mysql_next_result", a0);
}
unsigned int STDCALL mysql_num_fields(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_num_fields)>("mysql_num_fields");
  return forward(real, "mysql_num_fields", a0);
}
// For a result from mysql_use_result the count is complete only once every row has been fetched; a
// stored result knows it from the start.
my_ulonglong STDCALL mysql_num_rows(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_num_rows)>("mysql_num_rows");
  return forward(real, "mysql_num_rows", a0);
}
// What the last pointer refers to depends on the option: a number, a string or nothing. It is
// passed on as an untyped pointer and not read here.
int STDCALL mysql_options(MYSQL* a0, enum mysql_option a1, const void* a2) {
  static const auto real = resolve<decltype(&::mysql_options)>("mysql_options");
  return forward(real, "mysql_options", a0, a1, a2);
}
int STDCALL mysql_ping(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_ping)>("mysql_ping");
  return forward(real, "mysql_ping", a0);
}
int STDCALL mysql_refresh(MYSQL* a0, unsigned int a1) {
  static const auto real = resolve<decltype(&::mysql_refresh)>("mysql_refresh");
  return forward(real, "mysql_refresh", a0, a1);
}
my_bool STDCALL mysql_rollback(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_rollback)>("mysql_rollback");
  return forward(real, "mysql_rollback", a0);
}
MYSQL_ROW_OFFSET STDCALL mysql_row_seek(MYSQL_RES* a0, MYSQL_ROW_OFFSET a1) {
  static const auto real = resolve<decltype(&::mysql_row_seek)>("mysql_row_seek");
  return forward(real, "mysql_row_seek", a0, a1);
}
// Returns the row position that mysql_row_seek takes; MYSQL_ROW_OFFSET is the header's name for
// the same pointer type.
MYSQL_ROWS* STDCALL mysql_row_tell(MYSQL_RES* a0) {
  static const auto real = resolve<decltype(&::mysql_row_tell)>("mysql_row_tell");
  return forward(real, "mysql_row_tell", a0);
}
int STDCALL mysql_set_server_option(MYSQL* a0, enum enum_mysql_set_option a1) {
  static const auto real = resolve<decltype(&::mysql_set_server_option)>("mysql_set_server_option");
  return forward(real, "mysql_set_server_option", a0, a1);
}
const char* STDCALL mysql_sqlstate(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_sqlstate)>("mysql_sqlstate");
  return forward(real, "mysql_sqlstate", a0);
}
int STDCALL mysql_shutdown(MYSQL* a0, enum mysql_enum_shutdown_level a1) {
  static const auto real = resolve<decltype(&::mysql_shutdown)>("mysql_shutdown");
  return forward(real, "mysql_shutdown", a0, a1);
}
char* STDCALL mysql_stat(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_stat)>("mysql_stat");
  return forward(real, "mysql_stat", a0);
}
MYSQL_RES* STDCALL mysql_store_result(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_store_result)>("mysql_store_result");
  return forward(real, "mysql_store_result", a0);
}
unsigned long STDCALL mysql_thread_id(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_thread_id)>("mysql_thread_id");
  return forward(real, "mysql_thread_id", a0);
}
// Rows stay on the connection until they are fetched, so the caller must read or free the result
// before sending another command.
MYSQL_RES* STDCALL mysql_use_result(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_use_result)>("mysql_use_result");
  return forward(real, "mysql_use_result", a0);
}
unsigned int STDCALL mysql_warning_count(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_warning_count)>("mysql_warning_count");
  return forward(real, "mysql_warning_count", a0);
}
MYSQL_STMT* STDCALL mysql_stmt_init(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_init)>("mysql_stmt_init");
  return forward(real, "mysql_stmt_init", a0);
}
int STDCALL mysql_stmt_execute(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_execute)>("mysql_stmt_execute");
  return forward(real, "mysql_stmt_execute", a0);
}
// Besides 0 and 1 there are two special answers, MYSQL_NO_DATA at the end of the rows and
// MYSQL_DATA_TRUNCATED when a buffer was too small. Callers compare against them, so the number is
// returned as it is.
int STDCALL mysql_stmt_fetch(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_fetch)>("mysql_stmt_fetch");
  return forward(real, "mysql_stmt_fetch", a0);
}
// The two numbers are the column, counted from zero, and the byte offset at which to start. Long
// values can thus be read in pieces.
int STDCALL mysql_stmt_fetch_column(MYSQL_STMT* a0, MYSQL_BIND* a1, unsigned int a2, unsigned long a3) {
  static const auto real = resolve<decltype(&::mysql_stmt_fetch_column)>("mysql_stmt_fetch_column");
  return forward(real, "mysql_stmt_fetch_column", a0, a1, a2, a3);
}
int STDCALL mysql_stmt_store_result(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_store_result)>("mysql_stmt_store_result");
  return forward(real, "mysql_stmt_store_result", a0);
}
unsigned long STDCALL mysql_stmt_param_count(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_param_count)>("mysql_stmt_param_count");
  return forward(real, "mysql_stmt_param_count", a0);
}
my_bool STDCALL mysql_stmt_attr_set(MYSQL_STMT* a0, enum enum_stmt_attr_type a1, const void* a2) {
  static const auto real = resolve<decltype(&::mysql_stmt_attr_set)>("mysql_stmt_attr_set");
  return forward(real, "mysql_stmt_attr_set", a0, a1, a2);
}
my_bool STDCALL mysql_stmt_attr_get(MYSQL_STMT* a0, enum enum_stmt_attr_type a1, void* a2) {
  static const auto real = resolve<decltype(&::mysql_stmt_attr_get)>("mysql_stmt_attr_get");
  return forward(real, "mysql_stmt_attr_get", a0, a1, a2);
}
// The array is passed by address. The buffers it points to are read at execution, so the caller
// must keep them alive until then.
my_bool STDCALL mysql_stmt_bind_param(MYSQL_STMT* a0, MYSQL_BIND* a1) {
  static const auto real = resolve<decltype(&::mysql_stmt_bind_param)>("mysql_stmt_bind_param");
  return forward(real, "mysql_stmt_bind_param", a0, a1);
}
// The bound buffers are filled by later fetches, so they have to outlive this call.
my_bool STDCALL mysql_stmt_bind_result(MYSQL_STMT* a0, MYSQL_BIND* a1) {
  static const auto real = resolve<decltype(&::mysql_stmt_bind_result)>("mysql_stmt_bind_result");
  return forward(real, "mysql_stmt_bind_result", a0, a1);
}
my_bool STDCALL mysql_stmt_close(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_close)>("mysql_stmt_close");
  // The answer is kept in a variable because the handle still has to be forgotten before
  // returning. That happens whether or not the close reported an error.
  const my_bool result = forward(real, "mysql_stmt_close", a0);
  fwshim::forgethandle(a0);
  return result;
}
my_bool STDCALL mysql_stmt_reset(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_reset)>("mysql_stmt_reset");
  return forward(real, "mysql_stmt_reset", a0);
}
my_bool STDCALL mysql_stmt_free_result(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_free_result)>("mysql_stmt_free_result");
  return forward(real, "mysql_stmt_free_result", a0);
}
// Returns a result object of its own, separate from the statement. The caller releases it with
// mysql_free_result, which also makes the shim forget it.
MYSQL_RES* STDCALL mysql_stmt_result_metadata(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_result_metadata)>("mysql_stmt_result_metadata");
  return forward(real, "mysql_stmt_result_metadata", a0);
}
MYSQL_RES* STDCALL mysql_stmt_param_metadata(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_param_metadata)>("mysql_stmt_param_metadata");
  return forward(real, "mysql_stmt_param_metadata", a0);
}
// A statement keeps its own error, apart from the connection's, so this cannot be replaced by
// mysql_errno.
unsigned int STDCALL mysql_stmt_errno(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_errno)>("mysql_stmt_errno");
  return forward(real, "mysql_stmt_errno", a0);
}
const char* STDCALL mysql_stmt_error(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_error)>("mysql_stmt_error");
  return forward(real, "mysql_stmt_error", a0);
}
const char* STDCALL mysql_stmt_sqlstate(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_sqlstate)>("mysql_stmt_sqlstate");
  return forward(real, "mysql_stmt_sqlstate", a0);
}
MYSQL_ROW_OFFSET STDCALL mysql_stmt_row_seek(MYSQL_STMT* a0, MYSQL_ROW_OFFSET a1) {
  static const auto real = resolve<decltype(&::mysql_stmt_row_seek)>("mysql_stmt_row_seek");
  return forward(real, "mysql_stmt_row_seek", a0, a1);
}
MYSQL_ROW_OFFSET STDCALL mysql_stmt_row_tell(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_row_tell)>("mysql_stmt_row_tell");
  return forward(real, "mysql_stmt_row_tell", a0);
}
void STDCALL mysql_stmt_data_seek(MYSQL_STMT* a0, unsigned long long a1) {
  static const auto real = resolve<decltype(&::mysql_stmt_data_seek)>("mysql_stmt_data_seek");
  forward(real, "mysql_stmt_data_seek", a0, a1);
}
// Gives the full count only after mysql_stmt_store_result has buffered the rows.
unsigned long long STDCALL mysql_stmt_num_rows(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_num_rows)>("mysql_stmt_num_rows");
  return forward(real, "mysql_stmt_num_rows", a0);
}
unsigned long long STDCALL mysql_stmt_affected_rows(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_affected_rows)>("mysql_stmt_affected_rows");
  return forward(real, "mysql_stmt_affected_rows", a0);
}
unsigned long long STDCALL mysql_stmt_insert_id(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_insert_id)>("mysql_stmt_insert_id");
  return forward(real, "mysql_stmt_insert_id", a0);
}
unsigned int STDCALL mysql_stmt_field_count(MYSQL_STMT* a0) {
  static const auto real = resolve<decltype(&::mysql_stmt_field_count)>("mysql_stmt_field_count");
  return forward(real, "mysql_stmt_field_count", a0);
}
// The five strings are key, certificate, authority file, authority directory and cipher list. Like
// those of mysql_change_user they share one type, so only their order keeps them apart.
int STDCALL mysql_ssl_set(MYSQL* a0, const char* a1, const char* a2, const char* a3, const char* a4, const char* a5) {
  static const auto real = resolve<decltype(&::mysql_ssl_set)>("mysql_ssl_set");
  return forward(real, "mysql_ssl_set", a0, a1, a2, a3, a4, a5);
}
const char* STDCALL mysql_character_set_name(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_character_set_name)>("mysql_character_set_name");
  return forward(real, "mysql_character_set_name", a0);
}
// The answer is written into the caller's structure, so its address goes straight to the library
// and nothing is returned.
void STDCALL mysql_get_character_set_info(MYSQL* a0, MY_CHARSET_INFO* a1) {
  static const auto real = resolve<decltype(&::mysql_get_character_set_info)>("mysql_get_character_set_info");
  forward(real, "mysql_get_character_set_info", a0, a1);
}
// Null means that the connection is not encrypted; it is an answer, not a failure.
const char* STDCALL mysql_get_ssl_cipher(MYSQL* a0) {
  static const auto real = resolve<decltype(&::mysql_get_ssl_cipher)>("mysql_get_ssl_cipher");
  return forward(real, "mysql_get_ssl_cipher", a0);
}

}  // extern "C"
