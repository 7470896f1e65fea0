#include "mysql/connectionsettings.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rtl/exception.hpp"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string homedir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

[[noreturn]] void fail(const std::string& path, std::string_view what) {
  throw Exception("Connection settings file \"" + path + "\": " + std::string(what));
}

[[noreturn]] void failline(const std::string& path, int line, std::string_view what) {
  fail(path, "line " + std::to_string(line) + ": " + std::string(what));
}

// Names a key in a message only when it looks like one: a mistyped line may
// hold the secret itself.
std::string keyformessage(std::string_view key) {
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '_' || c == '-' || c == '.'))
      return "unknown key";
  return "unknown key \"" + std::string(key) + "\"";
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

connectionsettings readconnectionsettings() {
  for (const std::string& path : connectionsettingspaths()) {
    connectionsettings s = readconnectionsettingsfile(path);
    if (!s.file.empty()) return s;
  }
  return {};
}

connectionsettings readconnectionsettingsfile(const std::string& path) {
  // Without blocking: a FIFO or a device there must not hold the start-up
  // until someone writes to it. A symlink is followed; what counts is the
  // file it leads to.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    fail(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st {};
  std::string content;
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
      content.append(buffer, static_cast<size_t>(n));
      if (content.size() > maxsettingsfilesize) failure = toolarge;
    }
  }
  close(fd);
  if (!failure.empty()) fail(path, failure);

  connectionsettings result;
  result.file = path;
  bool insection = false, sawhost = false, sawpassword = false;
  int lineno = 0;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line = trim(std::string_view(content).substr(pos, end - pos));
    pos = end + 1;
    ++lineno;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') failline(path, lineno, "malformed section header");
      if (trim(line.substr(1, line.size() - 2)) != "connection")
        failline(path, lineno, "unknown section; only [connection] is known");
      insection = true;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      failline(path, lineno, "malformed line; expected key=value");
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (!insection) failline(path, lineno, "key outside the [connection] section");
    if (key == "host") {
      if (sawhost) failline(path, lineno, "host given twice");
      sawhost = true;
      result.host = value;
    } else if (key == "password") {
      if (sawpassword) failline(path, lineno, "password given twice");
      sawpassword = true;
      result.password = value;
    } else {
      failline(path, lineno, keyformessage(key) + "; known are host and password");
    }
  }
  if (!result.password.empty() && (st.st_mode & (S_IRGRP | S_IROTH)))
    fail(path, "holds a password and can be read by group or others; its mode must be 0600");
  return result;
}
