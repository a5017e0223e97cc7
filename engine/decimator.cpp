#include "engine/decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// The Kaiser window's shape for about 80 dB of stop-band attenuation.
constexpr double kKaiserBeta = 7.86;
// The cutoff (-6 dB) as a fraction of the output rate.
constexpr double kCutoff = 0.46;

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarter = x * x / 4.0;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= quarter / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

}  // namespace

void DECIMATOR::SetFactor(int factor) {
  mFactor = std::clamp(factor, 1, kMaxFactor);
  mTaps = kTapsPerFactor * mFactor;
  // h[j] = 2 fc sinc(2 fc (j - middle)) w[j], fc in cycles per rendered sample, then scaled to a
  // gain of exactly 1 at DC (as nearly as float taps allow).
  const double fc = kCutoff / mFactor;
  const double middle = (mTaps - 1) / 2.0;
  const double norm = BesselI0(kKaiserBeta);
  double taps[kMaxTaps];
  double sum = 0.0;
  for (int j = 0; j < mTaps; ++j) {
    const double t = j - middle;
    const double x = 2.0 * fc * t;
    const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);  // t is never 0
    const double r = t / middle;
    const double w = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
    taps[j] = 2.0 * fc * sinc * w;
    sum += taps[j];
  }
  for (int j = 0; j < kMaxTaps; ++j) mState->tap[j] = j < mTaps ? static_cast<float>(taps[j] / sum) : 0.0f;
  Reset();
}

void DECIMATOR::Reset() {
  std::fill(mState->history, mState->history + 2 * kMaxTaps, 0.0f);
  mPhase = 0;
  mPosition = 0;
  mQuiet = mTaps;
}

float DECIMATOR::_Output() const {
  const float* x = mState->history + mPosition;
  const float* h = mState->tap;
  // Eight partial sums side by side (mTaps is a multiple of eight), added pairwise at the end.
#if defined(__SSE__)
  __m128 a = _mm_setzero_ps();
  __m128 b = _mm_setzero_ps();
  for (int j = 0; j < mTaps; j += 8) {
    a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(h + j), _mm_loadu_ps(x + j)));
    b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(h + j + 4), _mm_loadu_ps(x + j + 4)));
  }
  alignas(16) float s[4];
  _mm_store_ps(s, _mm_add_ps(a, b));
  return (s[0] + s[1]) + (s[2] + s[3]);
#else
  float s[8] = {};
  for (int j = 0; j < mTaps; j += 8)
    for (int k = 0; k < 8; ++k) s[k] += h[j + k] * x[j + k];
  return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
#endif
}

int DECIMATOR::Run(const float* in, int count, float* out0, float* out1) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    const float x = in[i];
    if (x != 0.0f || mQuiet < mTaps) {
      // Silence into a silent history changes nothing in it, so it is not stored.
      mQuiet = x == 0.0f ? mQuiet + 1 : 0;
      mState->history[mPosition] = x;
      mState->history[mPosition + mTaps] = x;
      mPosition = mPosition + 1 == mTaps ? 0 : mPosition + 1;
    }
    if (++mPhase < mFactor) continue;
    mPhase = 0;
    const float y = mQuiet >= mTaps ? 0.0f : _Output();
    out0[written] += y;
    out1[written] += y;
    ++written;
  }
  return written;
}
