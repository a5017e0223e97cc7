#include "wdl/lice/lice_text.h"

#include <gtest/gtest.h>

// fontconfig keeps a few matched patterns for the life of the process, out of LeakSanitizer's
// sight; the kit must not tear fontconfig down (the host process shares it), so the test says so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {
// Leftmost and rightmost inked columns, and whether anything lies outside the rectangle.
struct Extent {
  int left = -1, right = -1;
  bool outside = false;
};

Extent Measure(const LICE_IBitmap& b, int x, int y, int w, int h) {
  Extent e;
  for (int yy = 0; yy < b.getHeight(); ++yy)
    for (int xx = 0; xx < b.getWidth(); ++xx)
      if (LICE_GetPixel(&b, xx, yy)) {
        if (xx < x || xx >= x + w || yy < y || yy >= y + h) e.outside = true;
        if (e.left < 0 || xx < e.left) e.left = xx;
        if (xx > e.right) e.right = xx;
      }
  return e;
}
}  // namespace

TEST(LiceText, ArialResolvesThroughFontconfig) {
  EXPECT_EQ(LICE_ResolveFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(LICE_ResolveFontFamily("Arial"), "Liberation Sans");  // remembered
}

TEST(LiceText, WidthsAreWholePixelsAndAddUp) {
  LICE_Font f;
  f.pixelSize = 10;
  const int hello = LICE_MeasureText(f, "Hello");
  EXPECT_EQ(hello, 23);  // Liberation Sans at 10 px, hinted advances
  EXPECT_EQ(LICE_MeasureText(f, "HelloHello"), 2 * hello);
  EXPECT_EQ(LICE_MeasureText(f, "Hello\nworld, longer"), hello);  // first line only
  EXPECT_EQ(LICE_MeasureText(f, ""), 0);
  EXPECT_EQ(LICE_MeasureText(f, nullptr), 0);
  LICE_Font bold = f;
  bold.bold = true;
  EXPECT_GT(LICE_MeasureText(bold, "Hello"), hello);
}

TEST(LiceText, DrawsInsideItsRectangleWithTheAskedAlignment) {
  LICE_Font f;
  f.pixelSize = 10;
  f.antialias = false;
  const int w = LICE_MeasureText(f, "Hi");
  struct Case {
    int align;
    int expectLeftMin, expectLeftMax;
  } cases[] = {
      {LICE_TEXT_ALIGN_LEFT, 10, 11},
      {LICE_TEXT_ALIGN_CENTER, 10 + (40 - w) / 2, 10 + (40 - w) / 2 + 1},
      {LICE_TEXT_ALIGN_RIGHT, 50 - w, 50 - w + 1},
  };
  for (const auto& c : cases) {
    LICE_MemBitmap b(60, 30);
    LICE_DrawText(&b, "Hi", 10, 5, 40, 14, f, LICE_RGBA(255, 255, 255, 255), c.align);
    const Extent e = Measure(b, 10, 5, 40, 14);
    EXPECT_FALSE(e.outside) << c.align;
    EXPECT_GE(e.left, c.expectLeftMin) << c.align;
    EXPECT_LE(e.left, c.expectLeftMax) << c.align;
    EXPECT_LT(e.right, 50) << c.align;
  }
  // Clipped to a rectangle narrower than the text.
  LICE_MemBitmap b(60, 30);
  LICE_DrawText(&b, "Wide wide text", 0, 0, 8, 12, f, LICE_RGBA(255, 255, 255, 255), LICE_TEXT_ALIGN_LEFT);
  EXPECT_FALSE(Measure(b, 0, 0, 8, 12).outside);
  EXPECT_GE(Measure(b, 0, 0, 8, 12).left, 0);
  LICE_MemBitmap none(20, 20);
  LICE_DrawText(&none, "", 0, 0, 20, 20, f, LICE_RGBA(255, 255, 255, 255), LICE_TEXT_ALIGN_LEFT);
  EXPECT_EQ(Measure(none, 0, 0, 20, 20).left, -1);
}
