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

// The filter loops of up to eight prepared pieces of one length, four voices to a vector: each
// lane computes exactly what FinishPiece computes for its voice, operation by operation.
struct VOICE_MANAGER::LANES {
  int count = 0;
  int voices[kVoiceCount];
  VOICE::PIECE pieces[kVoiceCount];
  VOICE_MANAGER* owner = nullptr;

  void Run(float (*rows)[kMaxChunk], int from);
};

namespace {

#if defined(__SSE2__)
template <bool kFourPole>
void RunFourLanes(VOICE* const* voices, const VOICE::PIECE* const* pieces, int lanes, float** rows) {
  alignas(16) float f[4] = {}, q[4] = {}, g[4] = {}, lo[4] = {}, ba[4] = {}, hi[4] = {}, lo2[4] = {},
                    ba2[4] = {}, hi2[4] = {}, sm[4] = {}, before[4] = {}, after[4] = {};
  alignas(16) int32 tick[4] = {};
  bool four[4] = {};
  for (int l = 0; l < lanes; ++l) {
    FILTER_RUN r;
    four[l] = voices[l]->GetFilterSection().LoadRun(r);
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
    before[l] = pieces[l]->before;
    after[l] = pieces[l]->after;
    tick[l] = pieces[l]->ampTick;
  }
  const __m128 vf = _mm_load_ps(f), vq = _mm_load_ps(q), vg = _mm_load_ps(g);
  const __m128 vBefore = _mm_load_ps(before), vAfter = _mm_load_ps(after);
  const __m128i vTick = _mm_load_si128(reinterpret_cast<const __m128i*>(tick));
  __m128 low = _mm_load_ps(lo), band = _mm_load_ps(ba), high = _mm_load_ps(hi);
  __m128 low2 = _mm_load_ps(lo2), band2 = _mm_load_ps(ba2), high2 = _mm_load_ps(hi2);
  __m128 s = _mm_load_ps(sm);
  const __m128 minusOne = _mm_set1_ps(-1.0f), one = _mm_set1_ps(1.0f);
  const __m128 minusHalf = _mm_set1_ps(-0.5f), oneAndHalf = _mm_set1_ps(1.5f);
  const __m128 keep = _mm_set1_ps(0.99f), take = _mm_set1_ps(0.01f);
  const __m128i exponent = _mm_set1_epi32(0x7F800000), mantissa = _mm_set1_epi32(0x007FFFFF);
  const __m128i zero = _mm_setzero_si128();
  const int n = pieces[0]->n;
  for (int i = 0; i < n; ++i) {
    alignas(16) float in[4] = {};
    for (int l = 0; l < lanes; ++l) in[l] = pieces[l]->mix[i];
    __m128 x = _mm_load_ps(in);
    x = _mm_min_ps(_mm_max_ps(x, minusOne), one);
    x = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(minusHalf, x), x), x), _mm_mul_ps(oneAndHalf, x));
    x = _mm_mul_ps(x, vg);
    __m128 y;
    if (kFourPole) {
      for (int run = 0; run < 2; ++run) {
        low = _mm_add_ps(low, _mm_mul_ps(vf, band));
        low2 = _mm_add_ps(low2, _mm_mul_ps(vf, band2));
        high2 = _mm_sub_ps(_mm_sub_ps(low, low2), _mm_mul_ps(vq, band2));
        band2 = _mm_add_ps(band2, _mm_mul_ps(vf, high2));
        high = _mm_sub_ps(_mm_sub_ps(x, low), _mm_mul_ps(vq, band));
        band = _mm_add_ps(band, _mm_mul_ps(vf, high));
      }
      y = low2;
    } else {
      for (int run = 0; run < 2; ++run) {
        low = _mm_add_ps(low, _mm_mul_ps(vf, band));
        high = _mm_sub_ps(_mm_sub_ps(x, low), _mm_mul_ps(vq, band));
        band = _mm_add_ps(band, _mm_mul_ps(vf, high));
      }
      y = _mm_xor_ps(low, _mm_set1_ps(-0.0f));
    }
    // The envelope's output before its tick up to the tick's sample, after it from then on.
    const __m128 later = _mm_castsi128_ps(_mm_cmplt_epi32(vTick, _mm_set1_epi32(i)));
    const __m128 e = _mm_or_ps(_mm_and_ps(later, vAfter), _mm_andnot_ps(later, vBefore));
    s = _mm_add_ps(_mm_mul_ps(keep, s), _mm_mul_ps(take, e));
    const __m128i bits = _mm_castps_si128(s);
    const __m128i noExponent = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), zero);
    const __m128i noMantissa = _mm_cmpeq_epi32(_mm_and_si128(bits, mantissa), zero);
    s = _mm_andnot_ps(_mm_castsi128_ps(_mm_andnot_si128(noMantissa, noExponent)), s);  // denormal: +0
    alignas(16) float product[4];
    _mm_store_ps(product, _mm_mul_ps(y, s));
    for (int l = 0; l < lanes; ++l) rows[l][i] += product[l];
  }
  _mm_store_ps(lo, low);
  _mm_store_ps(ba, band);
  _mm_store_ps(hi, high);
  _mm_store_ps(lo2, low2);
  _mm_store_ps(ba2, band2);
  _mm_store_ps(hi2, high2);
  _mm_store_ps(sm, s);
  for (int l = 0; l < lanes; ++l) {
    FILTER_RUN r{f[l], q[l], g[l], lo[l], ba[l], hi[l], lo2[l], ba2[l], hi2[l]};
    voices[l]->GetFilterSection().StoreRun(r, four[l]);
    voices[l]->GetAmpEnvelope().SetSmoothedOutput(sm[l]);
  }
}
#endif

}  // namespace

void VOICE_MANAGER::LANES::Run(float (*rows)[kMaxChunk], int from) {
  if (count == 0) return;
#if defined(__SSE2__)
  // Lanes of one filter type, four at a time; a lone piece goes the scalar way.
  for (int type = 0; type < 2; ++type) {
    VOICE* group[4];
    const VOICE::PIECE* groupPieces[4];
    float* groupRows[4];
    int size = 0;
    const auto flush = [&] {
      if (size == 1) {
        group[0]->FinishPiece(*groupPieces[0], groupRows[0]);
      } else if (size > 1) {
        if (type == 1)
          RunFourLanes<true>(group, groupPieces, size, groupRows);
        else
          RunFourLanes<false>(group, groupPieces, size, groupRows);
      }
      size = 0;
    };
    for (int l = 0; l < count; ++l) {
      VOICE& voice = owner->mVoices[voices[l]];
      FILTER_RUN probe;
      if (voice.GetFilterSection().LoadRun(probe) != (type == 1)) continue;
      group[size] = &voice;
      groupPieces[size] = &pieces[l];
      groupRows[size] = rows[voices[l]] + from;
      if (++size == 4) flush();
    }
    flush();
  }
#else
  for (int l = 0; l < count; ++l) owner->mVoices[voices[l]].FinishPiece(pieces[l], rows[voices[l]] + from);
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
  // Each voice adds into its own row, +0 where it does not sound; the rows are summed in voice
  // order at the end. A partial sum from +0 is never -0, so adding a +0 changes nothing.
  alignas(16) float contribution[kVoiceCount][kMaxChunk];
  const int32* lfo1[kVoiceCount];
  const int32* lfo2[kVoiceCount];
  int32 held[kVoiceCount][2][kMaxChunk];
  bool on[kVoiceCount];
  for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
    const int k = std::countr_zero(bits);
    for (int i = 0; i < frames; ++i) contribution[k][i] = 0.0f;
    lfo1[k] = valuesOf(mVoices[k].mLfo1, held[k][0]);
    lfo2[k] = valuesOf(mVoices[k].mLfo2, held[k][1]);
    on[k] = true;
  }
  // Piece by piece between cutoff updates, which every voice shares: within a piece the voices
  // that render it whole have their filter loops run side by side in lanes.
  for (int from = 0; from < frames;) {
    const int to = std::min(frames, from + kCutoffUpdatePeriod - ((filterCounter + from) & kStepMask));
    LANES lanes;
    lanes.owner = this;
    for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
      const int k = std::countr_zero(bits);
      _RenderVoice(k, contribution[k], from, to, filterCounter, envStep, lfo1[k], lfo2[k], on[k], &lanes);
    }
    lanes.Run(contribution, from);
    from = to;
  }
  for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
    const int k = std::countr_zero(bits);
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
                                 const int32* lfo1, const int32* lfo2, bool& on, LANES* lanes) {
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
      voice.PreparePiece(piece, n, lfo1 + i, lfo2 + i, toMod - 1, toAmp - 1);
      lanes->voices[lanes->count] = k;
      ++lanes->count;
    } else {
      voice.RenderPiece(out + i, n, lfo1 + i, lfo2 + i, toMod - 1, toAmp - 1);
    }
    envStep = static_cast<uint8>((envStep + n) & kStepMask);
    filterCounter = static_cast<uint8>((filterCounter + n) & kStepMask);
    i += n;
  }
}
