/*
 * Keeps font aliases in one process-wide list that is searched by name without regard to case.
 * Command-line arguments are parsed, registered and then taken out of the argument list by
 * readfontaliases. Registering a name that is already listed overwrites its entry, so the later
 * definition wins.
 */
#include "gui/fontalias.hpp"

#include <charconv>
#include <cstdlib>

#include "rtl/widestring.hpp"

namespace {

// Built at the first call, so it is ready even for code that runs during static initialisation.
std::vector<fontaliasty>& aliases() {
  static std::vector<fontaliasty> list;
  return list;
}

// Comma-separated fields; a field may be enclosed in double quotes, which
// protect commas, and "" inside quotes stands for one quote.
bool splitfields(std::string_view text, std::vector<std::string>& fields) {
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      // A moved-from string has no specified content, so it is emptied before the next field.
      field.clear();
    } else {
      field += c;
    }
  }
  if (quoted) return false;
  // The last field has no comma after it; empty text thus yields one empty field.
  fields.push_back(std::move(field));
  return true;
}

bool parseint(const std::string& text, int& value) {
  if (text.empty()) return true;  // an empty field keeps the default
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  // Both tests are needed: "12px" converts to 12 but stops before the end, and is refused.
  return ec == std::errc() && p == end;
}

bool parsefloat(const std::string& text, double& value) {
  if (text.empty()) return true;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

}  // namespace

// For example, "stf_default,Sans,16,,,1.5" gives height 16, width 0 and xscale 1.5, the empty
// fields keeping their defaults.
std::optional<fontaliasty> parsefontalias(std::string_view value) {
  std::vector<std::string> fields;
  if (!splitfields(value, fields) || fields.size() < 2 || fields.size() > 7) return std::nullopt;
  fontaliasty a;
  a.alias = fields[0];
  a.name = fields[1];
  if (a.alias.empty()) return std::nullopt;
  if (fields.size() > 2 && !parseint(fields[2], a.height)) return std::nullopt;
  if (fields.size() > 3 && !parseint(fields[3], a.width)) return std::nullopt;
  if (fields.size() > 4) a.options = fields[4];
  if (fields.size() > 5 && !parsefloat(fields[5], a.xscale)) return std::nullopt;
  if (fields.size() > 6) a.ancestor = fields[6];
  if (a.height < 0 || a.width < 0) return std::nullopt;
  return a;
}

void registerfontalias(const fontaliasty& alias) {
  for (fontaliasty& a : aliases())
    if (sameiname(a.alias, alias.alias)) {
      a = alias;
      return;
    }
  aliases().push_back(alias);
}

// The pointer leads into the list, so a later registration or clearfontaliases can invalidate it.
const fontaliasty* findfontalias(std::string_view alias) {
  for (const fontaliasty& a : aliases())
    if (sameiname(a.alias, alias)) return &a;
  return nullptr;
}

void clearfontaliases() { aliases().clear(); }

void readfontaliases(std::vector<std::string>& args) {
  constexpr std::string_view prefix = "--FONTALIAS=";
  for (size_t i = 1; i < args.size();) {  // args[0] is the program
    const std::string& arg = args[i];
    if (arg.size() >= prefix.size() && sameiname(std::string_view(arg).substr(0, prefix.size()), prefix)) {
      if (auto alias = parsefontalias(std::string_view(arg).substr(prefix.size()))) {
        registerfontalias(*alias);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        // The next argument has moved into place i, so i must not advance.
        continue;
      }
    }
    ++i;
  }
}
