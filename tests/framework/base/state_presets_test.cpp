// Parameter chunks, state hooks and the base preset store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/RecordingBasePlug.h"

namespace {
class ThreeParams : public ::testing::Test {
 protected:
  ThreeParams() {
    p.GetParam(0)->InitDouble("a", 0.5, 0.0, 1.0, 0.01);
    p.GetParam(1)->InitInt("b", 3, 1, 5);
    p.GetParam(2)->InitDouble("c", 7.0, -10.0, 10.0, 0.5);
  }
  static ByteChunk Doubles(std::initializer_list<double> values) {
    ByteChunk c;
    for (double v : values) c.AppendValue(&v);
    return c;
  }
  RecordingBasePlug p;
};

TEST_F(ThreeParams, SerializeParamsWritesPlainDoubles) {
  p.GetParam(2)->Set(-2.5);
  ByteChunk c;
  const int32_t lead = 42;
  c.AppendValue(&lead);
  EXPECT_TRUE(p.SerializeParams(&c));
  ASSERT_EQ(c.GetSize(), 4 + 24);
  double v[3];
  std::memcpy(v, c.GetData() + 4, sizeof(v));
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], 3.0);
  EXPECT_EQ(v[2], -2.5);
}

TEST_F(ThreeParams, UnserializeParamsClampsAndStopsAtTheEnd) {
  ByteChunk c = Doubles({9.0, 4.0, -3.0});
  EXPECT_EQ(p.UnserializeParams(&c, 0), 24);
  EXPECT_EQ(p.GetParam(0)->Value(), 1.0);  // clamped, no law applied
  EXPECT_EQ(p.GetParam(1)->Value(), 4.0);
  EXPECT_EQ(p.GetParam(2)->Value(), -3.0);
  EXPECT_EQ(p.paramChanges, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(p.resets, 1);

  // A value that is no number counts as 0 (then clamped); infinities clamp to the bounds.
  ByteChunk odd = Doubles({std::nan(""), HUGE_VAL, -HUGE_VAL});
  EXPECT_EQ(p.UnserializeParams(&odd, 0), 24);
  EXPECT_EQ(p.GetParam(0)->Value(), 0.0);
  EXPECT_EQ(p.GetParam(1)->Value(), 5.0);
  EXPECT_EQ(p.GetParam(2)->Value(), -10.0);
  c = Doubles({9.0, 4.0, -3.0});
  p.UnserializeParams(&c, 0);

  // 12 bytes for three parameters: the first takes its value, the second becomes 0 clamped to its
  // range, the third stays.
  ByteChunk shortChunk = Doubles({0.25});
  const int32_t half = 0;
  shortChunk.AppendValue(&half);
  EXPECT_EQ(p.UnserializeParams(&shortChunk, 0), -1);
  EXPECT_EQ(p.GetParam(0)->Value(), 0.25);
  EXPECT_EQ(p.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(p.GetParam(2)->Value(), -3.0);

  // A failed earlier read hands -1 on: no parameter is read or changed.
  p.paramChanges.clear();
  EXPECT_EQ(p.UnserializeParams(&c, -1), -1);
  EXPECT_EQ(p.GetParam(0)->Value(), 0.25);
  EXPECT_EQ(p.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(p.GetParam(2)->Value(), -3.0);
  EXPECT_EQ(p.paramChanges, (std::vector<int>{0, 1, 2}));  // the reset still runs
}

TEST_F(ThreeParams, StateHooks) {
  ByteChunk c;
  EXPECT_TRUE(p.SerializeState(&c, false));
  EXPECT_EQ(c.GetSize(), 0);
  EXPECT_TRUE(p.SerializeState(&c, true));
  EXPECT_EQ(c.GetSize(), 24);
  EXPECT_EQ(p.UnserializeState(&c, 5, false), 5);
  EXPECT_EQ(p.UnserializeState(&c, 0, true), 24);
  EXPECT_EQ(p.UnserializeState(&c, -1, true), -1);
}

TEST_F(ThreeParams, RestorePresetInitialisesThenReadsBack) {
  EXPECT_FALSE(p.RestorePreset(4));
  EXPECT_FALSE(p.RestorePreset(-1));
  EXPECT_TRUE(p.RestorePreset(2));  // uninitialised: takes the current values
  EXPECT_STREQ(p.GetPresetName(2), "user preset 1");
  EXPECT_EQ(p.GetCurrentPresetIdx(), 2);
  p.GetParam(1)->Set(5.0);
  EXPECT_TRUE(p.RestorePreset(0));
  EXPECT_STREQ(p.GetPresetName(0), "user preset 2");
  p.GetParam(1)->Set(2.0);
  EXPECT_TRUE(p.RestorePreset(2));  // initialised: read back
  EXPECT_EQ(p.GetParam(1)->Value(), 3.0);
  EXPECT_TRUE(p.RestorePreset("user preset 2"));
  EXPECT_EQ(p.GetParam(1)->Value(), 5.0);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 0);
  EXPECT_FALSE(p.RestorePreset("nothing"));
  EXPECT_FALSE(p.RestorePreset(""));
  EXPECT_FALSE(p.RestorePreset(static_cast<const char*>(nullptr)));
}

TEST_F(ThreeParams, AnUninitialisedPresetTakesOnlyTheCurrentValues) {
  // An uninitialised slot may still hold bytes: from ModifyCurrentPreset (the bank save does it)
  // or from before a bank marked it uninitialised. Initialising it keeps only the current values.
  p.GetParam(1)->Set(5.0);
  p.ModifyCurrentPreset(nullptr);  // slot 0 holds 5, still uninitialised
  p.GetParam(1)->Set(2.0);
  ASSERT_TRUE(p.RestorePreset(0));
  p.GetParam(1)->Set(4.0);
  ASSERT_TRUE(p.RestorePreset(0));
  EXPECT_EQ(p.GetParam(1)->Value(), 2.0);
  ByteChunk bank;
  p.SerializePresets(&bank);
  // "user preset 1" (13) and 24 bytes of values, then the three unchanged slots.
  EXPECT_EQ(bank.GetSize(), (4 + 13 + 1 + 24) + 3 * (4 + 5 + 1));

  // Slot 2 initialised with 1, back to slot 0, then a bank marks every slot uninitialised.
  p.GetParam(1)->Set(1.0);
  ASSERT_TRUE(p.RestorePreset(2));
  ASSERT_TRUE(p.RestorePreset(0));
  ByteChunk blank;
  for (int i = 0; i < 4; ++i) {
    const int32_t len = 1;
    const unsigned char name = static_cast<unsigned char>('k' + i), init = 0;
    blank.AppendValue(&len);
    blank.AppendValue(&name);
    blank.AppendValue(&init);
  }
  EXPECT_EQ(p.UnserializePresets(&blank, 0), blank.GetSize());
  p.GetParam(1)->Set(4.0);
  ASSERT_TRUE(p.RestorePreset(2));                    // initialised afresh with 4
  EXPECT_STREQ(p.GetPresetName(0), "user preset 1");  // the bank's reading restored slot 0 first
  EXPECT_STREQ(p.GetPresetName(2), "user preset 2");
  p.GetParam(1)->Set(3.0);
  ASSERT_TRUE(p.RestorePreset(2));
  EXPECT_EQ(p.GetParam(1)->Value(), 4.0);
}

TEST_F(ThreeParams, ModifyCurrentPresetAndPrune) {
  p.GetParam(0)->Set(0.75);
  p.ModifyCurrentPreset(std::string(300, 'q').c_str());
  EXPECT_EQ(std::string(p.GetPresetName(0)), std::string(255, 'q'));
  p.ModifyCurrentPreset(nullptr);  // keeps the name
  EXPECT_EQ(std::string(p.GetPresetName(0)).size(), 255u);

  EXPECT_TRUE(p.RestorePreset(3));
  EXPECT_TRUE(p.RestorePreset(1));
  p.PruneUninitializedPresets();
  ASSERT_EQ(p.NPresets(), 2);
  EXPECT_STREQ(p.GetPresetName(0), "user preset 2");  // slot 1 kept its place before slot 3
  EXPECT_STREQ(p.GetPresetName(1), "user preset 1");
}

TEST_F(ThreeParams, PresetBankRoundTrip) {
  p.GetParam(2)->Set(4.5);
  ASSERT_TRUE(p.RestorePreset(1));
  ByteChunk bank;
  EXPECT_TRUE(p.SerializePresets(&bank));
  // 4 presets: "- 0 -" (5), "user preset 1" (13) + 24 bytes, "- 2 -", "- 3 -".
  EXPECT_EQ(bank.GetSize(), (4 + 5 + 1) + (4 + 13 + 1 + 24) + (4 + 5 + 1) + (4 + 5 + 1));

  RecordingBasePlug q;
  q.GetParam(0)->InitDouble("a", 0.5, 0.0, 1.0, 0.01);
  q.GetParam(1)->InitInt("b", 3, 1, 5);
  q.GetParam(2)->InitDouble("c", 7.0, -10.0, 10.0, 0.5);
  EXPECT_EQ(q.UnserializePresets(&bank, 0), bank.GetSize());
  EXPECT_STREQ(q.GetPresetName(1), "user preset 1");
  EXPECT_STREQ(q.GetPresetName(3), "- 3 -");
  EXPECT_TRUE(q.RestorePreset(1));
  EXPECT_EQ(q.GetParam(2)->Value(), 4.5);
}

TEST_F(ThreeParams, UnserializePresetsBoundsEveryLength) {
  struct {
    const char* what;
    int32_t nameLen;
    int bodyBytes;
  } cases[] = {{"negative length", -5, 8},
               {"length past the end", 1000, 8},
               {"huge length", 0x7fffffff, 8},
               {"no initialised byte", 3, 3}};
  for (auto& c : cases) {
    RecordingBasePlug q;
    ByteChunk bank;
    bank.AppendValue(&c.nameLen);
    for (int i = 0; i < c.bodyBytes; ++i) {
      const unsigned char b = 'a';
      bank.AppendValue(&b);
    }
    EXPECT_EQ(q.UnserializePresets(&bank, 0), -1) << c.what;
    EXPECT_STREQ(q.GetPresetName(1), "- 1 -") << c.what;
  }
  // An initialised preset whose parameters are cut short.
  RecordingBasePlug q;
  ByteChunk bank;
  const int32_t n = 1;
  bank.AppendValue(&n);
  const unsigned char name = 'x', init = 1;
  bank.AppendValue(&name);
  bank.AppendValue(&init);
  const double one = 1.0;
  bank.AppendValue(&one);
  EXPECT_EQ(q.UnserializePresets(&bank, 0), -1);
  EXPECT_STREQ(q.GetPresetName(0), "x");
  // A name longer than a slot is kept to 255 characters and the reading goes on behind it.
  RecordingBasePlug r;
  r.GetParam(1)->InitInt("b", 3, 1, 5);
  ByteChunk longName;
  const int32_t len = 300;
  longName.AppendValue(&len);
  for (int i = 0; i < 300; ++i) {
    const unsigned char b = 'z';
    longName.AppendValue(&b);
  }
  longName.AppendValue(&init);
  for (double v : {0.5, 4.0, 0.25}) longName.AppendValue(&v);
  // The bank holds one of the four presets: the position runs out at the second.
  EXPECT_EQ(r.UnserializePresets(&longName, 0), -1);
  EXPECT_EQ(std::string(r.GetPresetName(0)), std::string(255, 'z'));
  EXPECT_EQ(r.GetParam(1)->Value(), 4.0);
}
}  // namespace
