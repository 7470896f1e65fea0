// Texts of any length: their widths summed beyond 32 bits, the characters
// that fit into a width, and drawing that hands the device only what the
// clip rectangle shows.
#include <gtest/gtest.h>

#include "gui/canvas.hpp"

namespace {

// Every character (a surrogate pair counts as one) is `advance` pixels wide;
// 2^22 makes a few thousand characters wider than 32 bits can count.
class fixedfont final : public tfont {
 public:
  explicit fixedfont(int advance) : fadvance(advance) {}
  int ascent() const override { return 10; }
  int descent() const override { return 3; }
  int textwidth(std::u16string_view text) const override {
    int width = 0;
    for (char16_t c : text)
      if (c < 0xDC00 || c > 0xDFFF) width += fadvance;
    return width;
  }

 private:
  int fadvance;
};

// Keeps what reaches the device.
class recordingcanvas final : public tcanvas {
 public:
  explicit recordingcanvas(tfont* font, const rectty& clip) : tcanvas(font) { initclip(clip); }
  struct drawn {
    std::u16string text;
    pointty baseline;
  };
  std::vector<drawn> texts;

 protected:
  void devfillrect(const rectty&, colorty) override {}
  void devdrawline(pointty, pointty, colorty) override {}
  void devdrawtext(std::u16string_view text, pointty baseline, colorty, tfont&) override {
    texts.push_back({std::u16string(text), baseline});
  }
  void devsetclip(const rectty&) override {}
};

constexpr int64_t wide = int64_t(1) << 22;

TEST(canvaslongtext, widthsaddupbeyond32bits) {
  const fixedfont font{int(wide)};
  const std::u16string text(3000, u'x');
  EXPECT_EQ(font.longtextwidth(text), 3000 * wide);
  int64_t advance = -1;
  EXPECT_EQ(font.fitcount(text, 2999 * wide + wide / 2, &advance), 2999u);
  EXPECT_EQ(advance, 2999 * wide);
  EXPECT_EQ(font.fitcount(text, 3000 * wide), 3000u);
  EXPECT_EQ(font.fitcount(text, wide - 1, &advance), 0u);
  EXPECT_EQ(advance, 0);
  EXPECT_EQ(font.visiblecount(text, 1000 * wide + 1), 1001u);
  EXPECT_EQ(font.visiblecount(text, 0), 0u);
}

TEST(canvaslongtext, nocountendsinsideasurrogatepair) {
  // A pair across the boundary of the pieces that long texts are measured in.
  const fixedfont font(10);
  std::u16string text(255, u'x');
  text += u"\U0001F600";
  text += std::u16string(300, u'y');
  EXPECT_EQ(font.longtextwidth(text), (255 + 1 + 300) * 10);
  EXPECT_EQ(font.fitcount(text, 2559), 255u);
  EXPECT_EQ(font.fitcount(text, 2560), 257u);
  EXPECT_EQ(font.visiblecount(text, 2551), 257u);
  EXPECT_EQ(nextcharindex(text, 255), 257u);
  EXPECT_EQ(nextcharindex(text, text.size()), text.size());
}

TEST(canvaslongtext, onlywhattheclipshowsreachesthedevice) {
  fixedfont font(10);
  recordingcanvas canvas(&font, {0, 0, 100, 20});
  std::u16string text;
  for (int i = 0; i < 100'000; ++i) text += char16_t(u'0' + i % 10);
  // Character 50,000 straddles the clip's left edge; 11 characters reach
  // from there past its right edge.
  canvas.drawtext(text, {-500'005, 2}, cl_text);
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, text.substr(50'000, 11));
  EXPECT_EQ(canvas.texts[0].baseline, (pointty{-5, 12}));
  // Nothing at all when the text lies wholly outside.
  canvas.drawtext(text, {-1'000'000, 2}, cl_text);
  canvas.drawtext(text, {100, 2}, cl_text);
  canvas.drawtext(text, {0, 20}, cl_text);
  EXPECT_EQ(canvas.texts.size(), 1u);
}

}  // namespace
