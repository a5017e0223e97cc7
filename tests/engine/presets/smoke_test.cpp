/*
 * Builds an engine, checks that program 0 is selected, then plays a note for 80 blocks and prints
 * the left channel's peak.
 */
#include <gtest/gtest.h>
#include "engine/presets/test_engine.h"
TEST(Smoke, Constructs) {
  TestEngine e;
  EXPECT_EQ(e.Presets().GetCurrentIndex(), 0);
  float l[512] = {}, r[512] = {};
  float* out[2] = {l, r};
  e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
  float peak = 0;
  for (int b = 0; b < 80; ++b) { for (auto& x : l) x = 0; e.Process(nullptr, out, 512); for (float x : l) peak = std::max(peak, std::abs(x)); }
  printf("peak %f\n", peak);
}
