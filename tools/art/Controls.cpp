/*
 * Draws the frame strips for knobs, wheel, fader cap, switch, LEDs and buttons. Each Make function
 * hands MakeStrip a frame size, a frame count and a callback, which turns the frame index into a
 * value or state and paints that one frame, partly through shared helpers for knob, LED and button
 * face. Painting goes from back to front, since later layers are meant to cover or tint earlier
 * ones.
 */
#include "tools/art/Controls.h"

#include <cmath>

#include "tools/art/Palette.h"

namespace art {
namespace {

constexpr double kPi = M_PI;
constexpr double kSweep = 0.75 * kPi;  // the knobs turn from -135 to +135 degrees

// Dial angle (clockwise from twelve o'clock) to cairo's angle (clockwise from three o'clock).
double CairoAngle(double dial) { return dial - kPi / 2.0; }

// The inner circle, of radius r * 0.1, is offset by (fx, fy), which moves the inner colour:
// negative values take it up and left.
void RadialFill(const Canvas& c, double cx, double cy, double r, const Colour& inner, const Colour& outer,
                double fx, double fy) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx + fx, cy + fy, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0.0, inner.r, inner.g, inner.b, inner.a);
  cairo_pattern_add_color_stop_rgba(p, 1.0, outer.r, outer.g, outer.b, outer.a);
  c.Circle(cx, cy, r);
  cairo_set_source(c.Cr(), p);
  cairo_fill(c.Cr());
  cairo_pattern_destroy(p);
}

void DrawKnobFrame(const Canvas& c, int size, bool bipolar, double t) {
  cairo_t* cr = c.Cr();
  const double s = size;
  const double cx = s / 2.0, cy = s / 2.0;
  const double ringW = size >= 50 ? 3.5 : (size >= 40 ? 3.0 : 2.4);
  // ringR is the middle of the stroke, so half the width and one pixel of margin come off: size 56
  // gives 28 - 1.75 - 1 = 25.25, with the outer edge at 27.
  const double ringR = s / 2.0 - ringW / 2.0 - 1.0;
  const double angle = -kSweep + 2.0 * kSweep * t;
  // The bipolar rest position is frame 64 of 0..127, not the exact middle: -135 + 270 * 64 / 127
  // is about +1.1 degrees. At that frame angle equals zero and no arc is lit.
  const double zero = bipolar ? -kSweep + 2.0 * kSweep * (64.0 / 127.0) : -kSweep;

  // Value ring: a groove over the whole sweep, lit from the rest position to the value.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, ringW);
  c.SetColour(palette::kGroove);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, ringR, CairoAngle(-kSweep), CairoAngle(kSweep));
  cairo_stroke(cr);
  // cairo_arc runs towards larger angles, so the ends are sorted; unsorted, a bipolar value left
  // of the rest position would light the way round the far side.
  const double from = std::fmin(zero, angle), to = std::fmax(zero, angle);
  // One frame step is about 0.037 radians, so this skips just the rest frame, where round caps
  // would still paint a dot.
  if (to - from > 0.01) {
    c.SetColour(palette::kAccent.WithAlpha(0.25));
    cairo_set_line_width(cr, ringW + 1.6);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, ringR, CairoAngle(from), CairoAngle(to));
    cairo_stroke(cr);
    c.SetColour(palette::kAccent);
    cairo_set_line_width(cr, ringW * 0.7);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, ringR, CairoAngle(from), CairoAngle(to));
    cairo_stroke(cr);
  }
  if (bipolar) {  // the centre mark of a bipolar ring
    double x0, y0, x1, y1;
    Canvas::Polar(cx, cy, ringR - ringW / 2.0, zero, &x0, &y0);
    Canvas::Polar(cx, cy, ringR + ringW / 2.0, zero, &x1, &y1);
    c.SetColour(palette::kLegend.WithAlpha(0.8));
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
  }

  // Body: shadow, ribbed skirt, cap, pointer. The light stays top left while the knob turns.
  const double body = ringR - ringW / 2.0 - 2.2;
  c.Circle(cx + 0.6, cy + 1.4, body + 0.6);
  c.SetColour(Hex(0x000000, 0.55));
  cairo_fill(cr);
  RadialFill(c, cx, cy, body, Hex(0x3d4046), Hex(0x151618), -body * 0.35, -body * 0.45);
  const int ribs = size >= 50 ? 36 : 28;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int k = 0; k < ribs; ++k) {
    // Ribs are spaced from angle, so they turn with the pointer.
    const double a = angle + 2.0 * kPi * k / ribs;
    double x0, y0, x1, y1;
    Canvas::Polar(cx, cy, body * 0.80, a, &x0, &y0);
    Canvas::Polar(cx, cy, body - 0.4, a, &x1, &y1);
    // The maximum is at a = -pi/4, top left, where the opacity is 0.05 + 0.18 = 0.23; on the
    // opposite side it falls to 0.05.
    const double light = 0.5 + 0.5 * std::cos(a + kPi / 4.0);  // ribs facing the light are brighter
    c.SetColour(Hex(0x9aa0a8, 0.05 + 0.18 * light));
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
  }
  const double cap = body * 0.74;
  c.Circle(cx, cy, cap + 0.8);
  c.SetColour(Hex(0x0b0c0d, 0.8));
  cairo_fill(cr);
  {
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - cap, cy - cap, cx + cap, cy + cap);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 0.42, 0.43, 0.46);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.14, 0.15, 0.16);
    c.Circle(cx, cy, cap);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  RadialFill(c, cx - cap * 0.3, cy - cap * 0.35, cap * 0.7, Hex(0xffffff, 0.16), Hex(0xffffff, 0.0), 0, 0);

  double px0, py0, px1, py1;
  Canvas::Polar(cx, cy, cap * 0.22, angle, &px0, &py0);
  Canvas::Polar(cx, cy, body - 0.8, angle, &px1, &py1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, size >= 50 ? 3.6 : 3.0);
  // The wider dark stroke goes first and remains as an outline around the cream one. The strip
  // test finds the pointer by its near-white pixels, so the cream must stay that bright.
  c.SetColour(Hex(0x000000, 0.6));
  cairo_move_to(cr, px0, py0);
  cairo_line_to(cr, px1, py1);
  cairo_stroke(cr);
  cairo_set_line_width(cr, size >= 50 ? 2.2 : 1.8);
  c.SetColour(Hex(0xf3ead6));
  cairo_move_to(cr, px0, py0);
  cairo_line_to(cr, px1, py1);
  cairo_stroke(cr);
}

// lit goes from 0 to 1 and blends the off colours into the lit ones. pushed darkens the off colour
// alone, so it makes no difference at lit = 1.
void DrawLed(const Canvas& c, double cx, double cy, double r, double lit, bool pushed) {
  cairo_t* cr = c.Cr();
  RadialFill(c, cx, cy, r + 1.6, Hex(0x050505), Hex(0x2a2c2f), 0, r * 0.8);  // bezel, lit from above
  c.Circle(cx, cy, r + 0.3);
  c.SetColour(Hex(0x000000, 0.9));
  cairo_fill(cr);
  const Colour off = pushed ? palette::kLedOff.Mix(Hex(0x000000), 0.4) : palette::kLedOff;
  const Colour inner = off.Mix(palette::kLedHot, lit);
  const Colour outer = Hex(0x24150c).Mix(palette::kAccentDeep, lit);
  RadialFill(c, cx, cy, r, inner, outer, -r * 0.2, -r * 0.2);
  if (lit > 0.0) {
    // The glow ends at r + 1.6 with zero opacity. The callers' frames leave room for it: 4.4 + 1.6
    // = 6 fits the 7 pixels from centre to edge of the 14-pixel frame.
    RadialFill(c, cx, cy, r + 1.6, palette::kLedOn.WithAlpha(0.45 * lit), palette::kLedOn.WithAlpha(0.0), 0,
               0);
  }
  RadialFill(c, cx - r * 0.35, cy - r * 0.4, r * 0.45, Hex(0xffffff, 0.45), Hex(0xffffff, 0.0), 0, 0);
}

void DrawButtonFace(const Canvas& c, double w, double h, bool pushed) {
  // A pushed face sits one pixel lower while the shadow stays, so less shadow shows: with h = 18
  // the face ends at 16 or 17 and the shadow at 18.
  const double y = pushed ? 1.5 : 0.5;
  c.FillRoundedRect(1.0, 2.0, w - 2.0, h - 2.0, 3.0, Hex(0x000000, 0.55));  // shadow below the face
  if (pushed) {
    c.FillRoundedRectV(1.0, y, w - 2.0, h - 2.5, 3.0, Hex(0x2f3236), Hex(0x3a3d42));
  } else {
    c.FillRoundedRectV(1.0, y, w - 2.0, h - 2.5, 3.0, Hex(0x575b62), Hex(0x34373c));
    c.RoundedRect(1.5, y + 0.5, w - 3.0, h - 3.5, 2.5);
    c.SetColour(Hex(0xffffff, 0.12));
    cairo_set_line_width(c.Cr(), 1.0);
    cairo_stroke(c.Cr());
  }
  c.RoundedRect(1.0, y, w - 2.0, h - 2.5, 3.0);
  c.SetColour(Hex(0x0d0e10, 0.9));
  cairo_set_line_width(c.Cr(), 0.8);
  cairo_stroke(c.Cr());
}

}  // namespace

Sheet MakeKnob(int size, bool bipolar) {
  return MakeStrip(size, size, kKnobFrames, [&](const Canvas& c, int i) {
    // Dividing by the last index makes the first frame exactly 0 and the last exactly 1.
    DrawKnobFrame(c, size, bipolar, static_cast<double>(i) / (kKnobFrames - 1));
  });
}

Sheet MakeWheel() {
  constexpr int kW = 24, kH = 84;
  return MakeStrip(kW, kH, kWheelFrames, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    const double t = static_cast<double>(i) / (kWheelFrames - 1);
    c.FillRoundedRect(0, 0, kW, kH, 4.0, Hex(0x0b0c0d));
    // The cylinder: dark where it turns away at the top and bottom, bright in the middle.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 3, 0, kH - 3);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 0.07, 0.07, 0.08);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 0.30, 0.31, 0.33);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.06, 0.06, 0.07);
    c.RoundedRect(3, 3, kW - 6, kH - 6, 2.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    const double cy = kH / 2.0, radius = (kH - 6) / 2.0;
    // t = 0 turns the mark to +60 degrees, below the centre, and t = 1 to -60, above it: its y
    // goes from about 75.8 up to 8.2.
    const double turn = (0.5 - t) * (2.0 * kPi / 3.0);  // +-60 degrees over the travel
    for (int k = -20; k <= 20; ++k) {
      const double a = turn + k * (kPi / 20.0);
      // Ridges lie 9 degrees apart all around the cylinder, and those past about 83 degrees are
      // dropped. Otherwise sin would fold the rear ones onto the front, and cos would make their
      // opacity negative.
      if (std::fabs(a) > 1.45) continue;
      const double y = cy + radius * std::sin(a);
      const double face = std::cos(a);
      c.SetColour(Hex(0x000000, 0.55 * face));
      cairo_rectangle(cr, 4, y - 0.5, kW - 8, 1.0);
      cairo_fill(cr);
      c.SetColour(Hex(0xffffff, 0.10 * face));
      cairo_rectangle(cr, 4, y + 0.5, kW - 8, 0.8);
      cairo_fill(cr);
    }
    const double my = cy + radius * std::sin(turn);
    // The mark is foreshortened like the ridges: 3 pixels high in the middle, 1.5 at 60 degrees.
    const double mh = 3.0 * std::cos(turn);
    c.SetColour(palette::kAccent);
    cairo_rectangle(cr, 4, my - mh / 2.0, kW - 8, mh);
    cairo_fill(cr);
    c.RoundedRect(3.5, 3.5, kW - 7, kH - 7, 2.0);
    c.SetColour(Hex(0x000000, 0.8));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  });
}

Sheet MakeFaderCap() {
  constexpr int kW = 22, kH = 30;
  return MakeStrip(kW, kH, 1, [&](const Canvas& c, int) {
    cairo_t* cr = c.Cr();
    c.FillRoundedRect(1.5, 2.5, kW - 2, kH - 3, 3.0, Hex(0x000000, 0.6));
    c.FillRoundedRectV(1, 1, kW - 2, kH - 3, 3.0, Hex(0x62666d), Hex(0x2a2c30));
    for (int k = 0; k < 4; ++k) {  // grip ridges above and below the index line
      // The ridges start at 4, 6, 8, 10 and at 19, 21, 23, 25, which leaves 14 to 16 free for the
      // index line.
      for (double base : {4.0, 19.0}) {
        const double y = base + k * 2.0;
        c.SetColour(Hex(0x000000, 0.45));
        cairo_rectangle(cr, 3, y, kW - 6, 0.8);
        cairo_fill(cr);
        c.SetColour(Hex(0xffffff, 0.10));
        cairo_rectangle(cr, 3, y + 0.8, kW - 6, 0.6);
        cairo_fill(cr);
      }
    }
    c.SetColour(Hex(0xf3ead6));
    cairo_rectangle(cr, 2, kH / 2.0 - 1.0, kW - 4, 2.0);
    cairo_fill(cr);
    c.RoundedRect(1, 1, kW - 2, kH - 3, 3.0);
    c.SetColour(Hex(0x0b0c0d));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  });
}

Sheet MakeSlideSwitch() {
  constexpr int kW = 20, kH = 40;
  return MakeStrip(kW, kH, 2, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    // Two offset translucent layers make a soft shadow. It reaches 19.5 by 39.5, which is why the
    // body takes up 16 by 36 of the 20 by 40 frame.
    c.FillRoundedRect(2.5, 2.5, 17, 37, 3.5, Hex(0x000000, 0.25));
    c.FillRoundedRect(3.0, 3.0, 16, 36, 3.0, Hex(0x000000, 0.35));
    c.FillRoundedRectV(0, 0, 16, 36, 3.0, Hex(0x42454b), Hex(0x26282c));
    c.FillRoundedRect(6, 4, 4, 28, 2.0, palette::kGroove);
    // The lever is the one part that differs between the frames: its top is at 3 in frame 0 and at
    // 19 in frame 1.
    const double ly = i == 0 ? 3.0 : 19.0;
    c.FillRoundedRect(2.6, ly + 1.2, 12, 14, 2.0, Hex(0x000000, 0.5));
    c.FillRoundedRectV(2, ly, 12, 14, 2.0, Hex(0xd4d0c6), Hex(0x77766f));
    for (int k = 0; k < 3; ++k) {
      c.SetColour(Hex(0x000000, 0.35));
      cairo_rectangle(cr, 4, ly + 4 + k * 2.5, 8, 0.8);
      cairo_fill(cr);
    }
    c.RoundedRect(2, ly, 12, 14, 2.0);
    c.SetColour(Hex(0x1a1a1a));
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
  });
}

// Frame 0 is off, frame 1 pushed but unlit, frame 2 lit.
Sheet MakeRadioLed() {
  return MakeStrip(14, 14, 3,
                   [&](const Canvas& c, int i) { DrawLed(c, 7.0, 7.0, 4.4, i == 2 ? 1.0 : 0.0, i == 1); });
}

Sheet MakeIndicatorLed(int frames) {
  return MakeStrip(12, 12, frames, [&](const Canvas& c, int i) {
    // Brightness falls over the strip: three frames give 1, 0.5 and 0. A single frame is fully
    // lit, and the check on frames avoids dividing by zero.
    const double lit = frames > 1 ? 1.0 - static_cast<double>(i) / (frames - 1) : 1.0;
    DrawLed(c, 6.0, 6.0, 3.8, lit, false);
  });
}

// Arrows are narrower, and the LED face has a third frame for its lit state; frame 1 is the pushed
// one for each face.
Sheet MakeButton(ButtonFace face) {
  const bool arrow = face == ButtonFace::kUp || face == ButtonFace::kDown;
  const int w = arrow ? 24 : 32, h = 18;
  const int frames = face == ButtonFace::kLed ? 3 : 2;
  return MakeStrip(w, h, frames, [&](const Canvas& c, int i) {
    cairo_t* cr = c.Cr();
    const bool pushed = i == 1;
    DrawButtonFace(c, w, h, pushed);
    // The symbol moves down by the same pixel as the pushed face.
    const double dy = pushed ? 1.0 : 0.0;
    if (face == ButtonFace::kLed) {
      const double lit = i == 2 ? 1.0 : 0.0;
      c.FillRoundedRect(w / 2.0 - 7, 6.5 + dy, 14, 3.6, 1.5, Hex(0x000000, 0.8));
      c.FillRoundedRect(w / 2.0 - 6.2, 7.0 + dy, 12.4, 2.6, 1.2, palette::kLedOff.Mix(palette::kLedOn, lit));
      if (lit > 0.0) {
        // The glow is translucent and tints the lens, so it has to come after it.
        c.FillRoundedRect(w / 2.0 - 9, 4.5 + dy, 18, 7.6, 3.5, palette::kLedOn.WithAlpha(0.28));
        c.FillRoundedRect(w / 2.0 - 4, 7.4 + dy, 8, 1.0, 0.5, palette::kLedHot.WithAlpha(0.9));
      }
    } else if (arrow) {
      const double cx = w / 2.0, cy = 8.0 + dy;
      // The triangle's tip is at cx + 3.5 for kUp, so it points right; kDown mirrors it to the
      // left.
      const double dir = face == ButtonFace::kUp ? 1.0 : -1.0;
      cairo_move_to(cr, cx + dir * 3.5, cy);
      cairo_line_to(cr, cx - dir * 2.5, cy - 4.0);
      cairo_line_to(cr, cx - dir * 2.5, cy + 4.0);
      cairo_close_path(cr);
      c.SetColour(palette::kLegend.WithAlpha(pushed ? 0.7 : 0.95));
      cairo_fill(cr);
    }
  });
}

}  // namespace art
