// The level of a note does not depend on the sample rate: at every rate from 22.05 kHz up, for
// every cutoff, resonance and slope, the peak of a held low note stays within 6 dB of the peak
// the same settings give at 44.1 kHz.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine_fixture.h"

namespace {

struct Setting {
  float slope;  // 0 the 12 dB filter, 1 the 24 dB filter
  float cutoff;
  float resonance;
};

// The peak of 0.2 s of note 36 at velocity 127: oscillator 1's sawtooth alone, no modulation,
// the amplitude envelope open at once and held, the master level at full.
float NotePeak(float rate, const Setting& s) {
  TestEngine e;
  e.SetSampleRate(rate);
  const struct {
    eParameter id;
    float value;
  } patch[] = {
      {kOsc1Waveform, 0.0f},      {kOsc1ModEnvDepth, 0.5f},
      {kOsc1Lfo1Depth, 0.5f},     {kMixerLevel, 0.0f},
      {kFilterModEnvDepth, 0.5f}, {kFilterLfo2Depth, 0.5f},
      {kAmpEnvAttack, 1.0f},      {kAmpEnvDecay, 1.0f},
      {kAmpEnvSustain, 1.0f},     {kAmpEnvVelocity, 0.0f},
      {kPortamentoTime, 0.0f},    {kOscVoiceMode, 1.0f},
      {kMasterLevel, 1.0f},       {kFilterSlope, s.slope},
      {kFilterCutoff, s.cutoff},  {kFilterResonance, s.resonance},
  };
  for (const auto& p : patch) e.SetParameter(p.id, p.value);
  const std::size_t frames = static_cast<std::size_t>(rate * 0.2f);
  std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
  float* out[2] = {left.data(), right.data()};
  e.AddMidiEvent(MidiEvent{0x90, 36, 127, 0});
  e.Process(nullptr, out, static_cast<int>(frames));
  float peak = 0.0f;
  for (float v : left) peak = std::max(peak, std::fabs(v));
  return peak;
}

std::vector<Setting> Settings(float highestCutoff) {
  std::vector<Setting> all;
  for (float slope : {0.0f, 1.0f})
    for (int c = 0; c <= 16 && c / 16.0f <= highestCutoff; ++c)
      for (float resonance : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) all.push_back({slope, c / 16.0f, resonance});
  return all;
}

void ExpectWithinSixDecibelsOf44100(const std::vector<float>& rates, float highestCutoff) {
  for (const Setting& s : Settings(highestCutoff)) {
    const float reference = NotePeak(44100.0f, s);
    ASSERT_GT(reference, 0.0f);
    for (float rate : rates) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, slope " << s.slope << ", cutoff " << s.cutoff
                                      << ", resonance " << s.resonance);
      const float db = 20.0f * std::log10(NotePeak(rate, s) / reference);
      EXPECT_LE(std::fabs(db), 6.0f) << db << " dB";
    }
  }
}

// Below 44.1 kHz the top of the 24 dB cutoff range reaches past what the rate can represent; a
// fully open filter at full resonance used to ring almost 30 dB louder at 22.05 kHz.
TEST(LevelAcrossRates, LowerRatesMatch44100AtEveryCutoffResonanceAndSlope) {
  ExpectWithinSixDecibelsOf44100({22050.0f, 24000.0f, 32000.0f, 40000.0f}, 1.0f);
}

// Above 44.1 kHz nothing is limited. The filter fully open is left out: there the 44.1 kHz
// filter sits at the edge of its stable region and is itself the one that differs.
TEST(LevelAcrossRates, HigherRatesMatch44100BelowTheTopOfTheCutoffRange) {
  ExpectWithinSixDecibelsOf44100({48000.0f, 96000.0f, 192000.0f}, 0.875f);
}

// The fault itself: a fully open 24 dB filter at full resonance.
TEST(LevelAcrossRates, FullyOpenResonant24dBFilterAt22050IsNoLouderThanAt44100) {
  const Setting open{1.0f, 1.0f, 1.0f};
  const float at44 = NotePeak(44100.0f, open);
  const float at22 = NotePeak(22050.0f, open);
  EXPECT_LT(at22, at44 * 2.0f);
  EXPECT_GT(at22, at44 * 0.5f);
}

}  // namespace
