// The parameter base, the encoding classes and the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/parameter.h"
#include "engine/parameters.h"

namespace {

// The buffer is filled with 'x' so that a Format call that writes nothing cannot pass for an empty
// text. With useGiven set, the given choice is formatted in place of the parameter's own value.
std::string Text(PARAMETER& p, bool useGiven = false, unsigned char given = 0) {
  char text[kParameterTextSize];
  std::memset(text, 'x', sizeof text);
  p.Format(text, useGiven, given);
  return text;
}

// The product x * n is rounded, then kept to eight bits: 0.5 * 255 = 127.5 gives 127, -127.5 gives
// -127, which is 0x81 as a byte, and 2.0 * 255 = 510 wraps to 254.
TEST(FloatToByte, RoundsToNearestWithHalvesTowardZero) {
  struct Case {
    float x;
    unsigned char n;
    int expected;
  } cases[] = {
      {0.5f, 255, 127},   {0.50197f, 255, 128},    {1.0f, 255, 255},    {0.5f, 1, 0},
      {0.0f, 255, 0},     {2.0f / 3.0f, 3, 2},     {0.75f, 2, 1},       {1.5f, 2, 3},
      {-0.5f, 255, 0x81}, {1.0f / 255.0f, 255, 1}, {0.9863f, 255, 252}, {2.0f, 255, 254},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PARAMETER::_FloatToByte(c.x, c.n), c.expected) << c.x << " x " << int(c.n);
  // The same rounding without the cut to a byte, so negative results keep their sign and 510 stays
  // 510.
  EXPECT_EQ(PARAMETER::_FloatToInt(0.5f, 255), 127);
  EXPECT_EQ(PARAMETER::_FloatToInt(-0.5f, 1), 0);
  EXPECT_EQ(PARAMETER::_FloatToInt(-0.75f, 2), -1);
  EXPECT_EQ(PARAMETER::_FloatToInt(2.0f, 255), 510);
}

// Values double about every 16 entries: from index 127 to 255 they grow from 255 to 65280, 256
// times or eight doublings in 128 steps.
TEST(ConversionTable, FollowsTheOctaveRule) {
  const auto& t = EXPONENTIAL_PARAMETER::ConversionTable;
  struct Case {
    int index;
    unsigned value;
  } cases[] = {{0, 1},   {15, 1},    {16, 2},    {72, 23},     {84, 39},     {87, 45},
               {92, 56}, {127, 255}, {128, 266}, {221, 14976}, {228, 20224}, {255, 65280}};
  for (const Case& c : cases) EXPECT_EQ(t[static_cast<size_t>(c.index)], c.value) << c.index;
  // Equal neighbours are allowed, since the lowest entries repeat: indexes 0 and 15 both hold 1.
  for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i], t[i - 1]) << i;
  // The value picks an index between the two bounds, in whole-number steps: 0.5 becomes byte 127,
  // 156 * 127 / 255 is cut to 77, and 72 + 77 reads entry 149.
  EXPECT_EQ(EXPONENTIAL_PARAMETER::_GetConvertedValue(1.0f, 84, 255), 65280);
  EXPECT_EQ(EXPONENTIAL_PARAMETER::_GetConvertedValue(0.0f, 84, 255), 39);
  EXPECT_EQ(EXPONENTIAL_PARAMETER::_GetConvertedValue(0.5f, 72, 228), t[72 + (156 * 127) / 255]);
}

// SetPresetInfo gives the byte, the mask and the shift. The value 2/3 of 3 is choice 2, and 2 << 5
// is 0x40; going back, 0x60 >> 5 is 3, the top choice, so the value is 1.0.
TEST(SwitchEncoding, EncodesIntoItsFieldAndIgnoresOtherBits) {
  PARAMETER_SWITCH octave(7, nullptr, 2.0f / 3.0f, 0, 3, 1, 0);
  octave.SetPresetInfo(32, 0x60, 5);
  octave._Decode();
  EXPECT_EQ(octave.GetEncoded(), 0x40);
  octave.Encode(0x60);
  EXPECT_FLOAT_EQ(octave.GetValue(), 1.0f);
  EXPECT_EQ(octave.GetEncoded(), 0x60);

  // 0xEF has every bit set except bit 4, the one this field owns, so the value must come out as 0.
  PARAMETER_SWITCH wave(6, nullptr, 1.0f, 0, 1, 1, 0);
  wave.SetPresetInfo(32, 0x10, 4);
  wave.Encode(0xEF);
  EXPECT_EQ(wave.GetValue(), 0.0f);
  EXPECT_EQ(wave.GetEncoded(), 0x00);
}

// With no SetPresetInfo call the whole byte is the field. Byte 51 is 51/255 = 0.2, and 0.2 * 127 =
// 25.4 shows as 25, padded to three characters.
TEST(UnipolarAndBipolar, EncodeWholeBytesAndFormat) {
  PARAMETER_UNIPOLAR cutoff(16, nullptr, 1.0f, 0, 127, 1, 1);
  EXPECT_EQ(Text(cutoff), "127");
  cutoff.Encode(51);
  EXPECT_FLOAT_EQ(cutoff.GetValue(), 0.2f);
  EXPECT_EQ(cutoff.GetEncoded(), 51);
  EXPECT_EQ(Text(cutoff), " 25");

  PARAMETER_BIPOLAR depth(19, nullptr, 0.0f, -64, 63, 1, 2);
  EXPECT_EQ(Text(depth), "-64");
  depth.SetValue(1.0f);
  EXPECT_EQ(Text(depth), " 63");
  EXPECT_EQ(depth.GetEncoded(), 255);
  // The middle lies between two steps in both forms: -64 + 0.5 * 127 = -0.5 shows as 0, and 127.5
  // is stored as 127.
  depth.SetValue(0.5f);
  EXPECT_EQ(Text(depth), "  0");
  EXPECT_EQ(depth.GetEncoded(), 127);

  PARAMETER_SWITCH bend(37, nullptr, 0.5f, 0, 12, 1, 0);
  EXPECT_EQ(Text(bend), "  6");
  // The base class has no text and no stored form of its own, so it yields an empty string and 0
  // even for a value of 0.3.
  PARAMETER base(50, nullptr, 0.3f, 0, 0, 0, 0);
  EXPECT_EQ(Text(base), "");
  base._Decode();
  EXPECT_EQ(base.GetEncoded(), 0);
}

TEST(SyncRate, TextsMultipliersAndClampedLookUps) {
  const char* texts[16] = {"OFF   ", "32nd T", "32nd  ", "16th T", "16th  ", "8th T ", "16th D", "8th   ",
                           "4th T ", "8th D ", "4th   ", "2nd T ", "4th D ", "2nd   ", "2bar D", "1 bar "};
  const float beats[16] = {0.0f,    1 / 12.f, 1 / 8.f, 1 / 6.f, 1 / 4.f, 1 / 3.f, 3 / 8.f, 1 / 2.f,
                           2 / 3.f, 3 / 4.f,  1.0f,    4 / 3.f, 3 / 2.f, 2.0f,    3.0f,    4.0f};
  // Each choice is checked by two routes: as a given index, which leaves the value alone, and
  // through Encode, which sets it. Here the code is the plain index 0..15, not a clock count.
  PARAMETER_SYNC_RATE rate(34, nullptr, 0.0f, 0, 15, 1, 0, 15);
  for (int r = 0; r < 16; ++r) {
    EXPECT_STREQ(PARAMETER_SYNC_RATE::FormatText[r], texts[r]);
    EXPECT_EQ(PARAMETER_SYNC_RATE::syncMultipliers[r], beats[r]);
    EXPECT_EQ(Text(rate, true, static_cast<unsigned char>(r)), texts[r]);
    rate.Encode(static_cast<unsigned char>(r));
    EXPECT_EQ(Text(rate), texts[r]);
  }
  // A given index past the last choice yields an empty text here, while the look-ups below clamp
  // to the nearest end.
  EXPECT_EQ(Text(rate, true, 16), "");
  // Values outside 0..1 never index past the tables.
  EXPECT_EQ(ParameterLaw::SyncRateIndex(2.0f), 15);
  EXPECT_EQ(ParameterLaw::SyncRateIndex(-1.0f), 0);
  EXPECT_EQ(PARAMETER_SYNC_RATE::Multiplier(40), 4.0f);
}

TEST(ParameterManager, RegistersGuardsAndFallsBack) {
  // The manager is declared before the parameters so that it is destroyed after them; their
  // destructors take them out of its table.
  PARAMETER_MANAGER manager(52);
  auto first = std::make_unique<PARAMETER_UNIPOLAR>(16, &manager, 0.25f, 0, 127, 1, 1);
  EXPECT_EQ(manager.Get(kFilterCutoff), first.get());
  {
    // A second parameter of the same identifier is not entered, and its destruction leaves the
    // first in place.
    PARAMETER_UNIPOLAR second(16, &manager, 0.75f, 0, 127, 1, 1);
    EXPECT_EQ(manager.Get(kFilterCutoff), first.get());
  }
  EXPECT_EQ(manager.Get(kFilterCutoff), first.get());
  EXPECT_FLOAT_EQ(manager.GetValue(kFilterCutoff), 0.25f);

  // Identifiers run from 0 to 51 here, so these two lie just outside either end and must not be
  // entered.
  PARAMETER_UNIPOLAR negative(-1, &manager, 0.5f, 0, 127, 1, 1);
  PARAMETER_UNIPOLAR tooHigh(52, &manager, 0.5f, 0, 127, 1, 1);
  // Both out-of-range identifiers and the empty slot inside the range must be harmless: writes are
  // dropped, reads give 0 or null, and Format replaces the old "junk" with an empty string.
  for (long id : {-1L, static_cast<long>(kUnusedParameterId), static_cast<long>(kParameterCount), 1000L}) {
    manager.SetValue(id, 0.9f);
    EXPECT_EQ(manager.GetValue(id), 0.0f) << id;
    EXPECT_EQ(manager.GetDecodedValue(id), 0) << id;
    EXPECT_EQ(manager.GetName(id), nullptr) << id;
    char text[kParameterTextSize] = "junk";
    manager.Format(id, text, false, 0);
    EXPECT_STREQ(text, "") << id;
  }
  EXPECT_FALSE(manager.ScanUnregistered());
  first.reset();
  EXPECT_EQ(manager.Get(kFilterCutoff), nullptr);
}

// The given number is a choice index, not the stored form: 7 is clamped to 2, the last choice,
// which is "multi".
TEST(ParameterManager, FormatClampsTheGivenChoice) {
  PARAMETER_MANAGER manager(52);
  OSC_VOICE_MODE mode(nullptr, 0, 0.0f, &manager);
  char text[kParameterTextSize];
  manager.Format(kOscVoiceMode, text, true, 7);
  EXPECT_STREQ(text, "multi");
  manager.Format(kOscVoiceMode, text, true, 1);
  EXPECT_STREQ(text, "single");
}

// ScanUnregistered returns true when the table is complete, with the unused identifier as the
// permitted gap. Taking out the LFO group alone must turn it false without disturbing the filter.
TEST(ParameterManager, ScanFindsEveryInstalledParameter) {
  PARAMETER_MANAGER manager(52);
  ENGINE_PARAMETERS objects;
  objects.InstallAll(nullptr, nullptr, &manager);
  EXPECT_TRUE(manager.ScanUnregistered());
  EXPECT_EQ(manager.Get(kUnusedParameterId), nullptr);
  objects.RemoveLfoParameters();
  EXPECT_FALSE(manager.ScanUnregistered());
  EXPECT_EQ(manager.Get(kLfoSpeed), nullptr);
  EXPECT_NE(manager.Get(kFilterCutoff), nullptr);
  objects.RemoveAll();
  for (long id = 0; id < 52; ++id) EXPECT_EQ(manager.Get(id), nullptr) << id;
}

}  // namespace
