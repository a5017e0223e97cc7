/*
 * Checks lines, filled rectangles, circles, arcs and Bezier curves by drawing them on small
 * cleared bitmaps. Shapes are compared as Ink pictures, which show where anything was drawn but
 * not its colour; separate checks compare exact words for colour, opacity and mode. The pictures
 * also pin down which end pixels belong to a shape, which differs between lines and curves.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr LICE_pixel kWhite = LICE_RGBA(255, 255, 255, 255);
}  // namespace

// Both end pixels are drawn in either direction, and equal ends give one pixel. A line crossing
// the bitmap fills the visible part of its row, while a NaN coordinate draws nothing.
TEST(LiceLine, EndPixelsIncludedAndClipped) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    bool aa;
    const char* ink;
  } cases[] = {
      {"horizontal", 1, 1, 4, 1, false, "......\n.####.\n......\n......\n"},
      {"horizontal anti-aliased is exact too", 1, 1, 4, 1, true, "......\n.####.\n......\n......\n"},
      {"vertical, reversed ends", 2, 3, 2, 0, false, "..#...\n..#...\n..#...\n..#...\n"},
      {"diagonal", 0, 0, 3, 3, false, "#.....\n.#....\n..#...\n...#..\n"},
      {"single point", 5, 3, 5, 3, false, "......\n......\n......\n.....#\n"},
      {"far outside", -100, -100, -50, -10, true, "......\n......\n......\n......\n"},
      {"crossing the edge", -10, 2, 100, 2, false, "......\n......\n######\n......\n"},
      {"NaN", NAN, 0, 3, 3, false, "......\n......\n......\n......\n"},
  };
  for (const auto& c : cases) {
    LICE_MemBitmap b(6, 4);
    LICE_Line(&b, c.x1, c.y1, c.x2, c.y2, kWhite, 1.0f, LICE_BLIT_USE_ALPHA, c.aa);
    EXPECT_EQ(Ink(b), c.ink) << c.name;
  }
}

// Alpha 128 over blue 200 leaves 200 * 127 / 255 = 99.6, so 0x64. Without the alpha flag the
// colour's own alpha is ignored, but opacity still mixes: 0.5 gives the same word.
TEST(LiceLine, ColourOpacityAndModes) {
  struct Case {
    const char* name;
    LICE_pixel colour;
    float opacity;
    int mode;
    LICE_pixel expected;  // over opaque blue 200
  } cases[] = {
      {"opaque", LICE_RGBA(255, 0, 0, 255), 1.0f, LICE_BLIT_USE_ALPHA, 0xFFFF0000},
      {"colour alpha used", LICE_RGBA(255, 0, 0, 128), 1.0f, LICE_BLIT_USE_ALPHA, 0xFF800064},
      {"colour alpha ignored without the flag", LICE_RGBA(255, 0, 0, 128), 1.0f, LICE_BLIT_MODE_COPY,
       0xFFFF0000},
      {"opacity", LICE_RGBA(255, 0, 0, 255), 0.5f, LICE_BLIT_MODE_COPY, 0xFF800064},
      {"add", LICE_RGBA(100, 0, 0, 255), 1.0f, LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, 0xFF6400C8},
  };
  for (const auto& c : cases) {
    LICE_MemBitmap b(3, 1);
    LICE_Clear(&b, 0xFF0000C8);
    LICE_Line(&b, 0, 0, 2, 0, c.colour, c.opacity, c.mode, false);
    EXPECT_EQ(LICE_GetPixel(&b, 1, 0), c.expected)
        << c.name << std::hex << " got " << LICE_GetPixel(&b, 1, 0);
  }
}

TEST(LiceFillRect, FillsTheClippedRectangle) {
  LICE_MemBitmap b(5, 4);
  // Columns -2 to 1 and rows -1 to 1 are asked for, leaving the top-left 2x2. The third call has
  // zero width and adds nothing.
  LICE_FillRect(&b, -2, -1, 4, 3, kWhite, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_FillRect(&b, 4, 3, 100, 100, kWhite, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_FillRect(&b, 2, 2, 0, 5, kWhite, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(Ink(b), "##...\n##...\n.....\n....#\n");
  // Over white, red and green keep 255 * 0.75 = 191.25, so 0xBF. Over an empty pixel, alpha and
  // blue are both 255 * 0.25 = 63.75, so 0x40.
  LICE_FillRect(&b, 0, 0, 5, 4, LICE_RGBA(0, 0, 255, 255), 0.25f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(LICE_GetPixel(&b, 0, 0), 0xFFBFBFFFu);  // white with a quarter of blue over it
  EXPECT_EQ(LICE_GetPixel(&b, 2, 0), 0x40000040u);  // a quarter of blue over nothing
}

TEST(LiceShapes, CircleArcAndCurvesWithoutAntiAliasing) {
  LICE_MemBitmap circle(9, 9);
  LICE_Circle(&circle, 4, 4, 3, kWhite, 1.0f, LICE_BLIT_USE_ALPHA, false);
  EXPECT_EQ(
      Ink(circle),
      ".........\n...###...\n..#...#..\n.#.....#.\n.#.....#.\n.#.....#.\n..#...#..\n...###...\n.........\n");

  // Twelve o'clock to three o'clock, clockwise.
  LICE_MemBitmap arc(9, 9);
  // Angles count from twelve o'clock. The start at (4, 1) is inked, but the end at (7, 4) is not,
  // although the full circle does ink that pixel.
  LICE_Arc(&arc, 4, 4, 3, 0.0f, float(kPi / 2), kWhite, 1.0f, LICE_BLIT_USE_ALPHA, false);
  EXPECT_EQ(
      Ink(arc),
      ".........\n....##...\n......#..\n.......#.\n.........\n.........\n.........\n.........\n.........\n");

  LICE_MemBitmap curves(9, 9);
  // With all control points on one row, the curve is a straight run. It inks columns 0 to 7 and
  // leaves out the end column 8, unlike LICE_Line.
  LICE_DrawQBezier(&curves, 0, 2, 4, 2, 8, 2, kWhite, 1.0f, LICE_BLIT_USE_ALPHA, false, 0);
  LICE_DrawCBezier(&curves, 0, 6, 3, 6, 5, 6, 8, 6, kWhite, 1.0f, LICE_BLIT_USE_ALPHA, false, 0);
  EXPECT_EQ(
      Ink(curves),
      ".........\n.........\n########.\n.........\n.........\n.........\n########.\n.........\n.........\n");

  // A quadratic curve bends toward its control point: its middle lies halfway to it.
  LICE_MemBitmap bent(9, 9);
  // At its middle, y is 8 / 4 + 0 / 2 + 8 / 4 = 4, so the curve passes (4, 4) and does not reach
  // (4, 2).
  LICE_DrawQBezier(&bent, 0, 8, 4, 0, 8, 8, kWhite, 1.0f, LICE_BLIT_USE_ALPHA, false, 0);
  EXPECT_NE(LICE_GetPixel(&bent, 4, 4), 0u);
  EXPECT_EQ(LICE_GetPixel(&bent, 4, 2), 0u);
}
