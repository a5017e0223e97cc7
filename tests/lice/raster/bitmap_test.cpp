/*
 * Covers the bitmap classes and the basic pixel calls: row span, resizing, premultiplying,
 * copying, masked clearing, and single-pixel access with clipping. Tests fill small bitmaps with
 * known words and compare the stored result. A refused call must leave the bitmap as it was, so
 * several tests read it again afterwards.
 */
#include "raster_fixture.h"

#include <gtest/gtest.h>

TEST(LiceBitmap, SizesRowSpansAndRefusedResizes) {
  LICE_MemBitmap aligned(5, 3, 4);
  EXPECT_EQ(aligned.getWidth(), 5);
  EXPECT_EQ(aligned.getHeight(), 3);
  // The third constructor argument rounds the row span up to a multiple of 4: width 5 gives 8, and
  // width 2 gives 4 after the resize below.
  EXPECT_EQ(aligned.getRowSpan(), 8);
  EXPECT_EQ(LICE_GetPixel(&aligned, 4, 2), 0u);  // fresh memory is zero

  LICE_SysBitmap sys(5, 3);
  EXPECT_EQ(sys.getRowSpan(), 5);

  LICE_MemBitmap empty;
  EXPECT_EQ(empty.getBits(), nullptr);
  EXPECT_EQ(empty.surface(), nullptr);

  EXPECT_FALSE(aligned.resize(-1, 4));
  // This asks for 2^40 pixels, a count that no longer fits a 32-bit int.
  EXPECT_FALSE(aligned.resize(1 << 20, 1 << 20));
  EXPECT_EQ(aligned.getWidth(), 5);
  EXPECT_TRUE(aligned.resize(2, 2));
  EXPECT_EQ(aligned.getRowSpan(), 4);
}

TEST(LiceBitmap, PremultiplyRoundsToNearest) {
  struct Case {
    LICE_pixel straight, stored;
  } cases[] = {
      {LICE_RGBA(255, 255, 255, 255), 0xFFFFFFFF},
      {LICE_RGBA(255, 0, 0, 128), 0x80800000},
      {LICE_RGBA(255, 100, 1, 128), 0x80803201},  // 100*128/255 = 50.2 -> 50; 1*128/255 = 0.502 -> 1
      {LICE_RGBA(200, 200, 200, 0), 0x00000000},
  };
  for (const auto& c : cases) EXPECT_EQ(LICE_Premultiply(c.straight), c.stored) << std::hex << c.straight;
}

TEST(LiceBitmap, CopyTakesSizeAndPixels) {
  LICE_MemBitmap src(3, 2);
  FillCoordinates(&src);
  LICE_MemBitmap dest(7, 7);
  LICE_Copy(&dest, &src);
  EXPECT_EQ(dest.getWidth(), 3);
  EXPECT_EQ(dest.getHeight(), 2);
  EXPECT_EQ(Pixels(dest), Pixels(src));
  // A null source empties the destination instead of leaving the old pixels.
  LICE_Copy(&dest, nullptr);
  EXPECT_EQ(dest.getWidth(), 0);
}

TEST(LiceBitmap, ClearRectAppliesMasksInsideTheClippedRectangleOnly) {
  LICE_MemBitmap b(4, 4);
  LICE_Clear(&b, 0xFF102030);
  // Each pixel is ANDed with the first mask and ORed with the second. The rectangle covers -1 to 1
  // on both axes, so after clipping only columns and rows 0 and 1 change.
  LICE_ClearRect(&b, -1, -1, 3, 3, 0x00FFFFFF, 0);  // alpha to 0, colour kept
  EXPECT_EQ(LICE_GetPixel(&b, 0, 0), 0x00102030u);
  EXPECT_EQ(LICE_GetPixel(&b, 1, 1), 0x00102030u);
  EXPECT_EQ(LICE_GetPixel(&b, 2, 2), 0xFF102030u);
  EXPECT_EQ(LICE_GetPixel(&b, 2, 0), 0xFF102030u);
  LICE_ClearRect(&b, 3, 3, 100, 100, 0, 0x01020304);
  EXPECT_EQ(LICE_GetPixel(&b, 3, 3), 0x01020304u);
  LICE_ClearRect(&b, 10, 10, 5, 5, 0, 0);  // outside: nothing
  EXPECT_EQ(LICE_GetPixel(&b, 3, 3), 0x01020304u);
}

TEST(LicePixels, PutAndGetStayInsideTheBitmap) {
  LICE_MemBitmap b(3, 3);
  LICE_Clear(&b, 0xFF000000);
  const auto before = Pixels(b);
  // The last pair would overflow an int if the pixel index were computed before the range check.
  const int outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-100000, 7}, {1 << 30, 1 << 30}};
  for (const auto& p : outside) {
    LICE_PutPixel(&b, p[0], p[1], 0xFFFFFFFF, 1.0f, LICE_BLIT_MODE_COPY);
    EXPECT_EQ(LICE_GetPixel(&b, p[0], p[1]), 0u);
  }
  EXPECT_EQ(Pixels(b), before);
  LICE_PutPixel(&b, 2, 1, LICE_RGBA(255, 0, 0, 255), 0.5f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(LICE_GetPixel(&b, 2, 1), 0xFF800000u);
  EXPECT_EQ(LICE_GetPixel(nullptr, 0, 0), 0u);
}
