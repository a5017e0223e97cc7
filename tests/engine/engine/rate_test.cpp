// Sample-rate changes: refusal of bad rates, per-instance tables.
#include <cmath>
#include <limits>
#include <string>

#include "engine_fixture.h"

namespace {
class RefusedRateTest : public ::testing::TestWithParam<float> {};

TEST_P(RefusedRateTest, RateThatIsNotFiniteOrNotPositiveIsIgnored) {
  TestEngine e;
  // The starting rate differs from the 44100 of construction, so falling back to the default would
  // be noticed as well as accepting the bad rate.
  e.SetSampleRate(48000.0f);
  const RATE_TABLES* tables = e.GetRateTables();
  const float b = e.GetDampingFilter().mB;
  e.SetSampleRate(GetParam());
  EXPECT_EQ(e.GetSampleRate(), 48000.0f);
  EXPECT_EQ(e.GetRateTables(), tables);
  EXPECT_EQ(e.GetRateTables()->sampleRate, 48000.0f);
  EXPECT_EQ(e.GetDampingFilter().mB, b);
  EXPECT_EQ(e.GetVoiceManager().GetSampleRate(), 48000.0f);
  // The LFO ticks once every 16 samples: 48000 / 16 = 3000.
  EXPECT_EQ(e.GetVoiceManager().GetLfo(0).GetTickRate(), 3000.0f);
}

// Negative zero compares equal to zero, and the smallest negative denormal is the value nearest to
// zero that is still negative; neither is a positive rate.
INSTANTIATE_TEST_SUITE_P(Rates, RefusedRateTest,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, -44100.0f,
                                           -std::numeric_limits<float>::denorm_min()));

TEST(RateTest, ConstructionBuildsThisInstancesTablesAt44100) {
  TestEngine e;
  ASSERT_NE(e.GetRateTables(), nullptr);
  EXPECT_EQ(e.GetRateTables()->sampleRate, 44100.0f);
  EXPECT_EQ(e.GetRateTables()->IncrementTable[0], 796253u);
  // The table has 128 entries per semitone, so note 60 is at 60 x 128 = 7680. That is five octaves
  // above entry 0: 796253 x 32 = 25480096, and the remaining 26 come from entry 0 being truncated.
  EXPECT_EQ(e.GetRateTables()->IncrementTable[7680], 25480122u);  // MIDI note 60
  // Addresses are compared, not contents, so an oscillator still pointing at another table set
  // would be found.
  for (int v = 0; v < 8; ++v)
    for (uint8 osc = 0; osc < 2; ++osc)
      EXPECT_EQ(e.GetVoiceManager().GetVoice(v).GetOscillator(osc).GetIncrementTable(),
                e.GetRateTables()->IncrementTable);
  EXPECT_EQ(e.GetVoiceManager().GetVoice(5).GetFilterSection().GetRateTables(), e.GetRateTables());
}

TEST(RateTest, TwoInstancesAtDifferentRatesNeverRetuneEachOther) {
  TestEngine a, b;
  b.SetSampleRate(96000.0f);
  EXPECT_EQ(a.GetRateTables()->IncrementTable[7680], 25480122u);
  EXPECT_EQ(b.GetRateTables()->IncrementTable[7680], RATE_TABLES::Create(96000.0f)->IncrementTable[7680]);
  EXPECT_NE(b.GetRateTables()->IncrementTable[7680], 25480122u);
  EXPECT_NE(a.GetRateTables(), b.GetRateTables());
  EXPECT_EQ(b.GetVoiceManager().GetVoice(0).GetOscillator(0).GetIncrementTable(),
            b.GetRateTables()->IncrementTable);
  EXPECT_EQ(a.GetVoiceManager().GetVoice(0).GetOscillator(0).GetIncrementTable(),
            a.GetRateTables()->IncrementTable);
  // A third instance renders exactly as `a` does while `b` changes its rate between blocks.
  TestEngine c;
  for (TestEngine* e : {&a, &c}) {
    SetPlainPatch(e->GetVoiceManager());
    e->AddMidiEvent(MidiEvent{0x90, 57, 100, 0});
  }
  std::vector<float> la(256), ra(256), lc(256), rc(256);
  for (int block = 0; block < 8; ++block) {
    // The rate of b changes before every block and never equals the 44100 that a and c run at.
    b.SetSampleRate(block % 2 == 0 ? 22050.0f : 192000.0f);
    // Process adds into its buffers, so the compared left channels are cleared for each block; the
    // right ones are never read here.
    std::fill(la.begin(), la.end(), 0.0f);
    std::fill(lc.begin(), lc.end(), 0.0f);
    float* oa[2] = {la.data(), ra.data()};
    float* oc[2] = {lc.data(), rc.data()};
    a.Process(nullptr, oa, 256);
    c.Process(nullptr, oc, 256);
    ASSERT_EQ(la, lc) << "block " << block;
  }
  EXPECT_EQ(a.GetRateTables()->IncrementTable[7680], 25480122u);
}

TEST(RateTest, InstancesAtOneRateShareOneTableSet) {
  TestEngine a, b;
  EXPECT_EQ(a.GetRateTables(), b.GetRateTables());
  b.SetSampleRate(48000.0f);
  EXPECT_NE(a.GetRateTables(), b.GetRateTables());
  EXPECT_EQ(a.GetRateTables()->sampleRate, 44100.0f);
  EXPECT_EQ(b.GetRateTables()->sampleRate, 48000.0f);
  {
    TestEngine c;
    // This rate is held by b already, so c must be handed that same set. When c is destroyed at
    // the end of the scope, b goes on using it.
    c.SetSampleRate(48000.0f);
    EXPECT_EQ(c.GetRateTables(), b.GetRateTables());
  }
  b.SetSampleRate(44100.0f);  // back to the set `a` holds
  EXPECT_EQ(a.GetRateTables(), b.GetRateTables());
  // The filter sections hold their own pointer to the tables, which has to follow the change back
  // as well.
  EXPECT_EQ(b.GetVoiceManager().GetVoice(3).GetFilterSection().GetRateTables(), a.GetRateTables());
  // A set built afresh holds the same tables as the shared one.
  EXPECT_EQ(RATE_TABLES::Create(44100.0f)->IncrementTable[7680], a.GetRateTables()->IncrementTable[7680]);
}

TEST(RateTest, RateChangeRetunesTheOscillatorsOfThisInstance) {
  TestEngine e;
  SetPlainPatch(e.GetVoiceManager());
  e.SetSampleRate(88200.0f);
  e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
  // Two chunks: the note is applied at the end of the first, and the second runs the oscillator
  // with it.
  std::vector<float> l(128), r(128);
  float* out[2] = {l.data(), r.data()};
  e.Process(nullptr, out, 128);
  // Twice the rate: half the increment (up to the truncation of the table).
  const uint32 increment = e.GetVoiceManager().GetVoice(0).GetOscillator(0).GetIncrement();
  EXPECT_EQ(increment, e.GetRateTables()->IncrementTable[7680]);
  // Half of 25480122 is 12740061. Each rate's table is truncated on its own, hence the tolerance
  // of 1.
  EXPECT_NEAR(static_cast<double>(increment), 25480122.0 / 2.0, 1.0);
}
}  // namespace
