/*
 * Paints a still of the editor onto a copy of the panel, which itself stays unchanged. DrawPreview
 * hands the description's controls to PreviewPainter in their listed order, so a later one covers
 * an earlier one. Control chooses the drawing by class and the frame by the parameter's default,
 * with images from the shared catalogue; a sheet name absent from it makes at() throw. The splash
 * parts go on last.
 */
#include "tools/art/Preview.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/art/Keys.h"
#include "tools/art/Palette.h"
#include "tools/art/Splash.h"

namespace art {
namespace {

// Rounds v to the nearest frame and clamps the result: with 4 frames, v = 0.5 gives 1.5 + 0.5 = 2,
// and v = 1 gives 3.
int FrameFor(int frames, double v) {
  const int f = static_cast<int>((frames - 1) * v + 0.5);
  return f < 0 ? 0 : (f >= frames ? frames - 1 : f);
}

class PreviewPainter {
 public:
  PreviewPainter(const Description& d, const Catalogue& sheets, Canvas& out)
      : mD(d), mSheets(sheets), mOut(out) {}

  void Control(const ControlInfo& c) {
    if (c.cls == "Keyboard") return Keyboard(c);
    if (c.cls == "ICaptionControl") return Caption(c);
    if (c.bitmaps.empty()) return;
    const Sheet& s = mSheets.at(c.bitmaps.front().first);
    const double v = Value(c.param);
    if (c.cls == "PresetName") return Line(c, s, "Thrummel Bass");
    if (c.cls == "PresetNumber") return Line(c, s, "00");
    if (c.cls == "VersionLabel") return Line(c, s, "2.3.1");
    if (c.cls == "LCDText") return;
    if (c.cls == "Fader") {
      // v = 0 puts the cap's centre at the bottom of the travel. With y 100, length 80 and v 0.25,
      // p is 160; a cap 21 high lands at 149.5, cut to 149.
      const double p = c.y + c.length - c.length * v;
      mOut.BlitFrame(*s.canvas, 1, 0, c.x, std::trunc(std::trunc(p) - 0.5 * s.FrameHeight()));
      return;
    }
    if (c.cls == "LEDRadioButton") {
      const int active = FrameFor(c.numButtons, v);
      for (int i = 0; i < c.numButtons; ++i) {
        const Rect b = RadioButton(c, mSheets, i);
        mOut.BlitFrame(*s.canvas, s.frames, i == active ? 2 : 0, b.x, b.y);
      }
      return;
    }
    int frame = FrameFor(s.frames, v);
    // From here on, some classes replace the frame that the value gave.
    if (c.cls == "ToggleButton") frame = v > 0.5 ? 2 : 0;
    if (c.cls == "PushButton" || c.cls == "PresetButton" || c.cls == "ImportButton" ||
        c.cls == "ExportButton" || c.cls == "RestoreButton")
      frame = 0;
    if (c.cls == "MidiIndicator") frame = 1;
    if (c.cls == "PhaseIndicator") frame = 2;
    mOut.BlitFrame(*s.canvas, s.frames, frame, c.x, c.y);
  }

 private:
  double Value(int id) const {
    auto it = mD.params.find(id);
    return it == mD.params.end() ? 0.0 : it->second.DefaultNormalised();
  }

  void Line(const ControlInfo& c, const Sheet& font, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      // Frames count from 1 at the space: '0' is 48, so frame 17, blitted as index 16. Skipped
      // characters still take up their cell, since x comes from i.
      const int frame = static_cast<unsigned char>(text[i]) - 31;
      if (text[i] == ' ' || frame < 1 || frame > font.frames) continue;
      const double x = c.x + static_cast<double>(i) * (font.FrameWidth() + c.spacing);
      mOut.BlitFrame(*font.canvas, font.frames, frame - 1, x, c.y);
    }
  }

  void Caption(const ControlInfo& c) {
    auto it = mD.params.find(c.param);
    if (it == mD.params.end()) return;
    const ParamInfo& p = it->second;
    auto t = p.texts.find(p.def);
    const std::string text = t == p.texts.end() ? std::to_string(static_cast<int>(p.def)) : t->second;
    // The editor draws a text style's size in points, three quarters of it in pixels.
    mOut.Text(text, c.x + c.w / 2.0, c.y + c.h / 2.0 + 4.5, Font{"Liberation Sans", 12.0, true, 0.0},
              palette::kLcdInk, Align::kCentre);
  }

  // The keyboard's layout: white keys side by side, black keys at fixed offsets into their left
  // neighbour, as the editor lays them out; two keys are shown pressed.
  void Keyboard(const ControlInfo& c) {
    // The bitmap order matters: 0 to 6 are the white keys from C to B, 7 the last one, 8 the black
    // key, 9 the pressed overlay, 10 to 13 the shadows.
    auto sheet = [&](size_t i) -> const Sheet& { return mSheets.at(c.bitmaps.at(i).first); };
    // Seven twelfths of the keys (truncated) are white, then the top C: 49 keys give 29 white.
    const int keys = c.keys;
    const int whites = static_cast<int>(keys - keys * 0.4166666666666667);
    double x = c.x;
    struct Black {
      double x;
      int white;
    };
    std::vector<Black> blacks;
    for (int i = 0; i < whites; ++i) {
      const int p = i % 7;
      const bool pressed = i == 9;
      mOut.BlitFrame(*sheet(static_cast<size_t>(p)).canvas, 2, pressed ? 1 : 0, x, c.y);
      if (pressed) mOut.BlitFrame(*sheet(9).canvas, 1, 0, x, c.y);
      // E and B (p = 2 and 6) have no black key after them. The others wait until the white keys
      // are down, so that no white key is painted over them.
      if (p != 2 && p != 6) blacks.push_back({x + (p == 0 || p == 3 ? 13 : (p == 4 ? 15 : 18)), i});
      x += kWhiteKeyW;
    }
    mOut.BlitFrame(*sheet(7).canvas, 2, 0, x, c.y);
    for (int k = 0; k < static_cast<int>(blacks.size()); ++k) {
      const bool pressed = k == 8;
      // Lit means that the white key to the right is the pressed one, number 9: this picks k = 6,
      // on white 8, which takes shadow 12. The pressed k = 8 sits on white 11 and takes shadow 11.
      const bool lit =
          blacks[static_cast<size_t>(k)].white + 1 == 9 && (k % 5 == 0 || k % 5 == 1 || k % 5 == 3);
      const size_t shadow = pressed ? (lit ? 10 : 11) : (lit ? 12 : 13);
      const double bx = blacks[static_cast<size_t>(k)].x;
      mOut.BlitFrame(*sheet(shadow).canvas, 1, 0, bx, c.y);
      mOut.BlitFrame(*sheet(8).canvas, 2, pressed ? 1 : 0, bx, c.y);
    }
  }

  const Description& mD;
  const Catalogue& mSheets;
  Canvas& mOut;
};

}  // namespace

std::unique_ptr<Canvas> DrawPreview(const Description& d, const Catalogue& sheets, const Canvas& panel,
                                    bool splash) {
  auto out = std::make_unique<Canvas>(panel.Width(), panel.Height());
  out->Blit(panel, 0, 0);
  PreviewPainter painter(d, sheets, *out);
  for (const ControlInfo& c : d.controls) painter.Control(c);
  if (splash) {
    const SplashGeometry g;
    out->Blit(*sheets.at("splash_bg.png").canvas, g.cardX, g.cardY);
    // The card goes down first because these lie on it; frame 0 shows the buttons up and the box
    // clear.
    out->BlitFrame(*sheets.at("splash_mapping_original.png").canvas, 2, 0, g.button1X, g.button1Y);
    out->BlitFrame(*sheets.at("splash_mapping_tapperline.png").canvas, 2, 0, g.button2X, g.button2Y);
    out->BlitFrame(*sheets.at("splash_disable.png").canvas, 2, 0, g.checkX, g.checkY);
  }
  return out;
}

}  // namespace art
