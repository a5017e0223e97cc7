#pragma once
// The voice's low-pass filters: state-variable filters run twice per sample behind a
// soft-saturating input stage. TWO_POLE_FILTER is the 12 dB type (its output is the negated
// low-pass output), FOUR_POLE_FILTER the 24 dB type (two stages sharing f and q).
//
// Coefficients: f is the table coefficient 2 sin(pi F / (2 rate)), q the damping
// 2 max(0.125 f, 0.7071 (1 - r)). The double-run update is stable only while f^2 + 2 f q < 4;
// at low sample rates the top of the cutoff table breaks that, so f is limited to keep
// f^2 + 2 f q at or below kStabilityLimit. No coefficient of the cutoff tables comes near the
// limit at 44.1 kHz and above, so there the limit changes nothing.
//
// Threads: Process(), Reset() and SetCutoff() run on the audio thread. SetResonance() and
// SetGainCompensation() may run on any thread while the audio thread renders; every field they
// share with Process() is a relaxed atomic, loaded once per call.

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/dsp_inline.h"
#include "engine/relaxed.h"

class FILTER_BASE {
 public:
  // f^2 + 2 f q is kept at or below this (the update diverges at 4).
  static constexpr float kStabilityLimit = 3.96f;

  FILTER_BASE() = default;
  FILTER_BASE(const FILTER_BASE&) = delete;
  FILTER_BASE& operator=(const FILTER_BASE&) = delete;
  virtual ~FILTER_BASE();

  virtual float Process(float x) = 0;
  virtual void Reset();

  // The table coefficient for the current cutoff; nothing happens when it is unchanged.
  void SetCutoff(float g);
  // The scaled resonance r actually used (0 .. 0.94); nothing happens when it is unchanged.
  void SetResonance(float r);
  // Gain compensation c: input gain := 1 - r c.
  void SetGainCompensation(float c);

  // The input stage: cubic soft clip to +-1. Clamping first and running the cubic on the clamped
  // value gives exactly +-1 outside (the cubic is exactly +-1 at +-1), without a branch.
  DSP_INLINE static float SoftClip(float x) {
#if defined(__SSE__)
    x = _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(x), _mm_set_ss(-1.0f)), _mm_set_ss(1.0f)));
#else
    x = std::min(std::max(x, -1.0f), 1.0f);
#endif
    return (-0.5f * x) * x * x + 1.5f * x;
  }

  float GetRequestedCoefficient() const { return mRequested.Get(); }
  float GetResonance() const { return mResonance.Get(); }
  float GetGainCompensation() const { return mGainCompensation.Get(); }
  float GetInputGain() const { return mInputGain.Get(); }
  float GetF() const { return mF.Get(); }
  float GetQ() const { return mQ.Get(); }
  float GetOneMinusResonance() const { return mOneMinusResonance.Get(); }
  float GetLow() const { return mLow; }
  float GetBand() const { return mBand; }
  float GetHigh() const { return mHigh; }

  // q for coefficient g and resonance r, and f limited for stability.
  static float Damping(float g, float oneMinusR) { return 2.0f * std::max(0.125f * g, 0.7071f * oneMinusR); }
  static float StableF(float g, float q);

 protected:
  void UpdateCoefficients(float requested, float oneMinusR);

  float mHigh = 0.0f;
  float mBand = 0.0f;
  float mLow = 0.0f;
  RELAXED<float> mRequested{1.0f};
  RELAXED<float> mResonance{0.0f};
  RELAXED<float> mGainCompensation{0.0f};
  RELAXED<float> mInputGain{1.0f};
  RELAXED<float> mF{1.0f};
  RELAXED<float> mQ{1.4142f};
  RELAXED<float> mOneMinusResonance{1.0f};
};

// A run of samples with the coefficients and the state in locals: Load() once, Step() per sample
// (the same operations as Process(), in the same order), Store() once. Audio thread.
struct FILTER_RUN {
  float f, q, gain;
  float low, band, high;
  float low2, band2, high2;  // the 24 dB filter's second stage
};

class TWO_POLE_FILTER final : public FILTER_BASE {
 public:
  ~TWO_POLE_FILTER() override;
  float Process(float x) override;

  DSP_INLINE void Load(FILTER_RUN& r) const {
    r.f = mF.Get();
    r.q = mQ.Get();
    r.gain = mInputGain.Get();
    r.low = mLow;
    r.band = mBand;
    r.high = mHigh;
  }
  DSP_INLINE void Store(const FILTER_RUN& r) {
    mLow = r.low;
    mBand = r.band;
    mHigh = r.high;
  }
  DSP_INLINE static float Step(FILTER_RUN& r, float x) {
    x = SoftClip(x);
    x = x * r.gain;
    const float f = r.f, q = r.q;
    float low = r.low, band = r.band, high;
    low = low + f * band;
    high = x - low - q * band;
    band = band + f * high;
    low = low + f * band;
    high = x - low - q * band;
    band = band + f * high;
    r.low = low;
    r.band = band;
    r.high = high;
    return -low;
  }
};

class FOUR_POLE_FILTER final : public FILTER_BASE {
 public:
  ~FOUR_POLE_FILTER() override;
  float Process(float x) override;
  void Reset() override;

  float GetLow2() const { return mLow2; }
  float GetBand2() const { return mBand2; }
  float GetHigh2() const { return mHigh2; }

  DSP_INLINE void Load(FILTER_RUN& r) const {
    r.f = mF.Get();
    r.q = mQ.Get();
    r.gain = mInputGain.Get();
    r.low = mLow;
    r.band = mBand;
    r.high = mHigh;
    r.low2 = mLow2;
    r.band2 = mBand2;
    r.high2 = mHigh2;
  }
  DSP_INLINE void Store(const FILTER_RUN& r) {
    mLow = r.low;
    mBand = r.band;
    mHigh = r.high;
    mLow2 = r.low2;
    mBand2 = r.band2;
    mHigh2 = r.high2;
  }
  DSP_INLINE static float Step(FILTER_RUN& r, float x) {
    x = SoftClip(x);
    x = x * r.gain;
    const float f = r.f, q = r.q;
    float low = r.low, band = r.band, high = r.high;
    float low2 = r.low2, band2 = r.band2, high2 = r.high2;
    for (int run = 0; run < 2; ++run) {
      low = low + f * band;
      low2 = low2 + f * band2;
      high2 = low - low2 - q * band2;
      band2 = band2 + f * high2;
      high = x - low - q * band;
      band = band + f * high;
    }
    r.low = low;
    r.band = band;
    r.high = high;
    r.low2 = low2;
    r.band2 = band2;
    r.high2 = high2;
    return low2;
  }

 private:
  float mHigh2 = 0.0f;
  float mBand2 = 0.0f;
  float mLow2 = 0.0f;
};

DSP_INLINE float TWO_POLE_FILTER::Process(float x) {
  const float f = mF.Get();
  const float q = mQ.Get();
  x = SoftClip(x);
  x = x * mInputGain.Get();
  float low = mLow, band = mBand, high = mHigh;
  // Run twice per sample.
  low = low + f * band;
  high = x - low - q * band;
  band = band + f * high;
  low = low + f * band;
  high = x - low - q * band;
  band = band + f * high;
  mLow = low;
  mBand = band;
  mHigh = high;
  return -low;
}

DSP_INLINE float FOUR_POLE_FILTER::Process(float x) {
  const float f = mF.Get();
  const float q = mQ.Get();
  x = SoftClip(x);
  x = x * mInputGain.Get();
  float low = mLow, band = mBand, high = mHigh;
  float low2 = mLow2, band2 = mBand2, high2 = mHigh2;
  // Run twice per sample; the second stage reads the first stage's low output of the same run.
  const auto run = [&] {
    low = low + f * band;
    low2 = low2 + f * band2;
    high2 = low - low2 - q * band2;
    band2 = band2 + f * high2;
    high = x - low - q * band;
    band = band + f * high;
  };
  run();
  run();
  mLow = low;
  mBand = band;
  mHigh = high;
  mLow2 = low2;
  mBand2 = band2;
  mHigh2 = high2;
  return low2;
}
