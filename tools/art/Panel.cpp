/*
 * Paints the static panel background in one pass and hands the finished canvas to the caller.
 * DrawPanel checks the size and runs a PanelPainter, which first verifies that the controls lie
 * inside the fixed section frames and then paints from back to front: metal, cheeks, header,
 * frames, markings, legends. Frames have fixed coordinates, while most markings and legends take
 * theirs from the control rectangles in the description. Parameter ids written into the legend
 * code therefore have to match the description, and a required control that is missing ends the
 * drawing with an exception.
 */
#include "tools/art/Panel.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/art/Palette.h"

namespace art {
namespace {

constexpr int kCheek = 14;  // width of the walnut end cheeks

// Coordinates are panel pixels with y growing downwards. The frames do not scale with the editor
// size, so a change of size or layout in the description may call for new numbers in the table
// below.
struct Section {
  double x, y, w, h;
  const char* title;
};

// Section frames, read left to right and top to bottom as a player reads the panel: the sound
// from source to output, then its modulators, then the playing controls.
const Section kSections[] = {
    {22, 52, 452, 180, "OSCILLATORS"},   {480, 52, 80, 180, "MIXER"},
    {566, 52, 224, 180, "FILTER"},       {796, 52, 249, 180, "PROGRAM"},
    {22, 238, 180, 180, "MOD ENVELOPE"}, {208, 238, 180, 180, "AMP ENVELOPE"},
    {394, 238, 210, 180, "LFO"},         {610, 238, 120, 180, "GLIDE"},
    {736, 238, 130, 180, "MASTER"},      {872, 238, 173, 180, "SETUP"},
    {22, 426, 210, 166, "CONTROLLERS"},  {238, 426, 167, 166, "PERFORMANCE"},
};

// Paints one panel and is then spent, because Paint gives its canvas away. It keeps references to
// the description and the catalogue, so both must outlive it.
class PanelPainter {
 public:
  PanelPainter(const Description& d, const Catalogue& sheets)
      : mD(d), mSheets(sheets), mC(std::make_unique<Canvas>(d.width, d.height)) {}

  // The order matters: each step paints over the ones before it, so frames must precede the wells
  // and slots drawn on them, and text comes last. Placement is checked first so that a misplaced
  // control throws before any drawing. After the move mC is null, so a second call would have no
  // canvas to draw on.
  std::unique_ptr<Canvas> Paint() {
    CheckPlacement();
    Base();
    Cheeks();
    Header();
    for (const Section& s : kSections) SectionFrame(s);
    for (const ControlInfo& c : mD.controls) Marking(c);
    Legends();
    return std::move(mC);
  }

 private:
  // Turns a missing control into an exception naming the parameter, so the legend code can use the
  // result without a null test. The class narrows the search when several controls share one
  // parameter; an empty class accepts the first one bound to it.
  const ControlInfo& Control(int id, const std::string& cls = "") const {
    const ControlInfo* c = mD.Find(id, cls);
    if (!c) throw std::runtime_error("the description has no control for parameter " + std::to_string(id));
    return *c;
  }
  Rect BoundsOf(int id, const std::string& cls = "") const { return Bounds(Control(id, cls), mSheets); }

  void Label(const std::string& text, double x, double baseline, Align align = Align::kCentre,
             const Colour& colour = palette::kLabel, Font font = palette::LabelFont()) const {
    mC->Text(text, x, baseline + 1.0, font, Hex(0x000000, 0.45), align);  // engraved: a dark rim below
    mC->Text(text, x, baseline, font, colour, align);
  }
  // The gap runs from the bottom of the control's rectangle to the text baseline, not to the top
  // of the letters.
  void LabelBelow(int id, const std::string& text, double gap = 10.0, const std::string& cls = "") const {
    const Rect r = BoundsOf(id, cls);
    Label(text, r.Cx(), r.Bottom() + gap);
  }

  // Every control sits inside one section frame, except the keyboard (on its own key bed) and
  // the version number (in the header); a control moved out of its frame would float over the
  // panel with its legend beside nothing.
  void CheckPlacement() const {
    // One frame has to contain the whole rectangle, so a control straddling two frames is rejected
    // even if each part is covered. Touching an edge counts as inside: in the MIXER frame, x 480
    // with width 80 reaches 560 and still passes.
    for (const ControlInfo& c : mD.controls) {
      if (c.cls == "Keyboard" || c.cls == "VersionLabel") continue;
      const Rect r = Bounds(c, mSheets);
      bool inside = false;
      for (const Section& s : kSections)
        inside = inside || (r.x >= s.x && r.y >= s.y && r.Right() <= s.x + s.w && r.Bottom() <= s.y + s.h);
      if (!inside)
        throw std::runtime_error("the " + c.cls + " of parameter " + std::to_string(c.param) +
                                 " lies outside every section of the panel");
    }
  }

  void Base() {
    cairo_t* cr = mC->Cr();
    const double w = mC->Width(), h = mC->Height();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0.0, palette::kPanelTop.r, palette::kPanelTop.g,
                                     palette::kPanelTop.b);
    cairo_pattern_add_color_stop_rgb(p, 1.0, palette::kPanelBottom.r, palette::kPanelBottom.g,
                                     palette::kPanelBottom.b);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Brushed-metal streaks.
    Noise n(7);
    // The row is floored so that each one-pixel-high streak fills a single pixel row instead of
    // being blurred over two. Changing the number or order of the Next calls changes which values
    // the later streaks receive.
    for (int i = 0; i < 3000; ++i) {
      const double y = std::floor(n.Next() * h), x = n.Next() * w, len = 30 + n.Next() * 260;
      const bool light = n.Next() < 0.5;
      mC->SetColour(light ? Hex(0xffffff, 0.012 + 0.02 * n.Next()) : Hex(0x000000, 0.03 + 0.04 * n.Next()));
      cairo_rectangle(cr, x, y, len, 1.0);
      cairo_fill(cr);
    }
  }

  void Cheeks() {
    cairo_t* cr = mC->Cr();
    const double h = mC->Height();
    Noise n(11);
    // Both cheeks draw from the same noise sequence, the right one continuing where the left one
    // stopped, so they do not repeat each other's grain.
    for (double x0 : {0.0, static_cast<double>(mC->Width() - kCheek)}) {
      cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x0 + kCheek, 0);
      cairo_pattern_add_color_stop_rgb(p, 0.0, 0.16, 0.09, 0.05);
      cairo_pattern_add_color_stop_rgb(p, 0.5, palette::kWoodLight.r, palette::kWoodLight.g,
                                       palette::kWoodLight.b);
      cairo_pattern_add_color_stop_rgb(p, 1.0, 0.18, 0.10, 0.06);
      cairo_rectangle(cr, x0, 0, kCheek, h);
      cairo_set_source(cr, p);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
      // Grain: long wavy lines down the cheek.
      for (int k = 0; k < 9; ++k) {
        // Lines start about 1.4 pixels apart: k = 0 at 1.5 and k = 8 at 12.7 from the cheek's left
        // edge, each plus a little jitter. The phase shifts the sine by up to about a full turn,
        // so neighbouring lines do not wave in step.
        const double base = x0 + 1.5 + k * 1.4 + n.Next() * 0.8, phase = n.Next() * 6.28;
        cairo_move_to(cr, base, 0);
        for (double y = 0; y <= h; y += 6) cairo_line_to(cr, base + 0.9 * std::sin(y / 37.0 + phase), y);
        mC->SetColour(palette::kWoodDark.WithAlpha(0.35 + 0.3 * n.Next()));
        cairo_set_line_width(cr, 0.6 + 0.5 * n.Next());
        cairo_stroke(cr);
      }
      mC->SetColour(Hex(0x000000, 0.6));
      // The dark line belongs on the side that meets the panel: the last pixel column of the left
      // cheek (x = 13) and the first one of the right cheek.
      cairo_rectangle(cr, x0 == 0.0 ? kCheek - 1.0 : x0, 0, 1.0, h);
      cairo_fill(cr);
    }
  }

  void Header() {
    const double right = mC->Width() - kCheek - 12.0;
    const Font logo{"Liberation Sans", 25.0, true, 5.0};
    mC->Text("THRUMMEL", 31, 36, logo, Hex(0x000000, 0.6));
    mC->Text("THRUMMEL", 30, 35, logo, palette::kLegend);
    // Measured rather than fixed, so the accent bar and the subtitle move along when the logo's
    // text or font changes.
    const double after = 30 + mC->TextWidth("THRUMMEL", logo) + 14;
    mC->FillRoundedRect(after, 22, 3, 14, 1.0, palette::kAccent);
    Label("MONOPHONIC ANALOGUE SYNTHESIZER", after + 10, 33, Align::kLeft, palette::kLabelDim,
          Font{"Liberation Sans", 9.0, true, 1.6});
    Label("QUILLMAR", right, 25, Align::kRight, palette::kLegend, Font{"Liberation Sans", 13.0, true, 3.5});
    // An unbound control has param -1, so searching for -1 with a class finds it by class alone.
    // Without a version control the caption is simply left out.
    if (const ControlInfo* v = mD.Find(-1, "VersionLabel")) {
      const Rect r = Bounds(*v, mSheets);
      Label("VERSION", r.x - 4, r.y + 9, Align::kRight, palette::kLabelDim, palette::SmallFont());
    }
    mC->SetColour(Hex(0x000000, 0.5));
    cairo_rectangle(mC->Cr(), kCheek, 45, mC->Width() - 2 * kCheek, 1);
    cairo_fill(mC->Cr());
    mC->SetColour(Hex(0xffffff, 0.05));
    cairo_rectangle(mC->Cr(), kCheek, 46, mC->Width() - 2 * kCheek, 1);
    cairo_fill(mC->Cr());
  }

  // Layers a shadow, the filled body, a border, a top highlight and the title with its two-tone
  // rule. The shadow reaches one pixel past each side and 2.5 below, and has to come first because
  // the body covers its middle.
  void SectionFrame(const Section& s) const {
    cairo_t* cr = mC->Cr();
    mC->FillRoundedRect(s.x - 1, s.y, s.w + 2, s.h + 2.5, 6.0, palette::kSectionShadow);
    mC->FillRoundedRectV(s.x, s.y, s.w, s.h, 5.0, palette::kSectionFill,
                         palette::kSectionFill.Mix(Hex(0x000000), 0.18));
    // The half-pixel inset centres the one-pixel stroke on pixel centres, so the straight edges
    // come out crisp and stay inside the frame that CheckPlacement tests against.
    mC->RoundedRect(s.x + 0.5, s.y + 0.5, s.w - 1, s.h - 1, 5.0);
    mC->SetColour(palette::kSectionEdge);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    mC->SetColour(Hex(0xffffff, 0.05));
    cairo_rectangle(cr, s.x + 6, s.y + 1.5, s.w - 12, 1);
    cairo_fill(cr);
    mC->FillRoundedRect(s.x + 8, s.y + 6, 3, 9, 1.0, palette::kAccent);
    Label(s.title, s.x + 16, s.y + 14.5, Align::kLeft, palette::kLegend, palette::TitleFont());
    mC->SetColour(Hex(0x000000, 0.35));
    cairo_rectangle(cr, s.x + 8, s.y + 20, s.w - 16, 1);
    cairo_fill(cr);
    mC->SetColour(Hex(0xffffff, 0.04));
    cairo_rectangle(cr, s.x + 8, s.y + 21, s.w - 16, 1);
    cairo_fill(cr);
  }

  // Markings that belong to a control's class: wells under knobs, fader slots with their scales,
  // recesses of the wheels, the display glass and the key bed.
  void Marking(const ControlInfo& c) const {
    cairo_t* cr = mC->Cr();
    const Rect r = Bounds(c, mSheets);
    if (c.cls == "IKnobMultiControl") {
      mC->Circle(r.Cx(), r.Cy() + 0.5, r.w / 2.0 + 0.5);
      mC->SetColour(Hex(0x000000, 0.35));
      cairo_fill(cr);
      // Knobs narrower than 40 pixels get the well but no end marks. The two angles lie 1.5 pi
      // apart, which is a sweep of 270 degrees.
      if (r.w >= 40) {  // end marks of the sweep
        for (double a : {-0.75 * M_PI, 0.75 * M_PI}) {
          double x, y;
          Canvas::Polar(r.Cx(), r.Cy(), r.w / 2.0 + 1.5, a, &x, &y);
          mC->Circle(x, y, 1.1);
          mC->SetColour(palette::kLabelDim);
          cairo_fill(cr);
        }
      }
    } else if (c.cls == "Fader") {
      // For a fader without w or h, Bounds returns the travel as its height, so the scale runs
      // exactly from r.y to r.y + r.h while the slot extends a few pixels past both ends.
      const double cx = r.Cx();
      mC->FillRoundedRect(cx - 3, r.y - 4, 6, r.h + 8, 3.0, Hex(0x000000, 0.8));
      mC->FillRoundedRect(cx - 2, r.y - 3, 4, r.h + 6, 2.0, palette::kGroove);
      mC->SetColour(Hex(0xffffff, 0.06));
      cairo_rectangle(cr, cx - 3, r.y + r.h + 4.5, 6, 1);
      cairo_fill(cr);
      // Eleven marks divide the travel into ten steps, with k = 0, 5 and 10 longer and brighter.
      // Rounding keeps each mark on one pixel row: from r.y 80 with a travel of 96, k = 3 falls at
      // 108.8 and is drawn at 109.
      for (int k = 0; k <= 10; ++k) {
        const double y = std::round(r.y + r.h * k / 10.0) + 0.5;
        const bool major = k % 5 == 0;
        mC->SetColour(major ? palette::kLabel : palette::kLabelDim.WithAlpha(0.8));
        // Long and short marks both end at cx - 12 and grow to the left, so they line up on the
        // side facing the slot.
        cairo_rectangle(cr, cx - 12 - (major ? 5 : 3), y - 0.5, major ? 5 : 3, 1);
        cairo_fill(cr);
      }
    } else if (c.cls == "ModWheel" || c.cls == "PitchWheel") {
      mC->FillRoundedRect(r.x - 4, r.y - 4, r.w + 8, r.h + 8, 5.0, Hex(0x000000, 0.7));
      mC->RoundedRect(r.x - 3.5, r.y - 3.5, r.w + 7, r.h + 7, 5.0);
      mC->SetColour(Hex(0xffffff, 0.08));
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
    } else if (c.cls == "ICaptionControl") {
      mC->FillRoundedRect(r.x - 1, r.y - 1, r.w + 2, r.h + 2, 3.0, Hex(0x000000, 0.7));
      mC->FillRoundedRectV(r.x, r.y, r.w, r.h, 2.5, palette::kLcdGlass, Hex(0x2a1a0a));
      // A drop-down mark at the right end.
      cairo_move_to(cr, r.Right() - 11, r.Cy() - 2);
      cairo_line_to(cr, r.Right() - 5, r.Cy() - 2);
      cairo_line_to(cr, r.Right() - 8, r.Cy() + 2);
      cairo_close_path(cr);
      mC->SetColour(palette::kLcdInk.WithAlpha(0.6));
      cairo_fill(cr);
    } else if (c.cls == "Keyboard") {
      // The bed begins 12 pixels above the keys to leave room for the felt strip, which covers y -
      // 8 to y - 1, and ends 4 pixels below them.
      mC->FillRoundedRect(r.x - 5, r.y - 12, r.w + 10, r.h + 16, 4.0, Hex(0x08090a));
      mC->FillRoundedRectV(r.x - 2, r.y - 8, r.w + 4, 7, 1.5, Hex(0x7a2320), Hex(0x4a1412));  // felt strip
      mC->SetColour(Hex(0x000000, 0.8));
      cairo_rectangle(cr, r.x, r.y - 1, r.w, r.h + 1);
      cairo_fill(cr);
    }
  }

  // Draws one glass behind both preset lines, sized as the union of their rectangles plus a
  // margin. If either control is absent there is no glass at all.
  void DisplayWindow() const {
    const ControlInfo* name = mD.Find(-1, "PresetName");
    const ControlInfo* number = mD.Find(-1, "PresetNumber");
    if (!name || !number) return;
    const Rect a = Bounds(*name, mSheets), b = Bounds(*number, mSheets);
    const double x = std::fmin(a.x, b.x) - 9, y = std::fmin(a.y, b.y) - 6;
    const double right = std::fmax(a.Right(), b.Right()) + 12, bottom = std::fmax(a.Bottom(), b.Bottom()) + 6;
    cairo_t* cr = mC->Cr();
    mC->FillRoundedRect(x - 3, y - 3, right - x + 6, bottom - y + 6, 5.0, Hex(0x050506));
    mC->FillRoundedRectV(x, y, right - x, bottom - y, 3.0, Hex(0x2a1a0b), palette::kLcdGlass);
    // Faint unlit cells, as on a real display.
    int fw = 0, fh = 0;
    // The name line's first bitmap supplies the cell size for both lines, so the name control must
    // list a bitmap, and the number line is expected to use the same frame size.
    FrameSize(mSheets, name->bitmaps.front().first, &fw, &fh);
    for (const ControlInfo* line : {name, number}) {
      for (int i = 0; i < line->numChars; ++i) {
        // The cell pitch has to equal the one in Bounds, frame width plus spacing: with frames 10
        // wide and spacing 1, cell 3 starts 33 pixels from the line's left edge. The one-pixel
        // inset keeps neighbouring cells apart.
        mC->FillRoundedRect(line->x + i * (fw + line->spacing) + 1, line->y + 1, fw - 2, fh - 2, 1.0,
                            palette::kLcdInk.WithAlpha(0.035));
      }
    }
    // A white gradient fading out at half height gives the glass its reflection. It is painted
    // after the cells so that it lies over them.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + (bottom - y) * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 0.07);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
    mC->RoundedRect(x, y, right - x, (bottom - y) * 0.5, 3.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }

  // Position names beside a slide switch (top to bottom) or an LED row.
  void SwitchPositions(int id, const std::vector<std::string>& names) const {
    // Spreads the names evenly between the two lever centres: two names land at offsets 10 and 26,
    // three at 10, 18 and 26. A single name takes the first position, which also avoids dividing
    // by n - 1 = 0.
    const Rect r = BoundsOf(id, "ISwitchControl");
    const double first = r.y + 10.0, last = r.y + 26.0;  // lever centres of the two frames
    for (size_t k = 0; k < names.size(); ++k) {
      const double n = static_cast<double>(names.size()), i = static_cast<double>(k);
      const double y = n > 1 ? first + (last - first) * i / (n - 1) : first;
      Label(names[k], r.x + 20, y + 3, Align::kLeft, palette::kLabel, palette::SmallFont());
    }
  }
  // Names go in button order, starting with button 0, and sit to the right of their buttons. The
  // list is not compared with numButtons, so a surplus name would be placed beside a position past
  // the end of the row.
  void RadioPositions(int id, const std::vector<std::string>& names) const {
    const ControlInfo& c = Control(id, "LEDRadioButton");
    for (size_t k = 0; k < names.size(); ++k) {
      const Rect b = RadioButton(c, mSheets, static_cast<int>(k));
      Label(names[k], b.Right() + 3, b.Cy() + 3, Align::kLeft, palette::kLabel, palette::SmallFont());
    }
  }

  // Positions come from the controls wherever possible, so text follows a control moved within its
  // frame. Lookups by parameter id throw when the control is missing, whereas the unbound display,
  // import and export controls are optional. The display glass comes first because it is a
  // background.
  void Legends() const {
    DisplayWindow();
    const Font small = palette::SmallFont();

    // Oscillators: a matrix of one row per oscillator and one column per function.
    const double header = 82;
    // Column titles share one baseline, and only x follows the control. A positive dx moves the
    // title right, towards the middle of a control together with the position names printed beside
    // it.
    auto column = [&](int id, const char* text, double dx = 0.0, const std::string& cls = "") {
      Label(text, BoundsOf(id, cls).Cx() + dx, header, Align::kCentre, palette::kLabel, small);
    };
    column(1, "WAVE", 10);
    column(7, "OCTAVE", 10);
    column(8, "SEMI");
    column(9, "DETUNE");
    column(4, "PWM", 12);
    column(5, "WIDTH");
    column(2, "MOD ENV");
    column(3, "LFO");
    // Controls 5 and 13 stand for their rows here: each one's vertical centre places the
    // oscillator's name and number.
    for (auto [id, digit] : {std::pair{5, "1"}, std::pair{13, "2"}}) {
      const double cy = BoundsOf(id).Cy();
      Label("OSC", 41, cy - 8, Align::kCentre, palette::kLabelDim, small);
      Label(digit, 41, cy + 10, Align::kCentre, palette::kLegend, Font{"Liberation Sans", 17.0, true, 0.0});
    }
    mC->SetColour(Hex(0x000000, 0.3));
    // Halfway between the bottom of the upper row and the top of the lower one, so the divider
    // follows when either row moves.
    const double split = (BoundsOf(5).Bottom() + BoundsOf(13).y) / 2.0;
    cairo_rectangle(mC->Cr(), 30, split, 436, 1);
    cairo_fill(mC->Cr());
    mC->SetColour(Hex(0xffffff, 0.04));
    cairo_rectangle(mC->Cr(), 30, split + 1, 436, 1);
    cairo_fill(mC->Cr());
    SwitchPositions(1, {"SAW", "SQR"});
    SwitchPositions(6, {"SAW", "SQR"});
    RadioPositions(7, {"16'", "8'", "4'", "2'"});
    RadioPositions(4, {"ENV", "MAN", "LFO"});
    RadioPositions(12, {"ENV", "MAN", "LFO"});

    // Mixer.
    LabelBelow(14, "SYNC", 11);
    LabelBelow(15, "MIX", 12);
    {
      const Rect m = BoundsOf(15);
      Label("1", m.x - 1, m.Bottom() - 1, Align::kCentre, palette::kLabelDim, small);
      Label("2", m.Right() + 1, m.Bottom() - 1, Align::kCentre, palette::kLabelDim, small);
    }

    // Filter.
    LabelBelow(16, "CUTOFF", 12);
    LabelBelow(17, "RESONANCE", 12);
    LabelBelow(19, "MOD ENV", 11);
    LabelBelow(20, "LFO", 11);
    SwitchPositions(18, {"12 dB", "24 dB"});
    {
      const Rect s = BoundsOf(18, "ISwitchControl");
      // Takes x from the switch but the baseline from control 19, with the same gap of 11 as the
      // MOD ENV label, so the two legends stand on one line.
      Label("SLOPE", s.x + 20, BoundsOf(19).Bottom() + 11);
    }

    // Program.
    {
      // Centres one legend under the pair, from the left edge of control 61 to the right edge of
      // 60; this relies on 61 being the left one.
      const Rect down = BoundsOf(61), up = BoundsOf(60);
      Label("PROGRAM", (down.x + up.Right()) / 2.0, down.Bottom() + 10, Align::kCentre, palette::kLabel,
            small);
    }
    for (auto [id, text] : {std::pair{64, "COMPARE"}, std::pair{65, "WRITE"}, std::pair{66, "STORE"},
                            std::pair{52, "RESTORE"}}) {
      const Rect r = BoundsOf(id);
      Label(text, r.Cx(), r.Bottom() + 10, Align::kCentre, palette::kLabel, small);
    }
    for (auto [cls, text] : {std::pair{"ImportButton", "IMPORT"}, std::pair{"ExportButton", "EXPORT"}}) {
      if (const ControlInfo* b = mD.Find(-1, cls)) {
        const Rect r = Bounds(*b, mSheets);
        Label(text, r.Cx(), r.Bottom() + 10, Align::kCentre, palette::kLabel, small);
      }
    }
    {
      const Rect r = BoundsOf(51);
      Label("MIDI", r.Cx(), r.Bottom() + 13, Align::kCentre, palette::kLabel, small);
    }

    // Envelopes.
    const char* stages[] = {"A", "D", "S", "R", "VEL"};
    // The envelopes use consecutive ids in stage order, 21 to 25 and 26 to 30: k = 2 puts "S"
    // under controls 23 and 28. Renumbering these parameters would put letters under the wrong
    // controls.
    for (int k = 0; k < 5; ++k) {
      for (int base : {21, 26}) {
        const Rect r = BoundsOf(base + k);
        Label(stages[k], r.Cx(), r.Bottom() + 27);
      }
    }

    // LFO.
    {
      // The class picks the LED row even if another control bound to the same parameter comes
      // earlier in the description.
      const Rect w = BoundsOf(31, "LEDRadioButton");
      Label("WAVE", w.x - 1, w.y - 6, Align::kLeft, palette::kLabel, small);
      RadioPositions(31, {"RANDOM", "TRIANGLE", "SAW"});
      LabelBelow(32, "SPEED", 11);
      LabelBelow(33, "DELAY", 11);
      const Rect s = BoundsOf(34, "ICaptionControl");
      Label("TEMPO SYNC", s.Cx(), s.y - 5, Align::kCentre, palette::kLabel, small);
      const Rect led = BoundsOf(50);
      Label("PHASE", led.Right() + 4, led.Cy() + 3, Align::kLeft, palette::kLabelDim, small);
    }

    // Glide and voice mode.
    LabelBelow(36, "TIME", 11);
    {
      const Rect m = BoundsOf(0, "LEDRadioButton");
      Label("VOICE MODE", m.x - 1, m.y - 6, Align::kLeft, palette::kLabel, small);
      RadioPositions(0, {"AUTOGLIDE", "SINGLE", "MULTI"});
    }

    // Master.
    LabelBelow(35, "LEVEL", 12);
    LabelBelow(46, "TUNE", 19);
    SwitchPositions(47, {"INT", "EXT"});
    {
      const Rect s = BoundsOf(47, "ISwitchControl");
      Label("CLOCK", s.x - 6, s.y + 21, Align::kRight, palette::kLabel, small);
    }

    // Setup.
    for (auto [id, text] : {std::pair{55, "ROTARY KNOBS"}, std::pair{56, "AUTO WRITE"},
                            std::pair{57, "KEYPAD ENTRY"}, std::pair{67, "TAPPERLINE"}}) {
      const Rect r = BoundsOf(id);
      Label(text, r.Cx(), r.Bottom() + 11, Align::kCentre, palette::kLabel, small);
    }
    // This position is fixed, near the middle of the SETUP frame (872 + 173 / 2 = 958.5) and 14
    // pixels above its bottom edge, so it has to be edited by hand if that frame moves.
    Label("SHARED BY EVERY INSTANCE", 958, 404, Align::kCentre, palette::kLabelDim, small);

    // Controllers: rows of sources, columns of destinations.
    for (auto [id, text] : {std::pair{42, "PITCH"}, std::pair{44, "FILTER"}, std::pair{40, "ENV BIAS"}}) {
      // One control per column supplies the x of its heading, and the next loop takes one per row
      // for the y of its name. Control 42 serves in both, as the PITCH column and the BREATH row.
      const Rect r = BoundsOf(id);
      Label(text, r.Cx(), r.y - 8, Align::kCentre, palette::kLabel, small);
    }
    for (auto [id, text] :
         {std::pair{42, "BREATH"}, std::pair{43, "AFTERTOUCH"}, std::pair{39, "MOD WHEEL"}}) {
      const Rect r = BoundsOf(id);
      Label(text, 32, r.Cy() + 3, Align::kLeft, palette::kLabel, small);
    }

    // Performance.
    {
      const Rect leds = BoundsOf(49, "LEDRadioButton");
      Label("OCTAVE", leds.Cx(), leds.Bottom() + 11, Align::kCentre, palette::kLabel, small);
      mC->SetColour(palette::kLabelDim);
      // A small tick above the row marks its centre, taken from the whole row's rectangle and not
      // from a particular button.
      cairo_rectangle(mC->Cr(), leds.Cx() - 0.5, leds.y - 4, 1, 2);
      cairo_fill(mC->Cr());
      const Rect pitch = BoundsOf(59), mod = BoundsOf(58);
      Label("PITCH", pitch.Cx(), pitch.y - 7, Align::kCentre, palette::kLabel, small);
      Label("MOD", mod.Cx(), mod.y - 7, Align::kCentre, palette::kLabel, small);
      const Rect bend = BoundsOf(37);
      Label("BEND", bend.Cx(), bend.Bottom() + 10, Align::kCentre, palette::kLabel, small);
      Label("RANGE", bend.Cx(), bend.Bottom() + 19, Align::kCentre, palette::kLabel, small);
    }
  }

  const Description& mD;
  const Catalogue& mSheets;
  std::unique_ptr<Canvas> mC;
};

}  // namespace

// The size is tested before the painter exists because its constructor already creates a canvas of
// that size. The caller owns the returned canvas.
std::unique_ptr<Canvas> DrawPanel(const Description& d, const Catalogue& sheets) {
  if (d.width <= 0 || d.height <= 0) throw std::runtime_error("the description gives no editor size");
  return PanelPainter(d, sheets).Paint();
}

}  // namespace art
