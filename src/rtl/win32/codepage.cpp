// The system code page of Windows: the ANSI code page, converted by the
// operating system.
#include <windows.h>

#include <string>

#include "rtl/codepage.hpp"

namespace {

// Lengths beyond what the calls count in are converted piece by piece; a
// piece never ends inside a character.
constexpr size_t maxpiece = 1u << 30;

bool towide(std::string_view text, DWORD flags, widetext& out) {
  out.clear();
  while (!text.empty()) {
    size_t n = std::min(text.size(), maxpiece);
    if (n < text.size())
      while (n > 1 && IsDBCSLeadByteEx(CP_ACP, BYTE(text[n - 1]))) --n;
    const int wide = MultiByteToWideChar(CP_ACP, flags, text.data(), int(n), nullptr, 0);
    if (wide <= 0) return false;
    const size_t at = out.size();
    out.resize(at + size_t(wide));
    MultiByteToWideChar(CP_ACP, flags, text.data(), int(n), reinterpret_cast<wchar_t*>(out.data() + at),
                        wide);
    text.remove_prefix(n);
  }
  return true;
}

// A character beyond the basic plane is one character, and becomes one "?"
// in a code page that cannot hold it (all but UTF-8 and GB 18030).
widetext onecharacterpersurrogatepair(std::u16string_view text) {
  const UINT cp = GetACP();
  if (cp == CP_UTF8 || cp == 54936) return widetext(text);
  widetext out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = nextcodepoint(text, i);
    out.push_back(c > 0xFFFF ? u'?' : static_cast<char16_t>(c));
  }
  return out;
}

}  // namespace

std::string syscodeset() { return "CP" + std::to_string(GetACP()); }

bool trycodepagetowide(std::string_view text, widetext& out) {
  return towide(text, MB_ERR_INVALID_CHARS, out);
}

widetext codepagetowide(std::string_view text) {
  widetext out;
  // The code page's own default character stands for what does not decode;
  // ours is "?".
  if (towide(text, MB_ERR_INVALID_CHARS, out)) return out;
  towide(text, 0, out);
  for (char16_t& c : out)
    if (c == 0xFFFD) c = u'?';
  return out;
}

std::string widetocodepage(std::u16string_view original) {
  const widetext single = onecharacterpersurrogatepair(original);
  std::u16string_view text = single;
  std::string out;
  while (!text.empty()) {
    size_t n = std::min(text.size(), maxpiece);
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    const auto* in = reinterpret_cast<const wchar_t*>(text.data());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, in, int(n), nullptr, 0, "?", nullptr);
    if (bytes > 0) {
      const size_t at = out.size();
      out.resize(at + size_t(bytes));
      WideCharToMultiByte(CP_ACP, 0, in, int(n), out.data() + at, bytes, "?", nullptr);
    }
    text.remove_prefix(n);
  }
  return out;
}
