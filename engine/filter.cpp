/*
 * Derives f, q and the input gain from the requested cutoff, resonance and gain compensation, and
 * clears the filter state. Each setter combines its value with the stored others, so call order
 * does not change the result.
 */
#include "engine/filter.h"

#include <cmath>

FILTER_BASE::~FILTER_BASE() = default;
TWO_POLE_FILTER::~TWO_POLE_FILTER() = default;
FOUR_POLE_FILTER::~FOUR_POLE_FILTER() = default;

void FILTER_BASE::Reset() {
  mHigh = 0.0f;
  mBand = 0.0f;
  mLow = 0.0f;
}

void FOUR_POLE_FILTER::Reset() {
  FILTER_BASE::Reset();
  mHigh2 = 0.0f;
  mBand2 = 0.0f;
  mLow2 = 0.0f;
}

float FILTER_BASE::StableF(float g, float q) {
  // With g = 1.8 and q = 1.4142 the sum is about 8.33, so f drops to about 1.027.
  if (g * g + 2.0f * g * q <= kStabilityLimit) return g;
  // The positive root of f^2 + 2 q f = limit.
  return static_cast<float>(-static_cast<double>(q) +
                            std::sqrt(static_cast<double>(q) * q + kStabilityLimit));
}

void FILTER_BASE::UpdateCoefficients(float requested, float oneMinusR) {
  const float q = Damping(requested, oneMinusR);
  mQ = q;
  mF = StableF(requested, q);
}

void FILTER_BASE::SetCutoff(float g) {
  // Compares with the unlimited request, because mF may hold a lower, limited value.
  if (g == mRequested.Get()) return;
  mRequested = g;
  UpdateCoefficients(g, mOneMinusResonance.Get());
}

void FILTER_BASE::SetResonance(float r) {
  if (r == mResonance.Get()) return;
  mResonance = r;
  const float oneMinusR = 1.0f - r;
  mOneMinusResonance = oneMinusR;
  UpdateCoefficients(mRequested.Get(), oneMinusR);
  mInputGain = 1.0f - r * mGainCompensation.Get();
}

void FILTER_BASE::SetGainCompensation(float c) {
  mGainCompensation = c;
  // f and q do not depend on c, so only the gain changes.
  mInputGain = 1.0f - mResonance.Get() * c;
}
