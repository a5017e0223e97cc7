/*
 * Converts times and levels given as floats into the integer steps and limits that the per-tick
 * Calculate() works with, so no division happens per tick.
 */
#include "engine/int_env.h"

#include "engine/fixed_point.h"

int32_t INT_ENV::StepForTime(float seconds, float tickRate) {
  // Negated so that NaN also lands here, not just zero and negative times.
  if (!(seconds > 0.0f)) return kFullScale;
  const float rate = 1.0f / (seconds * tickRate);
  const float step = rate * 2147483648.0f;
  // A step of 2^31 would not fit int32_t. For example, 0.5 s at 8 ticks per second gives 2^31 / 4
  // = 536870912.
  if (!(step < 2147483648.0f)) return kFullScale;
  return static_cast<int32_t>(fixed_point::TruncToInt64(static_cast<double>(step)));
}

// Replaces the zero steps, with which an attack would never rise.
INT_ENV::INT_ENV() { SetSampleRate(mTickRate.Get()); }

void INT_ENV::SetSampleRate(float tickRate) {
  // Stored first, because the three setters below read it back.
  mTickRate = tickRate;
  SetAttackRate(mAttackTime.Get());
  SetDecayRate(mDecayTime.Get());
  SetReleaseRate(mReleaseTime.Get());
  // 10 ms from full scale.
  const float rate = 1.0f / (tickRate * 0.01f);
  mFastReleaseRate = rate;
  mFastReleaseStep = StepForTime(0.01f, tickRate);
}

void INT_ENV::SetAttackRate(float seconds) {
  mAttackTime = seconds;
  mAttackRate = 1.0f / (seconds * mTickRate.Get());
  mAttackStep = StepForTime(seconds, mTickRate.Get());
}

void INT_ENV::SetDecayRate(float seconds) {
  mDecayTime = seconds;
  mDecayRate = 1.0f / (seconds * mTickRate.Get());
  // Sized for the full range, so falling to sustain 0.5 takes half of `seconds`.
  mDecayStep = StepForTime(seconds, mTickRate.Get());
}

void INT_ENV::SetReleaseRate(float seconds) {
  mReleaseTime = seconds;
  mReleaseRate = 1.0f / (seconds * mTickRate.Get());
  mReleaseStep = StepForTime(seconds, mTickRate.Get());
}

void INT_ENV::SetSustainLevel(float level) {
  mSustainLevel = level;
  const float scaled = level * 2147483648.0f;
  // Sustain 1.0 reaches 2^31 and is held at full scale.
  mSustain = fixed_point::TruncToInt32Sat(static_cast<double>(scaled));
}

void INT_ENV::SetOutputLevel(float x) {
  // 0.5 gives 16384, so Amount() peaks at 16383.
  mOutputLevel = fixed_point::TruncLow32(static_cast<double>(x * 32768.0f));
}
