#pragma once
// ENVELOPE: the amplitude envelope, float, linear attack and exponential decay and release,
// advanced in ticks (the voice manager gives it sample rate / 16 ticks per second), with a
// per-sample one-pole smoothing of its output that hides the tick steps.
//
// Stages: 0 attack, 1 decay, 2 sustain, 3 release, 4 fast release, 5 idle.
//
// Threads: Calculate(), Smooth(), Start(), SetVelocityFactor() and SetBias() run on the audio
// thread. Release() and FastRelease() may also come from another thread (a program change
// stops notes under the voice lock while the audio thread ticks): a tick changes the stage only
// by a compare-and-swap from the stage it ticked, so a concurrent release is never lost.
// IsSilent() may be asked from any thread. The time and level setters and SetSampleRate() run
// on any thread; their fields are relaxed atomics, and one tick that sees a new time with an
// old derived step is acceptable.

#include <array>
#include <bit>
#include <cstdint>

#include "engine/dsp_inline.h"
#include "engine/relaxed.h"

class ENVELOPE {
 public:
  enum STAGE : int32_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3, kFastRelease = 4, kIdle = 5 };

  ENVELOPE();
  ENVELOPE(const ENVELOPE&) = delete;
  ENVELOPE& operator=(const ENVELOPE&) = delete;

  // Ticks per second; recomputes every derived step and factor from the stored times.
  void SetSampleRate(float tickRate);
  void SetAttackRate(float seconds);   // time to rise from 0 to 1
  void SetDecayRate(float seconds);    // time to fall by 60 dB
  void SetReleaseRate(float seconds);  // time to fall by 60 dB
  void SetSustainLevel(float level);   // 0 .. 1, takes effect at the next tick

  // Note-on with the amplitude trigger set: restart from zero (not from the current level).
  void Start() {
    mLevel = 0.0f;
    mBias = 1.0f;
    mStage = kAttack;
  }
  void Release() { mStage = kRelease; }
  void FastRelease() { mStage = kFastRelease; }
  // Idle and silent, as a new envelope (the engine starts its sound afresh). Audio thread.
  void Restart() {
    mStage = kIdle;
    mLevel = 0.0f;
    mOutput = 0.0f;
    mSmoothedOutput = 0.0f;
    mVelocityFactor = 1.0f;
    mBias = 1.0f;
  }

  // velocity factor := 1 + (velocity / 127 - 1) * sensitivity, written at note-on.
  void SetVelocityFactor(float factor) { mVelocityFactor = factor; }
  // Breath and aftertouch bias; Start() puts it back to 1.
  void SetBias(float bias) { mBias = bias; }

  // One tick.
  void Calculate();
  // Whether the next tick ends the envelope (release or fast release reaching the end), by the
  // tick's own arithmetic.
  bool FinishesOnNextTick() const {
    const int32_t stage = mStage.Get();
    if (stage == kRelease) return mLevel * mReleaseFactor.Get() < 0.001f;
    if (stage == kFastRelease) return mLevel - mFastReleaseStep.Get() <= 0.0f;
    return false;
  }

  // One sample of smoothing: moves the smoothed output 1 % of the way to the output and
  // answers it (a denormal result becomes 0). The voice multiplies its signal by the answer.
  DSP_INLINE float Smooth() {
    float s = 0.99f * mSmoothedOutput.Get() + 0.01f * mOutput;
    if (IsDenormal(s)) s = 0.0f;
    mSmoothedOutput = s;
    return s;
  }

  // The smoothing of a run in which the envelope does not tick: SmoothStep(s) is Smooth() on a
  // local s that starts at GetSmoothedOutput() and is stored back with SetSmoothedOutput().
  DSP_INLINE float SmoothStep(float s) const { return SmoothStep(s, mOutput); }
  // The same towards a given output (the envelope's output before or after a tick).
  DSP_INLINE static float SmoothStep(float s, float output) {
    s = 0.99f * s + 0.01f * output;
    if (IsDenormal(s)) s = 0.0f;
    return s;
  }
  void SetSmoothedOutput(float s) { mSmoothedOutput = s; }

  // Idle and the smoothed output below 0.001: the voice is skipped.
  bool IsSilent() const { return mStage.Get() == kIdle && mSmoothedOutput.Get() < 0.001f; }

  int32_t GetStage() const { return mStage.Get(); }
  float GetLevel() const { return mLevel; }
  float GetOutput() const { return mOutput; }
  float GetSmoothedOutput() const { return mSmoothedOutput.Get(); }
  float GetVelocityFactor() const { return mVelocityFactor.Get(); }
  float GetBias() const { return mBias.Get(); }
  float GetTickRate() const { return mTickRate.Get(); }
  float GetAttackStep() const { return mAttackStep.Get(); }
  float GetDecayFactor() const { return mDecayFactor.Get(); }
  float GetReleaseFactor() const { return mReleaseFactor.Get(); }
  float GetSustainLevel() const { return mSustainLevel.Get(); }
  float GetFastReleaseStep() const { return mFastReleaseStep.Get(); }

  static bool IsDenormal(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
  }

 private:
  RELAXED<int32_t> mStage{kIdle};
  float mLevel = 0.0f;   // audio thread
  float mOutput = 0.0f;  // level * velocity factor * bias, audio thread
  RELAXED<float> mSmoothedOutput{0.0f};
  RELAXED<float> mVelocityFactor{1.0f};
  RELAXED<float> mBias{1.0f};
  RELAXED<float> mTickRate{44100.0f};
  RELAXED<float> mAttackTime{0.0f};
  RELAXED<float> mDecayTime{0.0f};
  RELAXED<float> mReleaseTime{0.0f};
  RELAXED<float> mAttackStep{0.0f};
  RELAXED<float> mDecayFactor{0.0f};
  RELAXED<float> mSustainLevel{0.0f};
  RELAXED<float> mReleaseFactor{0.0f};
  RELAXED<float> mFastReleaseStep{0.0f};
};

inline void ENVELOPE::Calculate() {
  float level = mLevel;
  const int32_t stage = mStage.Get();
  switch (stage) {
    case kAttack:
      level += mAttackStep.Get();
      if (level >= 1.0f) {
        level = 1.0f;
        mStage.CompareExchange(kAttack, kDecay);
      }
      break;
    case kDecay: {
      const float sustain = mSustainLevel.Get();
      level *= mDecayFactor.Get();
      if (level < sustain + 0.001f) {
        level = sustain;
        mStage.CompareExchange(kDecay, kSustain);
      }
      break;
    }
    case kSustain:
      level = mSustainLevel.Get();
      break;
    case kRelease:
      level *= mReleaseFactor.Get();
      if (level < 0.001f) {
        level = 0.0f;
        mStage.CompareExchange(kRelease, kIdle);
      }
      break;
    case kFastRelease:
      level -= mFastReleaseStep.Get();
      if (level <= 0.0f) {
        level = 0.0f;
        mStage.CompareExchange(kFastRelease, kIdle);
      }
      break;
    default:
      break;
  }
  mLevel = level;
  mOutput = level * mVelocityFactor.Get() * mBias.Get();
}
