// Blits of the raster kit: plain, scaled and rotated, each mapped onto one cairo paint.
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_cairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace lice_detail {
// USE_ALPHA matters only in the default branch; add and dodge give the same operator with or
// without it.
cairo_operator_t OperatorFor(int mode) {
  switch (mode & LICE_BLIT_MODE_MASK) {
    case LICE_BLIT_MODE_ADD:
      return CAIRO_OPERATOR_ADD;
    case LICE_BLIT_MODE_DODGE:
      return CAIRO_OPERATOR_COLOR_DODGE;
    default:
      return (mode & LICE_BLIT_USE_ALPHA) ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE;
  }
}

double Opacity(float alpha) {
  if (!(alpha > 0.0f)) return 0.0;  // also NaN
  return alpha >= 1.0f ? 1.0 : double(alpha);
}
}  // namespace lice_detail

using namespace lice_detail;

namespace {
// Source rectangle [x0, x1) x [y0, y1) clipped to the bitmap, in doubles.
struct SrcRect {
  double x0, y0, x1, y1;
};

// The negated comparisons also turn away NaN sizes. For a bitmap 6 wide, x = -2, w = 10 gives [0,
// 6), while x = 8 gives x0 = 8, x1 = 6 and so false.
bool ClipToBitmap(const LICE_IBitmap* src, double x, double y, double w, double h, SrcRect* r) {
  if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) ||
      !std::isfinite(h))
    return false;
  r->x0 = std::max(x, 0.0);
  r->y0 = std::max(y, 0.0);
  r->x1 = std::min(x + w, double(src->getWidth()));
  r->y1 = std::min(y + h, double(src->getHeight()));
  return r->x0 < r->x1 && r->y0 < r->y1;
}

// A pattern that samples only the integer pixel rectangle covering r, so nothing outside it
// is ever read. The caller destroys the returned surface after use.
cairo_surface_t* SubSurface(const LICE_IBitmap* src, const SrcRect& r, int* ox, int* oy) {
  // Rounds outward to whole pixels: [2.3, 5.5) becomes 2 to 6, four pixels. As r is already
  // clipped to whole-number bitmap bounds, rounding cannot leave the bitmap. The offsets let the
  // caller put back the fraction lost here.
  const int x0 = int(std::floor(r.x0)), y0 = int(std::floor(r.y0));
  const int x1 = int(std::ceil(r.x1)), y1 = int(std::ceil(r.y1));
  *ox = x0;
  *oy = y0;
  return cairo_surface_create_for_rectangle(src->surface(), x0, y0, x1 - x0, y1 - y0);
}

// A bitmap without pixels has no surface and is refused here, as is drawing a bitmap onto itself.
bool Usable(LICE_IBitmap* dest, const LICE_IBitmap* src) {
  return dest && src && dest->surface() && src->surface() && dest != src;
}
}  // namespace

void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int srcw,
               int srch, float alpha, int mode) {
  if (!Usable(dest, src) || srcw <= 0 || srch <= 0) return;
  // 64-bit copies, so that shifting extreme int positions below cannot overflow.
  int64_t sx = srcx, sy = srcy, sw = srcw, sh = srch, dx = dstx, dy = dsty;
  // Source rectangle inside the source bitmap first, then the destination inside its bitmap.
  if (sx < 0) {
    // What is cut off the source's left edge moves the destination right by as much: srcx = -3,
    // srcw = 10, dstx = 5 gives sx = 0, sw = 7, dx = 8.
    dx -= sx;
    sw += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    sh += sy;
    sy = 0;
  }
  // A source start beyond the bitmap makes the size zero or negative here; the single test after
  // all the clipping catches it.
  sw = std::min<int64_t>(sw, src->getWidth() - sx);
  sh = std::min<int64_t>(sh, src->getHeight() - sy);
  if (dx < 0) {
    // The same trade in the other direction: dx = -4, sx = 0, sw = 7 becomes dx = 0, sx = 4, sw =
    // 3.
    sx -= dx;
    sw += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    sh += dy;
    dy = 0;
  }
  sw = std::min<int64_t>(sw, dest->getWidth() - dx);
  sh = std::min<int64_t>(sh, dest->getHeight() - dy);
  if (sw <= 0 || sh <= 0) return;

  // Tells cairo that the pixels may have been written through getBits() since it last drew; the
  // flush at the end makes its own result visible there.
  cairo_surface_mark_dirty(dest->surface());
  cairo_t* cr = cairo_create(dest->surface());
  cairo_set_operator(cr, OperatorFor(mode));
  // The offset is where source pixel (0, 0) would land, so that pixel sx falls on dx: with sx = 4
  // and dx = 10 the origin is at 6.
  cairo_set_source_surface(cr, src->surface(), double(dx - sx), double(dy - sy));
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // The clip confines the paint. Without it the SOURCE operator would also overwrite the
  // destination around the picture with transparency.
  cairo_rectangle(cr, double(dx), double(dy), double(sw), double(sh));
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, Opacity(alpha));
  cairo_destroy(cr);
  cairo_surface_flush(dest->surface());
}

void LICE_ScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int dstw, int dsth,
                     float srcx, float srcy, float srcw, float srch, float alpha, int mode) {
  if (!Usable(dest, src) || dstw <= 0 || dsth <= 0) return;
  SrcRect r;
  if (!ClipToBitmap(src, srcx, srcy, srcw, srch, &r)) return;
  // Shrink the destination in proportion to what clipping took off the source.
  const double kx = double(dstw) / double(srcw), ky = double(dsth) / double(srch);
  // The scale comes from the requested sizes, not the clipped ones, so clipping never changes the
  // magnification. With srcx = -2, srcw = 8, dstx = 10, dstw = 16 on a bitmap 6 wide, kx = 2 and
  // the source [0, 6) goes to 14 to 26.
  const double dx0 = dstx + (r.x0 - srcx) * kx, dy0 = dsty + (r.y0 - srcy) * ky;
  const double dx1 = dstx + (r.x1 - srcx) * kx, dy1 = dsty + (r.y1 - srcy) * ky;

  int ox = 0, oy = 0;
  cairo_surface_t* sub = SubSurface(src, r, &ox, &oy);
  cairo_surface_mark_dirty(dest->surface());
  cairo_t* cr = cairo_create(dest->surface());
  cairo_set_operator(cr, OperatorFor(mode));
  cairo_rectangle(cr, dx0, dy0, dx1 - dx0, dy1 - dy0);
  cairo_clip(cr);
  // From here one unit is one source pixel and the origin is the clipped corner r.x0, r.y0.
  cairo_translate(cr, dx0, dy0);
  cairo_scale(cr, kx, ky);
  // Restores the fraction that SubSurface rounded away: r.x0 = 2.25 gives ox = 2 and an offset of
  // -0.25.
  cairo_set_source_surface(cr, sub, ox - r.x0, oy - r.y0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           (mode & LICE_BLIT_FILTER_BILINEAR) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, Opacity(alpha));
  cairo_destroy(cr);
  cairo_surface_destroy(sub);
  cairo_surface_flush(dest->surface());
}

void LICE_RotatedBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dstx, int dsty, int dstw, int dsth,
                      float srcx, float srcy, float srcw, float srch, float angle, bool cliptosourcerect,
                      float alpha, int mode, float rotxcent, float rotycent) {
  if (!Usable(dest, src) || dstw <= 0 || dsth <= 0 || !std::isfinite(angle) || !std::isfinite(rotxcent) ||
      !std::isfinite(rotycent))
    return;
  SrcRect r;
  // Tested apart from ClipToBitmap because its answer is ignored without cliptosourcerect, yet the
  // scale below still divides by these sizes.
  if (!(srcw > 0.0f) || !(srch > 0.0f)) return;
  const bool inside = ClipToBitmap(src, srcx, srcy, srcw, srch, &r);
  if (cliptosourcerect && !inside) return;

  cairo_surface_t* pattern_surface = nullptr;
  int ox = 0, oy = 0;
  if (cliptosourcerect)
    pattern_surface = SubSurface(src, r, &ox, &oy);
  else
    pattern_surface = cairo_surface_reference(src->surface());

  const double kx = double(dstw) / double(srcw), ky = double(dsth) / double(srch);
  const double cx = dstx + dstw * 0.5 + rotxcent, cy = dsty + dsth * 0.5 + rotycent;

  cairo_surface_mark_dirty(dest->surface());
  cairo_t* cr = cairo_create(dest->surface());
  cairo_set_operator(cr, OperatorFor(mode));
  // The clip is set before any transform, so it stays the upright destination rectangle while the
  // picture turns inside it.
  cairo_rectangle(cr, dstx, dsty, dstw, dsth);
  cairo_clip(cr);
  // cairo applies the latest transform first, so read these upward: scale, move to the destination
  // corner, then turn about (cx, cy). Changing the order would move the pivot or skew the picture.
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);  // y grows downward, so a positive angle turns clockwise on screen
  cairo_translate(cr, -cx, -cy);
  cairo_translate(cr, dstx, dsty);
  cairo_scale(cr, kx, ky);
  // Source pixel (sx, sy) lands at destination (dstx + (sx - srcx) * kx, ...).
  if (cliptosourcerect)
    cairo_set_source_surface(cr, pattern_surface, static_cast<float>(ox) - srcx,
                             static_cast<float>(oy) - srcy);
  else
    cairo_set_source_surface(cr, pattern_surface, -srcx, -srcy);
  // Beyond the pattern the source is transparent. In copy mode without USE_ALPHA, corners the
  // turned picture leaves bare are therefore blended towards transparent, not kept.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           (mode & LICE_BLIT_FILTER_BILINEAR) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, Opacity(alpha));
  cairo_destroy(cr);
  // Both branches above hold a reference of their own, a new sub-surface or an extra count on
  // src's surface, so one destroy balances either.
  cairo_surface_destroy(pattern_surface);
  cairo_surface_flush(dest->surface());
}
