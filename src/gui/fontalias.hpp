#pragma once
// Font aliases from the command line ("--FONTALIAS=alias,font[,height[,width
// [,options[,xscale[,ancestor]]]]]"). The alias "stf_default" chooses the
// toolkit's default font; its height is the glyph height (ascent + descent)
// wanted, in pixels.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct fontaliasty {
  std::string alias;
  std::string name;
  int height = 0;  // 0: the default glyph height
  int width = 0;
  std::string options;
  double xscale = 1.0;
  std::string ancestor;
};

// Parses the value after "--FONTALIAS="; empty when it is malformed (fewer
// than two or more than seven fields, or a size or scale that is no number).
std::optional<fontaliasty> parsefontalias(std::string_view value);
void registerfontalias(const fontaliasty& alias);
const fontaliasty* findfontalias(std::string_view alias);
void clearfontaliases();
// Registers the well-formed "--FONTALIAS=" arguments (prefix compared without
// regard to case) and removes them from args; malformed ones stay, unnoticed.
void readfontaliases(std::vector<std::string>& args);

constexpr std::string_view defaultfontalias = "stf_default";
// The default font's glyph height unless its alias gives one: the height that
// the stored forms were laid out for.
constexpr int defaultglyphheight = 13;
