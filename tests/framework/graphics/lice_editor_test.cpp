// The raster editor: blend mapping, clipping, direct pixel writes, rotated masks, and the
// process-wide bitmap stores. The stores are shared by the whole test binary, so every test
// uses identifiers of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/lice/png/png_writer.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/lice/lice.h"

namespace {

// Rows are addressed by the row span, which may be larger than the width. There is no bounds
// check, so the caller must keep x and y inside the bitmap, and the pixel is stored raw, with its
// colour already premultiplied.
void SetPx(LICE_IBitmap* b, int x, int y, LICE_pixel p) { b->getBits()[y * b->getRowSpan() + x] = p; }

// Solid RGB PNG of w x h with colour (r, g, b).
void WriteSolidPng(const std::string& path, int w, int h, int r, int g, int b) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b)});
    s.rows.push_back(row);
  }
  // A fatal assertion in a helper returns from the helper and not from the test. After a failed
  // write the test is marked as failed but runs on, and its load then fails as well.
  ASSERT_TRUE(WritePng(path, s));
}

struct LiceEditorFixture : ::testing::Test {
  TempDir dir;
  RecordingPlug plug;
  std::vector<std::string> log;  // outlives the editor's controls
  TestEditor editor{&plug, 100, 50, ""};
  // The back buffer has to be prepared before anything is drawn or read. Filling it with opaque
  // blue 200 (0xC8) gives each test a known value for pixels that must stay untouched.
  void SetUp() override {
    editor.mFolder = dir.File("");
    editor.mFolder.pop_back();  // drop the trailing slash
    editor.PrepDraw();
    LICE_Clear(editor.GetBackBuffer(), 0xFF0000C8);
  }
  LICE_pixel Back(int x, int y) { return LICE_GetPixel(editor.GetBackBuffer(), x, y); }
};

// A global, because std::atexit takes a plain function pointer and the lambda given to it can
// therefore capture nothing.
int gDestroyed = 0;
struct CountedBitmap : LICE_MemBitmap {
  CountedBitmap() : LICE_MemBitmap(2, 2) {}
  ~CountedBitmap() override { ++gDestroyed; }
};
}  // namespace

TEST_F(LiceEditorFixture, BlendMappingAtOnePixel) {
  LICE_MemBitmap px(1, 1);
  SetPx(&px, 0, 0, 0x80800000);  // red, half alpha, premultiplied
  IBitmap bmp(&px, 1, 1, 1, false);
  // With blue 200 behind, half alpha leaves 100 (0x64). None at 0.5 cuts the alpha to a quarter:
  // red 0x40, blue 150 (0x96). Clobber at 0.5 averages all channels, alpha included: (0x80 + 0xFF)
  // / 2 gives 0xBF. Add at 0.5 puts red 0x40 on top and leaves blue alone. The dodge has its own
  // background because it brightens what is there, and plain blue has no red to brighten.
  struct Case {
    const char* name;
    bool null;
    IChannelBlend blend;
    LICE_pixel expected;  // over opaque blue 200, or the dodge's own background
    LICE_pixel background = 0xFF0000C8;
  } cases[] = {
      {"null: source alpha, full", true, IChannelBlend(), 0xFF800064},
      {"None at 0.5", false, IChannelBlend(IChannelBlend::kBlendNone, 0.5f), 0xFF400096},
      {"Clobber at 0.5 ignores source alpha", false, IChannelBlend(IChannelBlend::kBlendClobber, 0.5f),
       0xBF400064},
      {"Add at 0.5", false, IChannelBlend(IChannelBlend::kBlendAdd, 0.5f), 0xFF4000C8},
      {"ColorDodge", false, IChannelBlend(IChannelBlend::kBlendColorDodge, 1.0f), 0xFFB232C8, 0xFF6432C8},
      {"unknown method copies with alpha", false,
       IChannelBlend(static_cast<IChannelBlend::EBlendMethod>(9), 1.0f), 0xFF800064},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh background, since the results would otherwise pile up on the
    // same pixel.
    LICE_Clear(editor.GetBackBuffer(), c.background);
    editor.SetClip(IRECT(0, 0, 100, 50));
    // The target is the single pixel (3,4). Its right neighbour is read afterwards to show that
    // the blit wrote no further.
    IRECT dest(3, 4, 4, 5);
    EXPECT_TRUE(editor.DrawBitmap(&bmp, &dest, 0, 0, c.null ? nullptr : &c.blend));
    EXPECT_EQ(Back(3, 4), c.expected) << c.name << std::hex << " got " << Back(3, 4);
    EXPECT_EQ(Back(4, 4), c.background) << c.name;
  }
}

TEST_F(LiceEditorFixture, BlitsAreClippedToTheDrawingPass) {
  LICE_MemBitmap src(40, 80);
  // Each source pixel carries its own position, the row in green and the column in blue, so a
  // pixel read back tells which source pixel landed there.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 40; ++x) SetPx(&src, x, y, LICE_RGBA(0, y, x, 255));
  IBitmap bmp(&src, 40, 80, 1, false);
  const IChannelBlend clobber(IChannelBlend::kBlendClobber, 1.0f);
  editor.SetClip(IRECT(20, 0, 100, 100));
  IRECT dest(10, 10, 30, 30);
  // The clip starts 10 columns into the target, so the source start must move by the same 10:
  // column 20 shows source (0 + 10, 40), not (0, 40). The last pixel (29,29) shows (19, 40 + 19).
  editor.DrawBitmap(&bmp, &dest, 0, 40, &clobber);
  EXPECT_EQ(Back(20, 10), LICE_RGBA(0, 40, 10, 255));  // source (10, 40)
  EXPECT_EQ(Back(29, 29), LICE_RGBA(0, 59, 19, 255));
  EXPECT_EQ(Back(19, 10), 0xFF0000C8u);
  EXPECT_EQ(Back(30, 10), 0xFF0000C8u);
  EXPECT_EQ(Back(20, 30), 0xFF0000C8u);

  LICE_Clear(editor.GetBackBuffer(), 0xFF0000C8);
  editor.SetClip(IRECT());
  editor.DrawBitmap(&bmp, &dest, 0, 0, &clobber);  // empty pass: nothing
  editor.SetClip(IRECT(0, 0, 100, 50));
  // Both offsets lie far outside the 40 x 80 source. The blit must leave the target as it is,
  // neither repeating an edge nor reading beyond the pixels.
  editor.DrawBitmap(&bmp, &dest, 0, 2000000000, &clobber);  // a frame far beyond the strip
  editor.DrawBitmap(&bmp, &dest, 2147483600, 0, &clobber);
  // ASSERT stops at the first wrong pixel; EXPECT could report up to 5000 of them.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(Back(x, y), 0xFF0000C8u) << x << "," << y;
}

TEST_F(LiceEditorFixture, ForcePixelStaysInsideAndWritesWithoutBlending) {
  const IColor half(128, 255, 0, 0);
  EXPECT_TRUE(editor.ForcePixel(&half, 99, 49));
  // Red 255 at alpha 128 is stored as 128 (0x80). Blending would have kept half of the blue and an
  // opaque alpha.
  EXPECT_EQ(Back(99, 49), 0x80800000u);  // replaced, alpha included (stored premultiplied)
  // The first two points are exactly one past the last column and the last row, the next two one
  // before the first.
  const int outside[][2] = {{100, 0}, {0, 50}, {-1, 0}, {0, -1}, {1 << 20, 1 << 20}};
  for (const auto& p : outside) EXPECT_FALSE(editor.ForcePixel(&half, p[0], p[1])) << p[0] << "," << p[1];
  EXPECT_EQ(Back(0, 0), 0xFF0000C8u);
  // PrepDraw was not called on this editor, so there is nothing to write to and the answer is
  // false even for (0,0).
  TestEditor unprepared(&plug, 10, 10);
  EXPECT_FALSE(unprepared.ForcePixel(&half, 0, 0));
}

TEST_F(LiceEditorFixture, StraightLinesAreClampedAndWrittenDirectly) {
  const IColor white(255, 255, 255, 255);
  // Column -5 is clamped to 0 and the span -3 to 10000 to rows 0 to 49, both ends included. The
  // line is moved to the edge, not dropped.
  EXPECT_TRUE(editor.DrawVerticalLine(&white, -5, -3, 10000));
  for (int y = 0; y < 50; ++y) EXPECT_EQ(Back(0, y), 0xFFFFFFFFu) << y;
  EXPECT_EQ(Back(1, 0), 0xFF0000C8u);
  EXPECT_TRUE(editor.DrawHorizontalLine(&white, 20, 8, 3));  // reversed: nothing
  EXPECT_EQ(Back(5, 20), 0xFF0000C8u);
  // Alpha 0 shows that the write is direct: the pixels become 0, while a blend with a fully
  // transparent colour would have left the blue.
  const IColor clear(0, 255, 0, 0);
  editor.DrawHorizontalLine(&clear, 200, 98, 1000);  // last row, columns 98 and 99
  EXPECT_EQ(Back(97, 49), 0xFF0000C8u);
  EXPECT_EQ(Back(98, 49), 0x00000000u);
  EXPECT_EQ(Back(99, 49), 0x00000000u);
}

TEST_F(LiceEditorFixture, PointsFillsPixelsAndData) {
  const IColor red(255, 255, 0, 0);
  editor.SetClip(IRECT(0, 0, 1, 1));
  // A point is rounded to the nearest pixel, whereas DrawLine below truncates its ends. It also
  // lands outside the 1 x 1 clip, so points are not held to the drawing pass either.
  editor.DrawPoint(&red, 4.4f, 5.5f, nullptr, false);  // (4, 6)
  EXPECT_EQ(Back(4, 6), 0xFFFF0000u);
  // The rectangle reaches past the 100 x 50 buffer and is cut off at its edges.
  IRECT r(90, 40, 200, 200);
  editor.FillIRect(&red, &r, nullptr);  // not clipped to the drawing pass
  EXPECT_EQ(Back(99, 49), 0xFFFF0000u);
  EXPECT_EQ(Back(89, 49), 0xFF0000C8u);
  const IColor got = editor.GetPoint(95, 45);
  EXPECT_EQ(got, IColor(255, 255, 0, 0));
  // Reading outside the buffer answers transparent black, which a caller can't tell from a pixel
  // that really holds it.
  EXPECT_EQ(editor.GetPoint(-1, 0), IColor(0, 0, 0, 0));
  // GetData hands out the back buffer itself, not a copy, so writing through it changes the
  // picture.
  EXPECT_EQ(static_cast<LICE_pixel*>(editor.GetData()), editor.GetBackBuffer()->getBits());
  const IColor green(255, 0, 255, 0);
  editor.DrawLine(&green, 1.9f, 30.2f, 5.9f, 30.9f, nullptr, false);  // truncated to (1,30)-(5,30)
  EXPECT_EQ(Back(1, 30), 0xFF00FF00u);
  EXPECT_EQ(Back(5, 30), 0xFF00FF00u);
  EXPECT_EQ(Back(6, 30), 0xFF0000C8u);
  LICE_MemBitmap target(8, 3);
  IBitmap t(&target, 8, 3, 1, false);
  // This form draws into the bitmap it is given and leaves the editor's back buffer alone. Both
  // ends, columns 1 and 6, belong to the line.
  editor.DrawBitmapLine(&t, &green, 1, 1, 6, 1, nullptr, false);  // anti-aliased, exact when straight
  EXPECT_EQ(LICE_GetPixel(&target, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(LICE_GetPixel(&target, 6, 1), 0xFF00FF00u);
  EXPECT_EQ(LICE_GetPixel(&target, 7, 1), 0u);
  EXPECT_EQ(LICE_GetPixel(&target, 3, 0), 0u);
}

TEST_F(LiceEditorFixture, RotatedBitmapIsCentredAndNotClipped) {
  LICE_MemBitmap src(4, 4);
  LICE_Clear(&src, 0xFFFFFFFF);
  IBitmap bmp(&src, 4, 4, 1, false);
  editor.SetClip(IRECT(0, 0, 1, 1));
  // The position is the centre here: a 4 x 4 bitmap at (10,10) covers 8 to 11 both ways. The 1 x 1
  // clip set above would have suppressed all of it.
  editor.DrawRotatedBitmap(&bmp, 10, 10, 0.0, 0, nullptr);
  EXPECT_EQ(Back(8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(Back(11, 11), 0xFFFFFFFFu);
  EXPECT_EQ(Back(12, 12), 0xFF0000C8u);
  EXPECT_EQ(Back(7, 8), 0xFF0000C8u);
}

TEST_F(LiceEditorFixture, RotatedMaskTurnsAboutAHalfPixelShiftedCentreForOddWidths) {
  for (int w : {31, 32}) {
    LICE_MemBitmap base(w, 1), mask(w, 1), top(w, 1);
    // Red holds the column number, so the one pixel that gets through the mask also shows which
    // base column it came from.
    for (int x = 0; x < w; ++x) SetPx(&base, x, 0, LICE_RGBA(x, 0, 0, 255));
    SetPx(&mask, 0, 0, 0xFF000000);  // a black mask opaque only at its first pixel
    IBitmap b(&base, w, 1, 1, false), m(&mask, w, 1, 1, false), t(&top, w, 1, 1, false);
    LICE_Clear(editor.GetBackBuffer(), 0xFF000000);
    editor.SetClip(IRECT(0, 0, 100, 50));
    // Half a turn about centre c moves pixel 0 to pixel 2c - 1: 2 * 15 - 1 = 29 for width 31 and 2
    // * 16 - 1 = 31 for width 32. The red value there equals the column, so the mask turns while
    // the base stays in place.
    editor.DrawRotatedMask(&b, &m, &t, 0, 0, 180.0, nullptr);
    const int lands = w == 31 ? 29 : 31;  // about 15.0 for 31 pixels, 16.0 for 32
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(Back(x, 0), x == lands ? LICE_RGBA(lands, 0, 0, 255) : 0xFF000000u)
          << "width " << w << " x " << x;
  }
  // A half-transparent mask weights the base; the top is drawn over it.
  LICE_MemBitmap base(4, 4), mask(4, 4), top(4, 4);
  LICE_Clear(&base, 0xFFFF0000);
  LICE_Clear(&mask, 0x80000000);
  SetPx(&top, 0, 0, 0xFF00FF00);
  IBitmap b(&base, 4, 4, 1, false), m(&mask, 4, 4, 1, false), t(&top, 4, 4, 1, false);
  LICE_Clear(editor.GetBackBuffer(), 0xFF000000);
  // The position is the top left corner here, unlike in DrawRotatedBitmap, so the pictures cover
  // 10 to 13. Mask alpha 0x80 turns red 0xFF into 0x80 over black, and the top's one green pixel
  // replaces the base at (10,10).
  editor.DrawRotatedMask(&b, &m, &t, 10, 10, 0.0, nullptr);
  EXPECT_EQ(Back(11, 11), 0xFF800000u);
  EXPECT_EQ(Back(10, 10), 0xFF00FF00u);
  EXPECT_EQ(Back(14, 14), 0xFF000000u);
}

TEST_F(LiceEditorFixture, CachedLoadsShareTheFirstRecordAndFailuresThrow) {
  WriteSolidPng(dir.File("knob.png"), 10, 30, 1, 2, 3);
  const IBitmap first = editor.LoadIBitmap(1007, "knob.png", 3, IBitmap::kVertical, true);
  ASSERT_NE(first.mData, nullptr);
  EXPECT_EQ(first.W, 10);
  EXPECT_EQ(first.H, 30);
  EXPECT_EQ(first.N, 3);
  // The identifier alone finds the record, so the frame count 5 and the horizontal layout passed
  // here are ignored in favour of those of the first load.
  const IBitmap second = editor.LoadIBitmap(1007, "knob.png", 5, IBitmap::kHorizontal, true);
  EXPECT_EQ(second.mData, first.mData);
  EXPECT_EQ(second.N, 3);
  EXPECT_FALSE(second.mFramesAreHorizontal);
  EXPECT_EQ(editor.osLoads, 1);
  EXPECT_EQ(LICE_GetPixel(second.mData, 5, 5), 0xFF010203u);

  // Another instance finds it without reading the disk.
  TestEditor other(&plug, 10, 10, "/nonexistent");
  EXPECT_EQ(other.LoadIBitmap(1007, "knob.png", 1).mData, first.mData);
  EXPECT_EQ(other.osLoads, 0);

  try {
    editor.LoadIBitmap(1008, "missing.png", 1);
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "There was an error loading a resource, please re-install this software");
  }
  // A failed load must leave no record behind, or this identifier would go on failing after the
  // file has appeared.
  WriteSolidPng(dir.File("missing.png"), 2, 2, 9, 9, 9);  // the failed identifier loads later
  EXPECT_EQ(LICE_GetPixel(editor.LoadIBitmap(1008, "missing.png", 1).mData, 0, 0), 0xFF090909u);
}

TEST_F(LiceEditorFixture, UncachedColourChangedLoadShadowsLaterCachedLoads) {
  WriteSolidPng(dir.File("hue.png"), 2, 2, 255, 0, 0);
  // The last argument skips the lookup, but the loaded bitmap is still recorded under its
  // identifier.
  IBitmap altered = editor.LoadIBitmap(1010, "hue.png", 1, IBitmap::kVertical, false);
  // The hue change works on the pixels in place, so everyone who holds the same mData sees green
  // from now on.
  editor.HueRotateBitmap(&altered, 120.0f, 0.0f, 0.0f);
  const IBitmap cached = editor.LoadIBitmap(1010, "hue.png", 1, IBitmap::kVertical, true);
  EXPECT_EQ(cached.mData, altered.mData);  // the cache answers the first load's pixels
  EXPECT_EQ(LICE_GetPixel(cached.mData, 1, 1), 0xFF00FF00u);
  IBitmap again = editor.LoadIBitmap(1010, "hue.png", 1, IBitmap::kVertical, false);
  EXPECT_NE(again.mData, altered.mData);  // uncached loads always read the file
  EXPECT_EQ(LICE_GetPixel(again.mData, 1, 1), 0xFFFF0000u);
}

TEST_F(LiceEditorFixture, CropAndScaleAreCachedAndRebuiltAfterRelease) {
  LICE_MemBitmap* src = new LICE_MemBitmap(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) SetPx(src, x, y, LICE_RGBA(x, y, 0, 255));
  IBitmap bmp(src, 6, 4, 2, true);
  // Retaining hands the pixels to the store, which deletes them later. The test must not delete
  // src itself.
  editor.RetainBitmap(&bmp);

  IRECT area(1, 1, 4, 3);
  // The area starts at (1,1), so crop pixel (2,1) is source pixel (3,2). The size is 4 - 1 = 3 by
  // 3 - 1 = 2, while the frame count and layout are taken over from the source.
  const IBitmap crop = editor.CropBitmap(&bmp, &area);
  EXPECT_EQ(crop.W, 3);
  EXPECT_EQ(crop.H, 2);
  EXPECT_EQ(crop.N, 2);
  EXPECT_TRUE(crop.mFramesAreHorizontal);
  EXPECT_EQ(LICE_GetPixel(crop.mData, 0, 0), LICE_RGBA(1, 1, 0, 255));
  EXPECT_EQ(LICE_GetPixel(crop.mData, 2, 1), LICE_RGBA(3, 2, 0, 255));
  IRECT same(1, 1, 4, 3);
  // An equal rectangle in another variable finds the same crop, so the lookup goes by value and
  // not by address.
  EXPECT_EQ(editor.CropBitmap(&bmp, &same).mData, crop.mData);
  IBitmap doomed = crop;
  editor.ReleaseBitmap(&doomed);
  EXPECT_FALSE(IGraphicsLice::ExistsInStorage(crop.mData));
  // crop.mData dangles now and may just be compared, not read. The crop cache has to notice the
  // release and build a new bitmap. The test asks the storage instead of comparing the two
  // pointers, because the new bitmap may get the old address.
  const IBitmap rebuilt = editor.CropBitmap(&bmp, &same);
  EXPECT_TRUE(IGraphicsLice::ExistsInStorage(rebuilt.mData));
  EXPECT_EQ(LICE_GetPixel(rebuilt.mData, 2, 1), LICE_RGBA(3, 2, 0, 255));

  const IBitmap big = editor.ScaleBitmap(&bmp, 12, 8);
  EXPECT_EQ(big.W, 12);
  EXPECT_EQ(big.N, 2);
  EXPECT_EQ(LICE_GetPixel(big.mData, 0, 0), LICE_RGBA(0, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(big.mData, 11, 7), LICE_RGBA(5, 3, 0, 255));  // edges repeat, no fading
  EXPECT_EQ(editor.ScaleBitmap(&bmp, 12, 8).mData, big.mData);
  // Width and height both belong to the key: the same height with another width is another bitmap.
  EXPECT_NE(editor.ScaleBitmap(&bmp, 6, 8).mData, big.mData);
}

TEST_F(LiceEditorFixture, RetainedTwiceIsReleasedOnlyWithItsLastEntry) {
  auto* pixels = new LICE_MemBitmap(1, 1);
  IBitmap bmp(pixels, 1, 1, 1, false);
  editor.RetainBitmap(&bmp);
  // Each retain adds an entry of its own. A release takes away one entry, and the pixels are
  // deleted with the last.
  editor.RetainBitmap(&bmp);
  EXPECT_EQ(IGraphicsLice::StorageCount(pixels), 2);
  editor.ReleaseBitmap(&bmp);
  EXPECT_EQ(IGraphicsLice::StorageCount(pixels), 1);
  EXPECT_EQ(pixels->getWidth(), 1);  // still alive (ASan would object otherwise)
  editor.ReleaseBitmap(&bmp);
  EXPECT_FALSE(IGraphicsLice::ExistsInStorage(pixels));
  editor.ReleaseBitmap(&bmp);  // no longer stored: nothing
  IBitmap empty;
  editor.RetainBitmap(&empty);
  EXPECT_EQ(IGraphicsLice::StorageCount(nullptr), 0);
}

TEST(LiceEditorUnload, EachRetainedBitmapIsDeletedOnceAtUnload) {
  // The threadsafe style runs the test binary again for the child, so bitmaps stored by earlier
  // tests are not there to disturb the count.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [] {
    // Runs in a fresh process: registered before the storage exists, so it runs after the
    // storage has been destroyed.
    std::atexit([] { std::_Exit(gDestroyed == 2 ? 0 : 10 + gDestroyed); });
    RecordingPlug plug;
    TestEditor editor(&plug, 10, 10);
    IBitmap a(new CountedBitmap, 2, 2, 1, false);
    IBitmap b(new CountedBitmap, 2, 2, 1, false);
    editor.RetainBitmap(&a);
    editor.RetainBitmap(&a);
    editor.RetainBitmap(&b);
    // exit runs the handlers and the static destructors but not those of the locals, so the
    // deletions counted are the storage's own. Bitmap a has two entries but must be deleted once:
    // two deletions in all give code 0, while a double one would give 13.
    std::exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LiceEditorFixture, BackgroundBecomesControlZero) {
  WriteSolidPng(dir.File("bg.png"), 100, 50, 7, 7, 7);
  editor.AttachControl(new LogControl(&plug, IRECT(0, 0, 5, 5), -1, &log, "first"));
  // The background is put in front of the existing control, so "first" moves from index 0 to 1.
  // Code that keeps control indexes must fetch them again after this call.
  editor.AttachBackground(1020, "bg.png", 4, 1, true);
  ASSERT_EQ(editor.NControls(), 2);
  IControl* bg = editor.GetControl(0);
  EXPECT_EQ(bg->mRECT, IRECT(0, 0, 100, 50));
  EXPECT_EQ(bg->GetBlend().mMethod, IChannelBlend::kBlendClobber);
  EXPECT_EQ(bg->mBinding.GetParamIdx(0), 4);
  IMouseMod none;
  editor.OnMouseWheel(2, 2, &none, 1);  // over "first", but the wheel goes to the background
  EXPECT_TRUE(log.empty());
  EXPECT_DOUBLE_EQ(bg->mBinding.GetValue(0), 2.0 / 3.0);
  IRECT all(0, 0, 100, 50);
  editor.Draw(&all);
  EXPECT_EQ(Back(50, 25), 0xFF070707u);
  // The load fails before the control list is changed, so the count stays at 2.
  EXPECT_THROW(editor.AttachBackground(1021, "none.png"), std::runtime_error);
  EXPECT_EQ(editor.NControls(), 2);
}
