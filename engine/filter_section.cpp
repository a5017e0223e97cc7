#include "engine/filter_section.h"

#include <cmath>
#include <numbers>

#include "engine/fixed_point.h"

namespace {

// One geometric segment of a cutoff row: entry 12 s + i has F = anchor * ratio^(i / 12).
struct CUTOFF_SEGMENT {
  float anchor;  // Hz
  float ratio;
  bool octave;  // ratio 2: the power is taken with a base-2 exponential
};

constexpr CUTOFF_SEGMENT k12dBSegments[11] = {
    {130.0f, 200.0f / 130.0f, false}, {200.0f, 1.3f, false},
    {260.0f, 360.0f / 260.0f, false}, {360.0f, 1.375f, false},
    {495.0f, 710.0f / 495.0f, false}, {710.0f, 1000.0f / 710.0f, false},
    {1000.0f, 1.4f, false},           {1400.0f, 2000.0f / 1400.0f, false},
    {2000.0f, 1.3f, false},           {2600.0f, 3600.0f / 2600.0f, false},
    {3600.0f, 1.5f, false},
};

constexpr CUTOFF_SEGMENT k24dBSegments[11] = {
    {20.0f, 2.25f, false},
    {45.0f, 16.0f / 9.0f, false},
    {80.0f, 2.0f, true},
    {160.0f, 1.9375f, false},
    {310.0f, 570.0f / 310.0f, false},
    {570.0f, 2.0f, true},
    // Segment 7 rises by 1.9 and ends at 3782 Hz; segment 8 starts again at 3800 Hz.
    {1140.0f, 2100.0f / 1140.0f, false},
    {2100.0f, 1.9f, false},
    {3800.0f, 6800.0f / 3800.0f, false},
    {6800.0f, 12100.0f / 6800.0f, false},
    {12100.0f, 1.45f, false},
};

void FillRow(float* row, const CUTOFF_SEGMENT (&segments)[11], float sampleRate) {
  const float twiceRate = sampleRate + sampleRate;
  for (int s = 0; s < 11; ++s) {
    const float c = segments[s].anchor / twiceRate;
    const int count = s == 10 ? 8 : 12;  // the last segment has 8 entries
    for (int i = 0; i < count; ++i) {
      const float exponent = static_cast<float>(i) / 12.0f;
      const float t = segments[s].octave ? static_cast<float>(std::exp2(static_cast<double>(exponent)))
                                         : static_cast<float>(std::pow(static_cast<double>(segments[s].ratio),
                                                                       static_cast<double>(exponent)));
      const float tc = t * c;
      row[12 * s + i] = static_cast<float>(2.0 * std::sin(std::numbers::pi * static_cast<double>(tc)));
    }
  }
}

// Where the compression of a row's top begins, as a fraction of the highest 44.1 kHz coefficient.
constexpr double kKnee = 0.7;

// The largest coefficient of the 44.1 kHz table: the 24 dB row's last entry (about 15 kHz).
float HighestCoefficientAt44100() {
  static const float highest = [] {
    float row[RATE_TABLES::kCutoffEntries];
    FillRow(row, k24dBSegments, 44100.0f);
    return row[RATE_TABLES::kCutoffEntries - 1];
  }();
  return highest;
}

// Below 44.1 kHz the top of the 24 dB row asks for frequencies near or past the Nyquist
// frequency, where the double-run update is left almost undamped and rings far louder than the
// same settings at 44.1 kHz. Where a row's top exceeds the highest coefficient of the 44.1 kHz
// table, the part of the row above kKnee of that coefficient is compressed linearly so that the
// row ends on it: the row stays rising and continuous, and entries below the knee keep their
// own value. At 44.1 kHz and above no row exceeds it, and nothing changes.
void LimitRow(float* row) {
  const float highest = HighestCoefficientAt44100();
  const float top = row[RATE_TABLES::kCutoffEntries - 1];
  if (!(top > highest)) return;
  const double knee = kKnee * static_cast<double>(highest);
  const double scale = (static_cast<double>(highest) - knee) / (static_cast<double>(top) - knee);
  for (int i = 0; i < RATE_TABLES::kCutoffEntries; ++i) {
    const double g = row[i];
    if (g > knee) row[i] = static_cast<float>(knee + (g - knee) * scale);
  }
}

}  // namespace

void FILTER_SECTION::_Setup12dBCutoffTable(float* row, float sampleRate) {
  FillRow(row, k12dBSegments, sampleRate);
  LimitRow(row);
}

void FILTER_SECTION::_Setup24dBCutoffTable(float* row, float sampleRate) {
  FillRow(row, k24dBSegments, sampleRate);
  LimitRow(row);
}

void FILTER_SECTION::SetupCutoffTable(float (&table)[2][RATE_TABLES::kCutoffEntries], float sampleRate) {
  _Setup12dBCutoffTable(table[0], sampleRate);
  _Setup24dBCutoffTable(table[1], sampleRate);
}

FILTER_SECTION::FILTER_SECTION() : mTables(&RATE_TABLES::Default()) {
  mTwoPole.Reset();
  mFourPole.Reset();
  mRunning = &mTwoPole;
  _CalculateStaticCutoff();
  SetResonance(0.02f);
  SetFilterType(k12dB);
}

FILTER_SECTION::~FILTER_SECTION() = default;

void FILTER_SECTION::SetCutoff(float cutoff) {
  mCutoff = cutoff;
  _CalculateStaticCutoff();
}

void FILTER_SECTION::_CalculateStaticCutoff() {
  float s = mCutoff.Get() * 127.0f;
  s += mKey.Get() * mKeyTracking.Get();
  s += mBreathOffset.Get();
  s += mAftertouchOffset.Get();
  mStaticCutoff = s;
  mStaticCutoffIndex = fixed_point::TruncToInt32Sat(static_cast<double>(s * 128.0f));
}

void FILTER_SECTION::SetResonance(float resonance) {
  mResonance = resonance;
  // The 12 dB filter never runs below 0.24 resonance.
  const float r = mType.Get() == k12dB ? resonance * 0.67f + 0.24f : resonance * 0.94f;
  mTwoPole.SetResonance(r);
  mFourPole.SetResonance(r);
}

void FILTER_SECTION::SetFilterType(FILTER_TYPE type) {
  mType = type;
  float c;
  if (type == k12dB) {
    mRunning = &mTwoPole;
    mKeyTracking = 0.0f;
    c = kGainCompensation12dB;
  } else {
    mRunning = &mFourPole;
    mKeyTracking = 1.0f;
    c = kGainCompensation24dB;
  }
  mTwoPole.SetGainCompensation(c);
  mFourPole.SetGainCompensation(c);
  _CalculateEnvelopeDepthIndex();
  SetResonance(mResonance.Get());
}

void FILTER_SECTION::SetEnvelopeDepth(float depth) {
  mEnvelopeDepth = depth;
  _CalculateEnvelopeDepthIndex();
}

void FILTER_SECTION::_CalculateEnvelopeDepthIndex() {
  float d = mEnvelopeDepth.Get();
  // With the 12 dB filter the envelope always opens the filter: -1..1 maps onto 0.25..1.
  if (mType.Get() == k12dB) d = (d + 1.0f) * 0.5f * 0.75f + 0.25f;
  mEnvelopeDepthIndex = fixed_point::TruncToInt32Sat(static_cast<double>(d * 127.0f * 128.0f));
}

void FILTER_SECTION::SetLfo2ModDepth(float depth) {
  mLfoParameterDepth = depth;
  _CalculateLfoModDepth();
}

void FILTER_SECTION::SetModWheelLfoModDepth(float depth) {
  mLfoModWheelDepth = depth;
  _CalculateLfoModDepth();
}

void FILTER_SECTION::_CalculateLfoModDepth() {
  const float x = mLfoParameterDepth.Get() + mLfoModWheelDepth.Get();
  float depth;
  if (x < -1.0f) {
    depth = -127.0f;
  } else if (x > 1.0f) {
    depth = 127.0f;
  } else {
    depth = x * 127.0f;
  }
  mLfoDepth = depth;
  mLfoDepthIndex = fixed_point::TruncToInt32Sat(static_cast<double>(depth * 128.0f));
}

void FILTER_SECTION::StartNote(uint8_t note, bool wasSilent) {
  mKey = note > 36 ? static_cast<float>(note - 36) : 0.0f;
  _CalculateStaticCutoff();
  if (wasSilent) {
    mSmoothedIndex = mStaticCutoffIndex.Get();
    Reset();
  }
}

void FILTER_SECTION::_CalculateFreqMod() {
  _CalculateFreqMod(mUserLfo != nullptr ? mUserLfo->GetOutput() : 0);
}

void FILTER_SECTION::_CalculateFreqMod(int32_t lfoOutput) {
  const int64_t lfo = lfoOutput;
  const int64_t amount = mModEnv != nullptr ? static_cast<int64_t>(mModEnv->Amount()) : 0;
  const int64_t mod = lfo * mLfoDepthIndex.Get() / 32768 + amount * mEnvelopeDepthIndex.Get() / 32768;
  mModulationIndex = fixed_point::SatInt32(mod);
}

float FILTER_SECTION::Interpolate(const float* row, int32_t index) {
  const int32_t k = index >> 7;
  const int32_t fraction = index & 127;
  if (fraction == 0) return row[k];
  const float t = static_cast<float>(fraction) / 128.0f;
  return t * row[k + 1] + (1.0f - t) * row[k];
}

void FILTER_SECTION::UpdateCutoff() { UpdateCutoff(mUserLfo != nullptr ? mUserLfo->GetOutput() : 0); }

void FILTER_SECTION::UpdateCutoff(int32_t lfo) {
  _CalculateFreqMod(lfo);
  // One-pole glide of the static index with unity gain (63/64 per update); settles a little
  // below its target because both divisions truncate.
  const int64_t smoothed =
      static_cast<int64_t>(mSmoothedIndex) * 32256 / 32768 + mStaticCutoffIndex.Get() / 64;
  mSmoothedIndex = fixed_point::SatInt32(smoothed);
  int64_t index = static_cast<int64_t>(mSmoothedIndex) + mModulationIndex;
  if (index < 0) index = 0;
  if (index > kMaxIndex) index = kMaxIndex;
  const int row = mType.Get() == k12dB ? 0 : 1;
  const float g = Interpolate(mTables->CutoffTable[row], static_cast<int32_t>(index));
  mRunning.Get()->SetCutoff(g);
}
