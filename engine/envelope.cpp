#include "engine/envelope.h"

#include <cmath>

namespace {

// 10^(-3 / (time * tick rate)): the per-tick factor that falls by 60 dB in `time`. The exponent
// in float, the power in double, the factor stored as float.
float SixtyDbFactor(float time, float tickRate) {
  const float exponent = -3.0f / (time * tickRate);
  return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

}  // namespace

ENVELOPE::ENVELOPE() { SetSampleRate(mTickRate.Get()); }

void ENVELOPE::SetSampleRate(float tickRate) {
  mTickRate = tickRate;
  mAttackStep = 1.0f / (mAttackTime.Get() * tickRate);
  mDecayFactor = SixtyDbFactor(mDecayTime.Get(), tickRate);
  mReleaseFactor = SixtyDbFactor(mReleaseTime.Get(), tickRate);
  // Empties a full envelope in 20 ms.
  mFastReleaseStep = 1.0f / (tickRate * 0.02f);
}

void ENVELOPE::SetAttackRate(float seconds) {
  mAttackTime = seconds;
  mAttackStep = 1.0f / (seconds * mTickRate.Get());
}

void ENVELOPE::SetDecayRate(float seconds) {
  mDecayTime = seconds;
  mDecayFactor = SixtyDbFactor(seconds, mTickRate.Get());
}

void ENVELOPE::SetReleaseRate(float seconds) {
  mReleaseTime = seconds;
  mReleaseFactor = SixtyDbFactor(seconds, mTickRate.Get());
}

void ENVELOPE::SetSustainLevel(float level) { mSustainLevel = level; }
