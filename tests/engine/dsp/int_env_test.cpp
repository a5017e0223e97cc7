// The modulation envelope: integer steps, linear stages, the time-0 step and the amount.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/int_env.h"

namespace {

// One tick per 8 samples at 44100 gives 5512.5 ticks per second, so a tick lasts about 181
// microseconds.
constexpr float kTickRate = 44100.0f / 8.0f;  // 5512.5
constexpr int32_t kFull = INT_ENV::kFullScale;

// Ticks the envelope until it leaves the given stage and returns the count, which includes the
// tick that makes the change. If the envelope is in another stage already the result is 0, and the
// limit ends the loop for a stage that has no end of its own, such as sustain.
int TicksInStage(INT_ENV& e, uint8_t stage, int limit = 1000000) {
  int n = 0;
  while (e.GetStage() == stage && n < limit) {
    e.Calculate();
    ++n;
  }
  return n;
}

TEST(IntEnv, Defaults) {
  INT_ENV e;
  EXPECT_EQ(e.GetStage(), INT_ENV::kIdle);
  EXPECT_EQ(e.GetLevel(), 0);
  EXPECT_EQ(e.GetOutputLevel(), 32767);
  EXPECT_EQ(e.GetTickRate(), 44100.0f);
  EXPECT_EQ(e.GetFastReleaseRate(), 1.0f / 441.0f);
  // Fast release takes 10 ms, which is 441 ticks at the default rate: 2^31 / 441 = 4869577.4, cut
  // to an integer.
  EXPECT_EQ(e.GetFastReleaseStep(), 4869577);
  EXPECT_EQ(e.Amount(), 0u);
}

TEST(IntEnv, StepsForTimes) {
  struct Case {
    float seconds;
    int32_t step;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Zero, negative and NaN times, and times of one tick or less, all give full scale, so the stage
  // completes in one tick. Longer times divide full scale by their ticks: 0.01 s is 55.125 ticks,
  // and 2^31 / 55.125 is about 38956620.
  for (const Case& c : {Case{0.0f, kFull}, Case{-1.0f, kFull}, Case{nan, kFull}, Case{1e-9f, kFull},
                        Case{1.0f / kTickRate, kFull}, Case{0.01f, 38956620}, Case{1.0f, 389566}}) {
    EXPECT_EQ(INT_ENV::StepForTime(c.seconds, kTickRate), c.step) << c.seconds;
  }
  // Every positive time gives a step that is not negative and not above full scale.
  for (float t = 1e-6f; t < 20.0f; t *= 1.7f) {
    // A step of 0 would leave the level where it is and the stage would never end, so the longest
    // times matter here as much as the shortest.
    const int32_t step = INT_ENV::StepForTime(t, kTickRate);
    ASSERT_GT(step, 0) << t;
    ASSERT_LE(step, kFull) << t;
  }
}

TEST(IntEnv, ZeroTimesGiveOneTickStagesNotInfiniteSteps) {
  INT_ENV e;
  e.SetSampleRate(kTickRate);
  e.SetAttackRate(0.0f);
  e.SetDecayRate(0.0f);
  e.SetReleaseRate(0.0f);
  e.SetSustainLevel(0.25f);
  EXPECT_EQ(e.GetAttackStep(), kFull);
  EXPECT_EQ(e.GetDecayStep(), kFull);
  EXPECT_EQ(e.GetReleaseStep(), kFull);
  e.SetOutputLevel(1.0f);
  e.Start();
  e.Calculate();
  EXPECT_EQ(e.GetLevel(), kFull);
  EXPECT_EQ(e.GetStage(), INT_ENV::kDecay);
  // Decay moves by a full-scale step too, but stops at the sustain level 0.25 * 2^31 = 2^29
  // instead of passing it.
  e.Calculate();
  EXPECT_EQ(e.GetLevel(), 1 << 29);
  EXPECT_EQ(e.GetStage(), INT_ENV::kSustain);
  e.Release();
  e.Calculate();
  EXPECT_EQ(e.GetLevel(), 0);
  EXPECT_EQ(e.GetStage(), INT_ENV::kIdle);
}

TEST(IntEnv, AttackIsAStraightLineClampedToExactlyFullScale) {
  for (float attack : {0.004f, 0.01f, 0.5f, 6.72f}) {
    INT_ENV e;
    e.SetSampleRate(kTickRate);
    e.SetAttackRate(attack);
    e.SetSustainLevel(1.0f);
    e.Start();
    int32_t previous = 0;
    int ticks = 0;
    while (e.GetStage() == INT_ENV::kAttack) {
      e.Calculate();
      ++ticks;
      // The tick that ends the attack is clamped to full scale and usually moves by less than a
      // whole step, so only ticks that stay in the attack are compared with the step.
      if (e.GetStage() == INT_ENV::kAttack) {
        ASSERT_EQ(e.GetLevel() - previous, e.GetAttackStep());
      }
      previous = e.GetLevel();
    }
    EXPECT_EQ(e.GetLevel(), kFull) << attack;
    // The clamped last tick counts as a whole one, hence the ceiling: 0.01 s is 55.125 steps and
    // takes 56 ticks.
    EXPECT_EQ(ticks, static_cast<int>(std::ceil(static_cast<double>(kFull) / e.GetAttackStep()))) << attack;
    EXPECT_NEAR(ticks, attack * kTickRate, 1.0) << attack;
  }
}

TEST(IntEnv, SustainWords) {
  struct Case {
    float level;
    int32_t sustain;
  };
  // The sustain word is the level times 2^31. Level 1 would be 2^31, which does not fit in an
  // int32_t, so it becomes full scale, as does anything above 1.
  for (const Case& c :
       {Case{1.0f, kFull}, Case{0.5f, 1 << 30}, Case{0.0f, 0}, Case{0.25f, 1 << 29}, Case{2.0f, kFull}}) {
    INT_ENV e;
    e.SetSustainLevel(c.level);
    EXPECT_EQ(e.GetSustain(), c.sustain) << c.level;
  }
}

TEST(IntEnv, DecayAndReleaseRunAtFullScalePerTheirTime) {
  INT_ENV e;
  e.SetSampleRate(kTickRate);
  e.SetAttackRate(0.0f);
  e.SetDecayRate(0.1f);
  e.SetSustainLevel(0.5f);
  e.SetReleaseRate(0.2f);
  e.Start();
  // One tick completes the time-0 attack, so the decay is counted from full scale.
  e.Calculate();
  // From full scale to 0.5 in (1 - 0.5) * 0.1 s = 275.6 ticks.
  EXPECT_EQ(TicksInStage(e, INT_ENV::kDecay), 276);
  EXPECT_EQ(e.GetLevel(), 1 << 30);
  e.Calculate();
  EXPECT_EQ(e.GetStage(), INT_ENV::kSustain);
  e.Release();
  // From 0.5 at full scale per 0.2 s: 551.25 ticks.
  EXPECT_EQ(TicksInStage(e, INT_ENV::kRelease), 552);
  EXPECT_EQ(e.GetLevel(), 0);
}

TEST(IntEnv, FastReleaseEmptiesFullScaleIn10Ms) {
  INT_ENV e;
  e.SetSampleRate(kTickRate);
  e.SetAttackRate(0.0f);
  e.SetSustainLevel(1.0f);
  e.Start();
  e.Calculate();
  e.FastRelease();
  EXPECT_EQ(TicksInStage(e, INT_ENV::kFastRelease), 56);  // 55.125 ticks
  EXPECT_EQ(e.GetStage(), INT_ENV::kIdle);
}

TEST(IntEnv, OutputLevelAndAmount) {
  struct Case {
    float velocityScale;
    int32_t outputLevel;
    uint32_t amountAtFull;
  };
  // Velocity 127 gives 1 whatever the sensitivity; velocity 0 with sensitivity 1 gives 0.
  for (const Case& c : {Case{1.0f, 32768, 32767}, Case{0.0f, 0, 0}, Case{0.5f, 16384, 16383},
                        Case{1.0f + (64.0f / 127.0f - 1.0f) * 1.0f, 16513, 16512}}) {
    INT_ENV e;
    e.SetAttackRate(0.0f);
    e.SetSustainLevel(1.0f);
    // Full scale is just under 2^31, so the amount at full level comes out one below the output
    // level: 32768 gives 32767 and 16384 gives 16383. Output level 0 stays at 0.
    e.SetOutputLevel(c.velocityScale);
    EXPECT_EQ(e.GetOutputLevel(), c.outputLevel) << c.velocityScale;
    e.Start();
    e.Calculate();
    EXPECT_EQ(e.Amount(), c.amountAtFull) << c.velocityScale;
  }
}

TEST(IntEnv, StartRestartsFromZeroAndIdleStaysIdle) {
  INT_ENV e;
  e.SetAttackRate(0.0f);
  e.SetSustainLevel(0.75f);
  e.Start();
  // The first tick completes the attack, which leaves four for the default decay time to fall by a
  // quarter of full scale.
  for (int i = 0; i < 5; ++i) e.Calculate();
  ASSERT_EQ(e.GetStage(), INT_ENV::kSustain);
  e.Start();
  EXPECT_EQ(e.GetLevel(), 0);
  EXPECT_EQ(e.GetStage(), INT_ENV::kAttack);
  INT_ENV idle;
  for (int i = 0; i < 10; ++i) idle.Calculate();
  EXPECT_EQ(idle.GetStage(), INT_ENV::kIdle);
  EXPECT_EQ(idle.GetLevel(), 0);
}

TEST(IntEnv, RateChangeRecomputesEveryStep) {
  INT_ENV e;
  e.SetAttackRate(0.5f);
  e.SetDecayRate(0.25f);
  e.SetReleaseRate(1.0f);
  // The times were set while the default rate was in force. Steps depend on the rate, so each must
  // be derived again from its stored time, including the fixed 10 ms of the fast release.
  e.SetSampleRate(kTickRate);
  EXPECT_EQ(e.GetAttackStep(), INT_ENV::StepForTime(0.5f, kTickRate));
  EXPECT_EQ(e.GetDecayStep(), INT_ENV::StepForTime(0.25f, kTickRate));
  EXPECT_EQ(e.GetReleaseStep(), INT_ENV::StepForTime(1.0f, kTickRate));
  EXPECT_EQ(e.GetFastReleaseStep(), INT_ENV::StepForTime(0.01f, kTickRate));
}

}  // namespace
