#pragma once
// The settings the installation supplies for the connection: the server's host
// name and the password. They live in connection.conf, first found of
// $XDG_CONFIG_HOME/fenwright/ (default ~/.config/fenwright/) and
// /etc/fenwright/:
//
//   [connection]
//   host=db.example.org
//   password=...
//
// A missing file or key gives an empty value. Anything but a regular file (a
// symlink to one is fine) of at most maxsettingsfilesize bytes, a malformed
// line, an unknown key or a password in a file that group or others can read
// fails at once with an Exception naming the file (and line); the password
// itself never appears in a message.
#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t maxsettingsfilesize = 64 * 1024;

struct connectionsettings {
  std::string host;
  std::string password;
  std::string file;  // the file read; empty when there was none
};

// The places looked at, in order.
std::vector<std::string> connectionsettingspaths();
connectionsettings readconnectionsettings();
// Reads one file; a missing file gives empty values.
connectionsettings readconnectionsettingsfile(const std::string& path);
