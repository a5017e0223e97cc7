#pragma once
// Small builders for the modulation sources the DSP blocks read.

#include "engine/int_env.h"
#include "engine/int_lfo.h"

namespace dsp_test {

// A modulation envelope held at full scale: Amount() = 32767.
inline void HoldEnvelopeFull(INT_ENV& env) {
  env.SetAttackRate(0.0f);  // the largest step: full scale in one tick
  env.SetSustainLevel(1.0f);
  env.SetOutputLevel(1.0f);
  env.Start();
  env.Calculate();
}

// A triangle LFO ticked once from `phase` (after the first tick the fade is full, so the
// output is the raw triangle value * 32767 / 32768, truncated toward zero).
inline void TickTriangleAt(INT_LFO& lfo, uint32_t phase) {
  lfo.SetWaveType(INT_LFO::kTriangle);
  lfo.SetPhase(phase);
  lfo.Calculate();
}

}  // namespace dsp_test
