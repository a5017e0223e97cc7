// The art generator's images: frames in the order the controls pick them, and the display's
// characters in the frames the display reads them from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <stdexcept>

#include "tools/art/Controls.h"
#include "tools/art/Panel.h"
#include "tools/art/Keys.h"
#include "tools/art/Lettering.h"
#include "tools/art/Splash.h"

// fontconfig keeps a few matched patterns for the life of the process, out of LeakSanitizer's
// sight; the generator releases them when it ends, these tests leave them be.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

struct Ink {
  double amount = 0;    // summed alpha, in pixels
  double x = 0, y = 0;  // centroid within the frame
};

// Ink of one frame of a vertical strip; with cream set, only near-white pixels count.
Ink InkOf(const art::Sheet& s, int frame, bool cream = false) {
  cairo_surface_t* surf = s.canvas->Surface();
  cairo_surface_flush(surf);
  const unsigned char* data = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  const int fw = s.FrameWidth(), fh = s.FrameHeight();
  Ink ink;
  for (int y = 0; y < fh; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + (frame * fh + y) * stride);
    for (int x = 0; x < fw; ++x) {
      const uint32_t p = row[x];
      const double a = ((p >> 24) & 0xff) / 255.0;
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      const double w = cream ? ((r > 200 && g > 190 && b > 160 && a > 0.9) ? 1.0 : 0.0) : a;
      ink.amount += w;
      ink.x += w * (x + 0.5);
      ink.y += w * (y + 0.5);
    }
  }
  if (ink.amount > 0) {
    ink.x /= ink.amount;
    ink.y /= ink.amount;
  }
  return ink;
}

TEST(ArtStrips, HaveTheFrameCountsAndSizesTheDescriptionGivesThem) {
  struct Case {
    const char* name;
    art::Sheet sheet;
    int frames, w, h;
  };
  Case cases[] = {
      {"large knob", art::MakeKnob(56, false), 128, 56, 56},
      {"bipolar knob", art::MakeKnob(42, true), 128, 42, 42},
      {"wheel", art::MakeWheel(), 65, 24, 84},
      {"fader cap", art::MakeFaderCap(), 1, 22, 30},
      {"slide switch", art::MakeSlideSwitch(), 2, 20, 40},
      {"radio LED", art::MakeRadioLed(), 3, 14, 14},
      {"phase LED", art::MakeIndicatorLed(3), 3, 12, 12},
      {"LED button", art::MakeButton(art::ButtonFace::kLed), 3, 32, 18},
      {"arrow button", art::MakeButton(art::ButtonFace::kUp), 2, 24, 18},
      {"display font", art::MakeLcdFont(), 96, 10, 16},
      {"white key", art::MakeWhiteKey(false), 2, 22, 150},
      {"black key", art::MakeBlackKey(), 2, 14, 94},
      {"black key shadow", art::MakeBlackKeyShadow(false, false), 1, 21, 100},
      {"dialog card", art::MakeSplashCard(art::SplashGeometry()), 1, 759, 262},
      {"dialog button", art::MakeSplashButton("A", "B"), 2, 110, 44},
      {"dialog check box", art::MakeSplashCheck(), 2, 120, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sheet.frames, c.frames);
    EXPECT_EQ(c.sheet.FrameWidth(), c.w);
    EXPECT_EQ(c.sheet.FrameHeight(), c.h);
    EXPECT_EQ(c.sheet.canvas->Height(), c.h * c.frames);
  }
}

TEST(ArtStrips, KnobPointersTurnClockwiseFromLowerLeftOverTheTopToLowerRight) {
  const art::Sheet knob = art::MakeKnob(56, false);
  const double centre = 28.0;
  struct Case {
    int frame;
    int side;  // -1 left of the centre, 0 on it, +1 right
    bool below;
  };
  const Case cases[] = {{0, -1, true}, {42, -1, false}, {64, 0, false}, {85, 1, false}, {127, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    const Ink pointer = InkOf(knob, c.frame, true);
    ASSERT_GT(pointer.amount, 10.0);
    if (c.side == 0) {
      EXPECT_NEAR(pointer.x, centre, 1.5);
    } else {
      EXPECT_EQ(pointer.x > centre, c.side > 0) << pointer.x;
    }
    EXPECT_EQ(pointer.y > centre, c.below) << pointer.y;
  }
}

TEST(ArtStrips, TheDisplayFontHoldsCharacterKPlus31InFrameK) {
  const art::Sheet font = art::MakeLcdFont();
  // Frame k (from 1) is index k - 1, so character c sits at index c - 32.
  auto index = [](char c) { return static_cast<int>(c) - 32; };
  EXPECT_EQ(InkOf(font, index(' ')).amount, 0.0);
  EXPECT_EQ(InkOf(font, 95).amount, 0.0);  // DEL, frame 96
  struct Case {
    char c;
    bool low;  // ink in the lower half of the cell
  };
  const Case cases[] = {{'_', true}, {'.', true}, {',', true}, {'^', false}, {'\'', false}, {'`', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.c));
    const Ink ink = InkOf(font, index(c.c));
    ASSERT_GT(ink.amount, 1.0);
    EXPECT_EQ(ink.y > 8.0, c.low) << ink.y;
  }
  EXPECT_GT(InkOf(font, index('M')).amount, 2.0 * InkOf(font, index('.')).amount);
}

TEST(ArtStrips, LitFramesAreBrighterThanDarkOnes) {
  // The MIDI LED shows frame 1 while active; the phase LED lays frame 1 over frame 3.
  const art::Sheet midi = art::MakeIndicatorLed(2);
  const art::Sheet radio = art::MakeRadioLed();
  auto brightness = [](const art::Sheet& s, int frame) {
    cairo_surface_t* surf = s.canvas->Surface();
    cairo_surface_flush(surf);
    const unsigned char* data = cairo_image_surface_get_data(surf);
    const int stride = cairo_image_surface_get_stride(surf);
    double sum = 0;
    for (int y = 0; y < s.FrameHeight(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + (frame * s.FrameHeight() + y) * stride);
      for (int x = 0; x < s.FrameWidth(); ++x) sum += (row[x] >> 16) & 0xff;
    }
    return sum;
  };
  EXPECT_GT(brightness(midi, 0), 1.5 * brightness(midi, 1));
  EXPECT_GT(brightness(radio, 2), 1.5 * brightness(radio, 0));  // on against off
  EXPECT_GT(brightness(radio, 0), brightness(radio, 1));        // off against pushed
}

TEST(ArtPanel, DrawsAroundTheShippedDescription) {
  const art::Description d = art::ReadDescription(THRUMMEL_DESCRIPTION);
  art::Catalogue sheets;
  for (const art::ControlInfo& c : d.controls)
    for (const auto& bitmap : c.bitmaps) sheets.emplace(bitmap.first, art::MakeKnob(8, false));
  // Frame sizes matter for the placement check, so the real sheets stand in where they exist.
  sheets["knob_large.png"] = art::MakeKnob(56, false);
  sheets["knob_medium.png"] = art::MakeKnob(42, false);
  sheets["knob_medium_bipolar.png"] = art::MakeKnob(42, true);
  sheets["knob_small.png"] = art::MakeKnob(30, false);
  sheets["fader_cap.png"] = art::MakeFaderCap();
  sheets["switch_2.png"] = art::MakeSlideSwitch();
  sheets["led_radio.png"] = art::MakeRadioLed();
  sheets["wheel.png"] = art::MakeWheel();
  sheets["lcd_font.png"] = art::MakeLcdFont();
  sheets["lcd_font_small.png"] = art::MakePanelFont();
  std::unique_ptr<art::Canvas> panel;
  ASSERT_NO_THROW(panel = art::DrawPanel(d, sheets));
  EXPECT_EQ(panel->Width(), d.width);
  EXPECT_EQ(panel->Height(), d.height);
}

TEST(ArtPanel, RefusesAControlOutsideEverySection) {
  art::Description d;
  d.width = 1067;
  d.height = 600;
  d.background = "background.png";
  art::ControlInfo knob;
  knob.cls = "IKnobMultiControl";
  knob.x = 466;  // across the gap between the oscillator and mixer frames
  knob.y = 100;
  knob.param = 15;
  knob.bitmaps = {{"knob_small.png", 128}};
  d.controls.push_back(knob);
  art::Catalogue sheets;
  sheets["knob_small.png"] = art::MakeKnob(30, false);
  try {
    art::DrawPanel(d, sheets);
    FAIL() << "drew a panel with a control outside every section";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the IKnobMultiControl of parameter 15 lies outside every section of the panel");
  }
}

}  // namespace
