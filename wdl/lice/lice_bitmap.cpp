// Bitmaps of the raster kit: our own memory with a cairo image surface over it.
#include "wdl/lice/lice.h"

#include <cairo.h>

#include <cstring>
#include <new>

namespace {
// Largest bitmap the kit makes (pixels): far above any editor, small enough that sizes in
// int arithmetic never overflow.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
// With sides capped first, the product of span and height stays far inside 64 bits. A bitmap 65536
// wide can still be at most 4096 high, where kMaxPixels stops it.
constexpr int kMaxSide = 1 << 16;
}  // namespace

LICE_pixel LICE_Premultiply(LICE_pixel straight) {
  const unsigned a = LICE_GETA(straight);
  auto mul = [a](unsigned c) {
    // Divides by 255 without a division. For c = 200, a = 128: t = 25728, t >> 8 = 100, and 25828
    // >> 8 = 100, the rounded value of 100.39.
    unsigned t = c * a + 128;  // round(c * a / 255)
    return (t + (t >> 8)) >> 8;
  };
  return (a << 24) | (mul(LICE_GETR(straight)) << 16) | (mul(LICE_GETG(straight)) << 8) |
         mul(LICE_GETB(straight));
}

// An alignment below 1 becomes 1, since resize divides by it. A refused size is not reported here:
// the bitmap simply stays 0 x 0 with null bits.
LICE_IBitmap::LICE_IBitmap(int w, int h, int lineAlign) : mLineAlign(lineAlign > 0 ? lineAlign : 1) {
  resize(w, h);
}

LICE_IBitmap::~LICE_IBitmap() { release(); }

void LICE_IBitmap::release() {
  // The surface only borrows mBits, so it is finished before the memory goes; after that cairo no
  // longer touches the pixels, even if someone still holds a reference.
  if (mSurface) {
    cairo_surface_finish(mSurface);
    cairo_surface_destroy(mSurface);
    mSurface = nullptr;
  }
  delete[] mBits;
  mBits = nullptr;
  mWidth = mHeight = mRowSpan = 0;
}

bool LICE_IBitmap::resize(int w, int h) {
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) return false;
  // Rounds the width up to whole alignment units: w = 5 with alignment 4 gives (5 + 3) / 4 * 4 =
  // 8.
  const int span = w == 0 ? 0 : ((w + mLineAlign - 1) / mLineAlign) * mLineAlign;
  if (int64_t(span) * h > kMaxPixels) return false;
  // An unchanged size keeps memory, surface and old pixels, so callers must not count on zeroed
  // content after a resize.
  if (w == mWidth && h == mHeight && span == mRowSpan) return true;
  // The new block is obtained before release(), so running out of memory leaves the old bitmap
  // whole.
  LICE_pixel* bits = nullptr;
  if (span > 0 && h > 0) {
    bits = new (std::nothrow) LICE_pixel[size_t(span) * size_t(h)]();
    if (!bits) return false;
  }
  release();
  mBits = bits;
  mWidth = w;
  mHeight = h;
  mRowSpan = span;
  if (mBits) {
    mSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(mBits),
                                                   CAIRO_FORMAT_ARGB32, w, h, span * 4);
    // cairo reports failure through an error surface rather than null, hence the status test.
    if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mSurface);
      mSurface = nullptr;
      delete[] mBits;
      mBits = nullptr;
      mWidth = mHeight = mRowSpan = 0;
      return false;
    }
  }
  return true;
}

void LICE_Copy(LICE_IBitmap* dest, const LICE_IBitmap* src) {
  if (!dest || dest == src) return;
  if (!src) {
    dest->resize(0, 0);
    return;
  }
  if (!dest->resize(src->getWidth(), src->getHeight())) return;
  if (src->surface()) cairo_surface_flush(src->surface());
  // Sizes now match but row spans may not (width 5 is 8 apart at alignment 4, 5 at alignment 1),
  // so rows are copied singly.
  for (int y = 0; y < src->getHeight(); ++y)
    std::memcpy(dest->getBits() + size_t(y) * dest->getRowSpan(),
                src->getBits() + size_t(y) * src->getRowSpan(), size_t(src->getWidth()) * sizeof(LICE_pixel));
  if (dest->surface()) cairo_surface_mark_dirty(dest->surface());
}

void LICE_ClearRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel andmask, LICE_pixel orbits) {
  if (!dest || !dest->getBits()) return;
  // 64-bit ends keep x + w from overflowing. x = -3, w = 10 becomes [0, 7); a negative w ends as
  // an empty range.
  int64_t x0 = x, y0 = y, x1 = int64_t(x) + w, y1 = int64_t(y) + h;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > dest->getWidth()) x1 = dest->getWidth();
  if (y1 > dest->getHeight()) y1 = dest->getHeight();
  if (x0 >= x1 || y0 >= y1) return;
  cairo_surface_flush(dest->surface());
  for (int64_t yy = y0; yy < y1; ++yy) {
    LICE_pixel* row = dest->getBits() + size_t(yy) * dest->getRowSpan();
    for (int64_t xx = x0; xx < x1; ++xx) row[xx] = (row[xx] & andmask) | orbits;
  }
  cairo_surface_mark_dirty(dest->surface());
}

void LICE_Clear(LICE_IBitmap* dest, LICE_pixel colour) {
  if (!dest || !dest->getBits()) return;
  LICE_ClearRect(dest, 0, 0, dest->getWidth(), dest->getHeight(), 0, colour);
}

LICE_pixel LICE_GetPixel(const LICE_IBitmap* src, int x, int y) {
  if (!src || !src->getBits() || x < 0 || y < 0 || x >= src->getWidth() || y >= src->getHeight()) return 0;
  cairo_surface_flush(src->surface());
  return src->getBits()[size_t(y) * src->getRowSpan() + size_t(x)];
}

// Not repeatable: a component of 200 at alpha 128 becomes 100, and a second call would make it 50.
void LICE_PremultiplyAll(LICE_IBitmap* bitmap) {
  if (!bitmap || !bitmap->getBits()) return;
  cairo_surface_flush(bitmap->surface());
  for (int y = 0; y < bitmap->getHeight(); ++y) {
    LICE_pixel* row = bitmap->getBits() + size_t(y) * bitmap->getRowSpan();
    for (int x = 0; x < bitmap->getWidth(); ++x) row[x] = LICE_Premultiply(row[x]);
  }
  cairo_surface_mark_dirty(bitmap->surface());
}
