// Programs: selection, edit buffer, compare, store, restore and names.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/presets/test_engine.h"

namespace {

// Identifiers in the order a selection reports them. In the first row the position is the index of
// the stored byte, so 16 at position 9 is the cutoff and 15 at position 3 the mix. The second row
// holds the fields packed into bytes 26 to 33. Together that makes 26 + 19 = 45 reports per
// selection.
const std::vector<int> kSelectionOrder = {
    // stored bytes 0..25
    36, 9, 8, 15, 2, 3, 5, 32, 33, 16, 17, 20, 26, 27, 28, 29, 30, 21, 22, 23, 24, 25, 10, 11, 13, 19,
    // bit fields
    39, 38, 42, 43, 44, 45, 40, 41, 37, 34, 1, 6, 7, 18, 31, 12, 4, 0, 14};

// Reads the name from the stored slot, while CurrentName below reads the name being edited; the
// two differ after a rename with the preference off. 20 bytes fit 19 characters and the
// terminator.
std::string Name(const PRESET_MANAGER& pm, unsigned short n) {
  char buffer[20];
  pm.GetName(n, buffer);
  return buffer;
}

std::string CurrentName(const PRESET_MANAGER& pm) {
  char buffer[20];
  pm.GetCurrentName(buffer);
  return buffer;
}

TEST(Programs, FreshEngineHasProgramZeroSelected) {
  TestEngine e;
  EXPECT_EQ(e.GetCurrentPreset(), 0);
  EXPECT_EQ(e.Presets().GetCurrentIndex(), 0);
  EXPECT_FALSE(e.Presets().IsEdited());
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(0));
  EXPECT_STREQ(e.GetPresetName(), "Brax Bass");
  EXPECT_EQ(FactoryBytes(40), FactoryBytes(0));
  EXPECT_EQ(FactoryBytes(10), Hex("1F 73 03 FC 79 80 7F 9D 88 42 C6 88 03 5B FE 5A 03 03 62 61 5D 03 79 7D "
                                  "6B DC 06 00 00 00 0C 00 B9 65"));
  EXPECT_EQ(FactoryBytes(41), Hex("00 94 FF 9B 95 88 2E 80 00 45 00 80 00 D1 EC 88 00 00 7C 02 CA 00 80 80 "
                                  "28 D3 00 00 00 00 00 00 2D 05"));
  // The engine's globals after construction.
  EXPECT_EQ(e.GetTargetGain(), 0.25f);
  EXPECT_EQ(e.GetParameterManager().GetValue(kMidiClockSource), 1.0f);
  EXPECT_EQ(e.GetParameterManager().GetValue(kMasterTune), 0.5f);
}

TEST(Programs, SelectionReportsEveryStoredParameterInOrder) {
  TestEngine e;
  e.reports.clear();
  e.SetPreset(10);
  ASSERT_EQ(e.ReportedIds(), kSelectionOrder);
  // The order check above has already ruled out repeated identifiers, so the map loses no report.
  std::map<int, float> v(e.reports.begin(), e.reports.end());
  EXPECT_FLOAT_EQ(v[36], 0x1F / 255.0f);
  EXPECT_FLOAT_EQ(v[15], 250 / 255.0f);  // mix: int(1.5 x (252 - 85))
  // Byte 6 is 0x7F: 245 x 127 / 255 is 122 in integer division, and adding 10 gives 132.
  EXPECT_FLOAT_EQ(v[5], (245 * 0x7F / 255 + 10) / 255.0f);
  EXPECT_FLOAT_EQ(v[39], 6 / 15.0f);
  EXPECT_FLOAT_EQ(v[37], 1.0f);  // bend 12
  // Byte 32 is 0xB9, binary 1011 1001: bit 7 set is the sawtooth, bits 5-6 hold octave 1 of 3, bit
  // 2 clear is 24 dB and the low two bits hold 1, the triangle.
  EXPECT_FLOAT_EQ(v[1], 0.0f);   // sawtooth
  EXPECT_FLOAT_EQ(v[6], 0.0f);
  EXPECT_FLOAT_EQ(v[7], 1 / 3.0f);  // 8'
  EXPECT_FLOAT_EQ(v[18], 1.0f);     // 24 dB
  EXPECT_FLOAT_EQ(v[31], 0.5f);     // triangle
  EXPECT_FLOAT_EQ(v[12], 0.5f);     // manual
  EXPECT_FLOAT_EQ(v[4], 0.5f);
  // Byte 33 is 0x65: its voice mode field (bits 4-5) is 2, which reads as 0.0, and bit 6 turns
  // sync on.
  EXPECT_FLOAT_EQ(v[0], 0.0f);   // autoglide
  EXPECT_FLOAT_EQ(v[14], 1.0f);  // sync on
  EXPECT_FLOAT_EQ(v[34], 0.0f);
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(10));
  EXPECT_FALSE(e.Presets().IsEdited());
  EXPECT_STREQ(e.GetPresetName(), "TB303 Autoglide Bas");
}

TEST(Programs, IndicesWrapAndProgramChangesAboveNinetyNineAreIgnored) {
  TestEngine e;
  e.SetPreset(100);
  EXPECT_EQ(e.GetCurrentPreset(), 0);
  e.SetPreset(-1);
  EXPECT_EQ(e.GetCurrentPreset(), 99);
  EXPECT_STREQ(e.GetPresetName(), "Use it up Bass");
  e.Presets().ProgramChange(5);
  EXPECT_EQ(e.Presets().GetCurrentIndex(), 5);
  e.reports.clear();
  // Unlike SetPreset, which wraps 100 to 0, ProgramChange drops the number: the index stays and
  // nothing is reported.
  e.Presets().ProgramChange(100);
  EXPECT_EQ(e.Presets().GetCurrentIndex(), 5);
  EXPECT_TRUE(e.reports.empty());
  // A MIDI program change goes through the audio path.
  float l[64] = {}, r[64] = {};
  float* out[2] = {l, r};
  // The low nibble of 0xC3 is a channel other than the first, and the change is still taken. It
  // takes effect when Process runs.
  e.AddMidiEvent(MidiEvent{0xC3, 99, 0, 0});
  e.Process(nullptr, out, 64);
  EXPECT_EQ(e.GetCurrentPreset(), 99);
}

TEST(Programs, EditsMarkTheBufferAndSaveOnlyWithThePreference) {
  for (bool alwaysWrite : {false, true}) {
    TestEngine e;
    e.alwaysWrite = alwaysWrite;
    e.SetParameter(kFilterCutoff, 0.5f);  // cutoff: stored byte 9
    EXPECT_TRUE(e.Presets().IsEdited());
    // 0.5 x 255 = 127.5 is stored as 127. Only the edit buffer changes; the slot keeps its factory
    // byte until the program is left.
    EXPECT_EQ(e.Presets().GetEditBuffer()[9], 127);
    EXPECT_EQ(e.Presets().GetStoredPreset(0)[9], 0x03);
    e.SetPreset(1);
    // Selecting another program writes the edit buffer back to slot 0 if the preference is on;
    // otherwise the edit is dropped.
    EXPECT_EQ(e.Presets().GetStoredPreset(0)[9], alwaysWrite ? 127 : 0x03) << alwaysWrite;
    EXPECT_FALSE(e.Presets().IsEdited());
  }
}

TEST(Programs, ParametersWithoutAPresetByteLeaveTheProgramAlone) {
  TestEngine e;
  // 35, 46 and 47 are the master level, master tune and clock source, which the state block keeps
  // after the programs instead of inside them.
  for (int id : {35, 46, 47, 49, 50, 51, 48, 52, -3}) e.SetParameter(id, 0.9f);
  EXPECT_FALSE(e.Presets().IsEdited());
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(0));
}

TEST(Programs, DecodeMasksOutOfRangeValuesIntoTheirField) {
  TestEngine e;
  // Pitch modwheel (byte 26, bits 0-3) at twice full scale encodes 30 (0x1E); only its own four
  // bits reach the program, the filter modwheel nibble keeps its value.
  e.SetParameter(kFilterModwheelDepth, 0.2f);  // filter modwheel 3 -> 0x30
  e.SetParameter(kPitchModwheelDepth, 2.0f);
  // 0x1E & 0x0F = 0x0E in the low nibble, beside 0x30 in the high one.
  EXPECT_EQ(e.Presets().GetEditBuffer()[26], 0x3E);
}

TEST(Programs, CompareShowsTheStoredSoundAndMarksEditedAfterwards) {
  TestEngine e;
  e.SetParameter(kFilterCutoff, 0.5f);
  e.reports.clear();
  // With -1 the comparison plays the stored version of the current program. All 45 parameters are
  // reported again, but the edit buffer keeps its 127, so switching the comparison off can bring
  // the edit back.
  e.Presets().CompareCurrentPreset(true, -1);
  EXPECT_EQ(e.reports.size(), 45u);
  EXPECT_FLOAT_EQ(e.GetParameterManager().GetValue(kFilterCutoff), 3 / 255.0f);
  EXPECT_FALSE(e.Presets().IsEdited());
  EXPECT_EQ(e.Presets().GetEditBuffer()[9], 127);
  e.Presets().CompareCurrentPreset(false, -1);
  EXPECT_FLOAT_EQ(e.GetParameterManager().GetValue(kFilterCutoff), 127 / 255.0f);
  EXPECT_TRUE(e.Presets().IsEdited());

  // An index compares against another program. Switching off replays the edit buffer, still
  // program 0 with portamento byte 0x03, and marks it edited although no parameter was touched.
  TestEngine clean;
  clean.Presets().CompareCurrentPreset(true, 10);
  EXPECT_FLOAT_EQ(clean.GetParameterManager().GetValue(kPortamentoTime), 0x1F / 255.0f);
  clean.Presets().CompareCurrentPreset(false, -1);
  EXPECT_TRUE(clean.Presets().IsEdited());
  EXPECT_FLOAT_EQ(clean.GetParameterManager().GetValue(kPortamentoTime), 0x03 / 255.0f);
}

TEST(Programs, RestoreCurrentAndRestoreAll) {
  TestEngine e;
  e.alwaysWrite = true;
  e.SetPreset(98);
  e.SetParameter(kFilterCutoff, 0.5f);
  e.SetPresetName("Mine 98");
  e.SetPreset(99);
  e.SetParameter(kFilterCutoff, 0.5f);
  e.SetPresetName("Mine 99");
  // Slot 99 must differ from the factory before the restore, or the checks below would prove
  // nothing. Slot 98 was already written when 99 was selected.
  e.Presets().SaveCurrentPreset(99);
  e.Presets().RestoreCurrentPreset();
  EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(99), 34), FactoryBytes(99));
  EXPECT_EQ(Name(e.Presets(), 99), "Use it up Bass");
  EXPECT_EQ(Name(e.Presets(), 98), "Mine 98");
  EXPECT_EQ(e.Presets().GetStoredPreset(98)[9], 127);
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(99));
  EXPECT_EQ(e.GetCurrentPreset(), 99);

  e.Presets().RestoreFactoryPresets();
  EXPECT_EQ(e.GetCurrentPreset(), 0);
  EXPECT_EQ(CurrentName(e.Presets()), "Brax Bass");
  EXPECT_FALSE(e.Presets().IsEdited());
  EXPECT_EQ(Name(e.Presets(), 98), "Bootit Bass");
  for (int n = 0; n < 100; ++n)
    EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(static_cast<unsigned short>(n)), 34), FactoryBytes(n)) << n;
}

TEST(Programs, NamesHoldNineteenCharacters) {
  TestEngine e;
  EXPECT_EQ(Name(e.Presets(), 10), "TB303 Autoglide Bas");
  EXPECT_EQ(Name(e.Presets(), 24), "Lfo Filter Fade Bas");
  // The record is 21 bytes: at most 19 characters, then two zero bytes.
  const char* record = e.Presets().GetName(10);
  EXPECT_EQ(record[19], '\0');
  EXPECT_EQ(record[20], '\0');

  e.SetPresetName("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters, preference off
  EXPECT_EQ(CurrentName(e.Presets()), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(Name(e.Presets(), 0), "Brax Bass");
  e.alwaysWrite = true;
  e.SetPresetName("Short");
  EXPECT_EQ(Name(e.Presets(), 0), "Short");
  // "Short" replaces the longer "Brax Bass", so comparing the whole record shows that no
  // characters of the old name are left behind the terminator.
  EXPECT_EQ(std::memcmp(e.Presets().GetName(0), "Short\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21), 0);

  char defaultName[20];
  e.Presets().GetName(0, defaultName);
  EXPECT_STREQ(defaultName, "Short");
  e.Presets()._GetDefaultName(24, defaultName);
  EXPECT_STREQ(defaultName, "Lfo Filter Fade Bas");
}

}  // namespace
