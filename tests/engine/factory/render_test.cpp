// Every factory program, played on notes 36 and 60 (velocity 100, held 1 s, released 1 s), is
// audible, stays within full scale and stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/presets/test_engine.h"

namespace {

struct Level {
  float peak = 0.0f;
  bool finite = true;
};

// A new engine for each call keeps one note's tail out of the next. 200 blocks of 441 frames make
// 88200 frames, and the note off goes in before block 100, after 44100 frames.
Level Render(int program, unsigned char note) {
  auto engine = std::make_unique<TestEngine>();
  engine->SetPreset(program);
  constexpr int kBlock = 441;  // 10 ms at 44.1 kHz
  float left[kBlock], right[kBlock];
  float* out[2] = {left, right};
  Level level;
  engine->AddMidiEvent(MidiEvent{0x90, note, 100, 0});
  for (int block = 0; block < 200; ++block) {
    if (block == 100) engine->AddMidiEvent(MidiEvent{0x80, note, 0, 0});
    // Clearing first means a sample that Process leaves unwritten reads as silence, not as stale
    // or uninitialised data.
    for (int i = 0; i < kBlock; ++i) left[i] = right[i] = 0.0f;
    engine->Process(nullptr, out, kBlock);
    for (int i = 0; i < kBlock; ++i) {
      for (float x : {left[i], right[i]}) {
        if (!std::isfinite(x)) level.finite = false;
        // A NaN compares false, so std::max keeps the old peak and the level checks alone would
        // miss it; the finite flag catches it.
        level.peak = std::max(level.peak, std::fabs(x));
      }
    }
  }
  return level;
}

class FactoryProgram : public ::testing::TestWithParam<int> {};

TEST_P(FactoryProgram, IsAudibleWithinFullScaleAndFinite) {
  const int program = GetParam();
  for (unsigned char note : {36, 60}) {
    const Level level = Render(program, note);
    EXPECT_TRUE(level.finite) << PRESET_MANAGER::DefaultPresetName[program] << " note " << int(note);
    EXPECT_GT(level.peak, 0.01f) << PRESET_MANAGER::DefaultPresetName[program] << " note "
                                 << int(note);  // -40 dBFS
    EXPECT_LE(level.peak, 1.0f) << PRESET_MANAGER::DefaultPresetName[program] << " note " << int(note);
  }
}

// Range excludes its end, so this gives programs 0 to 99.
INSTANTIATE_TEST_SUITE_P(AllPrograms, FactoryProgram, ::testing::Range(0, 100));

}  // namespace
