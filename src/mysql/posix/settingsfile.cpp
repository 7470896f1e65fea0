// The settings file on Linux: $XDG_CONFIG_HOME/fenwright/ (default
// ~/.config/fenwright/), then /etc/fenwright/; others can read it when its
// mode gives group or others read access.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mysql/settingsfile.hpp"

namespace {

std::string homedir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

std::vector<std::string> connectionsettingspaths() {
  std::vector<std::string> paths;
  // Relative values of XDG_CONFIG_HOME are to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    paths.push_back(std::string(xdg) + "/fenwright/connection.conf");
  } else if (std::string home = homedir(); !home.empty()) {
    paths.push_back(home + "/.config/fenwright/connection.conf");
  }
  paths.push_back("/etc/fenwright/connection.conf");
  return paths;
}

settingsfile readsettingsfile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    failsettingsfile(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st {};
  settingsfile file;
  file.found = true;
  bool readok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (readok) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) file.content.append(buffer, static_cast<size_t>(n));
    readok = n == 0;
  }
  const int readerrno = errno;
  close(fd);
  if (!readok)
    failsettingsfile(path, S_ISREG(st.st_mode) ? std::string("cannot be read: ") + std::strerror(readerrno)
                                               : std::string("is not a regular file"));
  if (st.st_mode & (S_IRGRP | S_IROTH))
    file.othersreadable = "holds a password and can be read by group or others; its mode must be 0600";
  return file;
}
