#pragma once
// How a test steers the client-library shim, which exports every entry point
// of the client library and forwards each call to the real library. The shim
// reads these variables at every call, so a test may change them between
// calls of its own process.
//
//   FENWRIGHT_SHIM_TRACE           append one line per call, "name(arguments)",
//                                  to this file; "#load" and "#unload" mark the
//                                  shim's own loading and unloading, "#thread N"
//                                  the server's id of a new client connection
//   FENWRIGHT_SHIM_FAIL            "name" fails every call of name, "name:N"
//                                  only the Nth one counted from when the value
//                                  was set; statements, logins and database
//                                  selections fail for real on the server, any
//                                  other call records the error "fenwright shim
//                                  refuses name" where the real library records
//                                  its own
//   FENWRIGHT_SHIM_HOLD            "name:N:path" holds the Nth call of name
//                                  (counted as for FENWRIGHT_SHIM_FAIL) until
//                                  the file path exists, at most a minute,
//                                  then makes it
//   FENWRIGHT_SHIM_CLIENT_VERSION  the client version reported, as
//                                  major*10000+minor*100+patch
//
// The build puts variants of the shim, each named libmariadb.so.3, in folders
// below the shim's build folder: "full" exports everything; "nossl" lacks
// mysql_get_ssl_cipher; "noinfo" lacks mariadb_get_infov; "missing" lacks
// mysql_stmt_close and mysql_character_set_name.
namespace fwshim {
inline constexpr const char* traceenv = "FENWRIGHT_SHIM_TRACE";
inline constexpr const char* failenv = "FENWRIGHT_SHIM_FAIL";
inline constexpr const char* holdenv = "FENWRIGHT_SHIM_HOLD";
inline constexpr const char* versionenv = "FENWRIGHT_SHIM_CLIENT_VERSION";
}  // namespace fwshim
