// Shapes and single pixels of the raster kit, drawn with cairo in a solid colour.
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_cairo.h"

#include <cairo.h>

#include <cmath>

using namespace lice_detail;

namespace {
constexpr double kPi = 3.14159265358979323846;

// A cairo context on dest with the colour, opacity and mode of a drawing call, or null when
// there is nothing to draw on. The caller ends it with Finish.
cairo_t* Begin(LICE_IBitmap* dest, LICE_pixel colour, float alpha, int mode, bool aa) {
  if (!dest || !dest->surface()) return nullptr;
  cairo_surface_mark_dirty(dest->surface());
  cairo_t* cr = cairo_create(dest->surface());
  const double a = ((mode & LICE_BLIT_USE_ALPHA) ? LICE_GETA(colour) / 255.0 : 1.0) * Opacity(alpha);
  cairo_set_source_rgba(cr, LICE_GETR(colour) / 255.0, LICE_GETG(colour) / 255.0, LICE_GETB(colour) / 255.0,
                        a);
  // A colour already carries the opacity; the copy mode without source alpha would otherwise
  // write the faded colour's alpha, so copy modes always composite over.
  cairo_operator_t op = OperatorFor(mode | LICE_BLIT_USE_ALPHA);
  cairo_set_operator(cr, op);
  cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  return cr;
}

void Finish(LICE_IBitmap* dest, cairo_t* cr) {
  cairo_destroy(cr);
  cairo_surface_flush(dest->surface());
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }
}  // namespace

void LICE_PutPixel(LICE_IBitmap* dest, int x, int y, LICE_pixel colour, float alpha, int mode) {
  if (!dest || x < 0 || y < 0 || x >= dest->getWidth() || y >= dest->getHeight()) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, false);
  if (!cr) return;
  cairo_rectangle(cr, x, y, 1, 1);
  cairo_fill(cr);
  Finish(dest, cr);
}

void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel colour, float alpha, int mode) {
  if (w <= 0 || h <= 0) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, false);
  if (!cr) return;
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  Finish(dest, cr);
}

void LICE_Line(LICE_IBitmap* dest, float x1, float y1, float x2, float y2, LICE_pixel colour, float alpha,
               int mode, bool aa) {
  if (!Finite(x1, y1) || !Finite(x2, y2)) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, aa);
  if (!cr) return;
  if (x1 == x2 && y1 == y2) {
    cairo_rectangle(cr, x1, y1, 1, 1);
    cairo_fill(cr);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
  }
  Finish(dest, cr);
}

void LICE_Arc(LICE_IBitmap* dest, float cx, float cy, float r, float minAngle, float maxAngle,
              LICE_pixel colour, float alpha, int mode, bool aa) {
  if (!Finite(cx, cy) || !Finite(minAngle, maxAngle) || !(r >= 0.0f) || !std::isfinite(r)) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, aa);
  if (!cr) return;
  // Kit angles start at twelve o'clock; cairo's at three o'clock. Both grow clockwise on screen.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + 0.5, cy + 0.5, r, minAngle - kPi / 2, maxAngle - kPi / 2);
  cairo_stroke(cr);
  Finish(dest, cr);
}

void LICE_Circle(LICE_IBitmap* dest, float cx, float cy, float r, LICE_pixel colour, float alpha, int mode,
                 bool aa) {
  if (!Finite(cx, cy) || !(r >= 0.0f) || !std::isfinite(r)) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, aa);
  if (!cr) return;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + 0.5, cy + 0.5, r, 0.0, 2 * kPi);
  cairo_stroke(cr);
  Finish(dest, cr);
}

void LICE_DrawQBezier(LICE_IBitmap* dest, double xstart, double ystart, double xctl, double yctl, double xend,
                      double yend, LICE_pixel colour, float alpha, int mode, bool aa, double /*tol*/) {
  if (!Finite(xstart, ystart) || !Finite(xctl, yctl) || !Finite(xend, yend)) return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, aa);
  if (!cr) return;
  // The quadratic curve as the cubic with control points 2/3 of the way to the quadratic's.
  const double c1x = xstart + 2.0 / 3.0 * (xctl - xstart), c1y = ystart + 2.0 / 3.0 * (yctl - ystart);
  const double c2x = xend + 2.0 / 3.0 * (xctl - xend), c2y = yend + 2.0 / 3.0 * (yctl - yend);
  cairo_move_to(cr, xstart + 0.5, ystart + 0.5);
  cairo_curve_to(cr, c1x + 0.5, c1y + 0.5, c2x + 0.5, c2y + 0.5, xend + 0.5, yend + 0.5);
  cairo_stroke(cr);
  Finish(dest, cr);
}

void LICE_DrawCBezier(LICE_IBitmap* dest, double xstart, double ystart, double xctl1, double yctl1,
                      double xctl2, double yctl2, double xend, double yend, LICE_pixel colour, float alpha,
                      int mode, bool aa, double /*tol*/) {
  if (!Finite(xstart, ystart) || !Finite(xctl1, yctl1) || !Finite(xctl2, yctl2) || !Finite(xend, yend))
    return;
  cairo_t* cr = Begin(dest, colour, alpha, mode, aa);
  if (!cr) return;
  cairo_move_to(cr, xstart + 0.5, ystart + 0.5);
  cairo_curve_to(cr, xctl1 + 0.5, yctl1 + 0.5, xctl2 + 0.5, yctl2 + 0.5, xend + 0.5, yend + 0.5);
  cairo_stroke(cr);
  Finish(dest, cr);
}
