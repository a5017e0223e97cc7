// The state-variable filters: input stage, coefficients, responses and stability.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/filter.h"
#include "engine/filter_section.h"

namespace {

TEST(FilterInputStage, SoftClipValues) {
  struct Case {
    float in, out;
  };
  // Inside -1..1 the curve is 1.5 x - 0.5 x^3, so 0.5 gives 0.75 - 0.0625 = 0.6875. Larger inputs
  // must be clamped first: the cubic alone would turn 2 into -1 and flip the sign.
  for (const Case& c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.5f, 0.6875f}, Case{-0.5f, -0.6875f},
                        Case{2.0f, 1.0f}, Case{-2.0f, -1.0f}, Case{1e9f, 1.0f}, Case{0.0f, 0.0f}}) {
    EXPECT_EQ(FILTER_BASE::SoftClip(c.in), c.out) << c.in;
  }
  EXPECT_FLOAT_EQ(FILTER_BASE::SoftClip(0.1f), 0.1495f);
}

TEST(FilterCoefficients, DefaultsAndDerivedValues) {
  TWO_POLE_FILTER f;
  EXPECT_EQ(f.GetRequestedCoefficient(), 1.0f);
  EXPECT_EQ(f.GetResonance(), 0.0f);
  EXPECT_EQ(f.GetInputGain(), 1.0f);
  EXPECT_EQ(f.GetF(), 1.0f);
  EXPECT_EQ(f.GetQ(), 1.4142f);
  EXPECT_EQ(f.GetOneMinusResonance(), 1.0f);

  f.SetGainCompensation(0.79375f);
  f.SetResonance(0.5f);
  EXPECT_EQ(f.GetOneMinusResonance(), 0.5f);
  // Damping is 2 * 0.7071 * (1 - r) unless the floor is higher. The grouping matters because the
  // comparison is exact and float products round by order.
  EXPECT_EQ(f.GetQ(), 2.0f * (0.7071f * 0.5f));
  EXPECT_EQ(f.GetInputGain(), 1.0f - 0.5f * 0.79375f);
  f.SetCutoff(0.3f);
  EXPECT_EQ(f.GetF(), 0.3f);
  EXPECT_EQ(f.GetRequestedCoefficient(), 0.3f);
  // At high cutoff and resonance the floor 0.125 f limits the damping.
  f.SetResonance(0.94f);
  f.SetCutoff(1.0f);
  // 0.7071 * 0.06 is about 0.042, less than 0.125 * 1, so the floor decides and q becomes 0.25.
  EXPECT_EQ(f.GetQ(), 2.0f * 0.125f);
}

// Steady-state gain of a sine of `cycles` per `period` samples through a filter at coefficient g.
template <typename FILTER>
double SineGain(float g, float r, double frequency, double rate, float amplitude = 0.01f) {
  FILTER f;
  f.SetResonance(r);
  f.SetCutoff(g);
  // The first 20000 samples are discarded so that the start-up transient, which lasts longer at
  // high resonance, does not enter the measured energy.
  const int settle = 20000, measure = 40000;
  double in2 = 0.0, out2 = 0.0;
  for (int i = 0; i < settle + measure; ++i) {
    // At the default amplitude of 0.01 the cubic term of the soft clip is about 3e-5 of the linear
    // one, so the measured gain is practically that of a linear filter.
    const float x = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    const float y = f.Process(x);
    if (i >= settle) {
      in2 += static_cast<double>(x) * x;
      out2 += static_cast<double>(y) * y;
    }
  }
  // Soft clip slope at 0 is 1.5 and the input gain is 1 here (c = 0).
  return std::sqrt(out2 / in2) / 1.5;
}

double Db(double gain) { return 20.0 * std::log10(gain); }

float CoefficientFor(double hz, double rate) {
  return static_cast<float>(2.0 * std::sin(std::numbers::pi * hz / (2.0 * rate)));
}

TEST(FilterResponse, DcGainIsUnityAndThe12dBOutputIsInverted) {
  TWO_POLE_FILTER two;
  FOUR_POLE_FILTER four;
  two.SetCutoff(0.2f);
  four.SetCutoff(0.2f);
  float y2 = 0, y4 = 0;
  for (int i = 0; i < 5000; ++i) {
    y2 = two.Process(0.1f);
    y4 = four.Process(0.1f);
  }
  // The soft clip turns 0.1 into 0.1495 before the filter, so with unity gain at DC this is the
  // settled magnitude.
  EXPECT_NEAR(y2, -0.1495f, 1e-5f);
  EXPECT_NEAR(y4, 0.1495f, 1e-5f);
}

TEST(FilterResponse, OneOctaveAboveCutoffThe24dBFilterFallsTwiceAsSteeply) {
  const double rate = 44100.0, cutoff = 1000.0;
  const float g = CoefficientFor(cutoff, rate);
  // Resonance 0 (q = 1.4142): each stage is maximally flat, -3 dB at cutoff.
  const double low4 = Db(SineGain<FOUR_POLE_FILTER>(g, 0.0f, cutoff / 8, rate));
  const double at4 = Db(SineGain<FOUR_POLE_FILTER>(g, 0.0f, cutoff, rate));
  const double oct4 = Db(SineGain<FOUR_POLE_FILTER>(g, 0.0f, 2 * cutoff, rate));
  const double two4 = Db(SineGain<FOUR_POLE_FILTER>(g, 0.0f, 4 * cutoff, rate));
  const double low2 = Db(SineGain<TWO_POLE_FILTER>(g, 0.0f, cutoff / 8, rate));
  const double at2 = Db(SineGain<TWO_POLE_FILTER>(g, 0.0f, cutoff, rate));
  const double oct2 = Db(SineGain<TWO_POLE_FILTER>(g, 0.0f, 2 * cutoff, rate));
  const double two2 = Db(SineGain<TWO_POLE_FILTER>(g, 0.0f, 4 * cutoff, rate));
  EXPECT_NEAR(low4, 0.0, 0.2);
  EXPECT_NEAR(low2, 0.0, 0.2);
  EXPECT_NEAR(at2, -3.0, 0.5);
  // The four-pole filter puts two equal stages in series, so its figures in dB are twice those of
  // the two-pole: -3 becomes -6 and -12.3 becomes -24.6.
  EXPECT_NEAR(at4, -6.0, 0.8);
  EXPECT_NEAR(oct2, -12.3, 1.0);  // 1 / sqrt(1 + 2^4)
  EXPECT_NEAR(oct4, -24.6, 1.5);
  // From one to two octaves above, 12 dB and 24 dB per octave.
  EXPECT_NEAR(two2 - oct2, -12.0, 1.0);
  EXPECT_NEAR(two4 - oct4, -24.0, 1.5);
}

TEST(FilterResponse, ResonanceRaisesThePeakAtCutoff) {
  const double rate = 44100.0, cutoff = 1000.0;
  const float g = CoefficientFor(cutoff, rate);
  // Starts far below any real gain so that the first comparison passes and only sets the baseline.
  double previous = -100.0;
  for (float r : {0.0f, 0.3f, 0.6f, 0.9f}) {
    const double at = Db(SineGain<TWO_POLE_FILTER>(g, r, cutoff, rate));
    EXPECT_GT(at, previous + 2.0) << r;
    previous = at;
  }
  // q = 2 * 0.7071 * 0.1: a two-pole peak of about 1 / q = 17 dB.
  EXPECT_NEAR(previous, 17.0, 1.0);
  // Two stages in series double the peak in dB, from about 17 to about 34, which leaves room above
  // 30.
  EXPECT_GT(Db(SineGain<FOUR_POLE_FILTER>(g, 0.9f, cutoff, rate)), 30.0);
}

TEST(FilterReset, ZeroesEveryState) {
  FOUR_POLE_FILTER four;
  for (int i = 0; i < 100; ++i) four.Process(0.7f);
  ASSERT_NE(four.GetLow2(), 0.0f);
  four.Reset();
  EXPECT_EQ(four.GetLow(), 0.0f);
  EXPECT_EQ(four.GetBand(), 0.0f);
  EXPECT_EQ(four.GetHigh(), 0.0f);
  EXPECT_EQ(four.GetLow2(), 0.0f);
  EXPECT_EQ(four.GetBand2(), 0.0f);
  EXPECT_EQ(four.GetHigh2(), 0.0f);
  TWO_POLE_FILTER two;
  two.Process(0.5f);
  two.Reset();
  // With zero input, any leftover state would show up in the output, so an exact 0 proves the
  // reset.
  EXPECT_EQ(two.Process(0.0f), 0.0f);
}

TEST(FilterStability, TheLimitChangesNothingAt44100AndAbove) {
  for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
    auto t = RATE_TABLES::Create(rate);
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 128; ++i) {
        const float g = t->CutoffTable[row][i];
        // 0.94 is the highest resonance the section produces. The bound is slightly higher because
        // repeated float additions of 0.01 may overshoot 0.94 and lose the last step.
        for (float r = 0.0f; r <= 0.941f; r += 0.01f) {
          const float q = FILTER_BASE::Damping(g, 1.0f - r);
          // The hardest case is the top coefficient of 1.020 with q = 1.4142: 1.041 + 2.886 is
          // about 3.93, still under 4, so the limiter has to return g bit for bit.
          ASSERT_EQ(FILTER_BASE::StableF(g, q), g) << rate << " " << row << " " << i << " " << r;
        }
      }
    }
  }
}

TEST(FilterStability, TheLimitKeepsTheUpdateInsideItsStableRegion) {
  for (float g : {1.1f, 1.345f, 1.755f, 1.99f}) {
    for (float r : {0.0f, 0.24f, 0.5f, 0.94f}) {
      FOUR_POLE_FILTER f;
      f.SetResonance(r);
      f.SetCutoff(g);
      const float fc = f.GetF(), q = f.GetQ();
      EXPECT_EQ(f.GetRequestedCoefficient(), g);
      // The update is stable while f^2 + 2 f q stays below 4. Unlimited, g = 1.99 with q = 1.4142
      // would give about 9.59, so f is reduced while the requested coefficient is kept as set. The
      // 1e-5 allows for float rounding.
      EXPECT_LE(fc * fc + 2.0f * fc * q, FILTER_BASE::kStabilityLimit + 1e-5f) << g << " " << r;
      EXPECT_LT(fc * fc + 2.0f * fc * q, 4.0f);
    }
  }
}

struct StabilityCase {
  float rate;
  FILTER_SECTION::FILTER_TYPE type;
};

// A full-scale square at 110 Hz through a filter section at every (cutoff, resonance) corner.
TEST(FilterStability, OutputStaysFiniteAndBoundedAtEveryRateCutoffAndResonance) {
  for (float rate : {22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f}) {
    auto tables = RATE_TABLES::Create(rate);
    for (FILTER_SECTION::FILTER_TYPE type : {FILTER_SECTION::k12dB, FILTER_SECTION::k24dB}) {
      for (float cutoff : {0.0f, 0.5f, 0.9f, 1.0f}) {
        for (float resonance : {0.0f, 0.5f, 0.8f, 1.0f}) {
          SCOPED_TRACE(testing::Message()
                       << rate << " type " << type << " cutoff " << cutoff << " res " << resonance);
          FILTER_SECTION s;
          s.SetRateTables(tables.get());
          s.SetFilterType(type);
          s.SetCutoff(cutoff);
          s.SetResonance(resonance);
          s.StartNote(60, true);
          float peak = 0.0f;
          const int period = static_cast<int>(rate / 110.0f);
          for (int i = 0; i < 12000; ++i) {
            // Cutoff is updated once per 16 samples, starting with sample 0, so the first Process
            // call already uses the coefficient for this corner.
            if (i % 16 == 0) s.UpdateCutoff();
            const float y = s.Process((i % period) < period / 2 ? 1.0f : -1.0f);
            ASSERT_TRUE(std::isfinite(y)) << i;
            peak = std::max(peak, std::fabs(y));
          }
          // Resonance can lift the output above the square's level of 1, so the bound is loose; it
          // catches growth that is still finite after 12000 samples.
          EXPECT_LT(peak, 60.0f);
        }
      }
    }
  }
}

}  // namespace
