// Instances loading, cropping and scaling through the shared stores at the same time.
#include <gtest/gtest.h>

#include <thread>

#include "tests/lice/png/png_writer.h"
#include "tests/support/graphics_fakes.h"

// Both threads ask for the same ids in the same order, so their loads compete for the same cache
// entries. Each writes to its own vector, sized beforehand, so the results need no lock. A row is
// 8 pixels of 3 bytes, all 0x33, which must read back as opaque 0xFF333333 after cropping and
// scaling.
TEST(ConcurrentBitmapStores, TwoEditorsLoadCropAndScaleTogether) {
  TempDir dir;
  PngFixture s;
  s.width = 8;
  s.height = 8;
  s.colourType = PNG_COLOR_TYPE_RGB;
  s.rows.assign(8, std::vector<png_byte>(24, 0x33));
  ASSERT_TRUE(WritePng(dir.File("k.png"), s));
  // Six characters are removed, the five of "k.png" and the separator before it, which leaves the
  // bare folder path.
  const std::string folder = dir.File("k.png").substr(0, dir.File("k.png").size() - 6);

  RecordingPlug plug;
  TestEditor a(&plug, 10, 10, folder), b(&plug, 10, 10, folder);
  std::vector<IBitmap> fromA(40), fromB(40);
  auto work = [](TestEditor* e, std::vector<IBitmap>* out) {
    for (int i = 0; i < 40; ++i) {
      (*out)[size_t(i)] = e->LoadIBitmap(5000 + i, "k.png", 2);
      IRECT area(0, 0, 4, 4);
      IBitmap crop = e->CropBitmap(&(*out)[size_t(i)], &area);
      IBitmap scaled = e->ScaleBitmap(&(*out)[size_t(i)], 4, 4);
      EXPECT_EQ(LICE_GetPixel(crop.mData, 3, 3), 0xFF333333u);
      EXPECT_EQ(LICE_GetPixel(scaled.mData, 3, 3), 0xFF333333u);
    }
  };
  std::thread ta(work, &a, &fromA), tb(work, &b, &fromB);
  ta.join();
  tb.join();
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(fromA[size_t(i)].N, 2);
    EXPECT_TRUE(IGraphicsLice::ExistsInStorage(fromA[size_t(i)].mData));
    // Whoever loaded first, a later cached load now answers one shared bitmap.
    EXPECT_EQ(a.LoadIBitmap(5000 + i, "k.png", 2).mData, b.LoadIBitmap(5000 + i, "k.png", 2).mData);
  }
}
