#pragma once
// The settings the installation supplies for the connection: the server's host
// name and the password. They live in connection.conf, first found of
// $XDG_CONFIG_HOME/fenwright/ (default ~/.config/fenwright/) and the
// installation's configuration folder (<sysconfdir>/fenwright/) on Linux, of
// %APPDATA%\fenwright\ and the program's folder on Windows:
//
//   [connection]
//   host=db.example.org
//   password=...
//
// A missing file or key gives an empty value. Anything but a regular file (a
// symlink to one is fine) of at most maxsettingsfilesize bytes, a malformed
// line, a NUL byte, an unknown key or a password in a file that others can
// read (group or others on Linux, anybody but its owner, the system and the
// administrators on Windows) fails at once with an Exception naming the file
// (and line); no text of the file, the password least of all, appears in a
// message.
#include <string>
#include <vector>

#include "mysql/settingsfile.hpp"

struct connectionsettings {
  std::string host;
  std::string password;
  std::string file;  // the file read; empty when there was none
};

connectionsettings readconnectionsettings();
// Reads one file; a missing file gives empty values.
connectionsettings readconnectionsettingsfile(const std::string& path);
