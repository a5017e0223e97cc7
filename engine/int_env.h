#pragma once
// INT_ENV: the modulation envelope, 32-bit fixed point (full scale 2^31 - 1), linear in every
// stage, advanced in ticks (the voice manager gives it sample rate / 8 ticks per second). Its
// level drives pitch, pulse width and filter cutoff through Amount().
//
// Stages: 0 attack, 1 decay, 2 sustain, 3 release, 4 fast release, 5 idle.
//
// Threads: as ENVELOPE. Calculate(), Start() and SetOutputLevel() on the audio thread;
// Release() and FastRelease() from any thread (a tick changes the stage only by
// compare-and-swap, so a concurrent release is never lost); the time, sustain and rate setters
// on any thread (relaxed atomics).

#include <cstdint>

#include "engine/relaxed.h"

class INT_ENV {
 public:
  enum STAGE : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kFastRelease = 4, kIdle = 5 };
  static constexpr int32_t kFullScale = 2147483647;

  INT_ENV();
  INT_ENV(const INT_ENV&) = delete;
  INT_ENV& operator=(const INT_ENV&) = delete;

  // Ticks per second; recomputes every rate and step from the stored times.
  void SetSampleRate(float tickRate);
  void SetAttackRate(float seconds);   // 0 to full scale in this time
  void SetDecayRate(float seconds);    // full scale per this time
  void SetReleaseRate(float seconds);  // full scale per this time
  void SetSustainLevel(float level);   // 0 .. 1
  // Velocity scale, output level := trunc(x * 32768) (32768 = 1.0). Written at note-on.
  void SetOutputLevel(float x);
  // Idle at 0, as a new envelope (the engine starts its sound afresh). Audio thread.
  void Restart() {
    mStage = kIdle;
    mLevel = 0;
    mOutputLevel = 32767;
  }

  void Start() {
    mLevel = 0;
    mStage = kAttack;
  }
  void Release() { mStage = kRelease; }
  void FastRelease() { mStage = kFastRelease; }

  // One tick.
  void Calculate();

  // The modulation amount E = ((level >> 16) * output level) >> 15 on unsigned 32-bit words:
  // 0 .. 32767 for an output level of 32768.
  uint32_t Amount() const {
    return ((static_cast<uint32_t>(mLevel) >> 16) * static_cast<uint32_t>(mOutputLevel)) >> 15;
  }

  uint8_t GetStage() const { return mStage.Get(); }
  int32_t GetLevel() const { return mLevel; }
  int32_t GetOutputLevel() const { return mOutputLevel; }
  float GetTickRate() const { return mTickRate.Get(); }
  int32_t GetAttackStep() const { return mAttackStep.Get(); }
  int32_t GetDecayStep() const { return mDecayStep.Get(); }
  int32_t GetReleaseStep() const { return mReleaseStep.Get(); }
  int32_t GetSustain() const { return mSustain.Get(); }
  int32_t GetFastReleaseStep() const { return mFastReleaseStep.Get(); }
  float GetFastReleaseRate() const { return mFastReleaseRate.Get(); }

  // step := trunc(rate * 2^31) for rate = 1 / (time * tick rate). A time of 0 or less (or one
  // shorter than a tick, or NaN) gives the largest step, full scale in one tick.
  static int32_t StepForTime(float seconds, float tickRate);

 private:
  RELAXED<uint8_t> mStage{kIdle};
  int32_t mLevel = 0;            // 0 .. 2^31 - 1, audio thread
  int32_t mOutputLevel = 32767;  // audio thread (note-on)
  RELAXED<float> mTickRate{44100.0f};
  RELAXED<float> mAttackTime{0.0f};
  RELAXED<float> mDecayTime{0.0f};
  RELAXED<float> mReleaseTime{0.0f};
  RELAXED<float> mAttackRate{0.0f};
  RELAXED<int32_t> mAttackStep{0};
  RELAXED<float> mDecayRate{0.0f};
  RELAXED<int32_t> mDecayStep{0};
  RELAXED<float> mReleaseRate{0.0f};
  RELAXED<int32_t> mReleaseStep{0};
  RELAXED<float> mSustainLevel{0.0f};
  RELAXED<int32_t> mSustain{0};
  RELAXED<float> mFastReleaseRate{0.0f};
  RELAXED<int32_t> mFastReleaseStep{0};
};

inline void INT_ENV::Calculate() {
  const uint8_t stage = mStage.Get();
  switch (stage) {
    case kAttack: {
      // Unsigned add: level and step are both below 2^31, so the sum cannot wrap.
      const uint32_t level = static_cast<uint32_t>(mLevel) + static_cast<uint32_t>(mAttackStep.Get());
      if (level >= static_cast<uint32_t>(kFullScale)) {
        mLevel = kFullScale;
        mStage.CompareExchange(kAttack, kDecay);
      } else {
        mLevel = static_cast<int32_t>(level);
      }
      break;
    }
    case kDecay: {
      const int32_t sustain = mSustain.Get();
      const int64_t level = static_cast<int64_t>(mLevel) - mDecayStep.Get();
      if (level <= sustain) {
        mLevel = sustain;
        mStage.CompareExchange(kDecay, kSustain);
      } else {
        mLevel = static_cast<int32_t>(level);
      }
      break;
    }
    case kSustain:
      mLevel = mSustain.Get();
      break;
    case kRelease:
    case kFastRelease: {
      const int32_t step = stage == kRelease ? mReleaseStep.Get() : mFastReleaseStep.Get();
      const int64_t level = static_cast<int64_t>(mLevel) - step;
      if (level <= 0) {
        mLevel = 0;
        mStage.CompareExchange(stage, kIdle);
      } else {
        mLevel = static_cast<int32_t>(level);
      }
      break;
    }
    default:
      break;
  }
}
