/*
 * Draws the dialog's images as separate sheets, each through MakeStrip, which moves the origin to
 * the frame's top left corner and clips to the frame. The card is a single frame; the buttons and
 * the check box have two, at rest in frame 0 and pressed or ticked in frame 1. The card leaves
 * room for the buttons and the box without drawing them, and takes the card's corner off the
 * geometry's editor pixels to place its lettering around them.
 */
#include "tools/art/Splash.h"

#include "tools/art/Palette.h"

namespace art {
namespace {

const Font kBody{"Liberation Sans", 11.0, false, 0.0};
const Font kBodyBold{"Liberation Sans", 11.0, true, 0.0};

// A small drawing of the keyboard controller the second mapping is made for.
void DrawController(const Canvas& c, double x, double y, double w, double h) {
  // Knobs, faders and buttons have fixed sizes, while the keyboard stretches with w and h. It
  // starts 76 down and ends 12 above the bottom, so h must be well over 88.
  cairo_t* cr = c.Cr();
  c.FillRoundedRect(x + 2, y + 4, w, h, 8.0, Hex(0x000000, 0.5));
  c.FillRoundedRectV(x, y, w, h, 8.0, Hex(0x3a3d43), Hex(0x202226));
  c.RoundedRect(x + 0.5, y + 0.5, w - 1, h - 1, 8.0);
  c.SetColour(palette::kSectionEdge);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Two rows of four knobs, four faders, two buttons, then a short keyboard.
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < 4; ++k) {
      const double cx = x + 26 + k * 30, cy = y + 24 + row * 30;
      c.Circle(cx, cy, 10);
      c.SetColour(Hex(0x111214));
      cairo_fill(cr);
      c.Circle(cx, cy, 7);
      c.SetColour(Hex(0x4a4d53));
      cairo_fill(cr);
      double px, py;
      // Each knob gets its own angle, from -0.6 to 0.9, and the pointer ends on the rim of the
      // cap, whose radius is also 7.
      Canvas::Polar(cx, cy, 7, -0.6 + 0.4 * k + 0.3 * row, &px, &py);
      cairo_move_to(cr, cx, cy);
      cairo_line_to(cr, px, py);
      c.SetColour(palette::kLegend);
      cairo_set_line_width(cr, 1.6);
      cairo_stroke(cr);
    }
  }
  for (int k = 0; k < 4; ++k) {
    const double fx = x + 146 + k * 22;
    c.FillRoundedRect(fx - 1.5, y + 14, 3, 44, 1.5, palette::kGroove);
    // Each cap sits 7 lower than the last; the fourth spans y + 43 to y + 51, still within the
    // groove that ends at y + 58.
    c.FillRoundedRectV(fx - 7, y + 22 + k * 7, 14, 8, 2, Hex(0x676b72), Hex(0x2d2f33));
  }
  for (int k = 0; k < 2; ++k) {
    // Placed from the right edge: at w = 258 the first button starts at 216, just clear of the
    // fourth groove, which ends at 213.5. A narrower drawing would make them collide.
    c.FillRoundedRect(x + w - 42 + k * 18, y + 18, 14, 10, 2, Hex(0x55595f));
    c.FillRoundedRect(x + w - 39 + k * 18, y + 21, 8, 2, 1, palette::kLedOn);
  }
  const double kx = x + 12, ky = y + 76, kw = w - 24, kh = h - 88;
  const int whites = 15;
  c.FillRoundedRect(kx - 2, ky - 2, kw + 4, kh + 4, 2, Hex(0x0a0a0b));
  for (int k = 0; k < whites; ++k) {
    // The half pixel at either side lets the dark bed show through as a gap of one pixel between
    // keys.
    c.FillRoundedRectV(kx + k * kw / whites + 0.5, ky, kw / whites - 1, kh, 1.5, Hex(0xf4efe4),
                       Hex(0xd9d1c0));
  }
  // Black keys are centred on the joints between white keys, so 15 white keys have 14 joints to
  // try; skipping E-F and B-C leaves 10 black keys.
  for (int k = 0; k < whites - 1; ++k) {
    const int p = k % 7;
    if (p == 2 || p == 6) continue;
    c.FillRoundedRect(kx + (k + 1) * kw / whites - 3.5, ky, 7, kh * 0.6, 1.0, Hex(0x141416));
  }
  c.Text("TAPPERLINE", x + w - 12, y + 60, Font{"Liberation Sans", 8.0, true, 1.5}, palette::kLabel,
         Align::kRight);
}

}  // namespace

Sheet MakeSplashCard(const SplashGeometry& g) {
  return MakeStrip(kSplashW, kSplashH, 1, [&](const Canvas& c, int) {
    cairo_t* cr = c.Cr();
    const double w = kSplashW, h = kSplashH;
    c.FillRoundedRect(0, 0, w, h, 9.0, Hex(0x08090a));
    c.FillRoundedRectV(1.5, 1.5, w - 3, h - 3, 8.0, Hex(0x34373c), Hex(0x222428));
    c.RoundedRect(2, 2, w - 4, h - 4, 7.5);
    c.SetColour(palette::kSectionEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    c.FillRoundedRect(18, 16, 4, 16, 1.5, palette::kAccent);
    c.Text("WELCOME TO THRUMMEL", 30, 30, Font{"Liberation Sans", 15.0, true, 2.0}, palette::kLegend);
    c.SetColour(Hex(0x000000, 0.4));
    cairo_rectangle(cr, 18, 40, w - 36, 1);
    cairo_fill(cr);

    // Everything below is placed for the dialog's fixed points, given in editor pixels.
    const double ox = g.cardX, oy = g.cardY;
    const double text = 24;
    c.Text("Choose how Thrummel answers the controllers of your MIDI keyboard.", text, 60, kBody,
           palette::kLabel);
    // Baseline shared by the whole link line: 81 - 4 + 14 = 91 on the card.
    const double linkBase = g.link1Y - oy + 14;
    c.Text("About", g.link1X - ox - 6, linkBase, kBody, palette::kLabelDim, Align::kRight);
    for (auto [lx, lw, name] :
         {std::tuple{g.link1X, g.link1W, "Tapperline"}, std::tuple{g.link2X, g.link2W, "the mappings"}}) {
      const double x0 = lx - ox;
      // The underline takes its length from the advance that Text returns, so it fits the
      // lettering whatever the font measures.
      const double adv = c.Text(name, x0 + 2, linkBase, kBodyBold, palette::kAccent);
      c.SetColour(palette::kAccent.WithAlpha(0.7));
      cairo_rectangle(cr, x0 + 2, linkBase + 2, adv, 1);
      cairo_fill(cr);
      (void)lw;
    }
    c.Text("and", g.link2X - ox - 6, linkBase, kBody, palette::kLabelDim, Align::kRight);
    c.Text("Standard: every control answers Thrummel's own controller numbers.", text, 124, kBody,
           palette::kLabel);
    c.Text("Tapperline: its knobs and faders play the filter, LFO and envelopes.", text, 141, kBody,
           palette::kLabel);
    // Centred in the gap between the buttons: (227 + 110 + 486) / 2 - 154 = 257.5. The baseline at
    // 198 keeps it below the check box, which ends at 177 on the card.
    c.Text("or", (g.button1X + kSplashButtonW + g.button2X) / 2.0 - ox, g.button1Y - oy + 28, kBody,
           palette::kLabelDim, Align::kCentre);
    c.Text("You can switch later with TAPPERLINE in the SETUP section.", text, h - 18,
           Font{"Liberation Sans", 9.5, false, 0.0}, palette::kLabelDim);
    // Placed in card pixels, so it does not follow the geometry; the second button ends at 442,
    // which leaves 36 free.
    DrawController(c, 478, 64, 258, 150);
  });
}

Sheet MakeSplashButton(const char* line1, const char* line2) {
  return MakeStrip(kSplashButtonW, kSplashButtonH, 2, [&](const Canvas& c, int i) {
    const bool down = i == 1;
    // Pressing moves the face and both lines down by 1.5 while the shadow stays, so the strip of
    // shadow below shrinks from 3 to 1.5. The face then ends at 42.5, still inside the 44 of the
    // frame, where the clip would cut it.
    const double w = kSplashButtonW, h = kSplashButtonH, dy = down ? 1.5 : 0.0;
    c.FillRoundedRect(1, 3, w - 2, h - 3, 5.0, Hex(0x000000, 0.6));
    c.FillRoundedRectV(1, 1 + dy, w - 2, h - 4, 5.0, down ? Hex(0x3a3d42) : Hex(0x5a5e65),
                       down ? Hex(0x2c2e32) : Hex(0x35383d));
    c.RoundedRect(1.5, 1.5 + dy, w - 3, h - 5, 4.5);
    c.SetColour(down ? palette::kAccent : palette::kSectionEdge.Mix(Hex(0xffffff), 0.2));
    cairo_set_line_width(c.Cr(), 1.0);
    cairo_stroke(c.Cr());
    c.Text(line1, w / 2, 19 + dy, Font{"Liberation Sans", 11.0, true, 1.2}, palette::kLegend, Align::kCentre);
    c.Text(line2, w / 2, 32 + dy, Font{"Liberation Sans", 8.5, true, 1.2}, palette::kLabelDim,
           Align::kCentre);
  });
}

Sheet MakeSplashCheck() {
  return MakeStrip(kCheckW, kCheckH, 2, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    c.FillRoundedRect(2, 3, 14, 14, 2.5, Hex(0x0b0c0d));
    c.FillRoundedRectV(3, 4, 12, 12, 2.0, Hex(0x1b1c1f), Hex(0x2c2e32));
    if (i == 1) {
      cairo_move_to(cr, 5.5, 10.0);
      cairo_line_to(cr, 8.3, 13.0);
      cairo_line_to(cr, 13.5, 6.0);
      c.SetColour(palette::kAccent);
      cairo_set_line_width(cr, 2.2);
      // Cap and join stay set on the context until MakeStrip restores it after the frame.
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    }
    c.Text("Don't show again", 21, 14.5, Font{"Liberation Sans", 10.5, false, 0.0}, palette::kLabel);
  });
}

}  // namespace art
