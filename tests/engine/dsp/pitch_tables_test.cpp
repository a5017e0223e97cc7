// The phase-increment tables (per sample rate) and the stored sawtooth tables (per process).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/int_osc.h"
#include "engine/rate_tables.h"

namespace {

// Computes in double the phase step that a table entry should approximate: the frequency of the
// pitch as a fraction of the rate, times 2^32. Note 69 is 440 Hz and 1536 pitch units make an
// octave, so pitch 8832 = 69 * 128 gives 440 Hz again.
double IdealIncrement(int pitch, double rate) {
  const double note0 = 440.0 * std::pow(2.0, -69.0 / 12.0);  // 8.1758 Hz
  return note0 * std::pow(2.0, pitch / 1536.0) * 4294967296.0 / rate;
}

TEST(IncrementTable, KnownEntriesAt44100) {
  auto t = RATE_TABLES::Create(44100.0f);
  EXPECT_EQ(t->sampleRate, 44100.0f);
  EXPECT_EQ(t->IncrementTable[0], 796253u);       // MIDI note 0
  EXPECT_EQ(t->IncrementTable[7680], 25480122u);  // MIDI note 60
  // Default must hand out one shared set, so the addresses are compared and not only the contents.
  EXPECT_EQ(&RATE_TABLES::Default(), &RATE_TABLES::Default());
  EXPECT_EQ(RATE_TABLES::Default().IncrementTable[7680], 25480122u);
}

TEST(IncrementTable, EveryEntryIsTheFrequencyTimes2To32OverTheRate) {
  for (float rate : {22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    auto t = RATE_TABLES::Create(rate);
    for (int p : {0, 1, 127, 1536, 7680, 8832, 12000, 16255, 16256}) {
      SCOPED_TRACE(p);
      const double ideal = IdealIncrement(p, rate);
      // The base is computed in float: within a few parts in 10^7.
      EXPECT_NEAR(static_cast<double>(t->IncrementTable[p]), ideal, ideal * 3e-7 + 1.0);
    }
    // Monotonic, and an octave doubles the increment.
    for (int p = 1; p < RATE_TABLES::kPitchCount; ++p)
      ASSERT_GT(t->IncrementTable[p], t->IncrementTable[p - 1]);
    // A stride of 97 shares no factor with 1536, so the samples fall on varied places within the
    // semitone and the octave.
    for (int p = 0; p + 1536 < RATE_TABLES::kPitchCount; p += 97) {
      // Widened first because at 22050 the doubled entries reach about 2.44 billion, more than an
      // int32_t holds.
      const int64_t twice = 2 * static_cast<int64_t>(t->IncrementTable[p]);
      ASSERT_NEAR(static_cast<double>(t->IncrementTable[p + 1536]), static_cast<double>(twice),
                  2.0 + twice * 4e-7);
    }
  }
}

TEST(IncrementTable, HalfAndDoubleRatesGiveExactlyDoubledAndHalvedEntries) {
  auto base = RATE_TABLES::Create(44100.0f);
  auto half = RATE_TABLES::Create(22050.0f);
  auto twice = RATE_TABLES::Create(88200.0f);
  // Exact equality holds because changing the rate by a factor of 2 is exact in floating point and
  // entries are truncated. An ideal 10.6 is stored as 10; at half the rate 21.2 is stored as 21,
  // and 21 >> 1 is 10. Rounding to nearest would give 11 against 10.
  for (int p = 0; p < RATE_TABLES::kPitchCount; ++p) {
    ASSERT_EQ(half->IncrementTable[p] >> 1, base->IncrementTable[p]) << p;
    ASSERT_EQ(twice->IncrementTable[p], base->IncrementTable[p] >> 1) << p;
  }
}

TEST(RateTables, SetsForDifferentRatesAreIndependentAndNeverChange) {
  auto a = RATE_TABLES::Create(44100.0f);
  const uint32_t before = a->IncrementTable[7680];
  const float cutoffBefore = a->CutoffTable[1][127];
  // Another instance moving to another rate builds its own set; this one is untouched.
  auto b = RATE_TABLES::Create(96000.0f);
  auto c = RATE_TABLES::Create(22050.0f);
  EXPECT_EQ(a->IncrementTable[7680], before);
  EXPECT_EQ(a->CutoffTable[1][127], cutoffBefore);
  EXPECT_NEAR(static_cast<double>(b->IncrementTable[7680]), IdealIncrement(7680, 96000.0), 4.0);
  EXPECT_NE(b->CutoffTable[1][127], cutoffBefore);
  EXPECT_EQ(c->sampleRate, 22050.0f);
}

TEST(RateTables, ConcurrentBuildsAtDifferentRatesAgreeWithSerialBuilds) {
  const float rates[4] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
  std::unique_ptr<const RATE_TABLES> built[4];
  std::vector<std::thread> threads;
  // Each thread writes only its own slot and takes i by value, since the loop goes on changing it.
  // The slots are read only after the joins.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { built[i] = RATE_TABLES::Create(rates[i]); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    auto serial = RATE_TABLES::Create(rates[i]);
    // Bytes are compared, so the builds must match exactly, without any floating-point tolerance.
    EXPECT_EQ(0,
              std::memcmp(serial->IncrementTable, built[i]->IncrementTable, sizeof serial->IncrementTable));
    EXPECT_EQ(0, std::memcmp(serial->CutoffTable, built[i]->CutoffTable, sizeof serial->CutoffTable));
  }
}

TEST(WaveTables, PeaksAndShapes) {
  const auto& w = OSCILLATOR::WaveTables();
  struct PeakCase {
    int table;
    float peak;
  };
  // Table 1 is scaled to peak at exactly 1; table 0 folds its upper half back and peaks lower;
  // table 11 is a single sine of amplitude 2 / (pi M).
  for (const PeakCase& c : {PeakCase{0, 0.832008f}, PeakCase{1, 1.0f}, PeakCase{11, 0.540423f}}) {
    // Starts below every table value so that the first sample replaces it.
    float peak = -2.0f;
    for (float v : w.SawTooth[c.table]) peak = std::max(peak, v);
    EXPECT_NEAR(peak, c.peak, 1.5e-6f) << c.table;
  }
  for (int k = 0; k < OSCILLATOR::kWaveTables; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(w.SawTooth[k][0], 0.0f);     // the ramp is 0 at i = 0
    EXPECT_GT(w.SawTooth[k][1], 0.0f);     // just after it, positive
    EXPECT_LT(w.SawTooth[k][2047], 0.0f);  // at the end, negative
    EXPECT_EQ(w.SawTooth[k][1024], 0.0f);  // odd symmetry about half a cycle
    // Samples i and 2048 - i mirror each other about half a cycle. The tolerance leaves room for
    // the two values being rounded to six decimals separately.
    for (int i = 1; i < 1024; ++i) ASSERT_NEAR(w.SawTooth[k][i], -w.SawTooth[k][2048 - i], 1.5e-6f) << i;
  }
  // The single sine: sample 512 is its peak.
  EXPECT_NEAR(w.SawTooth[11][512], static_cast<float>(2.0 / (std::acos(-1.0) * 1.178003023)), 1e-6f);
}

TEST(WaveTables, ValuesAreRoundedToSixDecimals) {
  const auto& w = OSCILLATOR::WaveTables();
  for (int k : {0, 3, 11}) {
    for (int i = 0; i < 2048; i += 37) {
      const double v = w.SawTooth[k][i];
      // A float near 1 is off by up to about 3e-8, which becomes 0.03 after scaling by 10^6, so
      // 0.1 accepts storage error but not a seventh decimal.
      ASSERT_NEAR(v * 1e6, std::round(v * 1e6), 0.1) << k << " " << i;
    }
  }
}

TEST(WaveTables, NoteMapsAndRemainders) {
  const auto& w = OSCILLATOR::WaveTables();
  // Each note maps to the table of its octave and the next one up, the pair that the square wave
  // cross-fades. Note 131 ends at tables 10 and 11; the entries from 132 on are null and must not
  // be read, and the pitch clamp at note 127 keeps playback below them.
  for (int n = 0; n < 132; ++n) {
    ASSERT_EQ(w.NoteToSaw[n], w.SawTooth[n / 12]) << n;
    ASSERT_EQ(w.NoteToSaw2[n], w.SawTooth[n / 12 + 1]) << n;
  }
  for (int n = 132; n < 144; ++n) {
    EXPECT_EQ(w.NoteToSaw[n], nullptr);
    EXPECT_EQ(w.NoteToSaw2[n], nullptr);
  }
  EXPECT_EQ(w.NoteToSaw[127], w.SawTooth[10]);
  EXPECT_EQ(w.NoteToSaw2[127], w.SawTooth[11]);
  EXPECT_EQ(w.RemainderTable[0], 0.0f);
  // The weight is (n % 12) / 12, so it is 0 on the first note of an octave and never reaches 1.
  EXPECT_EQ(w.RemainderTable[127], 7.0f / 12.0f);
  EXPECT_EQ(w.RemainderTable[60], 0.0f);
  EXPECT_EQ(w.RemainderTable[71], 11.0f / 12.0f);
}

TEST(WaveTables, BuiltOnceForTheProcessEvenWhenFirstAskedConcurrently) {
  // Sized in advance so that each thread stores into its own element and the vector never
  // reallocates while they run.
  std::vector<const OSCILLATOR::WAVE_TABLES*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &OSCILLATOR::WaveTables(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
