// A cairo image surface with its drawing context, and the few path and text helpers every piece of
// the art uses. Coordinates are pixels, y downward; angles of dials are radians clockwise from
// twelve o'clock, as the knobs turn.
#pragma once

#include <cairo.h>

#include <string>

namespace art {

struct Colour {
  double r, g, b, a;
  Colour WithAlpha(double alpha) const { return {r, g, b, alpha}; }
  Colour Mix(const Colour& o, double t) const {
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
  }
};

// 0xRRGGBB, opaque.
Colour Hex(unsigned rgb, double alpha = 1.0);

enum class Align { kLeft, kCentre, kRight };

struct Font {
  const char* family = "Liberation Sans";
  double size = 9.0;
  bool bold = true;
  double tracking = 0.0;  // extra pixels after every character
};

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  cairo_t* Cr() const { return mCr; }
  cairo_surface_t* Surface() const { return mSurface; }

  // Writes the surface as a PNG; throws std::runtime_error on failure.
  void Save(const std::string& path) const;

  void SetColour(const Colour& c) const;
  void RoundedRect(double x, double y, double w, double h, double r) const;
  void FillRoundedRect(double x, double y, double w, double h, double r, const Colour& c) const;
  // A vertical gradient from top to bottom over [y, y + h].
  void FillRoundedRectV(double x, double y, double w, double h, double r, const Colour& top,
                        const Colour& bottom) const;
  void Circle(double cx, double cy, double r) const;
  // Point at distance r from (cx, cy) in dial angle a.
  static void Polar(double cx, double cy, double r, double a, double* x, double* y);

  // Text with its baseline at y; x is the left edge, centre or right edge as align says.
  // Returns the advance width.
  double Text(const std::string& text, double x, double y, const Font& font, const Colour& c,
              Align align = Align::kLeft) const;
  double TextWidth(const std::string& text, const Font& font) const;
  // Text centred on (cx, cy) both ways, using the font's cap height for the vertical centre.
  void TextCentred(const std::string& text, double cx, double cy, const Font& font, const Colour& c) const;

  // Blits a whole other canvas (or one frame of a vertical strip of it) at (x, y).
  void Blit(const Canvas& src, double x, double y, double alpha = 1.0) const;
  void BlitFrame(const Canvas& strip, int frames, int frame, double x, double y) const;

 private:
  void SelectFont(const Font& font) const;

  int mWidth;
  int mHeight;
  cairo_surface_t* mSurface;
  cairo_t* mCr;
};

// Repeatable noise for textures: the same seed gives the same art on every build.
class Noise {
 public:
  explicit Noise(unsigned seed) : mState(seed ? seed : 1u) {}
  // Uniform in [0, 1).
  double Next();

 private:
  unsigned mState;
};

}  // namespace art
