/*
 * Checks the PNG loader by writing real files with libpng and comparing what comes back. Format
 * cases pair a PngFixture with the premultiplied ARGB words its first row must become; each goes
 * through WritePng to a temporary file, then LICE_LoadPNG, then Row0. Other tests cover
 * interlacing, files that must answer null, and icon scaling. The damaged files are byte edits of
 * one good file, so their offsets depend on the PNG chunk layout. Loaded bitmaps are owned by the
 * caller and held in unique_ptr.
 */
#include "png_writer.h"
#include "wdl/lice/lice_png.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Reads through LICE_GetPixel, so the words come back as stored, with colour still multiplied by
// alpha.
std::vector<LICE_pixel> Row0(const LICE_IBitmap& b) {
  std::vector<LICE_pixel> v;
  for (int x = 0; x < b.getWidth(); ++x) v.push_back(LICE_GetPixel(&b, x, 0));
  return v;
}

// The name is printed on failure. The expected vector needs one word per column, since whole
// vectors are compared and a wrong count fails as well.
struct FormatCase {
  const char* name;
  PngFixture fixture;
  std::vector<LICE_pixel> expected;  // row 0, stored premultiplied words
};

// Each block sets only what differs from the fixture's defaults, which are one row of 8-bit RGBA.
// A new case must keep height 1, because the test checks for it.
std::vector<FormatCase> FormatCases() {
  std::vector<FormatCase> cases;
  {
    PngFixture s;
    s.width = 2;
    // The first pixel is red at alpha 128: 255 * 128 / 255 = 128, which gives 0x80800000. The
    // second is opaque, so 10, 20, 30 stay 0A, 14, 1E.
    s.rows = {{255, 0, 0, 128, 10, 20, 30, 255}};
    cases.push_back({"RGBA 8-bit is premultiplied", s, {0x80800000, 0xFF0A141E}});
  }
  {
    PngFixture s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.rows = {{10, 20, 30, 250, 251, 252}};
    cases.push_back({"RGB 8-bit is opaque", s, {0xFF0A141E, 0xFFFAFBFC}});
  }
  {
    PngFixture s;
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.trnsAlpha = {64, 255};  // the third entry has no tRNS entry: opaque
    s.rows = {{0, 1, 2}};
    cases.push_back({"palette with tRNS", s, {0x40400000, 0xFF00FF00, 0xFF0000FF}});
  }
  {
    PngFixture s;
    s.width = 4;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.bitDepth = 2;
    s.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Samples are packed from the high bits down: 0x1B is 00 01 10 11 in binary, so one byte
    // covers all four pixels.
    s.rows = {{0x1B}};  // indexes 0, 1, 2, 3
    cases.push_back({"2-bit palette", s, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}});
  }
  {
    PngFixture s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.rows = {{0x80, 0x00}};
    cases.push_back({"grey 8-bit to RGB", s, {0xFF808080, 0xFF000000}});
  }
  {
    PngFixture s;
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 1;
    // 0xA0 is 1010 0000 in binary. The width of 3 uses the top three bits and the other five are
    // padding.
    s.rows = {{0xA0}};  // 1, 0, 1
    cases.push_back({"grey 1-bit expands to 0 and 255", s, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}});
  }
  {
    PngFixture s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.trnsColour = true;
    // A sample equal to the key turns fully transparent, and premultiplying by alpha 0 clears its
    // colour too, hence the word 0. The sample 0x20 does not match and stays opaque.
    s.trnsKey.gray = 0x10;
    s.rows = {{0x10, 0x20}};
    cases.push_back({"grey with a transparent key", s, {0x00000000, 0xFF202020}});
  }
  {
    PngFixture s;
    s.width = 1;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Grey is premultiplied like any colour: 128 * 128 / 255 = 64.25, so each channel becomes
    // 0x40.
    s.rows = {{0x80, 0x80}};
    cases.push_back({"grey with alpha", s, {0x80404040}});
  }
  {
    PngFixture s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.trnsColour = true;
    s.trnsKey.red = 1;
    s.trnsKey.green = 2;
    s.trnsKey.blue = 3;
    // The second pixel differs from the key in blue alone, which shows that all three channels
    // must match before a pixel turns transparent.
    s.rows = {{1, 2, 3, 1, 2, 4}};
    cases.push_back({"RGB with a transparent key", s, {0x00000000, 0xFF010204}});
  }
  {
    PngFixture s;
    s.width = 1;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    // Keeping just the high byte of each sample would give FF, 12, 00, so this case tells rounding
    // from truncation in red and blue.
    s.rows = {{0xFF, 0x00, 0x12, 0x34, 0x00, 0xFF}};  // samples are big-endian
    // 16-bit samples scale to the nearest 8-bit value: 0xFF00 -> 254, 0x1234 -> 18, 0x00FF -> 1
    cases.push_back({"RGB 16-bit reduced to 8", s, {0xFFFE1201}});
  }
  {
    PngFixture s;
    s.width = 1;
    s.bitDepth = 16;
    // Alpha 0x8000 is 32768 * 255 / 65535 = 127.502, which rounds to 128; full red premultiplied
    // by that is 0x80.
    s.rows = {{0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x00}};
    cases.push_back({"RGBA 16-bit", s, {0x80800000}});
  }
  {
    PngFixture s;
    s.width = 1;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 16;
    s.rows = {{0x80, 0x80}};
    cases.push_back({"grey 16-bit", s, {0xFF808080}});
  }
  return cases;
}
}  // namespace

// The numbered file names keep the cases apart within one folder. The null check has to be an
// ASSERT, because the lines after it dereference the bitmap.
TEST(LicePng, EveryFormatBecomesPremultipliedARGB) {
  TempDir dir;
  int i = 0;
  for (auto& c : FormatCases()) {
    const std::string path = dir.File("case" + std::to_string(i++) + ".png");
    ASSERT_TRUE(WritePng(path, c.fixture)) << c.name;
    std::unique_ptr<LICE_IBitmap> b(LICE_LoadPNG(path.c_str()));
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->getWidth(), c.fixture.width) << c.name;
    EXPECT_EQ(b->getHeight(), 1) << c.name;
    EXPECT_EQ(Row0(*b), c.expected) << c.name;
  }
}

// Adam7 interlacing works on 8x8 tiles, so a 9x9 image also has partial tiles one pixel wide and
// one pixel high. Red holds x and green holds y, so a pixel put in the wrong place shows up. The
// largest blue value is 8 * 8 = 64, which fits a byte.
TEST(LicePng, InterlacedImageReadsLikeAPlainOne) {
  TempDir dir;
  PngFixture s;
  s.width = 9;
  s.height = 9;
  s.colourType = PNG_COLOR_TYPE_RGB;
  s.interlaced = true;
  for (int y = 0; y < 9; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < 9; ++x) row.insert(row.end(), {png_byte(x), png_byte(y), png_byte(x * y)});
    s.rows.push_back(row);
  }
  ASSERT_TRUE(WritePng(dir.File("i.png"), s));
  std::unique_ptr<LICE_IBitmap> b(LICE_LoadPNG(dir.File("i.png").c_str()));
  ASSERT_NE(b, nullptr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(LICE_GetPixel(b.get(), x, y), LICE_RGBA(x, y, x * y, 255));
}

TEST(LicePng, MissingOrDamagedFilesAnswerNull) {
  TempDir dir;
  PngFixture s;
  s.width = 32;
  s.height = 32;
  s.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < 32; ++y) {
    std::vector<png_byte> row;
    // A row holds 32 pixels of 3 bytes, hence 96.
    for (int x = 0; x < 96; ++x) row.push_back(png_byte(x * 7 + y * 13));
    s.rows.push_back(row);
  }
  const std::string good = dir.File("good.png");
  ASSERT_TRUE(WritePng(good, s));
  const std::vector<char> bytes = ReadBytes(good);
  // The cuts and edits below use fixed offsets from both ends. Signature, IHDR, IEND and the
  // framing of one IDAT take 57 bytes, so more than 100 leaves at least 44 bytes of compressed
  // data for them to hit.
  ASSERT_GT(bytes.size(), 100u);
  // The undamaged file must load first; otherwise the null answers below would prove nothing.
  std::unique_ptr<LICE_IBitmap> ok(LICE_LoadPNG(good.c_str()));
  ASSERT_NE(ok, nullptr);

  struct Case {
    const char* name;
    std::vector<char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}});
  cases.push_back({"signature only", std::vector<char>(bytes.begin(), bytes.begin() + 8)});
  // Byte 20 is inside IHDR: the width at 16 to 19 is complete and the height is gone.
  cases.push_back({"cut in the header", std::vector<char>(bytes.begin(), bytes.begin() + 20)});
  // The last 16 bytes are the IDAT checksum and the 12-byte IEND chunk, so dropping 40 also
  // removes 24 bytes of compressed data.
  cases.push_back({"cut in the image data", std::vector<char>(bytes.begin(), bytes.end() - 40)});
  {
    std::vector<char> b = bytes;
    b[bytes.size() - 30] ^= 0x55;  // inside the compressed data: CRC and inflate fail
    cases.push_back({"damaged image data", b});
  }
  {
    std::vector<char> b = bytes;
    b[1] = 'X';
    cases.push_back({"wrong signature", b});
  }
  {
    // IHDR claiming 100000 x 100000 pixels, its CRC made right so only the size refuses it.
    std::vector<char> b = bytes;
    // Width and height as big-endian 32-bit numbers: 0x000186A0 is 100000.
    const unsigned char dims[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    for (int k = 0; k < 8; ++k) b[16 + k] = char(dims[k]);
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
    // The result is stored big-endian at offset 29.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(b.data() + 12), 17);
    for (int k = 0; k < 4; ++k) b[29 + k] = char((crc >> (24 - 8 * k)) & 0xFF);
    cases.push_back({"too large", b});
  }
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});

  int i = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("bad" + std::to_string(i++) + ".png");
    WriteBytes(path, c.bytes);
    EXPECT_EQ(LICE_LoadPNG(path.c_str()), nullptr) << c.name;
  }
  EXPECT_EQ(LICE_LoadPNG(dir.File("missing.png").c_str()), nullptr);
  EXPECT_EQ(LICE_LoadPNG(dir.File("").c_str()), nullptr);  // a folder
  EXPECT_EQ(LICE_LoadPNG(nullptr), nullptr);
  EXPECT_EQ(LICE_LoadPNG(""), nullptr);
}

// The source is one flat grey, so the expected colour does not depend on how the scaler filters. A
// size of 0 keeps the file's own 4 pixels, and a missing file answers null.
TEST(LicePng, IconIsScaledToTheAskedSize) {
  TempDir dir;
  PngFixture s;
  s.width = 4;
  s.height = 4;
  s.colourType = PNG_COLOR_TYPE_RGB;
  s.rows.assign(4, std::vector<png_byte>(12, 0x40));
  ASSERT_TRUE(WritePng(dir.File("icon.png"), s));
  std::unique_ptr<LICE_IBitmap> icon(LICE_LoadIcon(dir.File("icon.png").c_str(), 2));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getWidth(), 2);
  EXPECT_EQ(icon->getHeight(), 2);
  EXPECT_EQ(LICE_GetPixel(icon.get(), 1, 1), 0xFF404040u);
  std::unique_ptr<LICE_IBitmap> same(LICE_LoadIcon(dir.File("icon.png").c_str(), 0));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->getWidth(), 4);
  EXPECT_EQ(LICE_LoadIcon(dir.File("none.png").c_str(), 16), nullptr);
}
