#pragma once
// INT_LFO: a low-frequency oscillator on a 32-bit phase accumulator (one cycle = 2^32) with a
// random sample-and-hold, a triangle and a sawtooth shape, an onset delay with a linear fade-in,
// and an integer output of about +-16384 (the random shape swings about four times wider).
//
// Threads: Calculate(), NoteOn() and SetPhase() run on the audio thread (inside the engine's
// process lock; SetPhase also from the engine's sample-rate change, which never overlaps a
// render). SetFrequency(), SetDelay(), SetWaveType() and SetSampleRate() may run on any thread
// while the audio thread ticks; the fields they write are relaxed atomics, and a tick that sees
// a new value of one field with an old value of another is acceptable. GetPhase() and
// GetFrequency() may be read from any thread (the LFO indicator reads them from a timer).

#include <cstdint>

#include "engine/fixed_point.h"
#include "engine/relaxed.h"
#include "synth/noise.h"

class INT_LFO {
 public:
  enum WAVE : uint8_t { kRandom = 0, kTriangle = 1, kSawtooth = 2 };

  INT_LFO() = default;
  INT_LFO(const INT_LFO&) = delete;
  INT_LFO& operator=(const INT_LFO&) = delete;

  // Ticks per second (the voice manager gives sample rate / 16). Recomputes the phase step
  // from the stored frequency and the delay's length and fade from the stored delay. Any thread.
  void SetSampleRate(float tickRate);
  // Hz; exactly 0 holds the phase and gives a constant output. Any thread.
  void SetFrequency(float frequency);
  // Seconds of onset delay: silent for the first third, linear fade-in over the other two
  // thirds. 0 means none. Any thread.
  void SetDelay(float seconds);
  // 0 random, 1 triangle, 2 sawtooth; any other value holds the output. Any thread.
  void SetWaveType(uint8_t wave) { mWave = wave; }

  // A note started: the delay restarts (from silence when a delay is set). Audio thread.
  void NoteOn() {
    mTickCounter = 0;
    if (mDelay.Get() != 0.0f) mFadeLevel = 0;
  }

  // Sets the phase (the voice manager spreads its LFOs over the cycle after a rate change).
  void SetPhase(uint32_t phase) { mPhase = static_cast<int32_t>(phase); }
  // The running state (but the phase) as a new LFO's, its noise from the start of its sequence
  // (the engine starts its sound afresh). Audio thread.
  void Restart() {
    mOutput = 0;
    mTickCounter = 0;
    mPreviousPhase = 0;
    mFadeLevel = 0;
    mNoise = CNoiseGenLC1Int();
  }

  // One tick. Audio thread.
  void Calculate();

  int32_t GetOutput() const { return mOutput; }
  int32_t GetPhase() const { return mPhase.Get(); }
  float GetFrequency() const { return mFrequency.Get(); }
  uint8_t GetWaveType() const { return mWave.Get(); }
  float GetDelay() const { return mDelay.Get(); }
  float GetTickRate() const { return mTickRate.Get(); }
  int32_t GetPhaseStep() const { return mPhaseStep.Get(); }
  int32_t GetFadeStep() const { return mFadeStep.Get(); }
  int32_t GetFadeLevel() const { return mFadeLevel; }
  uint32_t GetDelayLength() const { return mDelayLength.Get(); }
  uint32_t GetTickCounter() const { return mTickCounter; }

 private:
  RELAXED<uint8_t> mWave{kTriangle};
  RELAXED<float> mFrequency{1.0f};
  int32_t mOutput = 0;  // last value after the delay scaling (audio thread)
  RELAXED<float> mDelay{0.0f};
  uint32_t mTickCounter = 0;           // ticks since the last note-on (audio thread)
  RELAXED<uint32_t> mDelayLength{0};   // ticks of silence before the fade starts
  int32_t mPreviousPhase = 0;          // audio thread
  RELAXED<int32_t> mPhase{0};          // written by the audio thread, read by the indicator
  RELAXED<int32_t> mPhaseStep{97391};  // 1 Hz at 44100 ticks per second
  RELAXED<int32_t> mFadeStep{2147483647};
  int32_t mFadeLevel = 0;  // 0 .. 2^31 - 1 (audio thread)
  RELAXED<float> mTickRate{44100.0f};
  CNoiseGenLC1Int mNoise;
};

inline void INT_LFO::Calculate() {
  ++mTickCounter;
  int32_t out = mOutput;
  if (mFrequency.Get() == 0.0f) {
    out = 32767;
  } else {
    const int32_t phase = mPhase.Get();
    switch (mWave.Get()) {
      case kRandom:
        // A new value once per cycle, as the phase passes half a cycle.
        if (mPreviousPhase >= 0 && phase < 0) out = static_cast<int32_t>(mNoise.Calculate());
        break;
      case kTriangle: {
        // |phase| - 2^30 on 32 bits: -16384 at phase 0, +16384 half a cycle later.
        const uint32_t mag = phase < 0 ? 0u - static_cast<uint32_t>(phase) : static_cast<uint32_t>(phase);
        out = static_cast<int32_t>(mag - 0x40000000u) >> 16;
        break;
      }
      case kSawtooth:
        out = static_cast<int32_t>(0u - static_cast<uint32_t>(phase)) >> 17;
        break;
      default:
        break;
    }
    mPreviousPhase = phase;
    mPhase = static_cast<int32_t>(static_cast<uint32_t>(phase) + static_cast<uint32_t>(mPhaseStep.Get()));
  }
  if (mTickCounter >= mDelayLength.Get()) {
    mFadeLevel = fixed_point::SatInt32(static_cast<int64_t>(mFadeLevel) + mFadeStep.Get());
  }
  // Scale by the fade (0 .. 32767 / 32768); the product wraps on 32 bits.
  const uint32_t fade16 = static_cast<uint32_t>(mFadeLevel) >> 16;
  mOutput = fixed_point::MulWrap(static_cast<int32_t>(fade16), out) / 32768;
}
