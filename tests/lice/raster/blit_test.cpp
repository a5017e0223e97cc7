/*
 * Exercises plain, scaled and rotated blits on tiny bitmaps whose result can be worked out by
 * hand. Blend modes are checked as exact premultiplied words on one pixel; placement and clipping
 * are checked as Ink pictures or coordinate colours. Source rectangles that reach past the bitmap
 * are a recurring subject: the missing part must shrink or shift the drawn area, not stretch it or
 * read elsewhere. Destinations start out zeroed, so any ink comes from the call under test.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Source, destination and result are stored words, already premultiplied, and are written with
// SetPx so that no conversion touches them.
struct BlendCase {
  const char* name;
  int mode;
  float opacity;
  LICE_pixel src, dst, expected;
};

// Premultiplied words: 0x80800000 is red at half alpha.
const BlendCase kBlendCases[] = {
    {"over, full", LICE_BLIT_USE_ALPHA, 1.0f, 0x80800000, 0xFF0000C8, 0xFF800064},
    {"over, half", LICE_BLIT_USE_ALPHA, 0.5f, 0x80800000, 0xFF0000C8, 0xFF400096},
    {"clobber, full: source alpha copied", LICE_BLIT_MODE_COPY, 1.0f, 0x80800000, 0xFF0000C8, 0x80800000},
    {"clobber, half: mixed by opacity", LICE_BLIT_MODE_COPY, 0.5f, 0x80800000, 0xFF0000C8, 0xBF400064},
    {"add, half", LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, 0.5f, 0x80800000, 0xFF6432C8, 0xFFA432C8},
    {"add saturates", LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, 1.0f, 0xFFC0C0C0, 0xFF808080, 0xFFFFFFFF},
    {"dodge, translucent source", LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA, 1.0f, 0x80800000, 0xFF6432C8,
     0xFFB232C8},
    {"dodge, opaque source", LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA, 1.0f, 0xFF804020, 0xFF6432C8,
     0xFFC943E5},
    {"opacity 0 draws nothing", LICE_BLIT_USE_ALPHA, 0.0f, 0xFFFFFFFF, 0xFF0000C8, 0xFF0000C8},
    {"opacity NaN draws nothing", LICE_BLIT_USE_ALPHA, NAN, 0xFFFFFFFF, 0xFF0000C8, 0xFF0000C8},
    {"opacity above 1 counts as 1", LICE_BLIT_USE_ALPHA, 7.0f, 0x80800000, 0xFF0000C8, 0xFF800064},
};
}  // namespace

// Over at full opacity: red 128 is added as it is and blue keeps 200 * 127 / 255 = 99.6, so 0x64.
// Dodge with the translucent source uses its straight red of 255, which drives the channel to 255,
// then mixes by alpha: (255 * 128 + 100 * 127) / 255 = 177.8, so 0xB2. With the opaque source, red
// is 100 / (1 - 128 / 255) = 200.8, so 0xC9.
TEST(LiceBlit, BlendModesAtOnePixel) {
  for (const auto& c : kBlendCases) {
    LICE_MemBitmap src(1, 1), dst(1, 1);
    SetPx(&src, 0, 0, c.src);
    SetPx(&dst, 0, 0, c.dst);
    LICE_Blit(&dst, &src, 0, 0, 0, 0, 1, 1, c.opacity, c.mode);
    EXPECT_EQ(LICE_GetPixel(&dst, 0, 0), c.expected)
        << c.name << std::hex << " got " << LICE_GetPixel(&dst, 0, 0);
  }
}

TEST(LiceBlit, CopiesTheRequestedAreaToTheRequestedPlace) {
  LICE_MemBitmap src(6, 6), dst(6, 6);
  FillCoordinates(&src);
  // The destination corner comes first, then the source corner, then the size. Source (3, 1) lands
  // at (1, 2), and source (4, 3) lands at (2, 4).
  LICE_Blit(&dst, &src, 1, 2, 3, 1, 2, 3, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(Ink(dst), "......\n......\n.##...\n.##...\n.##...\n......\n");
  EXPECT_EQ(LICE_GetPixel(&dst, 1, 2), LICE_RGBA(0, 1, 3, 255));
  EXPECT_EQ(LICE_GetPixel(&dst, 2, 4), LICE_RGBA(0, 3, 4, 255));
}

// In the negative case, source columns -2 to 0 and rows -1 to 1 are asked for. Only column 0 and
// rows 0 and 1 exist, so one column of two pixels is drawn, moved by (2, 1). With a destination x
// of -3 and width 4, just source column 3 remains, at x 0. The INT_MAX rows have a corner plus
// size that does not fit an int, so the clipping has to cope with such sums.
TEST(LiceBlit, NeverReadsOutsideTheSourceHoweverFarTheRectangleReaches) {
  struct Case {
    const char* name;
    int dstx, dsty, srcx, srcy, srcw, srch;
    const char* ink;
  } cases[] = {
      {"rectangle larger than the source", 0, 0, 2, 2, 100, 100,
       "##....\n##....\n......\n......\n......\n......\n"},
      {"negative source offset moves the destination", 0, 0, -2, -1, 3, 3,
       "......\n..#...\n..#...\n......\n......\n......\n"},
      {"frame far beyond the strip", 0, 0, 4000000, 0, 4, 4,
       "......\n......\n......\n......\n......\n......\n"},
      {"offsets near INT_MAX", 0, 0, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX,
       "......\n......\n......\n......\n......\n......\n"},
      {"offsets near INT_MIN", 0, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX,
       "......\n......\n......\n......\n......\n......\n"},
      {"destination partly outside", -3, 4, 0, 0, 4, 4, "......\n......\n......\n......\n#.....\n#.....\n"},
      {"zero width", 0, 0, 0, 0, 0, 4, "......\n......\n......\n......\n......\n......\n"},
  };
  for (const auto& c : cases) {
    LICE_MemBitmap src(4, 4), dst(6, 6);
    FillCoordinates(&src);
    LICE_Blit(&dst, &src, c.dstx, c.dsty, c.srcx, c.srcy, c.srcw, c.srch, 1.0f, LICE_BLIT_MODE_COPY);
    EXPECT_EQ(Ink(dst), c.ink) << c.name;
  }
  // The negative offset case lands source pixel (0, 0) at (2, 1).
  LICE_MemBitmap src(4, 4), dst(6, 6);
  FillCoordinates(&src);
  SetPx(&src, 0, 0, 0xFF123456);
  LICE_Blit(&dst, &src, 0, 0, -2, -1, 3, 3, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(LICE_GetPixel(&dst, 2, 1), 0xFF123456u);
}

// Frames of a strip lie side by side, so a filter that looks past the source rectangle picks up
// the neighbouring frame.
TEST(LiceScaledBlit, NearestDoublesPixelsAndBilinearNeverBleedsFromTheNextFrame) {
  // A horizontal strip of two 2x2 frames: red, then blue.
  LICE_MemBitmap strip(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetPx(&strip, x, y, x < 2 ? 0xFFFF0000 : 0xFF0000FF);
  SetPx(&strip, 0, 0, 0xFF00FF00);  // one green pixel at the top left of frame 1

  LICE_MemBitmap near(4, 4);
  // A 2x2 source on a 4x4 area turns each pixel into a 2x2 block, so the green one fills the
  // top-left block.
  LICE_ScaledBlit(&near, &strip, 0, 0, 4, 4, 0, 0, 2, 2, 1.0f, LICE_BLIT_MODE_COPY);
  const std::vector<LICE_pixel> expected = {
      0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000,
      0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  EXPECT_EQ(Pixels(near), expected);

  LICE_MemBitmap smooth(8, 8);
  // Sampled at pixel centres, destination column 7 falls at 7.5 / 4 - 0.5 = 1.375, between source
  // columns 1 and 2. Column 2 is blue and belongs to the next frame, so sampling must stop at the
  // rectangle's edge, not the bitmap's.
  LICE_ScaledBlit(&smooth, &strip, 0, 0, 8, 8, 0, 0, 2, 2, 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_FILTER_BILINEAR);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(LICE_GetPixel(&smooth, 7, y), 0xFFFF0000u) << "right edge row " << y;  // no blue from frame 2
    EXPECT_EQ(LICE_GetPixel(&smooth, 7, y) & 0xFF, 0u);
  }
  EXPECT_EQ(LICE_GetPixel(&smooth, 0, 0), 0xFF00FF00u);  // edge pixels repeat outward
}

TEST(LiceScaledBlit, SourceBeyondTheBitmapShrinksTheDestination) {
  LICE_MemBitmap src(2, 2), dst(8, 8);
  LICE_Clear(&src, 0xFFFFFFFF);
  // Source (0, 0, 4, 4) scaled x2: only the 2x2 that exist, landing on the top-left 4x4.
  LICE_ScaledBlit(&dst, &src, 0, 0, 8, 8, 0, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(Ink(dst), "####....\n####....\n####....\n####....\n........\n........\n........\n........\n");
  LICE_MemBitmap dst2(8, 8);
  // Neither a source far to the right nor a NaN source width may draw. Both calls share one
  // bitmap, so ink from either would show.
  LICE_ScaledBlit(&dst2, &src, 0, 0, 8, 8, 100000, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_ScaledBlit(&dst2, &src, 0, 0, 8, 8, 0, 0, NAN, 4, 1.0f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(Ink(dst2), Ink(LICE_MemBitmap(8, 8)));
}

// Each pixel's blue byte is its index, y * 4 + x. After the turn, destination (x, y) shows source
// (y, 3 - x): (0, 0) shows source (0, 3), which is 12. Positive angles therefore turn clockwise on
// screen.
TEST(LiceRotatedBlit, QuarterTurnIsClockwise) {
  LICE_MemBitmap src(4, 4), dst(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPx(&src, x, y, 0xFF000000 | LICE_pixel(y * 4 + x));
  LICE_RotatedBlit(&dst, &src, 0, 0, 4, 4, 0, 0, 4, 4, float(kPi / 2), true, 1.0f, LICE_BLIT_USE_ALPHA, 0, 0);
  // The left column, read bottom-up, becomes the top row.
  const int expected[16] = {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(LICE_GetPixel(&dst, i % 4, i / 4), 0xFF000000u | expected[i]) << i;
}

TEST(LiceRotatedBlit, CentreOffsetShiftsTheTurningPoint) {
  // A half turn of a 31-pixel row about its centre mirrors it: pixel i lands at 30 - i. With
  // the centre moved half a pixel left it lands at 29 - i, and the last pixel shows nothing.
  LICE_MemBitmap src(31, 1);
  for (int x = 0; x < 31; ++x) SetPx(&src, x, 0, LICE_RGBA(x, 0, 0, 255));
  for (float offset : {0.0f, -0.5f}) {
    LICE_MemBitmap dst(31, 1);
    LICE_RotatedBlit(&dst, &src, 0, 0, 31, 1, 0, 0, 31, 1, float(kPi), true, 1.0f,
                     LICE_BLIT_USE_ALPHA | LICE_BLIT_FILTER_BILINEAR, offset, 0);
    // A half turn about c sends p to 2c - p, so moving the centre from 15 to 14.5 moves the image
    // a whole pixel, from 30 - p to 29 - p. Landing on whole pixels also keeps the bilinear result
    // exact.
    const int shift = offset == 0.0f ? 30 : 29;
    for (int x = 0; x < 31; ++x) {
      // At x 30 with the offset, the source index would be -1, so nothing is drawn. Source pixel 0
      // is opaque black, not 0, so the two can be told apart.
      const LICE_pixel want = shift - x >= 0 ? LICE_RGBA(shift - x, 0, 0, 255) : 0;
      EXPECT_EQ(LICE_GetPixel(&dst, x, 0), want) << "offset " << offset << " x " << x;
    }
  }
}

TEST(LiceRotatedBlit, WritesOnlyInsideTheDestinationAndReadsOnlyInsideTheSource) {
  LICE_MemBitmap src(4, 4), dst(8, 8);
  LICE_Clear(&src, 0xFFFFFFFF);
  // Turned by 45 degrees, the 4x4 square's corners lie 2.83 pixels from its centre, beyond the 2
  // pixels the destination rectangle allows, so they must be cut off.
  LICE_RotatedBlit(&dst, &src, 2, 2, 4, 4, 0, 0, 4, 4, float(kPi / 4), true, 1.0f, LICE_BLIT_USE_ALPHA, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x < 2 || x >= 6 || y < 2 || y >= 6) {
        EXPECT_EQ(LICE_GetPixel(&dst, x, y), 0u) << x << "," << y;
      }
    }
  EXPECT_EQ(LICE_GetPixel(&dst, 4, 4), 0xFFFFFFFFu);

  LICE_MemBitmap far(8, 8);
  LICE_RotatedBlit(&far, &src, 0, 0, 8, 8, 50000, 50000, 4, 4, 1.0f, true, 1.0f, LICE_BLIT_USE_ALPHA, 0, 0);
  // The same far source is tried with both values of the flag after the angle; neither may draw.
  LICE_RotatedBlit(&far, &src, 0, 0, 8, 8, 50000, 50000, 4, 4, 1.0f, false, 1.0f, LICE_BLIT_USE_ALPHA, 0, 0);
  EXPECT_EQ(Ink(far), Ink(LICE_MemBitmap(8, 8)));
}
