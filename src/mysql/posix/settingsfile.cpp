// The settings file on Linux: $XDG_CONFIG_HOME/fenwright/ (default
// ~/.config/fenwright/), then the installation's configuration folder
// (FENWRIGHT_SYSCONFDIR: /etc, or /usr/local/etc for the default prefix);
// others can read it when its mode gives group or others read access.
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
  paths.push_back(FENWRIGHT_SYSCONFDIR "/fenwright/connection.conf");
  return paths;
}

settingsfile readsettingsfile(const std::string& path) {
  // Without blocking: a FIFO or a device there must not hold the start-up
  // until someone writes to it. A symlink is followed; what counts is the
  // file it leads to.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    failsettingsfile(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st {};
  settingsfile file;
  file.found = true;
  std::string failure;
  const std::string toolarge = "is larger than " + std::to_string(maxsettingsfilesize) + " bytes";
  if (fstat(fd, &st) != 0) {
    failure = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    failure = "is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxsettingsfilesize) {
    failure = toolarge;
  } else {
    // The file may grow meanwhile, and some report no size at all: what is
    // read is bounded as well.
    char buffer[4096];
    while (failure.empty()) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno != EINTR) failure = std::string("cannot be read: ") + std::strerror(errno);
        continue;
      }
      file.content.append(buffer, static_cast<size_t>(n));
      if (file.content.size() > maxsettingsfilesize) failure = toolarge;
    }
  }
  close(fd);
  if (!failure.empty()) failsettingsfile(path, failure);
  if (st.st_mode & (S_IRGRP | S_IROTH))
    file.othersreadable = "holds a password and can be read by group or others; its mode must be 0600";
  return file;
}
