/*
 * Pins the linear congruential noise generator: each call returns the new state, so every fresh
 * generator repeats one fixed sequence from state 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "synth/noise.h"

namespace {

TEST(NoiseGenerator, LinearCongruentialSequenceFromStateZero) {
  CNoiseGenLC1Int g;
  EXPECT_EQ(g.GetState(), 0u);
  // From state 0 the multiplier has no effect, so the first value is the additive constant.
  const uint32_t expected[] = {1013904223u, 1196435762u, 3519870697u, 2868466484u};
  for (uint32_t v : expected) EXPECT_EQ(g.Calculate(), v);
  EXPECT_EQ(g.GetState(), 2868466484u);
}

TEST(NoiseGenerator, EveryGeneratorRepeatsTheSameSequenceThroughTheInterface) {
  std::unique_ptr<CNoiseGeneratorInt> a = std::make_unique<CNoiseGenLC1Int>();
  std::unique_ptr<CNoiseGeneratorInt> b = std::make_unique<CNoiseGenLC1Int>();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(a->Calculate(), b->Calculate()) << i;
  // Full period: the state never repeats within a short run.
  CNoiseGenLC1Int g;
  const uint32_t first = g.Calculate();
  for (int i = 0; i < 100000; ++i) ASSERT_NE(g.Calculate(), first) << i;
}

}  // namespace
