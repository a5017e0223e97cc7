// The concrete parameters: names, ranges, choice texts, stored forms and the laws to their targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/parameters.h"
#include "engine/presets/test_engine.h"

namespace {

class InstalledParameters : public ::testing::Test {
 protected:
  InstalledParameters() { objects.InstallAll(nullptr, nullptr, &manager); }
  PARAMETER& P(long id) { return *manager.Get(id); }
  std::string Text(long id, float value) {
    P(id).SetValue(value);
    char text[kParameterTextSize];
    manager.Format(id, text, false, 0);
    return text;
  }
  PARAMETER_MANAGER manager{52};
  ENGINE_PARAMETERS objects;
};

TEST_F(InstalledParameters, NamesRangesAndTypesAsStored) {
  struct Case {
    long id;
    const char* name;
    int intMin, intMax;
    int type;
  } cases[] = {
      {0, "OSC voice mode", 0, 2, 0},
      {1, "osc 1 waveform", 0, 1, 0},
      {2, "osc 1 modenv", -64, 63, 2},
      {3, "osc 1 lfo1", -64, 63, 2},
      {4, "osc 1 PWM source", 0, 2, 0},
      {5, "osc1 pulse width", -64, 63, 2},
      {6, "osc 2 waveform", 0, 1, 0},
      {7, "osc 2 octave", 0, 3, 0},
      {8, "osc 2 semi", 0, 12, 1},
      {9, "osc 2 detune", -64, 63, 2},
      {10, "osc 2 modenv", -64, 63, 2},
      {11, "osc 2 lfo1", -64, 63, 2},
      {12, "osc 2 PWM source", 0, 2, 0},
      {13, "osc2 pulse width", -64, 63, 2},
      {14, "osc sync", 0, 1, 0},
      {15, "Mix", -64, 63, 2},
      {16, "filter frequency", 0, 127, 1},
      {17, "filter resonance", 0, 127, 1},
      {18, "filter slope", 0, 1, 0},
      {19, "mod env > ffreq", -64, 63, 2},
      {20, "lfo > ffreq", -64, 63, 2},
      {21, "mod attack", 0, 127, 1},
      {22, "mod decay", 0, 127, 1},
      {23, "mod sustain", 0, 127, 1},
      {24, "mod release", 0, 127, 1},
      {25, "mod velocity", 0, 127, 1},
      {26, "amp attack", 0, 127, 1},
      {27, "amp decay", 0, 127, 1},
      {28, "amp sustain", 0, 127, 1},
      {29, "amp release", 0, 127, 1},
      {30, "amp velocity ", 0, 127, 1},
      {31, "lfo waveform", 0, 2, 0},
      {32, "lfo speed", 0, 127, 1},
      {33, "lfo delay", 0, 127, 1},
      {34, "lfo 1 sync rate", 0, 15, 0},
      {35, "Master level", 0, 127, 1},
      {36, "portamento", 0, 127, 1},
      {37, "osc bend depth", 0, 12, 0},
      {38, "filter modwheel", 0, 15, 0},
      {39, "pitch modwheel", 0, 15, 0},
      {40, "env bias breath", 0, 15, 0},
      {41, "env bias aft", 0, 15, 0},
      {42, "pmod breath", 0, 7, 0},
      {43, "pmod aftertouch", 0, 7, 0},
      {44, "fmod breath", 0, 7, 0},
      {45, "fmod aftertouch", 0, 7, 0},
      {46, "master tune", -64, 63, 2},
      {47, "midi clk source", 0, 1, 0},
      {49, "keyboard octave", 0, 8, 0},
      {50, "", 0, 0, 0},
      {51, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NE(manager.Get(c.id), nullptr) << c.id;
    EXPECT_STREQ(manager.GetName(c.id), c.name) << c.id;
    EXPECT_EQ(P(c.id).GetIntMin(), c.intMin) << c.id;
    EXPECT_EQ(P(c.id).GetIntMax(), c.intMax) << c.id;
    EXPECT_EQ(P(c.id).GetType(), c.type) << c.id;
  }
}

TEST_F(InstalledParameters, DefaultsAfterInstallation) {
  for (long id = 0; id < 52; ++id) {
    if (id == 48) continue;
    float expected = 0.0f;
    if (id == 9 || id == 35 || id == 46) expected = 0.5f;
    if (id == 16 || id == 47 || id == 51) expected = 1.0f;
    EXPECT_EQ(manager.GetValue(id), expected) << id;
  }
  EXPECT_EQ(manager.GetDecodedValue(9), 127);  // detune is encoded at construction
}

TEST_F(InstalledParameters, ChoiceTexts) {
  struct Case {
    long id;
    float value;
    const char* text;
  } cases[] = {
      {0, 0.0f, "autoglide"}, {0, 0.5f, "single"},  {0, 1.0f, "multi"},        {0, 1.5f, ""},
      {1, 0.0f, "sawtooth"},  {1, 1.0f, "square"},  {7, 0.0f, "16'"},          {7, 1 / 3.f, "8'"},
      {7, 2 / 3.f, "4'"},     {7, 1.0f, "2'"},      {4, 0.0f, "env 2"},        {4, 0.5f, "manual"},
      {12, 1.0f, "lfo"},      {14, 0.49f, "OFF"},   {14, 0.5f, "ON"},          {18, 0.0f, "12dB"},
      {18, 1.0f, "24dB"},     {31, 0.0f, "random"}, {31, 0.5f, "triangle"},    {31, 1.0f, "sawtooth"},
      {47, 0.0f, "INT"},      {47, 1.0f, "EXT"},    {34, 14 / 15.f, "2bar D"}, {34, 1.0f, "1 bar "},
      {16, 1.0f, "127"},      {19, 0.0f, "-64"},    {19, 1.0f, " 63"},         {37, 1.0f, " 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F(InstalledParameters, SyncRateEnablesTheFreeSpeedOnlyWhenOff) {
  P(34).SetValue(10.0f / 15.0f);
  EXPECT_FALSE(P(32).IsEnabled());
  EXPECT_EQ(P(34).GetEncoded(), 24);  // stored as MIDI clocks per cycle
  P(34).SetValue(0.0f);
  EXPECT_TRUE(P(32).IsEnabled());
  EXPECT_EQ(P(34).GetEncoded(), 0);
}

// The stored forms, with each parameter in its place in the program (shifts as stored).
class StoredForms : public ::testing::Test {
 protected:
  unsigned char Stored(long id, float value) {
    PARAMETER* p = engine.GetParameterManager().Get(id);
    p->SetValue(value);
    return p->GetEncoded();
  }
  TestEngine engine;
};

TEST_F(StoredForms, OverriddenEncodings) {
  struct Case {
    long id;
    float value;
    int stored;
  } cases[] = {
      // waveforms: 1 = sawtooth in the stored bit
      {1, 0.0f, 0x80},
      {1, 1.0f, 0x00},
      {6, 0.0f, 0x10},
      {6, 1.0f, 0x00},
      // pulse-width sources: 2 envelope, 1 manual, 0 LFO
      {4, 0.0f, 0x08},
      {4, 0.5f, 0x04},
      {4, 1.0f, 0x00},
      {12, 0.0f, 0x02},
      {12, 0.5f, 0x01},
      // voice mode: 2 autoglide, 1 single, 0 multi
      {0, 0.0f, 0x20},
      {0, 0.5f, 0x10},
      {0, 1.0f, 0x00},
      // filter slope: 12 dB sets the bit; 24 dB (played from 0.5 up) stores it clear
      {18, 0.0f, 0x04},
      {18, 0.49f, 0x04},
      {18, 0.5f, 0x00},
      {18, 0.75f, 0x00},
      {18, 1.0f, 0x00},
      // mixer: 85..255
      {15, 0.0f, 85},
      {15, 0.5f, 170},
      {15, 1.0f, 255},
      // sync rate: clock counts
      {34, 1 / 15.f, 2},
      {34, 4 / 15.f, 6},
      {34, 9 / 15.f, 18},
      {34, 1.0f, 96},
      // octave and bit fields in place
      {7, 1.0f, 0x60},
      {7, 1 / 3.f, 0x20},
      {38, 1.0f, 0xF0},
      {43, 1.0f, 0x70},
      {14, 1.0f, 0x40},
  };
  for (const Case& c : cases) EXPECT_EQ(Stored(c.id, c.value), c.stored) << c.id << " " << c.value;
}

TEST_F(StoredForms, PulseWidthFormIsNeverZero) {
  struct Case {
    int b0;
    int stored;
  } cases[] = {{0, 1}, {9, 1}, {10, 1}, {100, 94}, {230, 230}, {231, 231}, {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(Stored(5, c.b0 / 255.0f), c.stored) << c.b0;
  for (int b = 0; b < 256; ++b) EXPECT_NE(Stored(13, b / 255.0f), 0) << b;
}

TEST(ParameterLaws, EnvelopeLfoAndGlideTimes) {
  struct Case {
    float (*law)(float);
    float v;
    double expected;
  } cases[] = {
      {ParameterLaw::AttackSeconds, 0.0f, 262.14 / 65280},  // 4.02 ms
      {ParameterLaw::AttackSeconds, 1.0f, 262.14 / 39},     // 6.72 s
      {ParameterLaw::DecaySeconds, 0.0f, 262.14 / 65280},
      {ParameterLaw::DecaySeconds, 1.0f, 262.14 / 23},  // 11.40 s
      {ParameterLaw::LfoSpeedHz, 0.0f, 0.0},
      {ParameterLaw::LfoSpeedHz, 1.0f / 255.0f, 1.0 / (2849 * 0.004)},  // 0.0878 Hz
      {ParameterLaw::LfoSpeedHz, 0.5f, 1.0 / (99 * 0.004)},             // 2.53 Hz
      {ParameterLaw::LfoSpeedHz, 1.0f, 1.0 / (3 * 0.004)},              // 83.3 Hz
      {ParameterLaw::LfoDelaySeconds, 0.0f, 0.0},
      {ParameterLaw::LfoDelaySeconds, 1e-6f, 262.14 / 65280},  // 4.0 ms
      {ParameterLaw::LfoDelaySeconds, 1.0f, 262.14 / 45},      // 5.83 s
      {ParameterLaw::PortamentoSeconds, 0.0f, 0.0},
      {ParameterLaw::PortamentoSeconds, 1e-6f, 65535.0 / 14976 * 0.004},  // 17.5 ms
      {ParameterLaw::PortamentoSeconds, 1.0f, 65535.0 / 56 * 0.004},      // 4.68 s
      {ParameterLaw::AmpSustainLevel, 0.0f, 0.0},
      {ParameterLaw::AmpSustainLevel, 1.0f, 1.0},
      {ParameterLaw::AmpSustainLevel, 1.0f / 255.0f, std::pow(10.0, -254 * 0.21354167 / 20)},
      {ParameterLaw::BipolarDepth, 0.0f, -1.0},
      {ParameterLaw::BipolarDepth, 1.0f, 127.0 / 128.0},
      {ParameterLaw::BipolarDepth, 3.0f, 127.0 / 128.0},  // clamped index
      {ParameterLaw::BipolarDepth, -3.0f, -1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.law(c.v), c.expected, 1e-6 + std::fabs(c.expected) * 1e-5) << c.v;
  for (int b = 119; b <= 137; ++b) EXPECT_EQ(ParameterLaw::BipolarDepth(b / 255.0f), 0.0f) << b;
}

TEST(ParameterLaws, FastestLfoSpeedsComeInWholeStepsOfFourMilliseconds) {
  // The period is a whole number q of 4 ms units: 83.3, 62.5, 50, 41.7 Hz at the top.
  const struct {
    int byte;
    int q;
  } cases[] = {{255, 3}, {249, 3}, {248, 4}, {239, 4}, {238, 5}, {233, 5}, {232, 6}, {228, 6}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(ParameterLaw::LfoSpeedHz(c.byte / 255.0f), 1.0f / (c.q * 0.004f)) << c.byte;
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(1.0f), 83.333, 1e-3);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(248 / 255.0f), 62.5, 1e-4);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(238 / 255.0f), 50.0, 1e-4);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(232 / 255.0f), 41.667, 1e-3);
}

TEST(ParameterLaws, TuningSteps) {
  EXPECT_EQ(ParameterLaw::DetuneCents(0.0f), -400);
  EXPECT_EQ(ParameterLaw::DetuneCents(0.5f), 0);
  EXPECT_EQ(ParameterLaw::DetuneCents(1.0f), 396);
  EXPECT_EQ(ParameterLaw::Semitones(0.98f), 11);
  EXPECT_EQ(ParameterLaw::Semitones(251.0f / 255.0f), 11);
  EXPECT_EQ(ParameterLaw::Semitones(252.0f / 255.0f), 12);
  EXPECT_EQ(ParameterLaw::Octave(0.0f), -1);
  EXPECT_EQ(ParameterLaw::Octave(1.0f), 2);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(0.0f), -50);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(0.5f), 0);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(1.0f), 50);
  EXPECT_EQ(ParameterLaw::BendSemitones(1.0f), 12);
  EXPECT_EQ(PotTable[118], 127);
  EXPECT_EQ(PotTable[119], 128);
  EXPECT_EQ(PotTable[137], 128);
  EXPECT_EQ(PotTable[138], 129);
  EXPECT_EQ(PotTable[2], 0);
  EXPECT_EQ(PotTable[3], 1);
  EXPECT_EQ(PotTable[250], 254);
  EXPECT_EQ(PotTable[251], 255);
}

TEST(ParameterTargets, TheConstructedEngineIsVoicedWithProgramZero) {
  TestEngine engine;
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  // Program 0: portamento byte 3, LFO speed byte 0x9E, triangle LFO, multi mode, no sync rate.
  EXPECT_EQ(vm.GetPortamentoTime(),
            static_cast<int32_t>(ParameterLaw::PortamentoSeconds(3 / 255.0f) * 44100.0f));
  EXPECT_FLOAT_EQ(vm.GetLfoSpeed(0), ParameterLaw::LfoSpeedHz(0x9E / 255.0f));
  EXPECT_EQ(vm.GetLfoSyncRate(0), 0.0f);
  EXPECT_FALSE(vm.GetLegatoGlide());
  EXPECT_EQ(vm.GetAmpRetriggerMode(), 1);
  const float mix = static_cast<float>(static_cast<int>(1.5 * (0xAF - 85))) / 255.0f;
  EXPECT_FLOAT_EQ(vm.GetVoice(0).GetOscillatorLevel(1), std::sin(mix * 3.14159265f / 2.0f));
}

TEST(ParameterTargets, ReachTheVoiceManagerAndTheEngine) {
  TestEngine engine;
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  PARAMETER_MANAGER& pm = engine.GetParameterManager();
  pm.SetValue(0, 0.0f);
  EXPECT_TRUE(vm.GetLegatoGlide());
  EXPECT_EQ(vm.GetAmpRetriggerMode(), 0);
  pm.SetValue(0, 1.0f);
  EXPECT_FALSE(vm.GetLegatoGlide());
  EXPECT_EQ(vm.GetAmpRetriggerMode(), 1);
  EXPECT_EQ(vm.GetModRetriggerMode(), 1);
  pm.SetValue(36, 1.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), static_cast<int32_t>(ParameterLaw::PortamentoSeconds(1.0f) * 44100.0f));
  pm.SetValue(36, 0.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), 0);
  pm.SetValue(32, 1.0f);
  EXPECT_FLOAT_EQ(vm.GetLfoSpeed(0), 1.0f / (3 * 0.004f));
  pm.SetValue(34, 10.0f / 15.0f);
  EXPECT_EQ(vm.GetLfoSyncRate(0), 1.0f);
  // A synced LFO runs at 120 beats per minute; sync off brings the free speed back.
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f / 1.0f);
  pm.SetValue(34, 0.0f);
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 1.0f / (3 * 0.004f));
  pm.SetValue(35, 0.5f);
  EXPECT_EQ(engine.GetTargetGain(), 0.25f);
  pm.SetValue(35, 0.8f);
  EXPECT_FLOAT_EQ(engine.GetTargetGain(), 0.64f);
}

}  // namespace
