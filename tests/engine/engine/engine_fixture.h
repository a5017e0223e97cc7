// An engine (program 0 selected, as after construction) with a plain sustaining amplitude
// envelope set through the voice manager, and helpers to queue events and render blocks.
#pragma once

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"

inline void SetPlainPatch(VOICE_MANAGER& vm) {
  vm.SetAmpEnvAttackRate(0.001f);
  vm.SetAmpEnvDecayRate(1.0f);
  vm.SetAmpEnvSustainLevel(1.0f);
  vm.SetAmpEnvReleaseRate(0.05f);
}

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() { SetPlainPatch(engine.GetVoiceManager()); }

  bool Queue(uint8 status, uint8 data1, uint8 data2, int32 offset) {
    return engine.AddMidiEvent(MidiEvent{status, data1, data2, offset});
  }
  // Renders `frames` samples into fresh zeroed buffers; appends the first buffer to `mOut`.
  void Render(int frames) {
    std::vector<float> left(static_cast<std::size_t>(frames), 0.0f),
        right(static_cast<std::size_t>(frames), 0.0f);
    float* out[2] = {left.data(), right.data()};
    engine.Process(nullptr, out, frames);
    for (int i = 0; i < frames; ++i)
      EXPECT_EQ(left[i], right[i]) << "sample " << i;  // the mono signal goes into both
    mOut.insert(mOut.end(), left.begin(), left.end());
  }
  // Index of the first non-zero sample rendered so far, or -1.
  int FirstSound() const {
    for (std::size_t i = 0; i < mOut.size(); ++i)
      if (mOut[i] != 0.0f) return static_cast<int>(i);
    return -1;
  }

  TestEngine engine;
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  std::vector<float> mOut;
};
