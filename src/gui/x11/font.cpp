#include "gui/x11/font.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/fontalias.hpp"
#include "rtl/widestring.hpp"

namespace {

// Xft reports a text's advance in a 16-bit field; a longer text is measured
// in chunks that cannot fill it. The stack buffer bounds the chunk too.
constexpr int advancelimit = 32767;
constexpr size_t chunkcapacity = 512;

XftFont* openfont(Display* d, int screen, const std::string& family, double pixelsize) {
  return XftFontOpen(d, screen, XFT_FAMILY, XftTypeString, family.c_str(), XFT_PIXEL_SIZE,
                     XftTypeDouble, pixelsize, nullptr);
}

// The largest pixel size (in half pixels) whose ascent plus descent does not
// exceed the wanted glyph height; the resolution of the screen plays no part.
XftFont* openbyglyphheight(Display* d, int screen, const std::string& family, int wanted) {
  // Glyph heights grow about in proportion to the pixel size: start the
  // search just above the size that the wanted size's own height suggests.
  double start = wanted;
  if (XftFont* probe = openfont(d, screen, family, wanted)) {
    const int height = probe->ascent + probe->descent;
    XftFontClose(d, probe);
    if (height > wanted) start = std::floor(2.0 * wanted * wanted / height) / 2 + 1;
  }
  for (double size = start; size >= 1; size -= 0.5) {
    XftFont* f = openfont(d, screen, family, size);
    if (!f) continue;
    if (f->ascent + f->descent <= wanted) return f;
    XftFontClose(d, f);
  }
  return nullptr;
}

// Xft keeps closed fonts for reuse and frees them only while the display
// closes, so late that it leaves per-display state behind; a later connection
// that gets the same address (the error box's, after the window system's)
// then sends broken requests. Fonts freed as they are closed leave nothing.
void freefontsonclose(Display* d, int screen) {
  FcPattern* defaults = FcPatternCreate();
  if (!defaults) return;
  XftDefaultSubstitute(d, screen, defaults);  // the display's own defaults, kept
  FcPatternDel(defaults, XFT_MAX_UNREF_FONTS);
  FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0);
  if (!XftDefaultSet(d, defaults)) FcPatternDestroy(defaults);
}

}  // namespace

tx11font::tx11font(Display* display, XftFont* font, int glyphheight)
    : fdisplay(display), ffont(font), fascent(font->ascent), fdescent(font->descent) {
  if (glyphheight > 0 && glyphheight > fascent) fdescent = glyphheight - fascent;
  fchunk = std::clamp<size_t>(size_t(advancelimit / std::max(1, font->max_advance_width)), 1,
                              chunkcapacity);
}

tx11font::~tx11font() { XftFontClose(fdisplay, ffont); }

int tx11font::textwidth(std::u16string_view text) const {
  int width = 0;
  FcChar32 chars[chunkcapacity];
  size_t count = 0;
  auto measure = [&] {
    XGlyphInfo info;
    XftTextExtents32(fdisplay, ffont, chars, int(count), &info);
    width += info.xOff;
    count = 0;
  };
  // Measured as drawn: a lone surrogate as "?".
  for (size_t i = 0; i < text.size();) {
    chars[count++] = nextcodepoint(text, i);
    if (count == fchunk) measure();
  }
  if (count > 0) measure();
  return width;
}

std::unique_ptr<tx11font> opendefaultfont(Display* d, int screen) {
  freefontsonclose(d, screen);
  const fontaliasty* alias = findfontalias(defaultfontalias);
  const std::string family = alias && !alias->name.empty() ? alias->name : "sans-serif";
  const int wanted = alias && alias->height > 0 ? alias->height : defaultglyphheight;
  XftFont* font = openbyglyphheight(d, screen, family, wanted);
  if (!font && family != "sans-serif") font = openbyglyphheight(d, screen, "sans-serif", wanted);
  if (!font) font = XftFontOpenName(d, screen, "sans-serif");
  if (!font) return nullptr;
  return std::make_unique<tx11font>(d, font, wanted);
}
