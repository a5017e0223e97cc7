// Translation of stored programs, the keyboard layout and the hardware controller map.
#include <gtest/gtest.h>

#include <vector>

#include "engine/presets/test_engine.h"

namespace {

// Plays a program with one stored byte changed and returns the value reported for `id`.
float Translated(int byteIndex, unsigned char byte, int id) {
  TestEngine e;
  auto program = FactoryBytes(0);
  program[static_cast<size_t>(byteIndex)] = byte;
  e.reports.clear();
  e.Presets()._TranslateRackPreset(program.data());
  for (const auto& r : e.reports)
    if (r.first == id) return r.second;
  ADD_FAILURE() << "no report for " << id;
  return -1.0f;
}

TEST(Translation, SpecialForms) {
  struct Case {
    int byteIndex;
    unsigned char byte;
    int id;
    float value;
  } cases[] = {
      {3, 84, 15, 0.0f},        {3, 85, 15, 0.0f},      {3, 255, 15, 1.0f},   {3, 170, 15, 127 / 255.0f},
      {6, 0, 5, 1.0f},          {6, 1, 5, 10 / 255.0f}, {6, 255, 5, 1.0f},    {24, 0, 13, 1.0f},
      {31, 24, 34, 10 / 15.0f}, {31, 25, 34, 0.0f},     {31, 96, 34, 1.0f},   {32, 0x03, 31, 1.5f},
      {33, 0x03, 12, 0.5f},     {33, 0x02, 12, 0.0f},   {33, 0x00, 12, 1.0f}, {33, 0x0C, 4, 0.5f},
      {33, 0x30, 0, 0.0f},      {33, 0x20, 0, 0.0f},    {33, 0x10, 0, 0.5f},  {33, 0x00, 0, 1.0f},
      {33, 0x40, 14, 1.0f},     {32, 0x60, 7, 1.0f},    {32, 0x04, 18, 0.0f}, {32, 0x00, 18, 1.0f},
      {27, 0x77, 43, 1.0f},     {30, 12, 37, 1.0f},     {0, 51, 36, 0.2f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Translated(c.byteIndex, c.byte, c.id), c.value) << c.byteIndex << " " << int(c.byte);
}

TEST(Translation, LfoSyncClockCounts) {
  const int clocks[16] = {0, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 72, 96};
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(PRESET_MANAGER::_TranslateLfoSync(static_cast<unsigned char>(clocks[r])), r);
  for (int other : {1, 5, 7, 25, 97, 255})
    EXPECT_EQ(PRESET_MANAGER::_TranslateLfoSync(static_cast<unsigned char>(other)), 0);
}

TEST(Translation, SelectedProgramsEncodeBackToTheirBytes) {
  // Every factory program played and encoded back gives its bytes (bit 3 of byte 32 and bit 7 of
  // byte 33 are carried, never set by a parameter).
  TestEngine e;
  for (int n = 0; n < 100; ++n) {
    e.SetPreset(n);
    const auto stored = FactoryBytes(n);
    std::vector<unsigned char> rebuilt(34, 0);
    rebuilt[32] = stored[32] & 0x08;
    rebuilt[33] = stored[33] & 0x80;
    PARAMETER_MANAGER& pm = e.GetParameterManager();
    for (long id = 0; id < 52; ++id) {
      const PARAMETER* p = pm.Get(id);
      if (p == nullptr || p->GetPresetByte() >= 34) continue;
      rebuilt[p->GetPresetByte()] |= static_cast<unsigned char>(p->GetEncoded() & p->GetMask());
    }
    // The pulse-width form may come back one step off.
    for (size_t i : {6u, 24u}) {
      EXPECT_NEAR(rebuilt[i], stored[i], 1) << n << " byte " << i;
      rebuilt[i] = stored[i];
    }
    EXPECT_EQ(rebuilt, stored) << n;
  }
}

TEST(KeyboardLayout, ExportOfProgramZero) {
  std::vector<unsigned char> data = FactoryBytes(0);
  PRESET_MANAGER::_ExportPresetDataToPatch(data.data(), PRODUCT_KEYBOARD);
  EXPECT_EQ(data, Hex("03 8F 03 B0 82 7B 03 9E B6 03 50 77 0B 40 FC 7B 03 32 BC 1F 63 81 80 7E 05 E9 "
                      "11 14 82 00 00 00 00 00"));
  std::vector<unsigned char> rack = FactoryBytes(0);
  PRESET_MANAGER::_ExportPresetDataToPatch(rack.data(), PRODUCT_RACK);
  EXPECT_EQ(rack, FactoryBytes(0));
}

TEST(KeyboardLayout, RoundTripKeepsEveryFieldButTheRackOnlyOnes) {
  for (int n = 0; n < 100; ++n) {
    std::vector<unsigned char> keyboard = FactoryBytes(n);
    PRESET_MANAGER::_ExportPresetDataToPatch(keyboard.data(), PRODUCT_KEYBOARD);
    std::vector<unsigned char> back(34, 0xEE);
    PRESET_MANAGER::_ImportPatchDataToPreset(back.data(), keyboard.data(), PRODUCT_KEYBOARD);
    std::vector<unsigned char> expected = FactoryBytes(n);
    for (int i = 26; i < 32; ++i) expected[static_cast<size_t>(i)] = 0;
    expected[33] &= 0x0F;  // no voice mode, no sync in the keyboard layout
    // The mix byte comes back within a step or two (the two mix formulas are not exact inverses).
    EXPECT_NEAR(back[3], expected[3], 2) << n;
    back[3] = expected[3];
    EXPECT_EQ(back, expected) << n;
  }
}

TEST(KeyboardLayout, MixConversionEnds) {
  struct Case {
    unsigned char stored;
    unsigned char keyboard;
    unsigned char back;
  } cases[] = {{85, 41, 84}, {255, 40, 253}, {170, 170, 170}};
  for (const Case& c : cases) {
    std::vector<unsigned char> data = FactoryBytes(0);
    data[3] = c.stored;
    PRESET_MANAGER::_ExportPresetDataToPatch(data.data(), PRODUCT_KEYBOARD);
    EXPECT_EQ(data[3], c.keyboard);
    std::vector<unsigned char> back(34);
    PRESET_MANAGER::_ImportPatchDataToPreset(back.data(), data.data(), PRODUCT_KEYBOARD);
    EXPECT_EQ(back[3], c.back);
  }
}

TEST(KeyboardLayout, VoiceModeStaysOutOfTheSourceBits) {
  // Autoglide (field 2) with oscillator 1's source on lfo (field 0): the keyboard bytes carry the
  // source alone, and the source comes back unchanged.
  std::vector<unsigned char> data = FactoryBytes(0);
  data[33] = 0x20 | 0x00 | 0x01;
  PRESET_MANAGER::_ExportPresetDataToPatch(data.data(), PRODUCT_KEYBOARD);
  EXPECT_EQ(data[28], 0x80 | 0x02);
  std::vector<unsigned char> back(34);
  PRESET_MANAGER::_ImportPatchDataToPreset(back.data(), data.data(), PRODUCT_KEYBOARD);
  EXPECT_EQ(back[33], 0x01);
}

TEST(ControllerMap, SetsParametersThroughTheByteRoad) {
  TestEngine e;
  e.reports.clear();
  e.Presets().ProcessController(14, 0);  // sawtooth already: nothing changes, nothing reported
  EXPECT_TRUE(e.reports.empty());
  EXPECT_FALSE(e.Presets().IsEdited());
  e.Presets().ProcessController(14, 1);
  ASSERT_EQ(e.reports.size(), 1u);
  EXPECT_EQ(e.reports[0], std::make_pair(1, 1.0f));
  EXPECT_EQ(e.Presets().GetEditBuffer()[32], 0x29);  // bit 7 cleared: square
  EXPECT_TRUE(e.Presets().IsEdited());
  e.Presets().ProcessController(14, 1);
  EXPECT_EQ(e.reports.size(), 1u);

  e.reports.clear();
  e.Presets().ProcessController(22, 127);  // source manual, then the amount
  ASSERT_EQ(e.ReportedIds(), (std::vector<int>{kOsc1PwmSource, kOsc1PulseWidth}));
  EXPECT_EQ(e.reports[0].second, 0.5f);
  EXPECT_EQ(e.reports[1].second, 1.0f);
  EXPECT_EQ(e.Presets().GetEditBuffer()[33] & 0x0C, 0x04);
  EXPECT_EQ(e.Presets().GetEditBuffer()[6], 255);
  e.reports.clear();
  e.Presets().ProcessController(29, 127);  // source lfo; the amount is unchanged
  ASSERT_EQ(e.ReportedIds(), (std::vector<int>{kOsc1PwmSource}));
  EXPECT_EQ(e.reports[0].second, 1.0f);
  EXPECT_EQ(e.Presets().GetEditBuffer()[33] & 0x0C, 0x00);

  // Voice mode: the byte 0x30 (v > 3) reads as the value 1.5, which plays like single (no
  // legato-only glide, no retrigger) and is stored as single, so it reloads as it sounded.
  e.reports.clear();
  e.Presets().ProcessController(34, 0);
  e.Presets().ProcessController(34, 127);
  ASSERT_EQ(e.reports.size(), 2u);
  EXPECT_EQ(e.reports[0], std::make_pair(0, 0.0f));
  EXPECT_EQ(e.reports[1], std::make_pair(0, 1.5f));
  EXPECT_EQ(e.Presets().GetEditBuffer()[33] & 0x30, 0x10);
  EXPECT_FALSE(e.GetVoiceManager().GetLegatoGlide());
  EXPECT_EQ(e.GetVoiceManager().GetAmpRetriggerMode(), 0);
  EXPECT_EQ(e.GetVoiceManager().GetModRetriggerMode(), 0);
  e.Presets().SaveCurrentPreset(0);
  e.SetPreset(0);
  EXPECT_EQ(e.GetParameterManager().GetValue(kOscVoiceMode), 0.5f);
  EXPECT_FALSE(e.GetVoiceManager().GetLegatoGlide());
  EXPECT_EQ(e.GetVoiceManager().GetAmpRetriggerMode(), 0);
  EXPECT_EQ(e.GetVoiceManager().GetModRetriggerMode(), 0);

  e.reports.clear();
  e.Presets().ProcessController(105, 64);  // cutoff: d = 255 x 64 / 127 = 128
  EXPECT_EQ(e.Presets().GetEditBuffer()[9], 128);
  e.Presets().ProcessController(18, 127);  // sync rate clamped to 15
  EXPECT_EQ(e.Presets().GetEditBuffer()[31], 96);
  e.Presets().ProcessController(41, 2);  // octave field 2
  EXPECT_EQ(e.Presets().GetEditBuffer()[32] & 0x60, 0x40);
  e.Presets().ProcessController(7, 127);
  EXPECT_EQ(e.GetTargetGain(), 1.0f);
  e.reports.clear();
  e.Presets().ProcessController(99, 127);
  e.Presets().ProcessController(1, 127);
  EXPECT_TRUE(e.reports.empty());
}

// Every controller number (and the bytes above 127 a host may send): the map is said to answer
// exactly those for which some value moves a parameter.
TEST(ControllerMap, MapsExactlyTheControllersThatSetParameters) {
  TestEngine e;
  e.record = false;
  const auto values = [&e]() {
    std::vector<float> v;
    for (long id = 0; id < kParameterCount; ++id) v.push_back(e.GetParameterManager().GetValue(id));
    return v;
  };
  int mapped = 0;
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const unsigned char controller = static_cast<unsigned char>(c);
    bool moved = false;
    for (const unsigned char value : {0, 127, 0}) {
      const std::vector<float> before = values();
      e.Presets().ProcessController(controller, value);
      moved |= values() != before;
    }
    EXPECT_EQ(PRESET_MANAGER::MapsController(controller), moved);
    mapped += moved ? 1 : 0;
  }
  EXPECT_EQ(mapped, 40);
}

TEST(ControllerMap, IdentifierOfAController) {
  struct Case {
    int controller;
    long id;
  } cases[] = {{7, kMasterLevel},     {99, kMasterLevel},        {0, kMasterLevel},
               {31, kOsc2Waveform},   {15, kOsc2Waveform},       {118, kModEnvVelocity},
               {114, kModEnvAttack},  {108, kAmpEnvAttack},      {112, kAmpEnvVelocity},
               {22, kOsc1PulseWidth}, {29, kOsc1PulseWidth},     {30, kOsc1PulseWidth},
               {27, kOsc2PulseWidth}, {36, kOsc2PulseWidth},     {37, kOsc2PulseWidth},
               {5, kPortamentoTime},  {34, kOscVoiceMode},       {41, kOsc2Octave},
               {105, kFilterCutoff},  {107, kFilterModEnvDepth}, {113, kMasterLevel}};
  for (const Case& c : cases)
    EXPECT_EQ(PRESET_MANAGER::GetIDForController(static_cast<unsigned char>(c.controller)), c.id)
        << c.controller;
}

}  // namespace
