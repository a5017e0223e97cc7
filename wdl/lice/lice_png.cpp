// PNG decoding with libpng.
//
// libpng reports errors by longjmp out of its calls. The decoding function therefore holds no
// C++ object with a destructor, keeps everything that must be freed after a jump in a plain
// struct reached through a pointer, and changes no local variable between setjmp and a call
// that may jump.
#include "wdl/lice/lice_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr png_uint_32 kMaxSide = 16384;
constexpr size_t kMaxPixels = size_t(1) << 24;  // 64 MB decoded: far above any editor art

struct Decoded {
  unsigned char* rgba = nullptr;  // straight RGBA, 8 bits per sample, malloc'd
  png_bytep* rows = nullptr;      // malloc'd
  png_uint_32 width = 0, height = 0;
};

void OnPngError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Decodes fp into out; answers false (out emptied) on any failure.
bool Decode(FILE* fp, Decoded* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(out->rows);
    std::free(out->rgba);
    out->rows = nullptr;
    out->rgba = nullptr;
    out->width = out->height = 0;
    return false;
  }
  // Only the chunks that make the image are read; every other one is skipped unread. Its length
  // comes from the file, and libpng reads a text chunk whole: a few bytes that declare one of
  // 2 GB would make it allocate that much before it finds that the file ends.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_init_io(png, fp);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  if (out->width == 0 || out->height == 0 || out->width > kMaxSide || out->height > kMaxSide ||
      size_t(out->width) * out->height > kMaxPixels)
    png_error(png, "unsupported size");

  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no alpha: opaque
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(out->width) * 4) png_error(png, "unexpected row layout");

  out->rgba = static_cast<unsigned char*>(std::malloc(size_t(out->width) * out->height * 4));
  out->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * out->height));
  if (!out->rgba || !out->rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < out->height; ++y) out->rows[y] = out->rgba + size_t(y) * out->width * 4;
  png_read_image(png, out->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(out->rows);
  out->rows = nullptr;
  return true;
}
}  // namespace

LICE_IBitmap* LICE_LoadPNG(const char* filename) {
  if (!filename || !*filename) return nullptr;
  FILE* fp = std::fopen(filename, "rb");
  if (!fp) return nullptr;
  unsigned char sig[8];
  Decoded d;
  const bool ok = std::fread(sig, 1, 8, fp) == 8 && png_sig_cmp(sig, 0, 8) == 0 && Decode(fp, &d);
  std::fclose(fp);
  if (!ok) return nullptr;

  auto bmp = std::make_unique<LICE_MemBitmap>(int(d.width), int(d.height));
  if (bmp->getWidth() != int(d.width) || bmp->getHeight() != int(d.height)) {
    std::free(d.rgba);
    return nullptr;
  }
  for (png_uint_32 y = 0; y < d.height; ++y) {
    const unsigned char* s = d.rgba + size_t(y) * d.width * 4;
    LICE_pixel* row = bmp->getBits() + size_t(y) * bmp->getRowSpan();
    for (png_uint_32 x = 0; x < d.width; ++x, s += 4)
      row[x] = LICE_Premultiply(LICE_RGBA(s[0], s[1], s[2], s[3]));
  }
  std::free(d.rgba);
  return bmp.release();
}

LICE_IBitmap* LICE_LoadIcon(const char* path, int size) {
  LICE_IBitmap* img = LICE_LoadPNG(path);
  if (!img || size <= 0 || (img->getWidth() == size && img->getHeight() == size)) return img;
  auto icon = std::make_unique<LICE_MemBitmap>(size, size);
  if (icon->getWidth() != size) {
    delete img;
    return nullptr;
  }
  LICE_ScaledBlit(icon.get(), img, 0, 0, size, size, 0, 0, float(img->getWidth()), float(img->getHeight()),
                  1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_FILTER_BILINEAR);
  delete img;
  return icon.release();
}
