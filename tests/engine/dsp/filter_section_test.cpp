// The filter section: cutoff tables, static cutoff and key tracking, modulation, glide and the
// hand-over to the running filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp_fixtures.h"
#include "engine/filter_section.h"

namespace {

// Inverts g = 2 sin(pi F / (2 rate)), with acos(-1) as pi. A coefficient of 1 at 44100 gives
// asin(0.5) = pi / 6, hence 14700 Hz. The argument must lie within -2..2 or asin returns NaN.
double HzOf(float coefficient, double rate) {
  return std::asin(coefficient / 2.0) * 2.0 * rate / std::acos(-1.0);
}

TEST(CutoffTable, RowsSpanTheirAnchorsAt44100) {
  auto t = RATE_TABLES::Create(44100.0f);
  struct Case {
    int row, entry;
    double hz;
  };
  // Row 0 serves the 12 dB filter and row 1 the 24 dB filter. Entries 95 and 96 of row 1 sit on
  // either side of a segment seam: 3782 to 3800 Hz is a step of about 0.5 %, where the entries
  // from 96 to 120 rise by about 5 % on average.
  for (const Case& c :
       {Case{0, 0, 130.0}, Case{0, 12, 200.0}, Case{0, 60, 710.0}, Case{0, 120, 3600.0}, Case{0, 127, 4560.6},
        Case{1, 0, 20.0}, Case{1, 24, 80.0}, Case{1, 36, 160.0}, Case{1, 95, 3782.0}, Case{1, 96, 3800.0},
        Case{1, 120, 12100.0}, Case{1, 127, 15028.5}}) {
    EXPECT_NEAR(HzOf(t->CutoffTable[c.row][c.entry], 44100.0), c.hz, c.hz * 2e-4) << c.row << " " << c.entry;
  }
  // Geometric within each segment and rising through the whole row.
  for (int row = 0; row < 2; ++row)
    for (int i = 1; i < 128; ++i)
      ASSERT_GT(t->CutoffTable[row][i], t->CutoffTable[row][i - 1]) << row << " " << i;
  // The base-2 segment of the 24 dB row doubles its frequency over 12 entries.
  EXPECT_NEAR(HzOf(t->CutoffTable[1][30], 44100.0), 80.0 * std::sqrt(2.0), 0.01);
}

TEST(CutoffTable, CoefficientIsTwoSineOfPiFOverTwiceTheRate) {
  for (float rate : {32000.0f, 96000.0f}) {
    auto t = RATE_TABLES::Create(rate);
    // The anchors stay at the same frequency for any of these rates, 130 Hz for entry 0 of row 0
    // and 45 Hz for entry 12 of row 1; the rate changes the coefficient alone.
    EXPECT_NEAR(t->CutoffTable[0][0], 2.0 * std::sin(std::acos(-1.0) * 130.0 / (2.0 * rate)), 1e-7);
    EXPECT_NEAR(t->CutoffTable[1][12], 2.0 * std::sin(std::acos(-1.0) * 45.0 / (2.0 * rate)), 1e-7);
  }
}

// Below 44.1 kHz the top of a row that would pass the 44.1 kHz table's highest coefficient (the
// 24 dB row's last entry, 15028.5 Hz there) is compressed onto it; the entries below the knee
// (0.7 of that coefficient) and every row at 44.1 kHz and above keep 2 sin(pi F / (2 rate)).
TEST(CutoffTable, LowerRatesEndTheirRowsOnTheHighestCoefficientAt44100) {
  // This is about 1.020. The value is copied into a float, so nothing here refers to the table
  // once the statement ends.
  const float highest = RATE_TABLES::Create(44100.0f)->CutoffTable[1][127];
  EXPECT_NEAR(highest, 2.0 * std::sin(std::acos(-1.0) * 15028.5 / 88200.0), 1e-5);
  struct Case {
    float rate;
    bool limited;  // the 24 dB row
  };
  for (const Case& c : {Case{22050.0f, true}, Case{32000.0f, true}, Case{44000.0f, true},
                        Case{44100.0f, false}, Case{48000.0f, false}, Case{192000.0f, false}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz");
    auto t = RATE_TABLES::Create(c.rate);
    const float* row = t->CutoffTable[1];
    // A limited row must end on the very same float, so this comparison is exact. At 44.1 kHz and
    // above the row is merely bounded by it; at 48 kHz the last entry is about 0.944.
    if (c.limited)
      EXPECT_EQ(row[127], highest);
    else
      EXPECT_LE(row[127], highest);
    // The compressed top must still rise strictly. Clamping the entries instead would give equal
    // neighbours, and the top of the cutoff range would stop responding.
    for (int i = 1; i < 128; ++i) ASSERT_GT(row[i], row[i - 1]) << i;
    // The 12 dB row never reaches the limit; neither does the 24 dB row's 80 Hz entry.
    EXPECT_NEAR(t->CutoffTable[0][127], 2.0 * std::sin(std::acos(-1.0) * 4560.6 / (2.0 * c.rate)), 1e-5);
    EXPECT_NEAR(row[24], 2.0 * std::sin(std::acos(-1.0) * 80.0 / (2.0 * c.rate)), 1e-6);
  }
  // 22.05 kHz: 12100 Hz (entry 120) would be 1.5 and lands below the highest coefficient.
  auto low = RATE_TABLES::Create(22050.0f);
  EXPECT_GT(2.0 * std::sin(std::acos(-1.0) * 12100.0 / 44100.0), 1.5);
  EXPECT_LT(low->CutoffTable[1][120], highest);
  // The knee is 0.7 * 1.020, about 0.714, so entry 120 has to land in the compressed range between
  // that and 1.020.
  EXPECT_GT(low->CutoffTable[1][120], 0.7f * highest);
}

// The section is given the addresses of lfo and env. Members are destroyed in reverse order of
// declaration, so keeping section last lets both sources outlive it.
class FilterSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { section.SetModulationSources(&lfo, &env); }
  // Sections without a SetRateTables call read the default tables, so expected coefficients are
  // looked up there. The row number equals the filter type's value.
  const float* Row(int row) const { return RATE_TABLES::Default().CutoffTable[row]; }

  INT_LFO lfo;
  INT_ENV env;
  FILTER_SECTION section;
};

TEST_F(FilterSectionTest, Defaults) {
  EXPECT_EQ(section.GetFilterType(), FILTER_SECTION::k12dB);
  EXPECT_EQ(section.GetCutoff(), 1.0f);
  EXPECT_EQ(section.GetStaticCutoff(), 127.0f);
  // Indices carry 7 fractional bits: one table step is 128, so entry 127 is 127 * 128 = 16256, the
  // highest index inside a row.
  EXPECT_EQ(section.GetStaticCutoffIndex(), 16256);
  EXPECT_EQ(section.GetResonanceControl(), 0.02f);
  EXPECT_EQ(section.GetKeyTracking(), 0.0f);
  EXPECT_EQ(&section.GetRunningFilter(), static_cast<const FILTER_BASE*>(&section.GetTwoPole()));
  const float r = 0.02f * 0.67f + 0.24f;
  EXPECT_EQ(section.GetTwoPole().GetResonance(), r);
  // Both filters receive the resonance mapped for the current type, the idle one included, so a
  // type switch finds its parameters in place.
  EXPECT_EQ(section.GetFourPole().GetResonance(), r);
  EXPECT_EQ(section.GetTwoPole().GetGainCompensation(), 0.79375f);
  EXPECT_EQ(section.GetTwoPole().GetInputGain(), 1.0f - r * 0.79375f);
  EXPECT_EQ(section.GetEnvelopeDepthIndex(),
            static_cast<int32_t>(0.625f * 127.0f * 128.0f));  // depth 0 -> 0.625
}

TEST_F(FilterSectionTest, ResonanceAndGainCompensationPerType) {
  struct Case {
    FILTER_SECTION::FILTER_TYPE type;
    float control, r, c;
  };
  for (const Case& k : {Case{FILTER_SECTION::k12dB, 0.0f, 0.24f, 0.79375f},
                        Case{FILTER_SECTION::k12dB, 1.0f, 0.91f, 0.79375f},
                        Case{FILTER_SECTION::k24dB, 0.0f, 0.0f, 0.69453126f},
                        Case{FILTER_SECTION::k24dB, 1.0f, 0.94f, 0.69453126f},
                        Case{FILTER_SECTION::k24dB, 0.5f, 0.47f, 0.69453126f}}) {
    SCOPED_TRACE(testing::Message() << k.type << " " << k.control);
    FILTER_SECTION s;
    s.SetResonance(k.control);
    // The type is set after the resonance on purpose: the switch has to map the stored control
    // value again with the other type's formula.
    s.SetFilterType(k.type);
    const float r = k.type == FILTER_SECTION::k12dB ? k.control * 0.67f + 0.24f : k.control * 0.94f;
    EXPECT_FLOAT_EQ(r, k.r);
    EXPECT_EQ(s.GetTwoPole().GetResonance(), r);
    EXPECT_EQ(s.GetFourPole().GetResonance(), r);
    EXPECT_EQ(s.GetRunningFilter().GetGainCompensation(), k.c);
    EXPECT_EQ(s.GetRunningFilter().GetInputGain(), 1.0f - r * k.c);
  }
  // A resonance that maps to the same r in both types still takes the new gain compensation.
  FILTER_SECTION s;
  // 8/9 is where the two mappings meet: 8/9 * 0.67 + 0.24 and 8/9 * 0.94 are both about 0.8356.
  // The input gain must still move from about 0.337 to 0.420, so an update skipped because r is
  // unchanged would fail here.
  s.SetResonance(8.0f / 9.0f);
  s.SetFilterType(FILTER_SECTION::k24dB);
  const float r = s.GetFourPole().GetResonance();
  EXPECT_EQ(s.GetFourPole().GetInputGain(), 1.0f - r * 0.69453126f);
}

TEST_F(FilterSectionTest, FullCutoffWithoutModulationGivesTheLastEntryOfTheRow) {
  for (FILTER_SECTION::FILTER_TYPE type : {FILTER_SECTION::k12dB, FILTER_SECTION::k24dB}) {
    section.SetFilterType(type);
    section.StartNote(36, true);
    EXPECT_EQ(section.GetSmoothedIndex(), 16256);
    section.UpdateCutoff();
    // The glide leaves the top index in place because its divisions are exact there: 16256 * 32256
    // / 32768 = 16002 and 16256 / 64 = 254, which add up to 16256 again.
    EXPECT_EQ(section.GetSmoothedIndex(), 16256);
    EXPECT_EQ(section.GetRunningFilter().GetRequestedCoefficient(), Row(type)[127]);
  }
}

TEST(CutoffInterpolation, NeverReadsPastTheRow) {
  // A row of exactly 128 entries on the heap: a read of entry 128 would be caught by ASan.
  std::vector<float> row(128);
  for (int i = 0; i < 128; ++i) row[i] = 0.01f * static_cast<float>(i + 1);
  // At index 16256 the fraction is 0 and the next entry would be 128, so the last entry has to be
  // returned without touching its neighbour.
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 16256), row[127]);
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 0), row[0]);
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 128 * 40), row[40]);
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 128 * 40 + 64), 0.5f * row[41] + 0.5f * row[40]);
  // 16255 is 126 * 128 + 127, so entry 127 gets weight 127/128 and entry 126 the remaining 1/128.
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 16255),
            (127.0f / 128.0f) * row[127] + (1.0f / 128.0f) * row[126]);
  EXPECT_EQ(FILTER_SECTION::Interpolate(row.data(), 1),
            (1.0f / 128.0f) * row[1] + (127.0f / 128.0f) * row[0]);
}

TEST_F(FilterSectionTest, StaticCutoffAndKeyTracking) {
  struct Case {
    FILTER_SECTION::FILTER_TYPE type;
    float cutoff;
    uint8_t note;
    float staticCutoff;
  };
  // Static cutoff is cutoff * 127, plus for the 24 dB type one step per key above note 36. Note 48
  // adds 12, note 20 adds nothing, and the 12 dB type does not track. The sum may pass the end of
  // the row: 127 + 64 = 191.
  for (const Case& c :
       {Case{FILTER_SECTION::k24dB, 0.5f, 48, 63.5f + 12.0f}, Case{FILTER_SECTION::k24dB, 0.5f, 36, 63.5f},
        Case{FILTER_SECTION::k24dB, 0.5f, 20, 63.5f}, Case{FILTER_SECTION::k12dB, 0.5f, 48, 63.5f},
        Case{FILTER_SECTION::k24dB, 0.0f, 127, 91.0f}, Case{FILTER_SECTION::k24dB, 1.0f, 100, 191.0f}}) {
    // The note is converted to int because a stream prints uint8_t as a character.
    SCOPED_TRACE(testing::Message() << c.type << " " << c.cutoff << " note " << int(c.note));
    FILTER_SECTION s;
    s.SetFilterType(c.type);
    s.SetCutoff(c.cutoff);
    s.StartNote(c.note, false);
    EXPECT_EQ(s.GetStaticCutoff(), c.staticCutoff);
    EXPECT_EQ(s.GetStaticCutoffIndex(), static_cast<int32_t>(c.staticCutoff * 128.0f));
  }
}

TEST_F(FilterSectionTest, BreathAndAftertouchOffsetsAddTableSteps) {
  section.SetCutoff(0.25f);  // 31.75 steps
  section.SetBreathOffset(10.0f);
  section.SetAftertouchOffset(-2.5f);
  section._CalculateStaticCutoff();
  // The offsets are in table steps, not in the 0..1 range of the cutoff control: 31.75 + 10 - 2.5
  // = 39.25, and 39.25 * 128 = 5024.
  EXPECT_EQ(section.GetStaticCutoff(), 39.25f);
  EXPECT_EQ(section.GetStaticCutoffIndex(), 5024);
}

TEST_F(FilterSectionTest, EnvelopeDepthIsRemappedFor12dBOnly) {
  struct Case {
    FILTER_SECTION::FILTER_TYPE type;
    float depth;
    int32_t index;
  };
  // For 12 dB the depth d becomes 0.375 d + 0.625, so -1..1 maps to 0.25..1 and the index stays
  // positive: 0.25 * 16256 = 4064. The 24 dB type uses d unchanged.
  for (const Case& c : {Case{FILTER_SECTION::k12dB, -1.0f, 4064}, Case{FILTER_SECTION::k12dB, 1.0f, 16256},
                        Case{FILTER_SECTION::k12dB, 0.0f, 10160}, Case{FILTER_SECTION::k24dB, -1.0f, -16256},
                        Case{FILTER_SECTION::k24dB, 1.0f, 16256}, Case{FILTER_SECTION::k24dB, 0.5f, 8128}}) {
    FILTER_SECTION s;
    s.SetEnvelopeDepth(c.depth);
    s.SetFilterType(c.type);  // the type change recomputes the index
    EXPECT_EQ(s.GetEnvelopeDepthIndex(), c.index) << c.type << " " << c.depth;
    // Setting the depth again with the type already in place covers the opposite order of calls,
    // which must give the same index.
    s.SetEnvelopeDepth(c.depth);
    EXPECT_EQ(s.GetEnvelopeDepthIndex(), c.index) << c.type << " " << c.depth;
  }
}

TEST_F(FilterSectionTest, LfoDepthSaturatesAtPlusMinus127Steps) {
  struct Case {
    float parameter, wheel;
    int32_t index;
  };
  // The two depths are added before the limit is applied: 0.75 + 0.75 saturates to 1 and gives
  // 16256, while 0.5 - 0.25 = 0.25 gives 4064.
  for (const Case& c : {Case{0.5f, 0.0f, 8128}, Case{0.75f, 0.75f, 16256}, Case{-1.0f, -0.5f, -16256},
                        Case{1.0f, 0.0f, 16256}, Case{0.5f, -0.25f, 4064}}) {
    FILTER_SECTION s;
    s.SetLfo2ModDepth(c.parameter);
    s.SetModWheelLfoModDepth(c.wheel);
    EXPECT_EQ(s.GetLfoDepthIndex(), c.index) << c.parameter << " " << c.wheel;
  }
}

TEST_F(FilterSectionTest, ModulationFromEnvelopeAndLfo) {
  section.SetFilterType(FILTER_SECTION::k24dB);
  section.SetEnvelopeDepth(1.0f);  // 16256
  section.SetLfo2ModDepth(1.0f);   // 16256
  dsp_test::HoldEnvelopeFull(env);
  dsp_test::TickTriangleAt(lfo, 0x80000000u);  // +16383
  section._CalculateFreqMod();
  // Each product is divided by 32768 and truncated by itself, 8127.5 to 8127 and 16255.5 to 16255.
  // Adding before dividing would give 24383, one more than the expected 24382.
  EXPECT_EQ(section.GetModulationIndex(), 16383 * 16256 / 32768 + 32767 * 16256 / 32768);
  EXPECT_EQ(section.GetModulationIndex(), 8127 + 16255);
}

TEST_F(FilterSectionTest, UpdateCutoffComputesTheModulationItself) {
  section.SetFilterType(FILTER_SECTION::k24dB);
  section.SetCutoff(0.5f);
  section.StartNote(30, true);  // smoothed index 8128
  section.SetLfo2ModDepth(1.0f);
  dsp_test::TickTriangleAt(lfo, 0u);  // -16383: about -64 steps
  section.UpdateCutoff();
  // The glide is already at its target, so this comes to 8001 + 127 = 8128. The modulation
  // truncates toward zero to -8127, which leaves index 1, just above the bottom of the row.
  const int32_t smoothed = 8128 * 32256 / 32768 + 8128 / 64;
  EXPECT_EQ(section.GetSmoothedIndex(), smoothed);
  EXPECT_EQ(section.GetModulationIndex(), -16383 * 16256 / 32768);
  EXPECT_EQ(section.GetRunningFilter().GetRequestedCoefficient(),
            FILTER_SECTION::Interpolate(Row(1), smoothed - 8127));
}

TEST_F(FilterSectionTest, NegativeModulationClampsAtTheBottomOfTheRow) {
  section.SetFilterType(FILTER_SECTION::k24dB);
  section.SetCutoff(0.5f);
  section.SetEnvelopeDepth(-1.0f);
  section.StartNote(30, true);
  dsp_test::HoldEnvelopeFull(env);
  // The envelope contributes -16255, so the sum 8128 - 16255 is negative and must be held at index
  // 0 instead of reading before the row.
  section.UpdateCutoff();
  EXPECT_EQ(section.GetRunningFilter().GetRequestedCoefficient(), Row(1)[0]);  // 20 Hz
}

TEST_F(FilterSectionTest, OnlyTheLastOfTwoCutoffChangesReachesTheFilterThroughTheGlide) {
  section.SetCutoff(0.5f);
  section.StartNote(60, true);
  ASSERT_EQ(section.GetSmoothedIndex(), 8128);
  section.SetCutoff(0.1f);
  section.SetCutoff(0.75f);  // 95.25 steps, index 12192
  section.UpdateCutoff();
  // One update keeps 63/64 of the old index and adds 1/64 of the target: 8001 + 190 = 8191. The
  // intermediate cutoff of 0.1 leaves no trace because the glide reads the target when it updates.
  const int32_t smoothed = 8128 * 32256 / 32768 + 12192 / 64;
  EXPECT_EQ(section.GetSmoothedIndex(), smoothed);
  EXPECT_EQ(section.GetRunningFilter().GetRequestedCoefficient(),
            FILTER_SECTION::Interpolate(Row(0), smoothed));
}

TEST_F(FilterSectionTest, GlideSettlesJustBelowItsTarget) {
  section.SetCutoff(0.0f);
  section.StartNote(60, true);
  section.SetCutoff(1.0f);
  // -1 cannot equal the starting index 0, so the loop runs at least once. It ends when an update
  // changes nothing, and 2000 is a cap in case the glide never settles.
  int32_t last = -1;
  for (int i = 0; i < 2000 && section.GetSmoothedIndex() != last; ++i) {
    last = section.GetSmoothedIndex();
    section.UpdateCutoff();
  }
  // Truncating divisions stop the glide once it is within 64 of the target (16256).
  EXPECT_GT(section.GetSmoothedIndex(), 16256 - 64);
  // From below, the index climbs to 16193 and stays: 16193 * 32256 / 32768 truncates to 15939, and
  // 15939 + 254 is 16193 again.
  EXPECT_LT(section.GetSmoothedIndex(), 16256);
  const int32_t settled = section.GetSmoothedIndex();
  section.UpdateCutoff();
  EXPECT_EQ(section.GetSmoothedIndex(), settled);
}

TEST_F(FilterSectionTest, ANewNoteOnASilentVoiceStartsFromItsOwnKeyTrackedCutoff) {
  section.SetFilterType(FILTER_SECTION::k24dB);
  section.SetCutoff(0.5f);
  section.StartNote(96, true);  // key 60: static 123.5 steps
  EXPECT_EQ(section.GetSmoothedIndex(), 15808);
  section.UpdateCutoff();
  // The voice fell silent; a note with key 4 starts on it.
  section.StartNote(40, true);
  EXPECT_EQ(section.GetStaticCutoffIndex(), 8640);  // (63.5 + 4) * 128
  EXPECT_EQ(section.GetSmoothedIndex(), 8640);
  // A note on a sounding voice glides instead.
  section.StartNote(96, false);
  // StartNote moves the target at once, but on a sounding voice the smoothed index waits for the
  // next UpdateCutoff.
  EXPECT_EQ(section.GetSmoothedIndex(), 8640);
  EXPECT_EQ(section.GetStaticCutoffIndex(), 15808);
}

TEST_F(FilterSectionTest, StartOnASilentVoiceResetsOnlyTheRunningFilter) {
  section.SetFilterType(FILTER_SECTION::k24dB);
  // Each filter is run while its type is selected, since Process feeds the running filter alone.
  // The 12 dB filter goes last so that it is the running one when the notes start.
  for (int i = 0; i < 50; ++i) section.Process(0.5f);
  section.SetFilterType(FILTER_SECTION::k12dB);
  for (int i = 0; i < 50; ++i) section.Process(0.5f);
  ASSERT_NE(section.GetFourPole().GetLow2(), 0.0f);
  ASSERT_NE(section.GetTwoPole().GetLow(), 0.0f);
  section.StartNote(60, false);
  EXPECT_NE(section.GetTwoPole().GetLow(), 0.0f);
  section.StartNote(60, true);
  EXPECT_EQ(section.GetTwoPole().GetLow(), 0.0f);
  EXPECT_NE(section.GetFourPole().GetLow2(), 0.0f);  // the idle filter keeps its states
}

TEST_F(FilterSectionTest, TypeSwitchRunsTheOtherFilterWithOppositePolarity) {
  float y12 = 0, y24 = 0;
  // A constant input run for 3000 samples settles, so the sign of the last output shows the
  // filter's polarity.
  for (int i = 0; i < 3000; ++i) y12 = section.Process(0.3f);
  section.SetFilterType(FILTER_SECTION::k24dB);
  for (int i = 0; i < 3000; ++i) y24 = section.Process(0.3f);
  EXPECT_LT(y12, 0.0f);
  EXPECT_GT(y24, 0.0f);
  // Any type other than 0 runs the 24 dB filter.
  FILTER_SECTION s;
  s.SetFilterType(static_cast<FILTER_SECTION::FILTER_TYPE>(5));
  EXPECT_EQ(&s.GetRunningFilter(), static_cast<const FILTER_BASE*>(&s.GetFourPole()));
  EXPECT_EQ(s.GetKeyTracking(), 1.0f);
}

TEST_F(FilterSectionTest, RateTablesArePerSection) {
  auto t22 = RATE_TABLES::Create(22050.0f);
  FILTER_SECTION other;
  // The section gets a plain pointer while t22 remains the owner. Declaring t22 before the section
  // keeps the table alive for as long as it is in use.
  other.SetRateTables(t22.get());
  section.StartNote(60, true);
  other.StartNote(60, true);
  section.UpdateCutoff();
  other.UpdateCutoff();
  EXPECT_EQ(section.GetRunningFilter().GetRequestedCoefficient(), RATE_TABLES::Default().CutoffTable[0][127]);
  // The same 4560.6 Hz entry is about 0.323 at 44.1 kHz and 0.638 at 22.05 kHz, so a table shared
  // by both sections would fail one of the two checks.
  EXPECT_EQ(other.GetRunningFilter().GetRequestedCoefficient(), t22->CutoffTable[0][127]);
}

}  // namespace
