// Drawing costs of the editor: a full redraw of the instrument-sized back buffer (alone, and with
// the upload to an X11 window on $DISPLAY, Xvfb in the test set-up) and single bitmap blits.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/UILoop.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IGraphicsLinux.h"
#include "wdl/lice/lice.h"

namespace {
constexpr int kWidth = 1067, kHeight = 600;
constexpr int kKnob = 48, kFrames = 60;

// A knob strip of kFrames frames with soft (translucent) edges, so blits really blend.
LICE_MemBitmap* MakeStrip() {
  auto* strip = new LICE_MemBitmap(kKnob, kKnob * kFrames);
  for (int y = 0; y < strip->getHeight(); ++y)
    for (int x = 0; x < kKnob; ++x) {
      const int a = (x == 0 || y % kKnob == 0) ? 128 : 255;
      strip->getBits()[y * strip->getRowSpan() + x] = LICE_Premultiply(LICE_RGBA(x * 5, y % 256, 90, a));
    }
  return strip;
}

// The instrument-sized editor: a clobbered background and 100 knobs of a 60-frame strip.
template <typename Editor>
Editor* BuildEditor(RecordingPlug& plug, Editor* editor, LICE_MemBitmap& background, IBitmap& bg,
                    IBitmap& knob) {
  LICE_Clear(&background, 0xFF202830);
  bg = IBitmap(&background, kWidth, kHeight, 1, false);
  editor->AttachControl(new IBitmapControl(&plug, 0, 0, &bg, IChannelBlend::kBlendClobber));
  for (int i = 0; i < 100; ++i) {
    const int x = 10 + (i % 20) * 52, y = 20 + (i / 20) * 110;
    editor->AttachControl(new IBitmapControl(&plug, x, y, ParamBinding(&plug, i), &knob));
  }
  plug.AttachGraphics(editor);  // makes the back buffer; the plug-in owns the editor
  for (int i = 0; i < 100; ++i) editor->SetParameterFromGUI(i, i / 99.0);
  return editor;
}

void BM_EditorFullRedraw(benchmark::State& state) {
  RecordingPlug plug(100);
  LICE_MemBitmap background(kWidth, kHeight);
  LICE_MemBitmap* strip = MakeStrip();
  IBitmap bg, knob(strip, kKnob, kKnob * kFrames, kFrames, false);
  TestEditor* editor = BuildEditor(plug, new TestEditor(&plug, kWidth, kHeight), background, bg, knob);
  for (auto _ : state) {
    for (int i = 0; i < editor->NControls(); ++i) editor->GetControl(i)->SetDirty(false);
    IRECT r;
    editor->IsDirty(&r);
    editor->Draw(&r);
    benchmark::DoNotOptimize(editor->GetData());
  }
  state.SetItemsProcessed(state.iterations() * 101);
  delete strip;
}

// The same redraw on the UI loop thread, uploaded to the editor's open window (MIT-SHM where the
// server offers it): what one tick of a fully dirty 1067 x 600 editor costs.
void BM_EditorFullRedrawUpload(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no X display");
    return;
  }
  RecordingPlug plug(100);
  LICE_MemBitmap background(kWidth, kHeight);
  LICE_MemBitmap* strip = MakeStrip();
  IBitmap bg, knob(strip, kKnob, kKnob * kFrames, kFrames, false);
  IGraphicsLinux* editor =
      BuildEditor(plug, new IGraphicsLinux(&plug, kWidth, kHeight, 0), background, bg, knob);
  if (!editor->OpenWindow(nullptr)) {
    state.SkipWithError("the editor's window did not open");
    delete strip;
    return;
  }
  UILoopReference loop;
  for (auto _ : state) {
    loop.Loop().RunSync([editor] {
      for (int i = 0; i < editor->NControls(); ++i) editor->GetControl(i)->SetDirty(false);
      IRECT r;
      editor->IsDirty(&r);
      editor->Draw(&r);  // draws, then puts the whole back buffer on the window
    });
  }
  state.SetItemsProcessed(state.iterations() * 101);
  editor->CloseWindow();
  delete strip;
}
BENCHMARK(BM_EditorFullRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFullRedrawUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BitmapBlit(benchmark::State& state) {
  LICE_SysBitmap back(kWidth, kHeight);
  LICE_Clear(&back, 0xFF202830);
  LICE_MemBitmap* strip = MakeStrip();
  const int mode = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    LICE_Blit(&back, strip, 100, 100, 0, (frame++ % kFrames) * kKnob, kKnob, kKnob, 1.0f, mode);
    benchmark::DoNotOptimize(back.getBits());
  }
  state.SetItemsProcessed(state.iterations());
  delete strip;
}
// Over (source alpha), clobber, add.
BENCHMARK(BM_BitmapBlit)
    ->Arg(LICE_BLIT_USE_ALPHA)
    ->Arg(LICE_BLIT_MODE_COPY)
    ->Arg(LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA);
}  // namespace
