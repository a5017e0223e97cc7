// Values set from host, audio and mapping threads while the editor draws: no lost redraw, no
// torn value, no data race (this group runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/graphics_fakes.h"
#include "wdl/lice/lice.h"

namespace {
constexpr int kControls = 8;
constexpr int kRounds = 3000;
}  // namespace

TEST(ConcurrentControlValues, StoresFromOtherThreadsWhileTheEditorDraws) {
  RecordingPlug plug(kControls);
  auto* editor = new TestEditor(&plug, 80, 10);
  LICE_MemBitmap strip(10, 100);
  LICE_Clear(&strip, 0xFF808080);
  IBitmap bmp(&strip, 10, 100, 10, false);
  for (int i = 0; i < kControls; ++i) {
    ParamBinding b(&plug, i);
    editor->AttachControl(new IBitmapControl(&plug, i * 10, 0, b, &bmp));
  }
  plug.AttachGraphics(editor);  // sends every value, makes the back buffer

  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread ui([&] {
    while (!stop.load()) {
      IRECT r;
      if (editor->IsDirty(&r)) editor->Draw(&r);
      passes.fetch_add(1);
    }
  });
  // "Host" and "mapping" threads set values; a third grays out, hides and sets texts.
  auto setter = [&](int offset) {
    for (int n = 0; n < kRounds; ++n)
      for (int p = 0; p < kControls; ++p)
        editor->SetParameterFromPlug(p, double((n + offset) % 100) / 100.0, true);
  };
  std::thread host(setter, 0), mapping(setter, 37);
  std::thread flags([&] {
    for (int n = 0; n < kRounds; ++n) {
      editor->GrayOutControl(n % kControls, n % 2 == 0);
      IControl* c = editor->GetControl(n % kControls);
      c->SetValueFromPlug(WDL_String("text"), 0);
      WDL_String tip("tip");
      c->SetTooltipFromPlug(tip, 0);
      c->Hide(n % 3 == 0);
    }
  });
  host.join();
  mapping.join();
  flags.join();

  // Final values, set after every other writer ended, must be drawn: nothing stays stale.
  for (int p = 0; p < kControls; ++p) {
    editor->GetControl(p)->Hide(false);
    editor->GetControl(p)->GrayOut(false);
    editor->SetParameterFromPlug(p, 0.5 + p * 0.01, true);
  }
  const int seen = passes.load();
  while (passes.load() < seen + 10) std::this_thread::yield();  // a few more full cycles
  stop.store(true);
  ui.join();
  IRECT r;
  EXPECT_FALSE(editor->IsDirty(&r)) << "a redraw was lost";
  for (int p = 0; p < kControls; ++p) {
    EXPECT_EQ(editor->GetControl(p)->mBinding.GetValue(0), 0.5 + p * 0.01);
    EXPECT_FALSE(editor->GetControl(p)->mHide);
    EXPECT_EQ(editor->GetControl(p)->GetBlend().mWeight, 1.0f);
    EXPECT_STREQ(editor->GetControl(p)->mBinding.GetStringValue(0).Get(), "text");
  }
  EXPECT_TRUE(plug.fromGUI.empty());  // stores never push
}
