#include "engine/int_osc.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Largest value over i of (2 / pi) * sum_{j=1}^{1024} sin(2 pi i j / 2048) / j: scales the tables
// so that table 1 peaks at exactly 1.
constexpr double kSawPeak = 1.178003023;

std::unique_ptr<OSCILLATOR::WAVE_TABLES> BuildWaveTables() {
  auto w = std::make_unique<OSCILLATOR::WAVE_TABLES>();
  constexpr int n = OSCILLATOR::kWaveLength;
  // sin(2 pi m / 2048) for every m: every term's angle is a whole multiple of 2 pi / 2048.
  double sine[n];
  for (int m = 0; m < n; ++m) sine[m] = std::sin(2.0 * std::numbers::pi * m / n);
  const double scale = 2.0 / (std::numbers::pi * kSawPeak);
  for (int i = 0; i < n; ++i) {
    // Table k sums harmonics 1 .. 2048 >> k. Walking from the thinnest table to the richest adds
    // the harmonics in ascending order, so each table's sum is the plain sum of its terms.
    double sum = 0.0;
    int done = 0;
    for (int k = OSCILLATOR::kWaveTables - 1; k >= 0; --k) {
      const int harmonics = n >> k;
      for (int j = done + 1; j <= harmonics; ++j) sum += sine[(i * j) & (n - 1)] / j;
      done = harmonics;
      // Stored rounded to six decimal places.
      w->SawTooth[k][i] = static_cast<float>(std::round(scale * sum * 1e6) / 1e6);
    }
  }
  // Notes 0 .. 131 use tables 0 .. 10 (one per octave) and the next one up; the entries for
  // notes 132 .. 143 stay null.
  for (int note = 0; note < 144; ++note) {
    const bool mapped = note < 132;
    w->NoteToSaw[note] = mapped ? w->SawTooth[note / 12] : nullptr;
    w->NoteToSaw2[note] = mapped ? w->SawTooth[note / 12 + 1] : nullptr;
  }
  for (int note = 0; note < 128; ++note) w->RemainderTable[note] = static_cast<float>(note % 12) / 12.0f;
  return w;
}

}  // namespace

const OSCILLATOR::WAVE_TABLES& OSCILLATOR::WaveTables() {
  // Function-local static: built exactly once, never seen half built, never freed.
  static const WAVE_TABLES* const tables = BuildWaveTables().release();
  return *tables;
}

void OSCILLATOR::InitialiseWaveTables(uint32_t* incrementTable, float sampleRate) {
  const float a = std::pow(2.0f, 1.0f / 12.0f);  // one semitone
  // MIDI note 0, 8.1758 Hz: three semitones above 6.875 Hz (A at 440 Hz, six octaves down).
  const float f0 = 6.875f * a * a * a;
  // Phase increment of note 0: f0 * 2^32 / rate, written as 2048 table samples of 2^21.
  const double base = static_cast<double>(f0 * (2048.0f / sampleRate) * 2097152.0f);
  for (int i = 0; i < RATE_TABLES::kPitchCount; ++i) {
    // Pitch i is in 1/128 semitone: 1536 (12 * 128) steps an octave.
    const double increment = std::exp2(static_cast<double>(i) / 1536.0) * base;
    incrementTable[i] = static_cast<uint32_t>(static_cast<uint64_t>(fixed_point::TruncToInt64(increment)));
  }
}

namespace {

// Stand-ins for absent modulation sources: never ticked, they always give 0.
const INT_LFO& SilentLfo() {
  static const INT_LFO lfo;
  return lfo;
}
const INT_ENV& SilentEnvelope() {
  static const INT_ENV env;
  return env;
}
constexpr int32_t kNoPortamento = 0;

}  // namespace

OSCILLATOR::OSCILLATOR() : mWaves(&WaveTables()), mIncrementTable(RATE_TABLES::Default().IncrementTable) {
  SetModulationSources(nullptr, nullptr, nullptr, nullptr);
  _CalculateStaticTuning();
}

void OSCILLATOR::SetModulationSources(const INT_LFO* lfo1, const INT_LFO* lfo2, const INT_ENV* modEnv,
                                      const int32_t* portamento) {
  mLfo1 = lfo1 != nullptr ? lfo1 : &SilentLfo();
  mLfo2 = lfo2 != nullptr ? lfo2 : &SilentLfo();
  mModEnv = modEnv != nullptr ? modEnv : &SilentEnvelope();
  mPortamento = portamento != nullptr ? portamento : &kNoPortamento;
}

// The wheel's value runs -8192 .. 8191: a full throw moves the pitch by the bend range.
void OSCILLATOR::SetBend(int32_t value) {
  mBendValue = value;
  mBendOffset = static_cast<int32_t>(static_cast<int64_t>(value) * mBendRange.Get() / 8192);
}

void OSCILLATOR::SetBendRange(int32_t range) {
  mBendRange = range;
  mBendOffset = static_cast<int32_t>(static_cast<int64_t>(mBendValue.Get()) * range / 8192);
}

void OSCILLATOR::_CalculateStaticTuning() {
  // Pitch units: 128 a semitone; cents are hundredths of a semitone.
  float pitch = static_cast<float>(mSemitone.Get() * 128);
  pitch += static_cast<float>(mOctave.Get() * 12 * 128);
  pitch += static_cast<float>(mNote.Get() * 128);
  pitch += static_cast<float>(mDetune.Get()) * 128.0f / 100.0f;
  pitch += static_cast<float>(mMasterTune.Get()) * 128.0f / 100.0f;
  pitch += static_cast<float>(mBendOffset.Get());
  mStaticPitch = pitch;
  mStaticPitchInt = fixed_point::TruncToInt32Sat(static_cast<double>(pitch));
}

void OSCILLATOR::SetWaveType(uint8_t type) {
  mWaveType = type;
  mSquareOffset = type == kSquare ? 0x80000000u : 0u;  // half a cycle (2^31 of 2^32)
}

// Depth -1 .. 1 to a multiplier of the envelope amount (0 .. 32767, divided by 32768 when
// applied): full depth is 127 * 128 / 16 pitch units, so a full envelope moves the pitch by
// almost 8 semitones.
void OSCILLATOR::SetPitchModEnvDepth(float depth) {
  mPitchEnvDepth = fixed_point::TruncToInt32Sat(static_cast<double>(depth * 127.0f * 128.0f * 0.0625f));
}

void OSCILLATOR::SetPitchLfo1Depth(float depth) {
  mPitchLfoContribution = depth;
  _CalculateLfoModDepth();
}

void OSCILLATOR::SetModWheelLfo1Depth(float depth) {
  mModWheelContribution = depth;
  _CalculateLfoModDepth();
}

void OSCILLATOR::SetAftertouchLfo1Depth(float depth) {
  mAftertouchContribution = depth;
  _CalculateLfoModDepth();
}

void OSCILLATOR::SetBreathLfo1Depth(float depth) {
  mBreathContribution = depth;
  _CalculateLfoModDepth();
}

void OSCILLATOR::_CalculateLfoModDepth() {
  const float x = mPitchLfoContribution.Get() + mModWheelContribution.Get() + mAftertouchContribution.Get() +
                  mBreathContribution.Get();
  // The sum of the four contributions, limited to full depth (127 * 128 / 32 = 508, a multiplier
  // of the LFO output -32768 .. 32767 divided by 32768: about 4 semitones each way).
  int32_t depth;
  if (x < -1.0f) {
    depth = -508;
  } else if (x > 1.0f) {
    depth = 508;
  } else {
    depth = fixed_point::TruncToInt32Sat(static_cast<double>(x * 127.0f * 128.0f * 0.03125f));
  }
  mPitchLfoDepth = depth;
}

void OSCILLATOR::SetPulseWidth(float width) {
  mPulseWidth = width;
  _CalculatePwm();
}

void OSCILLATOR::SetPwmModSource(uint8_t source) {
  mPwmSource = source;
  _CalculatePwm();
}

void OSCILLATOR::_CalculatePwm() {
  const float w = mPulseWidth.Get();
  // The manual position: width -1 .. 1 moves the second reading by up to a quarter cycle
  // (0.5 * 2^31 of 2^32) either way.
  mPwmPosition = fixed_point::TruncToInt32Sat(static_cast<double>(-0.5f * w * 2147483648.0f));
  // The envelope term acts for every source; the source only switches the LFO term. Both are
  // phase multipliers: the envelope amount (0 .. 32767) times w * 2^16 reaches up to w half
  // cycles; the LFO output shifted to 0 .. 65535 times -0.6 w * 2^16 sweeps up to 0.6 w cycles.
  mPwmEnvDepth = fixed_point::TruncToInt32Sat(static_cast<double>(w * 65536.0f));
  mPwmLfoDepth = mPwmSource.Get() == kPwmLfo
                     ? fixed_point::TruncToInt32Sat(static_cast<double>(-0.6f * w * 65536.0f))
                     : 0;
}
