#include "engine/int_lfo.h"

void INT_LFO::SetSampleRate(float tickRate) {
  mTickRate = tickRate;
  SetFrequency(mFrequency.Get());
  SetDelay(mDelay.Get());  // the delay's ticks follow its time in seconds
}

void INT_LFO::SetFrequency(float frequency) {
  mFrequency = frequency;
  // One cycle = 2^32; computed in float, truncated on 64 bits, low 32 bits kept.
  const float step = frequency * 4294967296.0f / mTickRate.Get();
  mPhaseStep = fixed_point::TruncLow32(step);
}

void INT_LFO::SetDelay(float seconds) {
  mDelay = seconds;
  if (seconds == 0.0f) {
    mFadeStep = 2147483647;
    mDelayLength = 0;
    return;
  }
  const float ticks = seconds * mTickRate.Get();
  const int64_t whole = fixed_point::TruncToInt64(ticks);
  const uint32_t clamped = whole < 0 ? 0u : whole > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(whole);
  mDelayLength = clamped / 3u;
  // Full scale over two thirds of the delay.
  const float perTick = 1.0f / (2.0f * ticks / 3.0f);
  mFadeStep = fixed_point::TruncToInt32Sat(static_cast<double>(perTick * 2147483648.0f));
}
