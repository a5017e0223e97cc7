/*
 * Checks the in-place hue, saturation and value change on stored premultiplied pixels. One-pixel
 * cases give exact results for wrapping, clamping and transparency; a second test makes sure that
 * every row and column of a larger bitmap is changed.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

// Hue is in degrees and wraps, so -120 equals +240. Saturation and value are clamped: 0xFF804040
// with saturation +5 keeps its largest channel, 0x80, and the others drop to 0. Alpha stays as it
// was.
TEST(LiceHSV, AdjustsEveryPixelAsDocumented) {
  struct Case {
    const char* name;
    LICE_pixel before;  // stored (premultiplied)
    float hue, saturation, value;
    LICE_pixel after;
  } cases[] = {
      {"red +120 is green", 0xFFFF0000, 120, 0, 0, 0xFF00FF00},
      {"red +240 is blue", 0xFFFF0000, 240, 0, 0, 0xFF0000FF},
      {"red -120 wraps to blue", 0xFFFF0000, -120, 0, 0, 0xFF0000FF},
      {"red +720 is red", 0xFFFF0000, 720, 0, 0, 0xFFFF0000},
      {"grey keeps its colour under any hue", 0xFF808080, 77, 0, 0, 0xFF808080},
      {"saturation -1 greys to the value", 0xFFFF8000, 0, -1, 0, 0xFFFFFFFF},
      {"saturation is clamped", 0xFF804040, 0, 5, 0, 0xFF800000},
      {"value -0.5 halves", 0xFFFF0000, 0, 0, -0.5f, 0xFF800000},
      {"value is clamped", 0xFF400000, 0, 0, 3, 0xFFFF0000},
      {"nothing asked, nothing changes", 0xFF25C963, 0, 0, 0, 0xFF25C963},
      {"translucent pixel keeps its alpha", 0x80800000, 120, 0, 0, 0x80008000},
      {"transparent pixel untouched", 0x00000000, 120, 1, 1, 0x00000000},
  };
  for (const auto& c : cases) {
    LICE_MemBitmap b(1, 1);
    SetPx(&b, 0, 0, c.before);
    LICE_AlterBitmapHSV(&b, c.hue, c.saturation, c.value);
    EXPECT_EQ(LICE_GetPixel(&b, 0, 0), c.after) << c.name << std::hex << " got " << LICE_GetPixel(&b, 0, 0);
  }
}

TEST(LiceHSV, WholeBitmapEveryRow) {
  LICE_MemBitmap b(3, 5);
  LICE_Clear(&b, 0xFFFF0000);
  LICE_AlterBitmapHSV(&b, 120, 0, 0);
  for (LICE_pixel p : Pixels(b)) EXPECT_EQ(p, 0xFF00FF00u);
  LICE_AlterBitmapHSV(nullptr, 1, 1, 1);  // harmless
}
