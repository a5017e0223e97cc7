// thrummel_art: draws every image of the editor into a folder, at build time.
//
//   thrummel_art DESCRIPTION.xml OUTPUT_FOLDER [--preview FILE.png] [--preview-splash FILE.png]
//
// The control images come first; the background is then drawn around the controls that the
// description places. A preview shows the whole editor at its defaults, with or without the
// first-use dialog on top.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/art/Controls.h"
#include "tools/art/Description.h"
#include "tools/art/Keys.h"
#include "tools/art/Lettering.h"
#include "tools/art/Panel.h"
#include "tools/art/Preview.h"
#include "tools/art/Splash.h"

namespace {

art::Catalogue DrawSheets() {
  using namespace art;
  Catalogue s;
  s["knob_large.png"] = MakeKnob(56, false);
  s["knob_medium.png"] = MakeKnob(42, false);
  s["knob_medium_bipolar.png"] = MakeKnob(42, true);
  s["knob_small.png"] = MakeKnob(30, false);
  s["wheel.png"] = MakeWheel();
  s["fader_cap.png"] = MakeFaderCap();
  s["switch_2.png"] = MakeSlideSwitch();
  s["led_radio.png"] = MakeRadioLed();
  s["led_midi.png"] = MakeIndicatorLed(2);
  s["led_phase.png"] = MakeIndicatorLed(3);
  s["button.png"] = MakeButton(ButtonFace::kPlain);
  s["button_led.png"] = MakeButton(ButtonFace::kLed);
  s["button_up.png"] = MakeButton(ButtonFace::kUp);
  s["button_down.png"] = MakeButton(ButtonFace::kDown);
  s["lcd_font.png"] = MakeLcdFont();
  s["lcd_font_small.png"] = MakePanelFont();
  s["key_white.png"] = MakeWhiteKey(false);
  s["key_white_last.png"] = MakeWhiteKey(true);
  s["key_black.png"] = MakeBlackKey();
  s["key_white_overlay.png"] = MakeWhiteKeyOverlay();
  s["key_black_shadow_down_lit.png"] = MakeBlackKeyShadow(true, true);
  s["key_black_shadow_down.png"] = MakeBlackKeyShadow(true, false);
  s["key_black_shadow_up_lit.png"] = MakeBlackKeyShadow(false, true);
  s["key_black_shadow_up.png"] = MakeBlackKeyShadow(false, false);
  const SplashGeometry g;
  s["splash_bg.png"] = MakeSplashCard(g);
  s["splash_mapping_original.png"] = MakeSplashButton("STANDARD", "MAPPING");
  s["splash_mapping_tapperline.png"] = MakeSplashButton("TAPPERLINE", "MAPPING");
  s["splash_disable.png"] = MakeSplashCheck();
  return s;
}

int Usage() {
  std::fprintf(stderr,
               "usage: thrummel_art DESCRIPTION.xml OUTPUT_FOLDER [--preview FILE.png] "
               "[--preview-splash FILE.png]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string preview, previewSplash;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
      preview = argv[++i];
    } else if (std::strcmp(argv[i], "--preview-splash") == 0 && i + 1 < argc) {
      previewSplash = argv[++i];
    } else {
      return Usage();
    }
  }
  int result = 0;
  try {
    const art::Description d = art::ReadDescription(argv[1]);
    const std::string out = argv[2];
    const art::Catalogue sheets = DrawSheets();
    for (const auto& [name, sheet] : sheets) sheet.canvas->Save(out + "/" + name);
    const auto panel = art::DrawPanel(d, sheets);
    panel->Save(out + "/" + d.background);
    if (!preview.empty()) art::DrawPreview(d, sheets, *panel, false)->Save(preview);
    if (!previewSplash.empty()) art::DrawPreview(d, sheets, *panel, true)->Save(previewSplash);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thrummel_art: %s\n", e.what());
    result = 1;
  }
  // Every surface is gone by now: release cairo's and fontconfig's caches too, so that a build
  // with the leak checker sees a clean exit.
  cairo_debug_reset_static_data();
  FcFini();
  return result;
}
