// The voice manager's render scheduler: the voices' samples and the round robin of LFO and
// envelope ticks between them.
#include <algorithm>
#include <bit>

#include "engine/voice.h"

namespace {
constexpr uint8 kStepMask = kControlTickPeriod - 1;
constexpr int kModEnvMask = kModEnvTickPeriod - 1;
}  // namespace

float VOICE_MANAGER::CalculateOutput() {
  float sample;
  Render(&sample, 1);
  return sample;
}

void VOICE_MANAGER::Render(float* out, int frames) {
  // One LFO, one amplitude envelope and one modulation envelope tick after every sample: each LFO
  // and amplitude envelope every kControlTickPeriod samples, each modulation envelope every
  // kModEnvTickPeriod. Only LFOs 0 and 1
  // and the even-numbered amplitude envelopes feed a voice; the others would tick without
  // anything ever reading them, so their turns are skipped (the output is the same).
  //
  // The call is cut into segments that end with a sample after which LFO 0 or 1 ticks (any voice
  // may read them). Within a segment the voices render one after the other: voice k's envelopes
  // (amplitude 2k, modulation k) are its own, and its LFOs hold still, so voice k's samples and
  // envelope ticks may run ahead of the other voices'. Each sample is still the sum from 0 in
  // voice order. Between its envelope ticks a voice renders its samples as one run.
  for (int i = 0; i < frames; ++i) out[i] = 0.0f;
  uint8 sounding = mMaybeSounding;
  uint8 filterCounter = mFilterCounter;
  uint8 lfoStep = mLfoStep;
  uint8 envStep = mEnvStep;
  int start = 0;
  while (start < frames) {
    // Through the next sample whose LFO turn is 0 or 1.
    const int length = std::min(frames - start, lfoStep < 2 ? 1 : kControlTickPeriod + 1 - lfoStep);
    const uint8 rendered = sounding;  // these voices take their own envelope turns
    for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
      const int k = std::countr_zero(bits);
      if (!_RenderSegment(k, out + start, length, filterCounter, envStep))
        sounding = static_cast<uint8>(sounding & ~(1u << k));
    }
    // The envelopes of silent voices still take their turns: amplitude envelope 2k after the
    // sample whose turn is 2k (at most once in a segment no longer than the tick period),
    // modulation envelope k after each sample whose next turn is k modulo kModEnvTickPeriod.
    for (uint8 idle = static_cast<uint8>(~rendered); idle != 0;
         idle = static_cast<uint8>(idle & (idle - 1))) {
      const int k = std::countr_zero(idle);
      if (((2 * k - envStep) & kStepMask) < length) mAmpEnvs[2 * k].Calculate();
      for (int j = (k - 1 - envStep) & kModEnvMask; j < length; j += kModEnvTickPeriod)
        mModEnvs[k].Calculate();
    }
    for (int j = 0; j < length; ++j) {
      if (lfoStep < 2) mLfos[lfoStep].Calculate();
      lfoStep = static_cast<uint8>((lfoStep + 1) & kStepMask);
    }
    filterCounter = static_cast<uint8>((filterCounter + length) & kStepMask);
    envStep = static_cast<uint8>((envStep + length) & kStepMask);
    start += length;
  }
  mFilterCounter = filterCounter;
  mLfoStep = lfoStep;
  mEnvStep = envStep;
  mMaybeSounding = sounding;
}

bool VOICE_MANAGER::_RenderSegment(int k, float* out, int frames, uint8 filterCounter, uint8 envStep) {
  VOICE& voice = mVoices[k];
  bool on = true;
  const auto tick = [&] {
    if (envStep == 2 * k) mAmpEnvs[envStep].Calculate();
    envStep = static_cast<uint8>((envStep + 1) & kStepMask);
    if ((envStep & kModEnvMask) == k) mModEnvs[k].Calculate();
    filterCounter = static_cast<uint8>((filterCounter + 1) & kStepMask);
  };
  int i = 0;
  while (i < frames) {
    if (on) {
      // Cutoffs follow their modulation once per kCutoffUpdatePeriod samples.
      if (filterCounter == 0 && !voice.IsSilent()) voice.mFilter.UpdateCutoff();
      on = !voice.IsSilent();
    }
    if (!on) {
      tick();
      ++i;
      continue;
    }
    if (!voice.CanRenderRun()) {
      out[i] += voice.Calculate();
      tick();
      ++i;
      continue;
    }
    // The run ends with the first sample after which one of the voice's envelopes ticks, or
    // before the next cutoff update.
    const int toAmp = ((2 * k - envStep) & kStepMask) + 1;    // samples through the amplitude tick
    const int toMod = ((k - 1 - envStep) & kModEnvMask) + 1;  // samples through the modulation tick
    const int n = std::min(std::min(frames - i, kCutoffUpdatePeriod - filterCounter), std::min(toAmp, toMod));
    voice.RenderRun(out + i, n);
    // Only the run's last sample can be followed by a tick.
    if (n == toAmp) mAmpEnvs[2 * k].Calculate();
    if (n == toMod) mModEnvs[k].Calculate();
    envStep = static_cast<uint8>((envStep + n) & 15);
    filterCounter = static_cast<uint8>((filterCounter + n) & 15);
    i += n;
  }
  return on;
}
