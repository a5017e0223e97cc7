// What the host's and the audio thread call on the instrument's controls allocates nothing: the
// keyboard's host notes, octave and note queue, temporary texts on the display, and the engine's
// reports of the LFO sync rate, which gray the LFO speed knob out and back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instrument/Keyboard.h"
#include "instrument/LCDText.h"
#include "platform/UILoop.h"
#include "tests/instrument/plugin/plugin_fixture.h"
#include "tests/support/PluginFile.h"
#include "tests/support/graphics_fakes.h"
#include "tools/vsthost/AllocationCounter.h"

using vsthost::allocation::Scope;

TEST(NoAllocation, KeyboardOnTheHostAndAudioThreads) {
  RecordingPlug plug;
  std::vector<IBitmap> bitmaps(Keyboard::kBitmapCount, IBitmap(nullptr, 24, 200, 2, false));
  IRECT r(0, 0, 400, 100);
  Keyboard kb(&plug, &r, ParamBinding(&plug, 20), bitmaps, 25);
  kb.PressKey(0, false, 100, true);
  kb.PressKey(0, false, 100, false);
  IMidiMsg m;
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  uint64_t allocations = 0;
  {
    Scope c;
    for (int note = 30; note < 70; ++note) kb.PressKeyFromHost(note, note % 2 == 0);
    kb.SetValueFromPlug(0.75, 0);
    kb.SetValueFromPlug(0.5, 0);
    while (kb.TakeNote(m)) {}
    EXPECT_FALSE(kb.TakeNote(m));
    allocations = c.Count();
  }
  EXPECT_EQ(allocations, 0u);
}

TEST(NoAllocation, TemporaryTextsOnTheDisplay) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop loop(clock);
  RecordingPlug plug;
  IRECT r(0, 0, 200, 12);
  auto line = std::make_unique<LCDText>(&plug, &r, IBitmap(nullptr, 9, 96 * 12, 96, false), 1, 16,
                                        ParamBinding(&plug, -1), IText::kAlignCenter, &loop);
  line->SetText("Brax Bass", true);
  const std::string texts[] = {"cutoff", "A text longer than sixteen cells", "", "cutoff"};
  uint64_t allocations = 0;
  {
    Scope c;
    for (const std::string& t : texts) line->SetText(t, false);
    line->SetText("Brax Bass", true);  // the same persistent text again
    line->RevertText();
    allocations = c.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(line->GetShownText(), std::string("   Brax Bass\0\0\0\0\0\0\0   ", 22));
}

// Program changes from MIDI show the new program's name from the audio thread: persistent texts of
// any length, given as plain texts, allocate nothing once the line exists.
TEST(NoAllocation, PersistentProgramNamesOnTheDisplay) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop loop(clock);
  RecordingPlug plug;
  IRECT r(0, 0, 200, 12);
  auto line = std::make_unique<LCDText>(&plug, &r, IBitmap(nullptr, 9, 96 * 12, 96, false), 1, 20,
                                        ParamBinding(&plug, -1), IText::kAlignNear, &loop);
  const char* names[] = {"Early Bass", "Nineteen chars long", "Overwrite ?   07", "A", "Nineteen chars long"};
  uint64_t allocations = 0;
  {
    Scope c;
    for (const char* name : names) line->SetText(name, true);
    allocations = c.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_STREQ(line->GetBinding().GetStringValue(0).Get(), "Nineteen chars long");
}

// A MIDI program change reports the new program's sync rate from the audio thread.
using NoAllocationPlug = PlugFixture;
TEST_F(NoAllocationPlug, SyncRateReportsGrayingTheLFOSpeedKnob) {
  SkipFirstUseDialog();
  Make(WithKnob(Thrumplug::kLFOSpeed));
  Initialise();
  IGraphics* g = plug->GetGUI();
  const int knob = g->GetMouseControlIdx(112, 145);
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  const float reports[] = {10.0f / 15.0f, 0.0f, 1.0f, 0.0f, 1.0f / 15.0f};
  uint64_t allocations = 0;
  {
    Scope c;
    for (const float report : reports) plug->OnParamChange(Thrumplug::kLFOSyncRate, report);
    allocations = c.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_NE(g->GetMouseControlIdx(112, 145), knob);  // the last report is on: grayed
}

namespace {

// The recording host, its own work not counted as the plug-in's.
VstIntPtr UncountedHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt) {
  vsthost::allocation::Pause pause;
  return RecordingHost::Callback(effect, opcode, index, value, ptr, opt);
}

}  // namespace

// At low and odd rates, every block size a host may announce, blocks longer than announced and of
// 0 frames, MIDI at late offsets, both precisions, settings automated between blocks: rendering,
// taking the events and the settings allocates nothing.
TEST_F(NoAllocationPlug, BlocksAtEveryRateAndBlockSize) {
  hostCallback = UncountedHost;
  Make();
  Initialise();
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  const int lengths[] = {0, 1, 63, 64, 65, 700, 0, 4096, 5000, 8192, 9000, 0, 17000};
  for (float rate : {1000.0f, 8000.0f, 11025.0f, 7999.0f, 11025.5f, 22049.9f, 1.0f, 176400.0f, 705600.0f}) {
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    for (int announced : {1, 64, 4096, 8192}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, block size " << announced);
      Dispatch(effect, effSetBlockSize, 0, announced);
      std::vector<float> floats[2];
      std::vector<double> doubles[2];
      for (int c = 0; c < 2; ++c) {
        floats[c].assign(17000, 0.0f);
        doubles[c].assign(17000, 0.0);
      }
      float* fp[2] = {floats[0].data(), floats[1].data()};
      double* dp[2] = {doubles[0].data(), doubles[1].data()};
      uint64_t allocations = 0;
      int index = 0;
      for (int frames : lengths) {
        const unsigned char note = static_cast<unsigned char>(36 + index % 24);
        SendMidi(effect, {{0x90, note, 100}, {0xB0, 1, 60}, {0x80, note, 0}},
                 {frames / 2, frames, frames + 99});
        Scope c;
        // Automation on the audio thread: the glide, the LFO delay and an envelope time.
        for (int id : {36, 33, 26}) effect->setParameter(effect, id, static_cast<float>(index % 5) / 4.0f);
        if (index++ % 2 == 0)
          effect->processReplacing(effect, nullptr, fp, frames);
        else
          effect->processDoubleReplacing(effect, nullptr, dp, frames);
        allocations += c.Count();
      }
      EXPECT_EQ(allocations, 0u);
      // The last block (single precision) sounded: the voices and the decimator ran.
      float peak = 0.0f;
      for (float s : floats[0]) peak = std::max(peak, std::fabs(s));
      EXPECT_GT(peak, 0.0f);
    }
  }
}
