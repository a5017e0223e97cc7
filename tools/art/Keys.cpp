#include "tools/art/Keys.h"

#include "tools/art/Palette.h"

namespace art {

Sheet MakeWhiteKey(bool last) {
  return MakeStrip(kWhiteKeyW, kWhiteKeyH, 2, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    const bool down = i == 1;
    const double w = kWhiteKeyW, h = kWhiteKeyH;
    // The gap to the next key, then the key top, its front lip and a shade at the key bed.
    c.SetColour(Hex(0x17181a));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    const double right = last ? w - 1.0 : w - 1.0;
    const double lip = down ? 5.0 : 8.0;
    const Colour top = down ? Hex(0xddd5c4) : Hex(0xf6f1e6);
    const Colour bottom = down ? Hex(0xcfc6b3) : Hex(0xe6dfcf);
    c.FillRoundedRectV(0.5, -3.0, right - 0.5, h + 3.0 - lip, 2.5, top, bottom);
    c.FillRoundedRectV(0.5, h - lip - 1.0, right - 0.5, lip, 2.5, Hex(0xcfc7b6), Hex(0x9d968a));
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 14);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, down ? 0.45 : 0.30);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
    cairo_rectangle(cr, 0.5, 0, right - 0.5, 14);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    c.SetColour(Hex(0xffffff, down ? 0.15 : 0.5));
    cairo_rectangle(cr, 1.0, 2.0, 1.0, h - lip - 6.0);
    cairo_fill(cr);
  });
}

Sheet MakeBlackKey() {
  return MakeStrip(kBlackKeyW, kBlackKeyH, 2, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    const bool down = i == 1;
    const double w = kBlackKeyW, h = kBlackKeyH;
    const double bevel = down ? 4.0 : 9.0;
    c.FillRoundedRectV(0, -3.0, w, h + 3.0, 2.0, Hex(0x050506), Hex(0x0b0b0c));
    // Key top with a sheen along its length, and the front bevel that catches the light.
    c.FillRoundedRectV(1.5, -2.0, w - 3.0, h - bevel + 1.0, 1.5, down ? Hex(0x1a1b1d) : Hex(0x2c2d30),
                       down ? Hex(0x0e0e10) : Hex(0x141517));
    c.FillRoundedRectV(1.5, h - bevel, w - 3.0, bevel - 1.5, 1.5, Hex(0x3c3d41), Hex(0x141416));
    c.SetColour(Hex(0xffffff, down ? 0.06 : 0.14));
    cairo_rectangle(cr, 3.0, 2.0, 1.4, h - bevel - 6.0);
    cairo_fill(cr);
  });
}

Sheet MakeWhiteKeyOverlay() {
  return MakeStrip(kWhiteKeyW, kWhiteKeyH, 1, [&](const Canvas& c, int) {
    // A pressed key sinks below its raised left neighbour, whose edge throws a narrow shade on it.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 5, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, 0.40);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
    cairo_rectangle(c.Cr(), 0.5, 0, 5, kWhiteKeyH - 6);
    cairo_set_source(c.Cr(), p);
    cairo_fill(c.Cr());
    cairo_pattern_destroy(p);
  });
}

Sheet MakeBlackKeyShadow(bool down, bool lit) {
  const int w = kBlackKeyW + kShadowGrowX, h = kBlackKeyH + kShadowGrowY;
  return MakeStrip(w, h, 1, [&](const Canvas& c, int) {
    // A raised key throws a longer shadow; a pressed neighbour on the right sits lower, so the
    // shadow on it reaches further.
    const double reach = (down ? 3.0 : 6.0) + (lit ? 1.0 : 0.0);
    const double alpha = down ? 0.22 : 0.32;
    for (int k = 0; k < 4; ++k) {
      const double grow = k * 1.0;
      c.FillRoundedRect(reach * 0.6 - grow / 2, 0, kBlackKeyW + grow, kBlackKeyH + reach - 2 + grow / 2,
                        2.0 + grow, Hex(0x000000, alpha / 4.0));
    }
  });
}

}  // namespace art
