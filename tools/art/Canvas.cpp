/*
 * Wraps cairo's image surface and context for shapes, text and copies between canvases.
 * RoundedRect and Circle leave their path on the context for the caller to fill or stroke, while
 * the Fill helpers also set the source and consume the path. Colour, font and path are state of
 * the one context, so a path left unfinished would join the next fill.
 */
#include "tools/art/Canvas.h"

#include <cmath>
#include <stdexcept>

namespace art {

// Each byte is scaled to 0..1: 0x9aa0a8 has red 154, which becomes about 0.604.
Colour Hex(unsigned rgb, double alpha) {
  return {static_cast<double>((rgb >> 16) & 0xff) / 255.0, static_cast<double>((rgb >> 8) & 0xff) / 255.0,
          static_cast<double>(rgb & 0xff) / 255.0, alpha};
}

Canvas::Canvas(int width, int height)
    : mWidth(width),
      mHeight(height),
      mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      mCr(cairo_create(mSurface)) {
  // cairo reports failure through an object's status, not a null pointer. Throwing here skips the
  // destructor, so both objects are released first.
  if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS || cairo_status(mCr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
    throw std::runtime_error("cannot create a drawing surface");
  }
  cairo_set_antialias(mCr, CAIRO_ANTIALIAS_BEST);
}

Canvas::~Canvas() {
  cairo_destroy(mCr);
  cairo_surface_destroy(mSurface);
}

void Canvas::Save(const std::string& path) const {
  cairo_surface_flush(mSurface);
  if (cairo_surface_write_to_png(mSurface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + path);
}

void Canvas::SetColour(const Colour& c) const { cairo_set_source_rgba(mCr, c.r, c.g, c.b, c.a); }

void Canvas::RoundedRect(double x, double y, double w, double h, double r) const {
  const double pi = M_PI;
  // The radius is held to half the shorter side, or the corner arcs would overlap: 10 by 4 with r
  // 3 uses 2.
  r = std::fmin(r, std::fmin(w, h) / 2.0);
  // A new sub-path prevents a line from the current point to the first arc. The arcs run clockwise
  // from the top right, and cairo joins them with the straight edges.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, x + w - r, y + r, r, -pi / 2.0, 0.0);
  cairo_arc(mCr, x + w - r, y + h - r, r, 0.0, pi / 2.0);
  cairo_arc(mCr, x + r, y + h - r, r, pi / 2.0, pi);
  cairo_arc(mCr, x + r, y + r, r, pi, 1.5 * pi);
  cairo_close_path(mCr);
}

void Canvas::FillRoundedRect(double x, double y, double w, double h, double r, const Colour& c) const {
  RoundedRect(x, y, w, h, r);
  SetColour(c);
  cairo_fill(mCr);
}

void Canvas::FillRoundedRectV(double x, double y, double w, double h, double r, const Colour& top,
                              const Colour& bottom) const {
  cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y, 0.0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0.0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1.0, bottom.r, bottom.g, bottom.b, bottom.a);
  RoundedRect(x, y, w, h, r);
  cairo_set_source(mCr, p);
  cairo_fill(mCr);
  cairo_pattern_destroy(p);
}

void Canvas::Circle(double cx, double cy, double r) const {
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, cx, cy, r, 0.0, 2.0 * M_PI);
}

void Canvas::Polar(double cx, double cy, double r, double a, double* x, double* y) {
  *x = cx + r * std::sin(a);
  *y = cy - r * std::cos(a);
}

void Canvas::SelectFont(const Font& font) const {
  // The toy text API resolves the family through fontconfig.
  cairo_select_font_face(mCr, font.family, CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(mCr, font.size);
}

double Canvas::TextWidth(const std::string& text, const Font& font) const {
  SelectFont(font);
  cairo_text_extents_t ext;
  cairo_text_extents(mCr, text.c_str(), &ext);
  double tracking = 0.0;
  // Gaps lie between characters, so the last one adds none; "A B" with tracking 1 gets 1 + 3 = 4.
  // Writing i + 1 avoids wrap-around on an empty string.
  for (size_t i = 0; i + 1 < text.size(); ++i) tracking += font.tracking * (text[i] == ' ' ? 3.0 : 1.0);
  return ext.x_advance + tracking;
}

double Canvas::Text(const std::string& text, double x, double y, const Font& font, const Colour& c,
                    Align align) const {
  const double width = TextWidth(text, font);
  double left = x;
  if (align == Align::kCentre) left = x - width / 2.0;
  if (align == Align::kRight) left = x - width;
  SelectFont(font);
  SetColour(c);
  if (font.tracking == 0.0) {
    cairo_move_to(mCr, left, y);
    cairo_show_text(mCr, text.c_str());
  } else {
    double pen = left;
    for (char ch : text) {
      // Each byte is shown by itself, so tracked text must consist of single-byte characters.
      const char one[2] = {ch, 0};
      cairo_text_extents_t ext;
      cairo_text_extents(mCr, one, &ext);
      cairo_move_to(mCr, pen, y);
      cairo_show_text(mCr, one);
      pen += ext.x_advance + font.tracking * (ch == ' ' ? 3.0 : 1.0);  // words stay apart
    }
  }
  return width;
}

void Canvas::TextCentred(const std::string& text, double cx, double cy, const Font& font,
                         const Colour& c) const {
  SelectFont(font);
  cairo_text_extents_t caps;
  cairo_text_extents(mCr, "H", &caps);
  // y_bearing is negative: capitals 7 high give -7, so the baseline goes 3.5 below cy. Measuring
  // "H" instead of the text keeps labels with and without descenders on one baseline.
  Text(text, cx, cy - caps.y_bearing / 2.0, font, c, Align::kCentre);
}

void Canvas::Blit(const Canvas& src, double x, double y, double alpha) const {
  cairo_set_source_surface(mCr, src.Surface(), x, y);
  cairo_paint_with_alpha(mCr, alpha);
}

void Canvas::BlitFrame(const Canvas& strip, int frames, int frame, double x, double y) const {
  const int fh = strip.Height() / frames;
  cairo_save(mCr);
  cairo_rectangle(mCr, x, y, strip.Width(), fh);
  cairo_clip(mCr);
  // The strip is shifted up until the wanted frame lies at y, and the clip hides the others. With
  // 18-pixel frames, frame 2 at y = 100 puts the strip at 64.
  cairo_set_source_surface(mCr, strip.Surface(), x, y - static_cast<double>(fh * frame));
  cairo_paint(mCr);
  cairo_restore(mCr);
}

// A state of 0 would stay 0 for good, which is why the constructor replaces a zero seed by 1.
// Dividing by 2^32 keeps the result below 1.
double Noise::Next() {
  // xorshift32
  mState ^= mState << 13;
  mState ^= mState >> 17;
  mState ^= mState << 5;
  return static_cast<double>(mState) / 4294967296.0;
}

}  // namespace art
