#include "mysql/signinmethods.hpp"

#include "mysql/mysqldynlib.hpp"

// Everything the library may know but the two clear-text methods; a name the
// loaded library does not know does no harm.
const char* const networksigninmethods =
    "mysql_native_password,mysql_old_password,caching_sha2_password,sha256_password,"
    "client_ed25519,auth_gssapi_client,parsec";

const char* const signinmethodrefusedtext =
    "The server asks for a sign-in method that is not allowed over the network. Methods that "
    "send the password in the clear (mysql_clear_password; dialog, which PAM accounts use) are "
    "allowed only over the local socket.";

const char* const signinrestrictionrefusedtext =
    "The client library cannot refuse the sign-in methods that send the password in the clear, "
    "so it is not used over the network.";

bool overlocalsocket(std::string_view host) {
#ifdef _WIN32
  // The library reaches every host, "localhost" too, over the network there.
  (void)host;
  return false;
#else
  return host.empty() || host == "localhost";
#endif
}

bool restrictsignin(MYSQL* conn, std::string_view host) {
  if (overlocalsocket(host) || !mysqlapi.mysql_optionsv) return true;
  return mysqlapi.mysql_optionsv(conn, MARIADB_OPT_RESTRICTED_AUTH, networksigninmethods) == 0;
}
