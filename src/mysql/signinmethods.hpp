#pragma once
// Which of the client library's sign-in methods a connection may use. The
// clear-text ones (mysql_clear_password, and dialog, which PAM accounts ask
// for) hand the password itself to the peer: they are left to the local
// socket, where no one between can read it and no other host can pose as the
// server.
#include <mysql.h>

#include <string_view>

// Whether the client library reaches host over its local socket.
bool overlocalsocket(std::string_view host);

// The methods allowed over the network, for the library's restriction option
// (MARIADB_OPT_RESTRICTED_AUTH).
extern const char* const networksigninmethods;

// The client library's error when the server asks for a method outside the
// list (CR_PLUGIN_NOT_ALLOWED), and what the connect failure then says: the
// library's own text names the method wrongly.
constexpr unsigned int signinmethodrefused = 5010;
extern const char* const signinmethodrefusedtext;

// What the connect failure says when the library has the restriction option
// but refuses it (a Connector/C older than the option): connecting anyway
// could hand the password to whoever asks for it in the clear.
extern const char* const signinrestrictionrefusedtext;

// Restricts conn to networksigninmethods unless it goes over the local socket;
// false when the library refuses the restriction. A library without the
// option (MySQL's own, which refuses the clear-text method unless asked) is
// left as it is.
bool restrictsignin(MYSQL* conn, std::string_view host);
