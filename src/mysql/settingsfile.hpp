#pragma once
// The settings file as the operating system has it: where it is looked for,
// its bytes, and whether others than its owner can read it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t maxsettingsfilesize = 64 * 1024;

struct settingsfile {
  bool found = false;
  std::string content;
  // Empty when only the owner can read the file; otherwise why it is
  // refused for a password, with what the owner must change.
  std::string othersreadable;
};

// The places looked at, in order. A path is the file system's own bytes on
// Linux, UTF-8 on Windows.
std::vector<std::string> connectionsettingspaths();

// The path as a message shows it, in the system code page.
#if defined(_WIN32)
std::string settingspathtext(const std::string& path);
#else
inline std::string settingspathtext(const std::string& path) { return path; }
#endif

// A missing file gives found false; one that exists and cannot be read, is
// not a regular file or holds more than maxsettingsfilesize bytes fails
// through failsettingsfile, at once: nothing waits for a writer.
settingsfile readsettingsfile(const std::string& path);

// Raises the Exception of a settings file: the file named, then what.
[[noreturn]] void failsettingsfile(const std::string& path, std::string_view what);
