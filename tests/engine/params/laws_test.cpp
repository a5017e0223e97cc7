// The concrete parameters: names, ranges, choice texts, stored forms and the laws to their targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/parameters.h"
#include "engine/presets/test_engine.h"

namespace {

// InstallAll gets null for its first two arguments, so these tests exercise the parameters with no
// engine behind them. The stored forms and the targets are tested below on a TestEngine instead.
class InstalledParameters : public ::testing::Test {
 protected:
  InstalledParameters() { objects.InstallAll(nullptr, nullptr, &manager); }
  // Get returns null for an identifier with no parameter, so P may only be called for installed
  // ones.
  PARAMETER& P(long id) { return *manager.Get(id); }
  std::string Text(long id, float value) {
    P(id).SetValue(value);
    char text[kParameterTextSize];
    manager.Format(id, text, false, 0);
    return text;
  }
  // Must stay above objects: members are destroyed in reverse order, and the parameters leave this
  // table as they are destroyed.
  PARAMETER_MANAGER manager{kParameterCount};
  ENGINE_PARAMETERS objects;
};

// Type 2 goes with the range -64..63 and type 1 with 0..127, except for the oscillator 2 semitone,
// which is type 1 with 0..12. Choices and small depths are type 0. Names are compared exactly,
// including the space that ends "amp velocity ".
TEST_F(InstalledParameters, NamesRangesAndTypesAsStored) {
  struct Case {
    long id;
    const char* name;
    int intMin, intMax;
    int type;
  } cases[] = {
      {kOscVoiceMode, "OSC voice mode", 0, 2, 0},
      {kOsc1Waveform, "osc 1 waveform", 0, 1, 0},
      {kOsc1ModEnvDepth, "osc 1 modenv", -64, 63, 2},
      {kOsc1Lfo1Depth, "osc 1 lfo1", -64, 63, 2},
      {kOsc1PwmSource, "osc 1 PWM source", 0, 2, 0},
      {kOsc1PulseWidth, "osc1 pulse width", -64, 63, 2},
      {kOsc2Waveform, "osc 2 waveform", 0, 1, 0},
      {kOsc2Octave, "osc 2 octave", 0, 3, 0},
      {kOsc2Semitone, "osc 2 semi", 0, 12, 1},
      {kOsc2Detune, "osc 2 detune", -64, 63, 2},
      {kOsc2ModEnvDepth, "osc 2 modenv", -64, 63, 2},
      {kOsc2Lfo1Depth, "osc 2 lfo1", -64, 63, 2},
      {kOsc2PwmSource, "osc 2 PWM source", 0, 2, 0},
      {kOsc2PulseWidth, "osc2 pulse width", -64, 63, 2},
      {kOscSync, "osc sync", 0, 1, 0},
      {kMixerLevel, "Mix", -64, 63, 2},
      {kFilterCutoff, "filter frequency", 0, 127, 1},
      {kFilterResonance, "filter resonance", 0, 127, 1},
      {kFilterSlope, "filter slope", 0, 1, 0},
      {kFilterModEnvDepth, "mod env > ffreq", -64, 63, 2},
      {kFilterLfo2Depth, "lfo > ffreq", -64, 63, 2},
      {kModEnvAttack, "mod attack", 0, 127, 1},
      {kModEnvDecay, "mod decay", 0, 127, 1},
      {kModEnvSustain, "mod sustain", 0, 127, 1},
      {kModEnvRelease, "mod release", 0, 127, 1},
      {kModEnvVelocity, "mod velocity", 0, 127, 1},
      {kAmpEnvAttack, "amp attack", 0, 127, 1},
      {kAmpEnvDecay, "amp decay", 0, 127, 1},
      {kAmpEnvSustain, "amp sustain", 0, 127, 1},
      {kAmpEnvRelease, "amp release", 0, 127, 1},
      {kAmpEnvVelocity, "amp velocity ", 0, 127, 1},
      {kLfoWaveform, "lfo waveform", 0, 2, 0},
      {kLfoSpeed, "lfo speed", 0, 127, 1},
      {kLfoDelay, "lfo delay", 0, 127, 1},
      {kLfoSyncRate, "lfo 1 sync rate", 0, 15, 0},
      {kMasterLevel, "Master level", 0, 127, 1},
      {kPortamentoTime, "portamento", 0, 127, 1},
      {kBendDepth, "osc bend depth", 0, 12, 0},
      {kFilterModwheelDepth, "filter modwheel", 0, 15, 0},
      {kPitchModwheelDepth, "pitch modwheel", 0, 15, 0},
      {kEnvBiasBreath, "env bias breath", 0, 15, 0},
      {kEnvBiasAftertouch, "env bias aft", 0, 15, 0},
      {kPitchBreathDepth, "pmod breath", 0, 7, 0},
      {kPitchAftertouchDepth, "pmod aftertouch", 0, 7, 0},
      {kFilterBreathDepth, "fmod breath", 0, 7, 0},
      {kFilterAftertouchDepth, "fmod aftertouch", 0, 7, 0},
      {kMasterTune, "master tune", -64, 63, 2},
      {kMidiClockSource, "midi clk source", 0, 1, 0},
      {kKeyboardOctave, "keyboard octave", 0, 8, 0},
      {kLfoPhaseIndicator, "", 0, 0, 0},
      {kMidiIndicator, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // ASSERT rather than EXPECT, because the checks after it dereference the parameter.
    ASSERT_NE(manager.Get(c.id), nullptr) << c.id;
    EXPECT_STREQ(manager.GetName(c.id), c.name) << c.id;
    EXPECT_EQ(P(c.id).GetIntMin(), c.intMin) << c.id;
    EXPECT_EQ(P(c.id).GetIntMax(), c.intMax) << c.id;
    EXPECT_EQ(P(c.id).GetType(), c.type) << c.id;
  }
}

// Everything starts at 0 except the centred tunings and master level and the few that start fully
// up. The unused identifier is skipped because it has no parameter.
TEST_F(InstalledParameters, DefaultsAfterInstallation) {
  for (long id = 0; id < kParameterCount; ++id) {
    if (id == kUnusedParameterId) continue;
    float expected = 0.0f;
    if (id == kOsc2Detune || id == kMasterLevel || id == kMasterTune) expected = 0.5f;
    if (id == kFilterCutoff || id == kMidiClockSource || id == kMidiIndicator) expected = 1.0f;
    EXPECT_EQ(manager.GetValue(id), expected) << id;
  }
  EXPECT_EQ(manager.GetDecodedValue(kOsc2Detune), 127);  // detune is encoded at construction
}

// The value is scaled to a choice index: 0.5 of 2 is 1, "single", while 1.5 of 2 is 3, past the
// last choice, and gives an empty text. Two-way switches turn over at 0.5 exactly, unlike
// _FloatToInt, which rounds 0.5 * 1 down to 0.
TEST_F(InstalledParameters, ChoiceTexts) {
  struct Case {
    long id;
    float value;
    const char* text;
  } cases[] = {
      {kOscVoiceMode, 0.0f, "autoglide"},
      {kOscVoiceMode, 0.5f, "single"},
      {kOscVoiceMode, 1.0f, "multi"},
      {kOscVoiceMode, 1.5f, ""},
      {kOsc1Waveform, 0.0f, "sawtooth"},
      {kOsc1Waveform, 1.0f, "square"},
      {kOsc2Octave, 0.0f, "16'"},
      {kOsc2Octave, 1 / 3.f, "8'"},
      {kOsc2Octave, 2 / 3.f, "4'"},
      {kOsc2Octave, 1.0f, "2'"},
      {kOsc1PwmSource, 0.0f, "env 2"},
      {kOsc1PwmSource, 0.5f, "manual"},
      {kOsc2PwmSource, 1.0f, "lfo"},
      {kOscSync, 0.49f, "OFF"},
      {kOscSync, 0.5f, "ON"},
      {kFilterSlope, 0.0f, "12dB"},
      {kFilterSlope, 1.0f, "24dB"},
      {kLfoWaveform, 0.0f, "random"},
      {kLfoWaveform, 0.5f, "triangle"},
      {kLfoWaveform, 1.0f, "sawtooth"},
      {kMidiClockSource, 0.0f, "INT"},
      {kMidiClockSource, 1.0f, "EXT"},
      {kLfoSyncRate, 14 / 15.f, "2bar D"},
      {kLfoSyncRate, 1.0f, "1 bar "},
      {kFilterCutoff, 1.0f, "127"},
      {kFilterModEnvDepth, 0.0f, "-64"},
      {kFilterModEnvDepth, 1.0f, " 63"},
      {kBendDepth, 1.0f, " 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id, c.value), c.text) << c.id << " " << c.value;
}

// 10/15 is choice 10, a quarter note, which is 24 MIDI clocks. While a rate is chosen the free
// speed has no say, so its control is disabled; choosing OFF must enable it again.
TEST_F(InstalledParameters, SyncRateEnablesTheFreeSpeedOnlyWhenOff) {
  P(kLfoSyncRate).SetValue(10.0f / 15.0f);
  EXPECT_FALSE(P(kLfoSpeed).IsEnabled());
  EXPECT_EQ(P(kLfoSyncRate).GetEncoded(), 24);  // stored as MIDI clocks per cycle
  P(kLfoSyncRate).SetValue(0.0f);
  EXPECT_TRUE(P(kLfoSpeed).IsEnabled());
  EXPECT_EQ(P(kLfoSyncRate).GetEncoded(), 0);
}

// The stored forms, with each parameter in its place in the program (shifts as stored).
class StoredForms : public ::testing::Test {
 protected:
  // Sets the value and returns the parameter's bits already shifted to their place in the program
  // byte, without the neighbouring fields.
  unsigned char Stored(long id, float value) {
    PARAMETER* p = engine.GetParameterManager().Get(id);
    p->SetValue(value);
    return p->GetEncoded();
  }
  TestEngine engine;
};

// Several stored forms run backwards or are offset. Voice mode stores 2 minus the choice, so
// choice 0 gives 2 << 4 = 0x20. The mixer stores 85 + 170 * value, so 0.5 gives 170. Sync rates
// store beats times 24: choice 9 is 3/4 beat, or 18 clocks. The octave is a plain shift: 3 << 5 =
// 0x60.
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

// The bottom of the range is held at 1: bytes 0, 9 and 10 all store 1. The first loop checks the
// curve on oscillator 1; the second runs all 256 inputs through oscillator 2, so both pulse widths
// are covered.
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
  // The relative part of the tolerance allows for float rounding over a wide range of results; the
  // absolute part keeps it above zero when 0 is expected.
  for (const Case& c : cases) EXPECT_NEAR(c.law(c.v), c.expected, 1e-6 + std::fabs(c.expected) * 1e-5) << c.v;
  // PotTable holds 128 at both ends of this span, so 19 positions around the centre give a depth
  // of exactly 0.
  for (int b = 119; b <= 137; ++b) EXPECT_EQ(ParameterLaw::BipolarDepth(b / 255.0f), 0.0f) << b;
}

// Since q is whole, the top speeds form plateaus: bytes 249 and 255 both give q = 3, and 248 drops
// to q = 4. The cases sit on both sides of each step, so a shift of one byte would show.
TEST(ParameterLaws, FastestLfoSpeedsComeInWholeStepsOfFourMilliseconds) {
  // The period is a whole number q of 4 ms units: 83.3, 62.5, 50, 41.7 Hz at the top.
  const struct {
    int byte;
    int q;
  } cases[] = {{255, 3}, {249, 3}, {248, 4}, {239, 4}, {238, 5}, {233, 5}, {232, 6}, {228, 6}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(ParameterLaw::LfoSpeedHz(c.byte / 255.0f), 1.0f / (c.q * 0.004f)) << c.byte;
  // These state the frequencies directly, without the 4 ms factor used in the loop: 1 / (4 *
  // 0.004) = 62.5 Hz.
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(1.0f), 83.333, 1e-3);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(248 / 255.0f), 62.5, 1e-4);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(238 / 255.0f), 50.0, 1e-4);
  EXPECT_NEAR(ParameterLaw::LfoSpeedHz(232 / 255.0f), 41.667, 1e-3);
}

TEST(ParameterLaws, TuningSteps) {
  // The detune range is lopsided, as BipolarDepth is: it reaches -400 at the bottom but only 396
  // at the top. Master tune reaches 50 cents both ways.
  EXPECT_EQ(ParameterLaw::DetuneCents(0.0f), -400);
  EXPECT_EQ(ParameterLaw::DetuneCents(0.5f), 0);
  EXPECT_EQ(ParameterLaw::DetuneCents(1.0f), 396);
  // The step to 12 comes at byte 252. Plain rounding would reach it sooner, as 251 / 255 * 12 =
  // 11.8 must still give 11.
  EXPECT_EQ(ParameterLaw::Semitones(0.98f), 11);
  EXPECT_EQ(ParameterLaw::Semitones(251.0f / 255.0f), 11);
  EXPECT_EQ(ParameterLaw::Semitones(252.0f / 255.0f), 12);
  // The octave is relative to 8', so the choices 16', 8', 4' and 2' give -1, 0, 1 and 2.
  EXPECT_EQ(ParameterLaw::Octave(0.0f), -1);
  EXPECT_EQ(ParameterLaw::Octave(1.0f), 2);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(0.0f), -50);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(0.5f), 0);
  EXPECT_EQ(ParameterLaw::MasterTuneCents(1.0f), 50);
  EXPECT_EQ(ParameterLaw::BendSemitones(1.0f), 12);
  // The table is flat in three places: 128 across the centre from 119 to 137, 0 up to index 2 and
  // 255 from index 251. The pairs pin the exact edges.
  EXPECT_EQ(PotTable[118], 127);
  EXPECT_EQ(PotTable[119], 128);
  EXPECT_EQ(PotTable[137], 128);
  EXPECT_EQ(PotTable[138], 129);
  EXPECT_EQ(PotTable[2], 0);
  EXPECT_EQ(PotTable[3], 1);
  EXPECT_EQ(PotTable[250], 254);
  EXPECT_EQ(PotTable[251], 255);
}

// No preset is selected here, so the checks show that construction alone passes program 0 on to
// the voices.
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
  // Subtracting 85 and multiplying by 1.5 turns the stored range 85..255 back into 0..255: 0xAF is
  // 175, and 90 * 1.5 = 135. The level follows a quarter sine, so 135/255 of the way gives about
  // 0.74.
  const float mix = static_cast<float>(static_cast<int>(1.5 * (0xAF - 85))) / 255.0f;
  EXPECT_FLOAT_EQ(vm.GetVoice(0).GetOscillatorLevel(1), std::sin(mix * 3.14159265f / 2.0f));
}

// Values go in through the parameter manager and are read back from their targets. The engine is
// shared by all steps, so each relies on what was set before it.
TEST(ParameterTargets, ReachTheVoiceManagerAndTheEngine) {
  TestEngine engine;
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  PARAMETER_MANAGER& pm = engine.GetParameterManager();
  // Value 0 is autoglide, which turns legato glide on and amp retrigger off; value 1, multi, must
  // reverse both.
  pm.SetValue(kOscVoiceMode, 0.0f);
  EXPECT_TRUE(vm.GetLegatoGlide());
  EXPECT_EQ(vm.GetAmpRetriggerMode(), 0);
  pm.SetValue(kOscVoiceMode, 1.0f);
  EXPECT_FALSE(vm.GetLegatoGlide());
  EXPECT_EQ(vm.GetAmpRetriggerMode(), 1);
  EXPECT_EQ(vm.GetModRetriggerMode(), 1);
  pm.SetValue(kPortamentoTime, 1.0f);
  // Glide time is kept in whole samples: 4.68 s at 44100 Hz is about 206435.
  EXPECT_EQ(vm.GetPortamentoTime(), static_cast<int32_t>(ParameterLaw::PortamentoSeconds(1.0f) * 44100.0f));
  pm.SetValue(kPortamentoTime, 0.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), 0);
  // Set before the sync rate so that the last LFO check can show this free speed survived being
  // overridden.
  pm.SetValue(kLfoSpeed, 1.0f);
  EXPECT_FLOAT_EQ(vm.GetLfoSpeed(0), 1.0f / (3 * 0.004f));
  pm.SetValue(kLfoSyncRate, 10.0f / 15.0f);
  EXPECT_EQ(vm.GetLfoSyncRate(0), 1.0f);
  // A synced LFO runs at 120 beats per minute; sync off brings the free speed back.
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f / 1.0f);
  pm.SetValue(kLfoSyncRate, 0.0f);
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 1.0f / (3 * 0.004f));
  // The gain is the square of the level: 0.5 gives 0.25 and 0.8 gives 0.64.
  pm.SetValue(kMasterLevel, 0.5f);
  EXPECT_EQ(engine.GetTargetGain(), 0.25f);
  pm.SetValue(kMasterLevel, 0.8f);
  EXPECT_FLOAT_EQ(engine.GetTargetGain(), 0.64f);
}

}  // namespace
