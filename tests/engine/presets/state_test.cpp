// The 5505-byte state block and the global settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/presets/test_engine.h"

namespace {

// Returns a copy, because WriteStateInfoBuffer hands out the same buffer on each call and a later
// call would overwrite it. Taking the state is not passive: it also saves pending edits into the
// current slot.
std::vector<unsigned char> StateOf(TestEngine& e) {
  unsigned int size = 0;
  unsigned char* data = e.Presets().WriteStateInfoBuffer(&size);
  return {data, data + size};
}

TEST(StateBlock, FreshEngineLayout) {
  TestEngine e;
  // 1 version byte + 100 x 34 program bytes + 100 x 21 name bytes + 1 current program + 3 globals
  // = 5505. Names therefore start at 3401 and the current program sits at 5501.
  EXPECT_EQ(e.Presets().SizeOfStateInfo(), 5505u);
  const auto s = StateOf(e);
  ASSERT_EQ(s.size(), 5505u);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(std::vector<unsigned char>(s.begin() + 1, s.begin() + 35), FactoryBytes(0));
  EXPECT_EQ(std::vector<unsigned char>(s.begin() + 1 + 99 * 34, s.begin() + 3401), FactoryBytes(99));
  EXPECT_EQ(std::memcmp(&s[3401], "Brax Bass\0\0\0\0\0\0\0\0\0\0\0\0", 21), 0);
  EXPECT_EQ(std::memcmp(&s[3401 + 10 * 21], "TB303 Autoglide Bas\0\0", 21), 0);
  EXPECT_EQ(std::memcmp(&s[3401 + 99 * 21], "Use it up Bass\0\0\0\0\0\0\0", 21), 0);
  for (int n = 0; n < 100; ++n) {
    // Default names may be longer than a record allows, so the expected text is cut to 19
    // characters and the rest of the 21 bytes must be zero.
    const std::string expected = std::string(PRESET_MANAGER::DefaultPresetName[n]).substr(0, 19);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[3401 + n * 21])), expected) << n;
    for (size_t i = expected.size(); i < 21; ++i) EXPECT_EQ(s[3401 + n * 21 + i], 0) << n << " " << i;
    EXPECT_EQ(std::vector<unsigned char>(s.begin() + 1 + n * 34, s.begin() + 35 + n * 34), FactoryBytes(n))
        << n;
  }
  EXPECT_EQ(s[5501], 0);     // current program
  EXPECT_EQ(s[5502], 0x01);  // MIDI clock source: external
  EXPECT_EQ(s[5503], 0x7F);  // master tune centred
  EXPECT_EQ(s[5504], 0x7F);  // master level 0.5
  unsigned int size = 1;
  // Without a place for the size no block is returned.
  EXPECT_EQ(e.Presets().WriteStateInfoBuffer(nullptr), nullptr);
  EXPECT_EQ(e.Presets().WriteStateInfoBuffer(&size), e.Presets().WriteStateInfoBuffer(&size));
}

TEST(StateBlock, SavingWritesTheEditsIntoTheCurrentSlot) {
  TestEngine e;
  e.SetPreset(7);
  e.SetParameter(kFilterResonance, 1.0f);  // resonance: stored byte 10
  const auto s = StateOf(e);
  // 1 + 7 x 34 + 10 = 249: the edit went into slot 7 without an explicit save, which also clears
  // the edited mark.
  EXPECT_EQ(s[1 + 7 * 34 + 10], 255);
  EXPECT_EQ(s[5501], 7);
  EXPECT_FALSE(e.Presets().IsEdited());
}

TEST(StateBlock, RoundTripRestoresProgramsNamesCurrentAndGlobals) {
  TestEngine a;
  a.SetPreset(12);
  a.SetParameter(kOsc2Detune, 0.75f);
  a.SetPresetName("Changed");
  a.Presets().SaveCurrentPreset(12);
  a.Presets().SetParameter(kMasterTune, 0.25f, false, false, true);
  a.Presets().SetParameter(kMasterLevel, 1.0f, false, false, true);
  a.Presets().SetParameter(kMidiClockSource, 0.0f, false, false, true);
  const auto s = StateOf(a);
  EXPECT_EQ(s[5502], 0x00);
  // 0.25 x 255 = 63.75 is stored as 64, whereas 0.5 (127.5) is stored as 127. The restored engine
  // therefore reports 64 / 255, not 0.25.
  EXPECT_EQ(s[5503], 64);
  EXPECT_EQ(s[5504], 255);

  TestEngine b;
  b.alwaysWrite = true;
  b.reports.clear();
  ASSERT_TRUE(b.Presets().ReadStateInfoBuffer(s.data(), static_cast<unsigned>(s.size())));
  EXPECT_EQ(b.GetCurrentPreset(), 12);
  EXPECT_STREQ(b.GetPresetName(), "Changed");
  // Writing the restored engine out again must give the same bytes, so nothing is lost or shifted
  // by one step on each save and load.
  EXPECT_EQ(StateOf(b), s);
  // 45 program reports, then the three globals that changed, in the order 47, 46, 35.
  ASSERT_EQ(b.reports.size(), 48u);
  EXPECT_EQ(b.reports[45], std::make_pair(47, 0.0f));
  EXPECT_EQ(b.reports[46], std::make_pair(46, 64 / 255.0f));
  EXPECT_EQ(b.reports[47], std::make_pair(35, 1.0f));
  EXPECT_EQ(b.GetTargetGain(), 1.0f);
}

TEST(StateBlock, GlobalsThatDoNotChangeReportNothing) {
  TestEngine e;
  const auto s = StateOf(e);
  e.reports.clear();
  // Index 5502 is the first of the three global bytes: clock source, tune, level.
  e.Presets().ReadGlobalData(&s[5502]);
  EXPECT_TRUE(e.reports.empty());
  // SyncGlobals reports the three globals whether or not they changed, which makes their present
  // values visible here.
  e.Presets().SyncGlobals();
  ASSERT_EQ(e.ReportedIds(), (std::vector<int>{kMidiClockSource, kMasterTune, kMasterLevel}));
  EXPECT_EQ(e.reports[0].second, 1.0f);
  // The byte road stored 127 / 255 even though the encoded bytes (and so the reports) stayed.
  EXPECT_EQ(e.reports[1].second, 127 / 255.0f);
  EXPECT_EQ(e.reports[2].second, 127 / 255.0f);
}

TEST(StateBlock, RefusesWrongSizesAndVersions) {
  TestEngine e;
  auto s = StateOf(e);
  std::vector<unsigned char> other(s);
  // Index 1 is the first byte of program 0, 0x03 from the factory, so 0x55 in the slot shows that
  // a block was loaded and 0x03 that it was refused untouched.
  other[1] = 0x55;
  struct Case {
    unsigned size;
    unsigned char version;
    bool accepted;
  } cases[] = {{5504, 1, false},   {5506, 1, false}, {0, 1, false},  {5505, 2, false},
               {5505, 255, false}, {5505, 0, true},  {5505, 1, true}};
  for (const Case& c : cases) {
    TestEngine t;
    std::vector<unsigned char> block(other);
    // One byte more than the real size, so that the 5506 case describes memory that exists.
    block.resize(5506);
    block[0] = c.version;
    EXPECT_EQ(t.Presets().ReadStateInfoBuffer(block.data(), c.size), c.accepted) << c.size;
    EXPECT_EQ(t.Presets().GetStoredPreset(0)[0], c.accepted ? 0x55 : 0x03) << c.size;
  }
  EXPECT_FALSE(e.Presets().ReadStateInfoBuffer(nullptr, 5505));
}

TEST(StateBlock, NamesFromTheHostAreAlwaysTerminated) {
  TestEngine e;
  auto s = StateOf(e);
  std::memset(&s[3401], 'A', 2100);  // no terminator anywhere
  // Selecting program 3 makes the current name come from one of the overwritten records.
  s[5501] = 3;
  ASSERT_TRUE(e.Presets().ReadStateInfoBuffer(s.data(), 5505));
  for (unsigned short n = 0; n < 100; ++n) {
    EXPECT_EQ(e.Presets().GetName(n)[19], '\0') << n;
    EXPECT_EQ(e.Presets().GetName(n)[20], '\0') << n;
  }
  EXPECT_STREQ(e.GetPresetName(), "AAAAAAAAAAAAAAAAAAA");
}

TEST(StateBlock, CurrentProgramOutOfRangeSelectsZero) {
  TestEngine e;
  auto s = StateOf(e);
  // The byte can hold up to 255, but only 0 to 99 are programs.
  s[5501] = 200;
  ASSERT_TRUE(e.Presets().ReadStateInfoBuffer(s.data(), 5505));
  EXPECT_EQ(e.GetCurrentPreset(), 0);
  EXPECT_EQ(e.Presets().GetCurrentIndex(), 0);
}

TEST(StateBlock, RestoreWithThePreferenceOnKeepsTheRestoredPrograms) {
  TestEngine a;
  a.SetPreset(3);
  const auto s = StateOf(a);
  TestEngine b;
  b.alwaysWrite = true;
  // Selecting program 3 would normally save this edit first, putting 127 into byte 9 of slot 0.
  // During a restore that would overwrite the program just read.
  b.SetParameter(kFilterCutoff, 0.5f);  // an edit on program 0 that must not be written over the restore
  ASSERT_TRUE(b.Presets().ReadStateInfoBuffer(s.data(), 5505));
  EXPECT_EQ(Bytes(b.Presets().GetStoredPreset(0), 34), FactoryBytes(0));
  EXPECT_EQ(b.GetCurrentPreset(), 3);
}

}  // namespace
