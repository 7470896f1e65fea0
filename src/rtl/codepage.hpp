#pragma once
// The platform's side of the system code page (posix/codepage.cpp,
// win32/codepage.cpp): the conversions of text that is not plain ASCII.
// Every system code page holds ASCII as it is, so widestring.cpp converts
// plain ASCII text itself and hands only the rest on.
#include <string>
#include <string_view>

#include "rtl/widestring.hpp"

// As trysystowide.
bool trycodepagetowide(std::string_view text, widetext& out);
// As systowide.
widetext codepagetowide(std::string_view text);
// As widetosys.
std::string widetocodepage(std::u16string_view text);
