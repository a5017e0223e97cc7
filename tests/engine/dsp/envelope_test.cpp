// The amplitude envelope and the amplitude-sustain table.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/envelope.h"
#include "engine/parameters.h"

namespace {

constexpr float kTickRate = 44100.0f / 16.0f;  // 2756.25

// Ticks until the stage leaves `stage` (at most `limit`).
int TicksInStage(ENVELOPE& e, int32_t stage, int limit = 1000000) {
  // Counts Calculate calls, including the one that leaves the stage, so the result is 0 when the
  // envelope is already elsewhere. A stage that holds, such as sustain, returns `limit` instead of
  // looping forever.
  int n = 0;
  while (e.GetStage() == stage && n < limit) {
    e.Calculate();
    ++n;
  }
  return n;
}

class EnvelopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rate passed here is the tick rate, not the 44.1 kHz audio rate, because Calculate is
    // stepped once per tick. Times are in seconds, so the 0.004 attack spans 11.025 ticks and the
    // 0.1 decay 275.625.
    env.SetSampleRate(kTickRate);
    env.SetAttackRate(0.004f);
    env.SetDecayRate(0.1f);
    env.SetSustainLevel(0.5f);
    env.SetReleaseRate(0.5f);
  }
  ENVELOPE env;
};

TEST(Envelope, Defaults) {
  ENVELOPE e;
  EXPECT_EQ(e.GetStage(), ENVELOPE::kIdle);
  EXPECT_EQ(e.GetLevel(), 0.0f);
  EXPECT_EQ(e.GetOutput(), 0.0f);
  EXPECT_EQ(e.GetSmoothedOutput(), 0.0f);
  EXPECT_EQ(e.GetVelocityFactor(), 1.0f);
  EXPECT_EQ(e.GetBias(), 1.0f);
  EXPECT_EQ(e.GetTickRate(), 44100.0f);
  EXPECT_EQ(e.GetFastReleaseStep(), 1.0f / (44100.0f * 0.02f));
  EXPECT_TRUE(e.IsSilent());
}

TEST_F(EnvelopeTest, DerivedStepsAndFactors) {
  EXPECT_EQ(env.GetAttackStep(), 1.0f / (0.004f * kTickRate));
  // The exponent -3 brings the level to 10^-3, or 60 dB down, after the set time. The comparison
  // is exact, so the expected value must keep this order of float division, double pow and final
  // rounding to float.
  EXPECT_EQ(env.GetDecayFactor(),
            static_cast<float>(std::pow(10.0, static_cast<double>(-3.0f / (0.1f * kTickRate)))));
  EXPECT_EQ(env.GetReleaseFactor(),
            static_cast<float>(std::pow(10.0, static_cast<double>(-3.0f / (0.5f * kTickRate)))));
  EXPECT_EQ(env.GetFastReleaseStep(), 1.0f / (kTickRate * 0.02f));
  // A rate change recomputes everything from the stored times.
  env.SetSampleRate(3000.0f);
  EXPECT_EQ(env.GetAttackStep(), 1.0f / (0.004f * 3000.0f));
  EXPECT_EQ(env.GetReleaseFactor(),
            static_cast<float>(std::pow(10.0, static_cast<double>(-3.0f / (0.5f * 3000.0f)))));
}

TEST_F(EnvelopeTest, FourMsAttackReachesOneIn12TicksThenDecays) {
  env.Start();
  // 0.004 s is 11.025 ticks: eleven steps reach about 0.998, so the twelfth hits the ceiling. The
  // level is clamped to exactly 1 and the stage changes in that same tick.
  EXPECT_EQ(TicksInStage(env, ENVELOPE::kAttack), 12);
  EXPECT_EQ(env.GetLevel(), 1.0f);
  EXPECT_EQ(env.GetStage(), ENVELOPE::kDecay);
  env.Calculate();
  EXPECT_EQ(env.GetLevel(), env.GetDecayFactor());
}

TEST_F(EnvelopeTest, DecayFallsSixtyDbInTheDecayTimeAndStopsAtSustain) {
  env.SetSustainLevel(0.001f);  // reached just below 60 dB down
  env.Start();
  TicksInStage(env, ENVELOPE::kAttack);
  const int ticks = TicksInStage(env, ENVELOPE::kDecay);
  // 1 -> 0.002 (sustain + 0.001) at 60 dB per 275.6 ticks: 248 ticks.
  EXPECT_NEAR(ticks, 0.1 * kTickRate * std::log10(500.0) / 3.0, 1.0);
  EXPECT_EQ(env.GetStage(), ENVELOPE::kSustain);
  EXPECT_EQ(env.GetLevel(), 0.001f);
}

TEST_F(EnvelopeTest, SustainOneEndsTheDecayAtTheFirstDecayTick) {
  env.SetSustainLevel(1.0f);
  env.Start();
  TicksInStage(env, ENVELOPE::kAttack);
  // One decay tick takes the level to about 0.975, already below the end threshold of 1 + 0.001,
  // so the stage ends at once and the level is put back to 1.
  env.Calculate();
  EXPECT_EQ(env.GetStage(), ENVELOPE::kSustain);
  EXPECT_EQ(env.GetLevel(), 1.0f);
}

TEST_F(EnvelopeTest, SustainZeroHoldsLevelZeroInSustainUntilReleased) {
  env.SetSustainLevel(0.0f);
  env.Start();
  for (int i = 0; i < 5000; ++i) {
    env.Calculate();
    env.Smooth();
  }
  EXPECT_EQ(env.GetStage(), ENVELOPE::kSustain);
  EXPECT_EQ(env.GetLevel(), 0.0f);
  // By now the smoothed output has faded too; the sustain stage alone keeps the voice from
  // counting as silent while the note is held.
  EXPECT_FALSE(env.IsSilent());
  env.Release();
  env.Calculate();
  EXPECT_EQ(env.GetStage(), ENVELOPE::kIdle);
  EXPECT_TRUE(env.IsSilent());
}

TEST_F(EnvelopeTest, ReleaseFromHalfEndsBelowOneThousandth) {
  for (float release : {0.1f, 0.5f, 2.0f}) {
    env.SetReleaseRate(release);
    env.Start();
    TicksInStage(env, ENVELOPE::kAttack);
    TicksInStage(env, ENVELOPE::kDecay);
    // The release is timed from this level: 0.5 down to 0.001 is a ratio of 500, the log10(500)
    // below. With a 0.1 s release that is about 248 ticks.
    ASSERT_EQ(env.GetLevel(), 0.5f);
    env.Release();
    const int ticks = TicksInStage(env, ENVELOPE::kRelease);
    EXPECT_NEAR(ticks, release * kTickRate * std::log10(500.0) / 3.0, 1.0) << release;
    EXPECT_EQ(env.GetLevel(), 0.0f);
    EXPECT_EQ(env.GetStage(), ENVELOPE::kIdle);
  }
}

TEST_F(EnvelopeTest, FastReleaseEmptiesAFullEnvelopeIn20Ms) {
  env.SetSustainLevel(1.0f);
  env.Start();
  TicksInStage(env, ENVELOPE::kAttack);
  env.FastRelease();
  // The fall is linear: after 55 steps of 1/55.125 about 0.002 is left, and tick 56 takes it to 0
  // and idle.
  EXPECT_EQ(TicksInStage(env, ENVELOPE::kFastRelease), 56);  // 55.125 ticks
  EXPECT_EQ(env.GetLevel(), 0.0f);
  EXPECT_EQ(env.GetStage(), ENVELOPE::kIdle);
}

TEST_F(EnvelopeTest, OutputIsLevelTimesVelocityFactorTimesBias) {
  env.SetSustainLevel(1.0f);
  env.Start();
  env.SetVelocityFactor(0.5f);
  // Bias has to be set after Start, because Start puts it back to 1.
  env.SetBias(0.25f);
  TicksInStage(env, ENVELOPE::kAttack);
  EXPECT_EQ(env.GetOutput(), 0.125f);
  env.Start();  // the bias returns to 1, the velocity factor stays
  EXPECT_EQ(env.GetBias(), 1.0f);
  env.Calculate();
  EXPECT_EQ(env.GetOutput(), env.GetAttackStep() * 0.5f);
}

TEST_F(EnvelopeTest, SmoothingMovesOnePercentPerSample) {
  env.SetSustainLevel(1.0f);
  env.Start();
  TicksInStage(env, ENVELOPE::kAttack);
  ASSERT_EQ(env.GetOutput(), 1.0f);
  EXPECT_EQ(env.Smooth(), 0.01f);
  EXPECT_EQ(env.Smooth(), 0.99f * 0.01f + 0.01f);
  for (int i = 0; i < 2000; ++i) env.Smooth();
  EXPECT_NEAR(env.GetSmoothedOutput(), 1.0f, 1e-5f);
}

TEST_F(EnvelopeTest, RetriggerDropsTheLevelAtOnceWhileTheSmoothedOutputFalls) {
  env.SetSustainLevel(1.0f);
  env.Start();
  for (int i = 0; i < 40; ++i) env.Calculate();
  for (int i = 0; i < 3000; ++i) env.Smooth();
  const float before = env.GetSmoothedOutput();
  env.Start();
  EXPECT_EQ(env.GetLevel(), 0.0f);
  EXPECT_EQ(env.GetStage(), ENVELOPE::kAttack);
  env.Calculate();
  const float out = env.GetOutput();
  // One attack tick gives an output of about 0.091, so the smoothed value drops by roughly 0.9 %
  // and not straight to the new level.
  EXPECT_EQ(env.Smooth(), 0.99f * before + 0.01f * out);
  EXPECT_LT(env.GetSmoothedOutput(), before);
}

TEST_F(EnvelopeTest, ASilentVoiceNeedsBothIdleAndAQuietSmoothedOutput) {
  env.SetReleaseRate(0.01f);
  env.SetSustainLevel(1.0f);
  env.Start();
  for (int i = 0; i < 40; ++i) env.Calculate();
  for (int i = 0; i < 3000; ++i) env.Smooth();
  env.Release();
  // No Smooth call runs during the release, so the smoothed output is still near 1 when the stage
  // reaches idle.
  TicksInStage(env, ENVELOPE::kRelease);
  ASSERT_EQ(env.GetStage(), ENVELOPE::kIdle);
  EXPECT_FALSE(env.IsSilent());  // still fading out sample by sample
  int samples = 0;
  while (!env.IsSilent() && samples < 10000) {
    env.Smooth();
    ++samples;
  }
  EXPECT_EQ(samples, 688);  // 0.99^n below 0.001 from about 1
  // An idle envelope stays idle under ticks and further releases take effect only by stage.
  env.Calculate();
  EXPECT_EQ(env.GetStage(), ENVELOPE::kIdle);
}

TEST(EnvelopeDenormals, OnlyDenormalsCountAsDenormal) {
  // FLT_MIN is the smallest normal float, so a quarter of it is denormal, while FLT_MIN itself is
  // the boundary that must count as normal.
  const float denormal = FLT_MIN / 4.0f;
  struct Case {
    float x;
    bool denormal;
  };
  for (const Case& c :
       {Case{denormal, true}, Case{-denormal, true}, Case{std::numeric_limits<float>::denorm_min(), true},
        Case{FLT_MIN, false}, Case{0.0f, false}, Case{-0.0f, false}, Case{1.0f, false}}) {
    EXPECT_EQ(ENVELOPE::IsDenormal(c.x), c.denormal) << c.x;
  }
}

TEST(EnvelopeDenormals, TheSmoothedOutputNeverHoldsADenormal) {
  ENVELOPE e;
  e.SetSampleRate(kTickRate);
  e.SetAttackRate(0.004f);
  e.SetSustainLevel(1.0f);
  e.SetReleaseRate(0.004f);
  e.Start();
  for (int i = 0; i < 20; ++i) e.Calculate();
  e.Release();
  for (int i = 0; i < 20; ++i) e.Calculate();
  for (int i = 0; i < 20000; ++i) {
    const float s = e.Smooth();
    ASSERT_FALSE(ENVELOPE::IsDenormal(s)) << i;
  }
  EXPECT_EQ(e.GetSmoothedOutput(), 0.0f);
}

TEST(AmpSustainTable, EndsStepAndMonotony) {
  const auto& t = AMP_ENV_SUSTAIN::AmpSustainLevelTable();
  EXPECT_EQ(&AMP_ENV_SUSTAIN::AmpSustainLevelTable(), &t);  // built once
  // Entry i lies (i - 255) steps of 0.21354167 dB below full level: entry 1 is -254 steps, about
  // -54.24 dB, and entry 128 is -127 steps. Entry 0 is exactly 0 and stands outside this geometric
  // run.
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[255], 1.0f);
  EXPECT_NEAR(t[1], 0.00194098f, 1e-8f);  // about -54.2 dB
  EXPECT_FLOAT_EQ(t[128], static_cast<float>(std::pow(10.0, -127.0 * 0.21354167 / 20.0)));
  // Starts at 2 because the ratio t[1] / t[0] would divide by zero.
  for (int i = 2; i < 256; ++i) {
    ASSERT_GT(t[i], t[i - 1]);
    ASSERT_NEAR(20.0 * std::log10(t[i] / t[i - 1]), 0.21354167, 1e-4) << i;
  }
}

}  // namespace
