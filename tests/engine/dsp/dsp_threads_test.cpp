// Parameter setters on another thread while the audio thread renders: every shared field is a
// relaxed atomic, so this runs clean under ThreadSanitizer and the output stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/support/DspChain.h"

namespace {

// The test thread plays the audio thread and renders 200,000 samples, while a second thread calls
// the setters in a loop until the flag stops it.
TEST(DspThreads, SettersRaceTheRenderLoopSafely) {
  auto tables = RATE_TABLES::Create(48000.0f);
  DspChain chain(tables.get());
  auto& [lfo1, lfo2, modEnv, ampEnv, glide, osc1, osc2, filter] = chain;
  // Envelope and LFO rates are tick rates: 48000 / 16 = 3000 and, for modEnv, 48000 / 8 = 6000,
  // matching the i % 16 and i % 8 ticks in the render loop.
  lfo1.SetSampleRate(3000.0f);
  lfo2.SetSampleRate(3000.0f);
  ampEnv.SetSampleRate(3000.0f);
  modEnv.SetSampleRate(6000.0f);
  ampEnv.SetSustainLevel(0.7f);
  modEnv.SetSustainLevel(0.7f);
  ampEnv.Start();
  modEnv.Start();
  filter.StartNote(60, true);

  std::atomic<bool> stop{false};
  std::thread setter([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      // Sweeps 0 to 1 in steps of 0.01, so pass 150 gives 49 / 100 = 0.49.
      const float v = static_cast<float>(i % 101) / 100.0f;
      osc1.SetWaveType(static_cast<uint8_t>(i % 2));
      osc2.SetPulseWidth(2.0f * v - 1.0f);
      osc2.SetPwmModSource(static_cast<uint8_t>(i % 3));
      osc2.SetOctave(static_cast<int8_t>(i % 4 - 1));
      osc2._CalculateStaticTuning();
      osc1.SetPitchLfo1Depth(v);
      osc1.SetPitchModEnvDepth(-v);
      osc1.SetSyncSlave(i % 2 ? &osc2 : nullptr);
      filter.SetCutoff(v);
      filter.SetResonance(1.0f - v);
      filter.SetFilterType(i % 7 == 0 ? FILTER_SECTION::k24dB : FILTER_SECTION::k12dB);
      filter.SetEnvelopeDepth(v - 0.5f);
      filter.SetLfo2ModDepth(v);
      lfo1.SetFrequency(0.1f + 10.0f * v);
      lfo1.SetWaveType(static_cast<uint8_t>(i % 3));
      lfo1.SetDelay(v * 0.01f);
      ampEnv.SetAttackRate(0.004f + v);
      ampEnv.SetDecayRate(0.004f + v);
      modEnv.SetReleaseRate(0.004f + v);
      modEnv.SetSustainLevel(v);
      // These releases compete with the render loop's Start() calls, which come every 4000 samples
      // and keep retriggering the envelopes.
      if (i % 50 == 0) {
        ampEnv.Release();
        modEnv.Release();
      }
      (void)lfo1.GetPhase();  // the LFO indicator's read
      (void)ampEnv.IsSilent();
    }
  });

  double energy = 0.0;
  for (int i = 0; i < 200000; ++i) {
    if (i % 16 == 0) filter.UpdateCutoff();
    const float mix = 0.5f * osc1.Calculate() + 0.5f * osc2.Calculate();
    const float y = filter.Process(mix);
    const float s = ampEnv.Smooth();
    ASSERT_TRUE(std::isfinite(y)) << i;
    energy += static_cast<double>(y) * y * s;
    // Ticks fall on different samples of each 16: lfo1 on 0, lfo2 on 1, ampEnv on 2, modEnv on 3
    // and 11.
    if (i % 16 == 0) lfo1.Calculate();
    if (i % 16 == 1) lfo2.Calculate();
    if (i % 16 == 2) ampEnv.Calculate();
    if (i % 8 == 3) modEnv.Calculate();
    if (i % 4000 == 0) {
      ampEnv.Start();
      modEnv.Start();
    }
  }
  // The flag must be set before join(), or the setter loop would never end.
  stop = true;
  setter.join();
  // Also covers the envelope level s, which has no check of its own: a NaN there would carry into
  // the sum.
  EXPECT_TRUE(std::isfinite(energy));
  EXPECT_GT(energy, 0.0);
}

}  // namespace
