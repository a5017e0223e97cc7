/*
 * Renders the two fixed-cell character strips. MakeFont turns each frame index into a
 * one-character string and hands it to a painter, so the two fonts differ only in cell size,
 * typeface, ink and halo.
 */
#include "tools/art/Lettering.h"

#include <string>

#include "tools/art/Palette.h"

namespace art {
namespace {

template <typename Paint>
Sheet MakeFont(int w, int h, Paint paint) {
  return MakeStrip(w, h, kFontFrames, [&](const Canvas& c, int i) {
    const int code = i + 32;  // frame i + 1 holds character i + 32
    // Blank codes still take up a frame, which keeps the index at code - 32: 'A' (65) sits at i =
    // 33.
    if (code <= 32 || code >= 127) return;
    paint(c, std::string(1, static_cast<char>(code)));
  });
}

}  // namespace

Sheet MakeLcdFont() {
  return MakeFont(kLcdCharW, kLcdCharH, [](const Canvas& c, const std::string& ch) {
    const Font font{"Liberation Mono", 14.5, true, 0.0};
    const double x = kLcdCharW / 2.0, base = 12.5;
    // A soft halo first, then the character itself.
    for (int dx = -1; dx <= 1; ++dx) {
      // Eight faint copies, 0.8 pixels off in each direction, overlap most close to the strokes.
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        c.Text(ch, x + dx * 0.8, base + dy * 0.8, font, palette::kLcdInk.WithAlpha(0.10), Align::kCentre);
      }
    }
    c.Text(ch, x, base, font, palette::kLcdInk, Align::kCentre);
  });
}

Sheet MakePanelFont() {
  return MakeFont(kSmallCharW, kSmallCharH, [](const Canvas& c, const std::string& ch) {
    const Font font{"Liberation Sans", 9.5, true, 0.0};
    c.Text(ch, kSmallCharW / 2.0, 9.0, font, palette::kLabelDim, Align::kCentre);
  });
}

}  // namespace art
