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

bool VOICE_MANAGER::Render(float* out, int frames) {
  bool any = false;
  for (int start = 0; start < frames; start += kMaxChunk)
    any = _RenderChunk(out + start, std::min(kMaxChunk, frames - start)) || any;
  return any;
}

bool VOICE_MANAGER::_RenderChunk(float* out, int frames) {
  // One LFO, one amplitude envelope and one modulation envelope tick after every sample: each LFO
  // and amplitude envelope every kControlTickPeriod samples, each modulation envelope every
  // kModEnvTickPeriod. Only LFOs 0 and 1 and the even-numbered amplitude envelopes feed a voice;
  // the others would tick without anything ever reading them, so their turns are skipped (the
  // output is the same).
  //
  // LFOs 0 and 1 read nothing the voices change, so they go first: their output at every sample
  // of the chunk is recorded. Then the voices render the whole chunk one after the other: voice
  // k's envelopes (amplitude 2k, modulation k) are its own, so its samples and envelope ticks
  // may run ahead of the other voices'. Each sample is still the sum from 0 in voice order.
  for (int i = 0; i < frames; ++i) out[i] = 0.0f;
  uint8 sounding = mMaybeSounding;
  const uint8 rendered = sounding;  // these voices take their own envelope turns
  int32 lfoOutput[2][kMaxChunk];
  const uint8 firstLfoStep = mLfoStep;
  const uint8 lfoStep = static_cast<uint8>((firstLfoStep + frames) & kStepMask);
  if (rendered != 0) {
    uint8 step = firstLfoStep;
    for (int i = 0; i < frames; ++i) {
      lfoOutput[0][i] = mLfos[0].GetOutput();
      lfoOutput[1][i] = mLfos[1].GetOutput();
      if (step < 2) mLfos[step].Calculate();
      step = static_cast<uint8>((step + 1) & kStepMask);
    }
  } else {
    // Nobody reads them in this chunk: only their turns (the two never read each other).
    for (int j = (0 - firstLfoStep) & kStepMask; j < frames; j += kControlTickPeriod) mLfos[0].Calculate();
    for (int j = (1 - firstLfoStep) & kStepMask; j < frames; j += kControlTickPeriod) mLfos[1].Calculate();
  }
  // A slot wired to another LFO reads a value that holds still (those LFOs never tick here).
  const auto valuesOf = [&](const INT_LFO* lfo, int32* held) -> const int32* {
    if (lfo == &mLfos[0]) return lfoOutput[0];
    if (lfo == &mLfos[1]) return lfoOutput[1];
    const int32 v = lfo->GetOutput();
    for (int i = 0; i < frames; ++i) held[i] = v;
    return held;
  };
  const uint8 filterCounter = mFilterCounter;
  const uint8 envStep = mEnvStep;
  for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
    const int k = std::countr_zero(bits);
    const VOICE& voice = mVoices[k];
    int32 held1[kMaxChunk];
    int32 held2[kMaxChunk];
    const int32* lfo1 = valuesOf(voice.mLfo1, held1);
    const int32* lfo2 = valuesOf(voice.mLfo2, held2);
    if (!_RenderVoice(k, out, frames, filterCounter, envStep, lfo1, lfo2))
      sounding = static_cast<uint8>(sounding & ~(1u << k));
  }
  // The envelopes of silent voices still take their turns: amplitude envelope 2k after each
  // sample whose turn is 2k, modulation envelope k after each sample whose next turn is k modulo
  // kModEnvTickPeriod. A finished envelope's tick changes nothing (the modulation envelope's) or
  // computes the same output from the same level each time (the amplitude envelope's: its
  // velocity factor and bias change only between chunks), so there one tick stands for all.
  for (uint8 idle = static_cast<uint8>(~rendered); idle != 0; idle = static_cast<uint8>(idle & (idle - 1))) {
    const int k = std::countr_zero(idle);
    ENVELOPE& amp = mAmpEnvs[2 * k];
    const int firstAmp = (2 * k - envStep) & kStepMask;
    if (amp.GetStage() == ENVELOPE::kIdle) {
      if (firstAmp < frames) amp.Calculate();
    } else {
      for (int j = firstAmp; j < frames; j += kControlTickPeriod) amp.Calculate();
    }
    INT_ENV& mod = mModEnvs[k];
    if (mod.GetStage() != INT_ENV::kIdle)
      for (int j = (k - 1 - envStep) & kModEnvMask; j < frames; j += kModEnvTickPeriod) mod.Calculate();
  }
  mFilterCounter = static_cast<uint8>((filterCounter + frames) & kStepMask);
  mEnvStep = static_cast<uint8>((envStep + frames) & kStepMask);
  mLfoStep = lfoStep;
  mMaybeSounding = sounding;
  return rendered != 0;
}

bool VOICE_MANAGER::_RenderVoice(int k, float* out, int frames, uint8 filterCounter, uint8 envStep,
                                 const int32* lfo1, const int32* lfo2) {
  VOICE& voice = mVoices[k];
  ENVELOPE& amp = mAmpEnvs[2 * k];
  bool on = true;
  const auto tick = [&] {
    if (envStep == 2 * k) amp.Calculate();
    envStep = static_cast<uint8>((envStep + 1) & kStepMask);
    if ((envStep & kModEnvMask) == k) mModEnvs[k].Calculate();
    filterCounter = static_cast<uint8>((filterCounter + 1) & kStepMask);
  };
  int i = 0;
  while (i < frames) {
    if (on) {
      // Cutoffs follow their modulation once per kCutoffUpdatePeriod samples.
      if (filterCounter == 0 && !voice.IsSilent()) voice.mFilter.UpdateCutoff(lfo1[i]);
      on = !voice.IsSilent();
    }
    if (!on) {
      tick();
      ++i;
      continue;
    }
    // A voice whose amplitude envelope has finished falls silent at the first sample whose
    // smoothed output is below the threshold, so it goes sample by sample (CanRenderRun is false).
    if (!voice.CanRenderRun()) {
      out[i] += voice.Calculate(lfo1[i], lfo2[i]);
      tick();
      ++i;
      continue;
    }
    // Otherwise it cannot fall silent before its amplitude envelope finishes: the piece goes on
    // to the next cutoff update, or through the tick that finishes the envelope.
    const int toAmp = ((2 * k - envStep) & kStepMask) + 1;    // samples through the amplitude tick
    const int toMod = ((k - 1 - envStep) & kModEnvMask) + 1;  // samples through the modulation tick
    int n = std::min(frames - i, kCutoffUpdatePeriod - filterCounter);
    if (toAmp < n && amp.FinishesOnNextTick()) n = toAmp;
    voice.RenderPiece(out + i, n, lfo1 + i, lfo2 + i, toMod - 1, toAmp - 1);
    envStep = static_cast<uint8>((envStep + n) & kStepMask);
    filterCounter = static_cast<uint8>((filterCounter + n) & kStepMask);
    i += n;
  }
  return on;
}
