// Thrummel's raster kit: bitmaps and the drawing operations the editor needs, on top of cairo.
//
// May include system libraries only (cairo, libpng, fontconfig).
//
// Threads: a bitmap is not locked. Every operation here may run on any thread, but one bitmap
// must not be drawn into from two threads at once (the editor draws on its own thread only).
//
// ---------------------------------------------------------------------------------------------
// Pixels
//   A LICE_pixel is one 32-bit word in cairo's ARGB32 order: alpha in bits 24-31, red 16-23,
//   green 8-15, blue 0-7. Bitmap memory holds PREMULTIPLIED pixels (each colour component is at
//   most the alpha), because that is what cairo composites. A colour handed to a drawing call
//   (lines, fills, pixels, arcs) is a STRAIGHT colour made with LICE_RGBA; the kit premultiplies
//   it. LICE_GetPixel answers the stored, premultiplied word.
//
// Coordinates
//   x grows to the right, y downward, in pixels. Pixel (x, y) covers the square [x, x+1) x
//   [y, y+1). Shapes given by points (lines, arcs, circles, curves, single pixels) take those
//   points as pixel indexes: the geometry runs through the pixel centres (x + 0.5, y + 0.5).
//   Every operation is clipped to its destination bitmap; nothing is written outside it.
//
// Blend modes (the mode word)
//   low byte: LICE_BLIT_MODE_COPY 0, LICE_BLIT_MODE_ADD 1, LICE_BLIT_MODE_DODGE 2 (any other
//   value counts as copy); LICE_BLIT_USE_ALPHA 0x10000; LICE_BLIT_FILTER_BILINEAR 0x100.
//   The opacity argument (clamped to 0..1) scales the source, as cairo's paint alpha does:
//     copy + USE_ALPHA  -> cairo OVER:        d = s*o + d*(1 - sa*o)
//     copy, no USE_ALPHA -> cairo SOURCE:     d = s*o + d*(1 - o)   (the source's own alpha is
//                                             copied, not used to mix: "clobber")
//     add                -> cairo ADD:        d = min(1, s*o + d)    (per component, alpha too)
//     dodge              -> cairo COLOR_DODGE with the source scaled by o (separable dodge on
//                                             premultiplied components)
//   s and d are premultiplied components in 0..1; cairo (pixman) rounds each product to 8 bits.
//   For drawing calls with a colour, the source is the colour with alpha A/255 when USE_ALPHA
//   is set, and the colour taken as opaque otherwise, times the opacity; both copy modes then
//   composite it OVER (for an opaque colour that is the clobber formula above).
//   Blits without FILTER_BILINEAR sample the nearest source pixel.
//
// Sources are never read outside their bitmap
//   Every blit first intersects the requested source rectangle with the source bitmap and
//   moves or shrinks the destination to match; a source rectangle, frame offset or size far
//   outside the bitmap draws nothing. Scaled and rotated blits sample only the (clipped)
//   source rectangle: its edge pixels repeat outward for bilinear filtering, so neighbouring
//   frames of a strip never bleed into each other.
//
// Rotation (LICE_RotatedBlit)
//   The source rectangle is scaled onto the destination rectangle and then turned by `angle`
//   radians CLOCKWISE on screen (y grows downward) about the point
//   (dstx + dstw/2 + rotxcent, dsty + dsth/2 + rotycent). Only pixels inside the destination
//   rectangle are written. With cliptosourcerect, nothing outside the source rectangle shows;
//   without it, the rest of the source bitmap around the rectangle may turn into view (still
//   nothing beyond the bitmap, which counts as transparent).
//
// Angles of arcs: radians, 0 at twelve o'clock, growing clockwise.
//
// HSV adjustment (LICE_AlterBitmapHSV)
//   For every pixel with alpha above 0: unpremultiply, convert RGB to HSV (H in degrees 0..360,
//   S and V in 0..1), H := (H + hue) wrapped into 0..360, S := clamp(S + saturation, 0, 1),
//   V := clamp(V + value, 0, 1), back to RGB, each component rounded to the nearest of 0..255,
//   premultiply again (rounded). Alpha is kept. hue 0, saturation 0, value 0 leaves every
//   opaque pixel unchanged.
// ---------------------------------------------------------------------------------------------
#pragma once

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

typedef uint32_t LICE_pixel;

constexpr LICE_pixel LICE_RGBA(int r, int g, int b, int a) {
  return (static_cast<LICE_pixel>(a & 0xFF) << 24) | (static_cast<LICE_pixel>(r & 0xFF) << 16) |
         (static_cast<LICE_pixel>(g & 0xFF) << 8) | static_cast<LICE_pixel>(b & 0xFF);
}
constexpr int LICE_GETA(LICE_pixel p) { return static_cast<int>((p >> 24) & 0xFF); }
constexpr int LICE_GETR(LICE_pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int LICE_GETG(LICE_pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int LICE_GETB(LICE_pixel p) { return static_cast<int>(p & 0xFF); }

// A straight colour as it is stored: each colour component times alpha / 255, rounded.
LICE_pixel LICE_Premultiply(LICE_pixel straight);

enum {
  LICE_BLIT_MODE_MASK = 0xFF,
  LICE_BLIT_MODE_COPY = 0,
  LICE_BLIT_MODE_ADD = 1,
  LICE_BLIT_MODE_DODGE = 2,
  LICE_BLIT_FILTER_BILINEAR = 0x100,
  LICE_BLIT_USE_ALPHA = 0x10000,
};

// A bitmap of premultiplied pixels. Rows are getRowSpan() pixels apart.
class LICE_IBitmap {
 public:
  virtual ~LICE_IBitmap();
  LICE_IBitmap(const LICE_IBitmap&) = delete;
  LICE_IBitmap& operator=(const LICE_IBitmap&) = delete;

  LICE_pixel* getBits() { return mBits; }
  const LICE_pixel* getBits() const { return mBits; }
  int getWidth() const { return mWidth; }
  int getHeight() const { return mHeight; }
  int getRowSpan() const { return mRowSpan; }
  // New size; the content is undefined afterwards (all zero for a fresh allocation). Answers
  // false (and keeps the old size) for negative sizes or when memory runs out.
  bool resize(int w, int h);

  // The cairo surface over this bitmap's memory, or null for a bitmap of no pixels. Code that
  // writes getBits() directly and then draws through cairo must not keep cairo state between
  // the two; the kit's own operations take care of it.
  cairo_surface_t* surface() const { return mSurface; }

 protected:
  LICE_IBitmap(int w, int h, int lineAlign);

 private:
  void release();

  LICE_pixel* mBits = nullptr;
  cairo_surface_t* mSurface = nullptr;
  int mWidth = 0, mHeight = 0, mRowSpan = 0, mLineAlign = 1;
};

// A bitmap in memory; rows are aligned to lineAlign pixels.
class LICE_MemBitmap : public LICE_IBitmap {
 public:
  explicit LICE_MemBitmap(int w = 0, int h = 0, int lineAlign = 4) : LICE_IBitmap(w, h, lineAlign) {}
};

// A bitmap the window layer can put on the screen as it is: rows are exactly getWidth() pixels,
// in the X server's 32-bit little-endian BGRA (= cairo ARGB32) layout.
class LICE_SysBitmap : public LICE_IBitmap {
 public:
  explicit LICE_SysBitmap(int w = 0, int h = 0) : LICE_IBitmap(w, h, 1) {}
};

// --- blits -------------------------------------------------------------------------------
void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int srcw,
               int srch, float alpha, int mode);
void LICE_ScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int dstw, int dsth,
                     float srcx, float srcy, float srcw, float srch, float alpha, int mode);
void LICE_RotatedBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int dstw, int dsth,
                      float srcx, float srcy, float srcw, float srch, float angle, bool cliptosourcerect,
                      float alpha, int mode, float rotxcent, float rotycent);
// dest takes src's size and pixels (a null src empties dest).
void LICE_Copy(LICE_IBitmap* dest, const LICE_IBitmap* src);
// Raw bit operation on the stored words of the clipped rectangle: p := (p & andmask) | orbits.
// (The result may be an invalid premultiplied pixel; that is the caller's business.)
void LICE_ClearRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel andmask, LICE_pixel orbits);
// Takes every stored word as a straight colour and stores its premultiplied form (LICE_Premultiply).
void LICE_PremultiplyAll(LICE_IBitmap* bitmap);
// Every pixel of the bitmap := the premultiplied colour.
void LICE_Clear(LICE_IBitmap* dest, LICE_pixel colour);

// --- pixels and shapes -------------------------------------------------------------------
// Pixels outside the bitmap: PutPixel writes nothing, GetPixel answers 0.
void LICE_PutPixel(LICE_IBitmap* dest, int x, int y, LICE_pixel colour, float alpha, int mode);
LICE_pixel LICE_GetPixel(const LICE_IBitmap* src, int x, int y);
// 1-pixel line from pixel (x1, y1) to pixel (x2, y2), both end pixels included (square caps).
// Without anti-aliasing every touched pixel is fully set.
void LICE_Line(LICE_IBitmap* dest, float x1, float y1, float x2, float y2, LICE_pixel colour, float alpha,
               int mode, bool aa);
void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel colour, float alpha, int mode);
// 1-pixel outlines: an arc of radius r about pixel (cx, cy) from minAngle to maxAngle (see
// "Angles of arcs"), a full circle.
void LICE_Arc(LICE_IBitmap* dest, float cx, float cy, float r, float minAngle, float maxAngle,
              LICE_pixel colour, float alpha, int mode, bool aa);
void LICE_Circle(LICE_IBitmap* dest, float cx, float cy, float r, LICE_pixel colour, float alpha, int mode,
                 bool aa);
// 1-pixel curves through the end points with the given control points. tol is accepted for
// the caller's sake; cairo flattens curves to its own tolerance (0.1 pixel).
void LICE_DrawQBezier(LICE_IBitmap* dest, double xstart, double ystart, double xctl, double yctl, double xend,
                      double yend, LICE_pixel colour, float alpha, int mode, bool aa, double tol);
void LICE_DrawCBezier(LICE_IBitmap* dest, double xstart, double ystart, double xctl1, double yctl1,
                      double xctl2, double yctl2, double xend, double yend, LICE_pixel colour, float alpha,
                      int mode, bool aa, double tol);

// --- colour ------------------------------------------------------------------------------
void LICE_AlterBitmapHSV(LICE_IBitmap* bitmap, float hue, float saturation, float value);
