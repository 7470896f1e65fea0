#pragma once
// The settings file as the operating system has it: where it is looked for,
// its bytes, and whether others than its owner can read it.
#include <string>
#include <string_view>
#include <vector>

struct settingsfile {
  bool found = false;
  std::string content;
  // Empty when only the owner can read the file; otherwise why it is
  // refused for a password, with what the owner must change.
  std::string othersreadable;
};

// The places looked at, in order.
std::vector<std::string> connectionsettingspaths();

// A missing file gives found false; one that exists and cannot be read fails
// through failsettingsfile.
settingsfile readsettingsfile(const std::string& path);

// Raises the Exception of a settings file: the file named, then what.
[[noreturn]] void failsettingsfile(const std::string& path, std::string_view what);
