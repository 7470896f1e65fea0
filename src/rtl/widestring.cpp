/*
 * Converts between UTF-16 and the system code page, UTF-8 or Latin-1, and compares names without
 * regard to ASCII case. System code page text goes to the codepage functions only when it holds
 * something beyond 7-bit ASCII; UTF-8 is decoded and encoded here. The plain conversions replace
 * what they can't decode with "?", while the try forms refuse it.
 */
#include "rtl/widestring.hpp"

#include "rtl/codepage.hpp"

namespace {

bool isascii7(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool isascii7(std::u16string_view text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

bool trysystowide(std::string_view text, widetext& out) {
  // The shortcut for pure ASCII, empty text included, relies on the system code page agreeing with
  // ASCII below 0x80.
  if (!isascii7(text)) return trycodepagetowide(text, out);
  out.assign(text.begin(), text.end());
  return true;
}

widetext systowide(std::string_view text) {
  if (!isascii7(text)) return codepagetowide(text);
  return widetext(text.begin(), text.end());
}

std::string widetosys(std::u16string_view text) {
  if (!isascii7(text)) return widetocodepage(text);
  return std::string(text.begin(), text.end());
}

widetext utf8towide(std::string_view text) {
  widetext out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Stray continuation bytes and 0xC0 or 0xC1, which could only start overlong forms, get length
    // 0.
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // Bytes from 0xF5 up matched the three-byte case above and must be reset.
    if (c >= 0xF5) len = 0;
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // Checked before any continuation byte is read, so a sequence cut off by the end never reads
    // past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, encoded surrogates and values above 0x10FFFF; two-byte forms need no
    // test, as a lead from 0xC2 gives at least 0x80.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    // Skips only one byte, so decoding resumes at the next possible lead: E2 41 gives "?A".
    if (!ok) {
      out.push_back(u'?');
      ++i;
      continue;
    }
    // U+1F600 leaves 0xF600, which splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

namespace {
// Must accept exactly what utf8towide decodes without replacement; otherwise tryutf8towide would
// report success for altered text.
bool isvalidutf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const int len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}
}  // namespace

// Validates first because a "?" in the result could also come from the text itself; on refusal
// `out` stays unchanged.
bool tryutf8towide(std::string_view text, widetext& out) {
  if (!isvalidutf8(text)) return false;
  out = utf8towide(text);
  return true;
}

// The index must be below the text's size on entry. An unpaired high surrogate consumes one unit,
// leaving the next to be read by itself.
char32_t nextcodepoint(std::u16string_view text, size_t& index) {
  char32_t cp = text[index++];
  if (cp >= 0xD800 && cp < 0xDC00 && index < text.size() && text[index] >= 0xDC00 &&
      text[index] < 0xE000)
    return 0x10000 + ((cp - 0xD800) << 10) + (text[index++] - 0xDC00);
  return cp >= 0xD800 && cp < 0xE000 ? U'?' : cp;
}

// Surrogates never reach the three-byte branch, since nextcodepoint has already joined or replaced
// them.
std::string widetoutf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t cp = nextcodepoint(text, i);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

widetext latin1towide(std::string_view text) {
  widetext out(text.size(), u'\0');
  // Without the cast, a signed char such as 0xE9 would widen to 0xFFE9.
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

char asciiupper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiuppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiupper(c);
  return out;
}

// Letters outside ASCII must match byte for byte.
bool sameiname(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiupper(a[i]) != asciiupper(b[i])) return false;
  return true;
}
