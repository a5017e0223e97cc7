// HSV adjustment of a whole bitmap, in our own loop (cairo has no such operation).
#include "wdl/lice/lice.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {
// Shifts the hue, saturation and value of a bitmap's pixels in place. Each pixel that is not fully
// transparent is divided by its alpha, converted to HSV, shifted, converted back and premultiplied
// again with its alpha unchanged. Hue wraps around the circle, while saturation and value clamp to
// 0..1. The loop touches pixel memory directly, so it runs between a cairo flush and a mark-dirty
// call.
int Round255(double c)  // 0..1 to the nearest of 0..255
{
  const long v = std::lround(std::clamp(c, 0.0, 1.0) * 255.0);
  return static_cast<int>(v);
}

void RgbToHsv(double r, double g, double b, double* h, double* s, double* v) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  *v = mx;
  *s = mx > 0.0 ? d / mx : 0.0;
  // Grey has no hue, and this test also keeps d out of the divisions below. In the red case,
  // adding 6 keeps the hue non-negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, hence 330 degrees.
  if (d <= 0.0)
    *h = 0.0;
  else if (mx == r)
    *h = 60.0 * std::fmod((g - b) / d + 6.0, 6.0);
  else if (mx == g)
    *h = 60.0 * ((b - r) / d + 2.0);
  else
    *h = 60.0 * ((r - g) / d + 4.0);
}

void HsvToRgb(double h, double s, double v, double* r, double* g, double* b) {
  const double c = v * s;
  const double hp = h / 60.0;  // 0..6
  // At h = 90 with s = v = 1, hp is 1.5 and x is 0.5, so sector 1 yields (0.5, 1, 0).
  const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  double r1 = 0, g1 = 0, b1 = 0;
  switch (static_cast<int>(hp) % 6) {
    case 0:
      r1 = c;
      g1 = x;
      break;
    case 1:
      r1 = x;
      g1 = c;
      break;
    case 2:
      g1 = c;
      b1 = x;
      break;
    case 3:
      g1 = x;
      b1 = c;
      break;
    case 4:
      r1 = x;
      b1 = c;
      break;
    default:
      r1 = c;
      b1 = x;
      break;
  }
  const double m = v - c;
  *r = r1 + m;
  *g = g1 + m;
  *b = b1 + m;
}
}  // namespace

void LICE_AlterBitmapHSV(LICE_IBitmap* bitmap, float hue, float saturation, float value) {
  if (!bitmap || !bitmap->getBits() || !std::isfinite(hue) || !std::isfinite(saturation) ||
      !std::isfinite(value))
    return;
  cairo_surface_flush(bitmap->surface());
  for (int y = 0; y < bitmap->getHeight(); ++y) {
    LICE_pixel* row = bitmap->getBits() + size_t(y) * bitmap->getRowSpan();
    for (int x = 0; x < bitmap->getWidth(); ++x) {
      const LICE_pixel p = row[x];
      const int a = LICE_GETA(p);
      // Skipping zero alpha also avoids dividing by it below.
      if (a == 0) continue;
      // Unpremultiply to straight 0..1 components.
      const double r = std::min(1.0, LICE_GETR(p) / double(a)), g = std::min(1.0, LICE_GETG(p) / double(a)),
                   b = std::min(1.0, LICE_GETB(p) / double(a));
      double h, s, v;
      RgbToHsv(r, g, b, &h, &s, &v);
      h = std::fmod(h + double(hue), 360.0);
      if (h < 0.0) h += 360.0;
      // Adding 360 to a tiny negative hue can round to exactly 360.
      if (h >= 360.0) h = 0.0;
      s = std::clamp(s + double(saturation), 0.0, 1.0);
      v = std::clamp(v + double(value), 0.0, 1.0);
      double nr, ng, nb;
      HsvToRgb(h, s, v, &nr, &ng, &nb);
      row[x] = LICE_Premultiply(LICE_RGBA(Round255(nr), Round255(ng), Round255(nb), a));
    }
  }
  cairo_surface_mark_dirty(bitmap->surface());
}
