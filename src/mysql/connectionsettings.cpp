/*
 * Finds the connection settings file and parses it strictly, line by line, into a host and a
 * password. Faults in the text go through failline to failsettingsfile, which throws, so a caller
 * never gets a half-read result. The file member doubles as the sign that a file was found, and
 * the search over the paths relies on it.
 */
#include "mysql/connectionsettings.hpp"

#include <string_view>

#include "mysql/settingsfile.hpp"
#include "rtl/exception.hpp"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void failline(const std::string& path, int line, std::string_view what) {
  failsettingsfile(path, "line " + std::to_string(line) + ": " + std::string(what));
}

}  // namespace

void failsettingsfile(const std::string& path, std::string_view what) {
  throw Exception("Connection settings file \"" + settingspathtext(path) + "\": " + std::string(what));
}

connectionsettings readconnectionsettings() {
  for (const std::string& path : connectionsettingspaths()) {
    // A file that exists but is faulty throws here and ends the search; later paths are tried only
    // when this one is missing.
    connectionsettings s = readconnectionsettingsfile(path);
    if (!s.file.empty()) return s;
  }
  return {};
}

connectionsettings readconnectionsettingsfile(const std::string& path) {
  const settingsfile file = readsettingsfile(path);
  if (!file.found) return {};
  const std::string& content = file.content;
  connectionsettings result;
  result.file = path;
  bool insection = false, sawhost = false, sawpassword = false;
  int lineno = 0;
  // A byte-order mark before the first line (Notepad writes one) is no text.
  size_t pos = content.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line = trim(std::string_view(content).substr(pos, end - pos));
    // After a last line without a newline this is one past the size, which the loop condition
    // still handles.
    pos = end + 1;
    ++lineno;
    // The client library would end the value at the NUL and use the rest of
    // it unseen.
    if (line.find('\0') != std::string_view::npos) failline(path, lineno, "holds a NUL byte");
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A lone "[" fails here too, since its last character is also "[". So the line has at least
      // two characters below and size() - 2 cannot wrap.
      if (line.back() != ']') failline(path, lineno, "malformed section header");
      if (trim(line.substr(1, line.size() - 2)) != "connection")
        failline(path, lineno, "unknown section; only [connection] is known");
      insection = true;
      continue;
    }
    // The first "=" splits the line, so "password=a=b" gives the value "a=b".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      failline(path, lineno, "malformed line; expected key=value");
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (!insection) failline(path, lineno, "key outside the [connection] section");
    if (key == "host") {
      // A flag rather than a test for an empty host, so that "host=" followed by a second host
      // line still counts as given twice.
      if (sawhost) failline(path, lineno, "host given twice");
      sawhost = true;
      result.host = value;
    } else if (key == "password") {
      if (sawpassword) failline(path, lineno, "password given twice");
      sawpassword = true;
      result.password = value;
    } else {
      // The key is not named: a mistyped line may hold the password itself.
      failline(path, lineno, "unknown key; known are host and password");
    }
  }
  // Only a password makes the file's readability matter; a file with just a host may be open to
  // others. othersreadable holds the message text and is empty when there is nothing to object to.
  if (!result.password.empty() && !file.othersreadable.empty())
    failsettingsfile(path, file.othersreadable);
  return result;
}
