#pragma once
// Wide text (UTF-16) and its conversions. "System code page" is the character
// set of the locale in effect on Linux (setlocale/nl_langinfo(CODESET)),
// which the program selects at start and tests may select otherwise, and the
// ANSI code page on Windows.
#include <string>
#include <string_view>

using widetext = std::u16string;

// 8-bit text of the system code page to wide text; undecodable bytes become "?".
widetext systowide(std::string_view text);
// Wide text to the system code page; an unrepresentable character becomes "?".
std::string widetosys(std::u16string_view text);

widetext utf8towide(std::string_view text);
// The same two conversions to wide text, refusing (false) text that is not
// valid in its character set instead of replacing what does not decode.
bool trysystowide(std::string_view text, widetext& out);
bool tryutf8towide(std::string_view text, widetext& out);
std::string widetoutf8(std::u16string_view text);
// The code point at index, which moves past it (past both halves of a
// surrogate pair); a lone surrogate, which has no other form, reads as "?".
char32_t nextcodepoint(std::u16string_view text, size_t& index);
// Each byte becomes the code unit of the same value (ISO 8859-1).
widetext latin1towide(std::string_view text);

// ASCII-only letter case folding, as names in stored definitions are compared.
char asciiupper(char c);
std::string asciiuppercase(std::string_view text);
bool sameiname(std::string_view a, std::string_view b);

// The character set that systowide/widetosys use, as iconv names it on
// Linux, "CP" and the code page's number on Windows.
std::string syscodeset();
