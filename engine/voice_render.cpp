// The voice manager's render scheduler: the voices' samples and the round robin of LFO and
// envelope ticks between them.
#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The filter loops of up to eight prepared pieces of one length, side by side in vectors of
// four: each lane computes exactly what FinishPiece computes for its voice, operation by
// operation. The pieces' oscillator mixes are kept lane by lane, sample i of lane l at mix[i][l].
struct VOICE_MANAGER::LANES {
  int count = 0;
  int voices[kVoiceCount];
  VOICE::PIECE pieces[kVoiceCount];
  alignas(16) float mix[VOICE::kMaxRun][kVoiceCount];
  VOICE_MANAGER* owner = nullptr;

  void Run(float (*rows)[kMaxChunk], int from);
};

namespace {

#if defined(__SSE2__)
// kHalves vectors of four lanes (lanes at and above `lanes` compute on zeros and are dropped).
// Every lane runs the 24 dB filter's steps: its first stage is the 12 dB filter, operation for
// operation, so a 12 dB lane takes the negated low output of the first stage and drops the second.
template <int kHalves>
void RunLanes(VOICE* const* voices, const VOICE::PIECE* pieces, int lanes,
              const float (*mix)[VOICE_MANAGER::kVoiceCount], float* const* rows) {
  constexpr int kWidth = 4 * kHalves;
  alignas(16) float f[kWidth] = {}, q[kWidth] = {}, g[kWidth] = {}, lo[kWidth] = {}, ba[kWidth] = {},
                    hi[kWidth] = {}, lo2[kWidth] = {}, ba2[kWidth] = {}, hi2[kWidth] = {}, sm[kWidth] = {},
                    before[kWidth] = {}, after[kWidth] = {};
  alignas(16) int32 tick[kWidth] = {}, fourPole[kWidth] = {};
  bool four[kWidth] = {};
  for (int l = 0; l < lanes; ++l) {
    FILTER_RUN r;
    four[l] = voices[l]->GetFilterSection().LoadRun(r);
    fourPole[l] = four[l] ? -1 : 0;
    f[l] = r.f;
    q[l] = r.q;
    g[l] = r.gain;
    lo[l] = r.low;
    ba[l] = r.band;
    hi[l] = r.high;
    lo2[l] = r.low2;
    ba2[l] = r.band2;
    hi2[l] = r.high2;
    sm[l] = voices[l]->GetAmpEnvelope().GetSmoothedOutput();
    before[l] = pieces[l].before;
    after[l] = pieces[l].after;
    tick[l] = pieces[l].ampTick;
  }
  __m128 vf[kHalves], vq[kHalves], vg[kHalves], vBefore[kHalves], vAfter[kHalves], vFour[kHalves];
  __m128i vTick[kHalves];
  __m128 low[kHalves], band[kHalves], high[kHalves], low2[kHalves], band2[kHalves], high2[kHalves],
      s[kHalves];
  for (int h = 0; h < kHalves; ++h) {
    vf[h] = _mm_load_ps(f + 4 * h);
    vq[h] = _mm_load_ps(q + 4 * h);
    vg[h] = _mm_load_ps(g + 4 * h);
    vBefore[h] = _mm_load_ps(before + 4 * h);
    vAfter[h] = _mm_load_ps(after + 4 * h);
    vFour[h] = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(fourPole + 4 * h)));
    vTick[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(tick + 4 * h));
    low[h] = _mm_load_ps(lo + 4 * h);
    band[h] = _mm_load_ps(ba + 4 * h);
    high[h] = _mm_load_ps(hi + 4 * h);
    low2[h] = _mm_load_ps(lo2 + 4 * h);
    band2[h] = _mm_load_ps(ba2 + 4 * h);
    high2[h] = _mm_load_ps(hi2 + 4 * h);
    s[h] = _mm_load_ps(sm + 4 * h);
  }
  const __m128 minusOne = _mm_set1_ps(-1.0f), one = _mm_set1_ps(1.0f), signBit = _mm_set1_ps(-0.0f);
  const __m128 minusHalf = _mm_set1_ps(-0.5f), oneAndHalf = _mm_set1_ps(1.5f);
  const __m128 keep = _mm_set1_ps(0.99f), take = _mm_set1_ps(0.01f);
  const __m128i exponent = _mm_set1_epi32(0x7F800000), mantissa = _mm_set1_epi32(0x007FFFFF);
  const __m128i zero = _mm_setzero_si128();
  const int n = pieces[0].n;
  alignas(16) float product[VOICE::kMaxRun][kWidth];
  for (int i = 0; i < n; ++i) {
    const __m128i sample = _mm_set1_epi32(i);
    // The halves' steps written side by side: their recurrences are independent.
    for (int h = 0; h < kHalves; ++h) {
      __m128 x = _mm_load_ps(mix[i] + 4 * h);
      x = _mm_min_ps(_mm_max_ps(x, minusOne), one);
      x = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(minusHalf, x), x), x), _mm_mul_ps(oneAndHalf, x));
      x = _mm_mul_ps(x, vg[h]);
      for (int run = 0; run < 2; ++run) {
        low[h] = _mm_add_ps(low[h], _mm_mul_ps(vf[h], band[h]));
        low2[h] = _mm_add_ps(low2[h], _mm_mul_ps(vf[h], band2[h]));
        high2[h] = _mm_sub_ps(_mm_sub_ps(low[h], low2[h]), _mm_mul_ps(vq[h], band2[h]));
        band2[h] = _mm_add_ps(band2[h], _mm_mul_ps(vf[h], high2[h]));
        high[h] = _mm_sub_ps(_mm_sub_ps(x, low[h]), _mm_mul_ps(vq[h], band[h]));
        band[h] = _mm_add_ps(band[h], _mm_mul_ps(vf[h], high[h]));
      }
      const __m128 y =
          _mm_or_ps(_mm_and_ps(vFour[h], low2[h]), _mm_andnot_ps(vFour[h], _mm_xor_ps(low[h], signBit)));
      // The envelope's output before its tick up to the tick's sample, after it from then on.
      const __m128 later = _mm_castsi128_ps(_mm_cmplt_epi32(vTick[h], sample));
      const __m128 e = _mm_or_ps(_mm_and_ps(later, vAfter[h]), _mm_andnot_ps(later, vBefore[h]));
      __m128 t = _mm_add_ps(_mm_mul_ps(keep, s[h]), _mm_mul_ps(take, e));
      const __m128i bits = _mm_castps_si128(t);
      const __m128i noExponent = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), zero);
      const __m128i noMantissa = _mm_cmpeq_epi32(_mm_and_si128(bits, mantissa), zero);
      s[h] = _mm_andnot_ps(_mm_castsi128_ps(_mm_andnot_si128(noMantissa, noExponent)), t);  // denormal: +0
      _mm_store_ps(product[i] + 4 * h, _mm_mul_ps(y, s[h]));
    }
  }
  for (int h = 0; h < kHalves; ++h) {
    _mm_store_ps(lo + 4 * h, low[h]);
    _mm_store_ps(ba + 4 * h, band[h]);
    _mm_store_ps(hi + 4 * h, high[h]);
    _mm_store_ps(lo2 + 4 * h, low2[h]);
    _mm_store_ps(ba2 + 4 * h, band2[h]);
    _mm_store_ps(hi2 + 4 * h, high2[h]);
    _mm_store_ps(sm + 4 * h, s[h]);
  }
  for (int l = 0; l < lanes; ++l) {
    float* row = rows[l];
    for (int i = 0; i < n; ++i) row[i] += product[i][l];
    FILTER_RUN r{f[l], q[l], g[l], lo[l], ba[l], hi[l], lo2[l], ba2[l], hi2[l]};
    voices[l]->GetFilterSection().StoreRun(r, four[l]);
    voices[l]->GetAmpEnvelope().SetSmoothedOutput(sm[l]);
  }
}
#endif

}  // namespace

void VOICE_MANAGER::LANES::Run(float (*rows)[kMaxChunk], int from) {
  if (count == 0) return;
  const auto alone = [&](int l) {
    VOICE::PIECE& piece = pieces[l];
    for (int i = 0; i < piece.n; ++i) piece.mix[i] = mix[i][l];
    owner->mVoices[voices[l]].FinishPiece(piece, rows[voices[l]] + from);
  };
#if defined(__SSE2__)
  if (count == 1) {
    alone(0);
    return;
  }
  VOICE* group[kVoiceCount];
  float* groupRows[kVoiceCount];
  for (int l = 0; l < count; ++l) {
    group[l] = &owner->mVoices[voices[l]];
    groupRows[l] = rows[voices[l]] + from;
  }
  if (count <= 4)
    RunLanes<1>(group, pieces, count, mix, groupRows);
  else
    RunLanes<2>(group, pieces, count, mix, groupRows);
#else
  for (int l = 0; l < count; ++l) alone(l);
#endif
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
  // Bit i of lfoChanges[x]: LFO x's output at sample i differs from sample i - 1.
  uint64 lfoChanges[2] = {0, 0};
  if (rendered != 0) {
    // Each holds its output between its turns (the two never read each other, so one may take
    // all its turns of the chunk before the other).
    for (int x = 0; x < 2; ++x) {
      int32* values = lfoOutput[x];
      int start = 0;
      for (int t = (x - firstLfoStep) & kStepMask; t < frames; t += kControlTickPeriod) {
        const int32 before = mLfos[x].GetOutput();
        for (int i = start; i <= t; ++i) values[i] = before;
        mLfos[x].Calculate();  // after sample t
        if (t + 1 < frames) lfoChanges[x] |= static_cast<uint64>(mLfos[x].GetOutput() != before) << (t + 1);
        start = t + 1;
      }
      const int32 last = mLfos[x].GetOutput();
      for (int i = start; i < frames; ++i) values[i] = last;
    }
  } else {
    // Nobody reads them in this chunk: only their turns (the two never read each other).
    for (int j = (0 - firstLfoStep) & kStepMask; j < frames; j += kControlTickPeriod) mLfos[0].Calculate();
    for (int j = (1 - firstLfoStep) & kStepMask; j < frames; j += kControlTickPeriod) mLfos[1].Calculate();
  }
  // A slot wired to another LFO reads a value that holds still (those LFOs never tick here).
  const auto valuesOf = [&](const INT_LFO* lfo, int32* held, uint64& changes) -> const int32* {
    if (lfo == &mLfos[0]) {
      changes = lfoChanges[0];
      return lfoOutput[0];
    }
    if (lfo == &mLfos[1]) {
      changes = lfoChanges[1];
      return lfoOutput[1];
    }
    changes = 0;
    const int32 v = lfo->GetOutput();
    for (int i = 0; i < frames; ++i) held[i] = v;
    return held;
  };
  const uint8 filterCounter = mFilterCounter;
  const uint8 envStep = mEnvStep;
  // Each voice adds into its own row, +0 where it does not sound; the rows are summed in voice
  // order at the end. A partial sum from +0 is never -0, so adding a +0 changes nothing. A lone
  // voice adds straight into the output.
  const bool alone = rendered != 0 && (rendered & (rendered - 1)) == 0;  // exactly one
  alignas(16) float contribution[kVoiceCount][kMaxChunk];
  float* row[kVoiceCount];
  const int32* lfo1[kVoiceCount];
  const int32* lfo2[kVoiceCount];
  int32 held[kVoiceCount][2][kMaxChunk];
  uint64 changes[kVoiceCount][2];  // bit i: the voice's LFO slot changes at sample i
  bool on[kVoiceCount];
  for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
    const int k = std::countr_zero(bits);
    row[k] = alone ? out : contribution[k];
    if (!alone)
      for (int i = 0; i < frames; ++i) contribution[k][i] = 0.0f;
    lfo1[k] = valuesOf(mVoices[k].mLfo1, held[k][0], changes[k][0]);
    lfo2[k] = valuesOf(mVoices[k].mLfo2, held[k][1], changes[k][1]);
    on[k] = true;
  }
  // Piece by piece between cutoff updates, which every voice shares: within a piece the voices
  // that render it whole have their filter loops run side by side in lanes. (Nothing to do
  // when no voice renders.)
  for (int from = 0; rendered != 0 && from < frames;) {
    const int to = std::min(frames, from + kCutoffUpdatePeriod - ((filterCounter + from) & kStepMask));
    LANES lanes;
    lanes.owner = this;
    for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
      const int k = std::countr_zero(bits);
      _RenderVoice(k, row[k], from, to, filterCounter, envStep, lfo1[k], lfo2[k], changes[k], on[k],
                   alone ? nullptr : &lanes);
    }
    lanes.Run(contribution, from);
    from = to;
  }
  for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
    const int k = std::countr_zero(bits);
    if (!alone)
      for (int i = 0; i < frames; ++i) out[i] += contribution[k][i];
    if (!on[k]) sounding = static_cast<uint8>(sounding & ~(1u << k));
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

void VOICE_MANAGER::_RenderVoice(int k, float* out, int from, int to, uint8 filterCounter, uint8 envStep,
                                 const int32* lfo1, const int32* lfo2, const uint64* changes, bool& on,
                                 LANES* lanes) {
  VOICE& voice = mVoices[k];
  ENVELOPE& amp = mAmpEnvs[2 * k];
  filterCounter = static_cast<uint8>((filterCounter + from) & kStepMask);
  envStep = static_cast<uint8>((envStep + from) & kStepMask);
  const auto tick = [&] {
    if (envStep == 2 * k) amp.Calculate();
    envStep = static_cast<uint8>((envStep + 1) & kStepMask);
    if ((envStep & kModEnvMask) == k) mModEnvs[k].Calculate();
    filterCounter = static_cast<uint8>((filterCounter + 1) & kStepMask);
  };
  int i = from;
  while (i < to) {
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
    int n = to - i;
    if (toAmp < n && amp.FinishesOnNextTick()) n = toAmp;
    if (lanes != nullptr && i == from && n == to - from && lanes->count < kVoiceCount) {
      VOICE::PIECE& piece = lanes->pieces[lanes->count];
      voice.PreparePiece(piece, n, lfo1 + i, lfo2 + i, changes[0] >> i, changes[1] >> i, toMod - 1, toAmp - 1,
                         lanes->mix[0] + lanes->count, kVoiceCount);
      lanes->voices[lanes->count] = k;
      ++lanes->count;
    } else {
      voice.RenderPiece(out + i, n, lfo1 + i, lfo2 + i, changes[0] >> i, changes[1] >> i, toMod - 1,
                        toAmp - 1);
    }
    envStep = static_cast<uint8>((envStep + n) & kStepMask);
    filterCounter = static_cast<uint8>((filterCounter + n) & kStepMask);
    i += n;
  }
}
