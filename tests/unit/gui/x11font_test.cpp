// The default font on a real X server: as high as the stored forms were laid
// out for at any resolution the desktop sets, unless an alias asks for
// another height; and long texts measured whole, past Xft's 16-bit advance.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <memory>

#include "gui/fontalias.hpp"
#include "gui/x11/font.hpp"
#include "support/need.hpp"
#include "support/xserver.hpp"

namespace {

struct fontcase {
  const char* name;
  int dpi;            // the desktop's Xft.dpi; 0: none set
  const char* alias;  // the "--FONTALIAS=" value; empty: none
  int glyphheight;
};

void PrintTo(const fontcase& c, std::ostream* out) { *out << c.name; }

class x11fonttest : public testing::TestWithParam<fontcase> {
 protected:
  void SetUp() override {
    FWTEST_NEED_PROGRAMS("Xvfb");
    server = std::make_unique<fwtest::xserver>();
    const fontcase& c = GetParam();
    if (c.dpi > 0) {
      // Xlib reads the resources as a connection opens: set them first.
      Display* setter = XOpenDisplay(server->display().c_str());
      ASSERT_NE(setter, nullptr);
      const std::string resources = "Xft.dpi:\t" + std::to_string(c.dpi) + "\n";
      XChangeProperty(setter, DefaultRootWindow(setter), XA_RESOURCE_MANAGER, XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                      int(resources.size()));
      XCloseDisplay(setter);
    }
    display = XOpenDisplay(server->display().c_str());
    ASSERT_NE(display, nullptr);
    clearfontaliases();
    if (*c.alias) registerfontalias(*parsefontalias(c.alias));
    font = opendefaultfont(display, DefaultScreen(display));
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override {
    font.reset();
    clearfontaliases();
    if (display) XCloseDisplay(display);
  }

  std::unique_ptr<fwtest::xserver> server;
  Display* display = nullptr;
  std::unique_ptr<tx11font> font;
};

TEST_P(x11fonttest, theglyphheightisthewantedoneandlongtextsmeasurewhole) {
  EXPECT_EQ(font->glyphheight(), GetParam().glyphheight);
  // The chosen size's own glyphs fit into that height.
  EXPECT_LE(font->xftfont()->ascent + font->xftfont()->descent, GetParam().glyphheight);
  // Digits share one advance; 100,000 of them reach far past 32,767 pixels.
  const int digit = font->textwidth(u"0");
  ASSERT_GT(digit, 0);
  const std::u16string digits(100'000, u'0');
  EXPECT_EQ(font->textwidth(digits), 100'000 * digit);
  EXPECT_EQ(font->longtextwidth(digits), 100'000 * int64_t(digit));
}

INSTANTIATE_TEST_SUITE_P(
    cases, x11fonttest,
    testing::Values(fontcase{"noresolutionset", 0, "", 13}, fontcase{"dpi75", 75, "", 13},
                    fontcase{"dpi192", 192, "", 13},
                    fontcase{"aliasnamesafaceonly", 100, "stf_default,DejaVu Serif", 13},
                    fontcase{"aliasasksfor16", 192, "stf_default,sans,16", 16}),
    [](const auto& info) { return std::string(info.param.name); });

int xerrors = 0;
int counterror(Display*, XErrorEvent*) {
  ++xerrors;
  return 0;
}

// The error box opens its display after the window system closed its own,
// often at the same address; its font must work all the same.
TEST(x11font, aconnectionafteraclosedonedrawsandmeasuresunharmed) {
  FWTEST_NEED_PROGRAMS("Xvfb");
  fwtest::xserver server;
  XErrorHandler before = XSetErrorHandler(&counterror);
  xerrors = 0;
  for (int round = 0; round < 4; ++round) {
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);
    {
      auto font = opendefaultfont(d, DefaultScreen(d));
      ASSERT_NE(font, nullptr);
      EXPECT_GT(font->textwidth(u"Error"), 0);
    }
    XSync(d, False);
    XCloseDisplay(d);
  }
  XSetErrorHandler(before);
  EXPECT_EQ(xerrors, 0);
}

}  // namespace
