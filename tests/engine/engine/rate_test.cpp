// Sample-rate changes: refusal of bad rates, per-instance tables, odd rates, the way back to an
// ordinary rate and the output stage's recovery from a non-finite sample.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

namespace {
// A riff on a factory program: notes across the range, each stopped by all-notes-off.
std::vector<float> RenderRiff(TestEngine& e, int blocks) {
  std::vector<float> all, l(512), r(512);
  for (int block = 0; block < blocks; ++block) {
    if (block % 4 == 0)
      e.AddMidiEvent(MidiEvent{0x90, static_cast<uint8>(28 + (7 * (block / 4)) % 60), 127, 17});
    if (block % 4 == 3) e.AddMidiEvent(MidiEvent{0xB0, 123, 0, 300});
    std::fill(l.begin(), l.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 512);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

// The largest magnitude, infinite when a sample is not finite.
float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : INFINITY);
  return peak;
}

constexpr float kOddRates[] = {1e-30f,  0.5f,     1.0f,     1000.0f,  4000.0f, 8000.0f, 8500.0f,
                               9000.0f, 11025.0f, 16000.0f, 22049.0f, 1e6f,    3e38f};

// Every rate a host may set renders finite samples; below 22.05 kHz the engine renders at a
// whole multiple of the rate and decimates (no louder than at 22.05 kHz), while the rate it
// reports is the one set.
TEST(RateTest, OddRatesStayFiniteAndNoLouderThanAtTwentyTwoKilohertz) {
  for (int program : {0, 4, 21}) {
    SCOPED_TRACE(program);
    TestEngine reference;
    reference.SetPreset(program);
    reference.SetSampleRate(22050.0f);
    const float limit = Peak(RenderRiff(reference, 24));
    ASSERT_GT(limit, 0.05f);
    for (float rate : kOddRates) {
      SCOPED_TRACE(rate);
      TestEngine e;
      e.SetPreset(program);
      e.SetSampleRate(rate);
      EXPECT_EQ(e.GetSampleRate(), rate);
      EXPECT_EQ(e.GetRateTables()->sampleRate, e.GetVoiceManager().GetSampleRate());
      const float peak = Peak(RenderRiff(e, 24));
      EXPECT_TRUE(std::isfinite(peak));
      if (rate < 22050.0f) {
        EXPECT_LE(peak, limit);
      }
    }
  }
}

// After any rate, an ordinary rate again sounds exactly as a new instance at that rate, whether
// the change came while notes sounded or after they had ended.
TEST(RateTest, BackAtAnOrdinaryRateSoundsExactlyAsANewInstance) {
  TestEngine fresh;
  fresh.SetPreset(4);
  const std::vector<float> expected = RenderRiff(fresh, 20);
  for (float rate : kOddRates) {
    for (int played : {2, 20}) {  // a note still sounding, every note ended
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << played << " blocks");
      TestEngine e;
      e.SetPreset(4);
      e.SetSampleRate(rate);
      RenderRiff(e, played);
      e.SetSampleRate(44100.0f);
      EXPECT_EQ(e.GetRateTables()->sampleRate, 44100.0f);
      ASSERT_EQ(RenderRiff(e, 20), expected);
    }
  }
}

// A gain that is not finite makes a block non-finite; once the gain is finite again the next
// block is too, and the note still sounds.
TEST(RateTest, ANonFiniteOutputStageNeverSurvivesIntoTheNextBlock) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    TestEngine e;
    SetPlainPatch(e.GetVoiceManager());
    e.AddMidiEvent(MidiEvent{0x90, 48, 100, 0});
    std::vector<float> l(512), r(512);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 512);
    e.SetTargetGain(bad);
    std::fill(l.begin(), l.end(), 0.0f);
    e.Process(nullptr, out, 512);
    EXPECT_FALSE(std::isfinite(Peak(l)));
    e.SetTargetGain(0.25f);
    std::fill(l.begin(), l.end(), 0.0f);
    e.Process(nullptr, out, 512);
    EXPECT_TRUE(std::isfinite(Peak(l)));
    EXPECT_GT(Peak(l), 0.01f);
  }
}
}  // namespace
