// The system code page of this platform: the locale's character set, converted
// through iconv.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "rtl/codepage.hpp"

namespace {

bool isutf8(const std::string& codeset) {
  return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
}

struct iconvcloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using iconvhandle = std::unique_ptr<void, iconvcloser>;

// iconv_open signals failure with (iconv_t)-1, not null. It becomes an empty handle here, so
// callers can test the handle and iconv_close never receives -1.
iconvhandle openconverter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return iconvhandle(cd);
}

// Runs iconv over the whole input; on a sequence that cannot be converted, emits
// the replacement and skips one input unit of unitsize bytes.
std::string convert(iconv_t cd, const char* in, size_t inlen, size_t unitsize,
                    std::string_view replacement) {
  std::string out;
  // Only a first guess at the size: the E2BIG branch doubles it when the output needs more.
  out.resize(inlen * 2 + 16);
  char* src = const_cast<char*>(in);
  size_t srcleft = inlen;
  size_t used = 0;
  while (srcleft > 0) {
    // Worked out anew on each pass, because a resize may have moved the buffer. src and srcleft
    // already stand behind what was converted, so nothing is converted twice.
    char* dst = out.data() + used;
    size_t dstleft = out.size() - used;
    size_t r = iconv(cd, &src, &srcleft, &dst, &dstleft);
    used = out.size() - dstleft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ or EINVAL: replace one unit and go on
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      std::memcpy(out.data() + used, replacement.data(), replacement.size());
      used += replacement.size();
      // The minimum keeps a cut-off last unit from running srcleft below zero.
      size_t skip = std::min(unitsize, srcleft);
      src += skip;
      srcleft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  out.resize(used);
  return out;
}

// The code units of UTF-16LE bytes, as iconv writes them.
widetext fromutf16le(std::string_view bytes) {
  widetext out(bytes.size() / 2, u'\0');
  // The low byte comes first: AC 20 gives 0x20AC. Without the unsigned casts a negative char would
  // sign-extend and turn the same pair into 0xFFAC.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

}  // namespace

// The name follows the locale in force at the time of the call; a null or empty answer counts as
// plain ASCII.
std::string syscodeset() {
  const char* cs = nl_langinfo(CODESET);
  return cs && *cs ? cs : "ANSI_X3.4-1968";
}

// The strict conversion: an unknown character set, or an invalid or cut-off sequence, gives false,
// and on the iconv path out is then left untouched.
bool trycodepagetowide(std::string_view text, widetext& out) {
  const std::string cs = syscodeset();
  if (isutf8(cs)) return tryutf8towide(text, out);
  iconvhandle cd = openconverter("UTF-16LE", cs.c_str());
  if (!cd) return false;
  // There is no growing loop here: running out of this room would count as a failure like any
  // other.
  std::string bytes(text.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(text.data());
  size_t srcleft = text.size();
  char* dst = bytes.data();
  size_t dstleft = bytes.size();
  if (iconv(static_cast<iconv_t>(cd.get()), &src, &srcleft, &dst, &dstleft) ==
          static_cast<size_t>(-1) ||
      srcleft != 0)
    return false;
  bytes.resize(bytes.size() - dstleft);
  out = fromutf16le(bytes);
  return true;
}

// The lenient counterpart of trycodepagetowide: bytes that iconv rejects become question marks,
// and without a converter the text is read as Latin-1.
widetext codepagetowide(std::string_view text) {
  const std::string cs = syscodeset();
  if (isutf8(cs)) return utf8towide(text);
  iconvhandle cd = openconverter("UTF-16LE", cs.c_str());
  if (!cd) return latin1towide(text);
  // The replacement goes in among UTF-16LE output, so it is two bytes long; the explicit length
  // keeps its zero byte.
  return fromutf16le(convert(static_cast<iconv_t>(cd.get()), text.data(), text.size(), 1,
                             std::string_view("?\0", 2)));
}

std::string widetocodepage(std::u16string_view text) {
  const std::string cs = syscodeset();
  if (isutf8(cs)) return widetoutf8(text);
  iconvhandle cd = openconverter(cs.c_str(), "UTF-16LE");
  std::string in(text.size() * 2, '\0');
  // Low byte first whatever the machine's own order, to match the "UTF-16LE" named above.
  for (size_t i = 0; i < text.size(); ++i) {
    in[2 * i] = static_cast<char>(text[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  if (!cd) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  // Units are replaced singly, so a surrogate pair that the character set lacks comes out as two
  // question marks.
  return convert(static_cast<iconv_t>(cd.get()), in.data(), in.size(), 2, "?");
}
