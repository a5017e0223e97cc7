// Pins the exact output of a rendered phrase. Optimisations of the engine must leave every
// output bit as it is; a deliberate change of the sound updates the pinned values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_fixture.h"

namespace
{
// FNV-1a over the bit patterns of the samples.
uint64 Hash(const std::vector<float>& samples)
{
  uint64 h = 1469598103934665603ull;
  for (float s : samples)
  {
    uint32 bits;
    std::memcpy(&bits, &s, 4);
    for (int i = 0; i < 4; ++i)
    {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

std::vector<float> RenderPhrase(float rate)
{
  TestEngine e;
  e.SetSampleRate(rate);
  VOICE_MANAGER& vm = e.GetVoiceManager();
  e.SetTargetGain(0.25f);
  vm.SetOscillatorWaveform(1, 1);
  vm.SetOscillatorPulseWidth(1, 0.3f);
  vm.SetOscillatorPwmModSource(1, 2);
  vm.SetOscillatorOctave(1, -1);
  vm.SetOscillatorCents(1, 7);
  vm.SetOscillatorLevel(0, 0.45f);
  vm.SetOscillatorResync(true);
  vm.SetFilterSlope(1.0f);
  vm.SetFilterCutoff(0.4f);
  vm.SetFilterResonance(0.55f);
  vm.SetFilterEnvelopeDepth(0.35f);
  vm.SetFilterLFO2Mod(0.2f);
  vm.SetModEnvAttackRate(0.005f);
  vm.SetModEnvDecayRate(0.2f);
  vm.SetModEnvSustainLevel(0.2f);
  vm.SetModEnvReleaseRate(0.1f);
  vm.SetAmpEnvAttackRate(0.004f);
  vm.SetAmpEnvDecayRate(0.5f);
  vm.SetAmpEnvSustainLevel(0.7f);
  vm.SetAmpEnvReleaseRate(0.05f);
  vm.SetLegatoGlide(false);
  vm.SetAmpRetriggerMode(0);
  vm.SetModRetriggerMode(0);
  vm.SetPortamentoTime(0.03f);
  vm.SetLfoSpeed(0, 6.0f);
  vm.SetOscillatorLfo1Depth(0, 0.05f);
  const MidiEvent events[] = {{0x90, 36, 110, 10}, {0x90, 43, 90, 900},  {0x80, 36, 0, 1300},
                              {0x80, 43, 0, 2100}, {0x90, 48, 127, 2300}, {0xE0, 0, 0x50, 2500},
                              {0xB0, 1, 90, 2600}, {0x80, 48, 0, 3500}};
  for (const MidiEvent& ev : events)
    e.AddMidiEvent(ev);
  std::vector<float> all;
  std::vector<float> l(512), r(512);
  for (int block = 0; block < 10; ++block)
  {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 512);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

TEST(RenderHashTest, PhraseRendersBitIdentically)
{
  const std::vector<float> at44 = RenderPhrase(44100.0f);
  const std::vector<float> at96 = RenderPhrase(96000.0f);
  std::printf("hash 44100: 0x%016llx, 96000: 0x%016llx\n", static_cast<unsigned long long>(Hash(at44)),
              static_cast<unsigned long long>(Hash(at96)));
  float peak = 0.0f;
  for (float v : at44)
    peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f); // the phrase is not silence
  EXPECT_EQ(Hash(at44), 0x160cf0412d8958dfull);
  EXPECT_EQ(Hash(at96), 0x0e72f905e71cbb6cull);
  EXPECT_EQ(RenderPhrase(44100.0f), at44); // and the same again
}
} // namespace
