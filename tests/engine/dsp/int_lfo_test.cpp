// The LFO: phase step, shapes, the random sample-and-hold, delay and fade-in, frequency 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/int_lfo.h"

namespace {

constexpr float kTickRate = 44100.0f / 16.0f;  // 2756.25

// The value the fade scaling makes of a raw output at full fade: raw * 32767 / 32768 on 32 bits.
int32_t AtFullFade(int32_t raw) { return static_cast<int32_t>(static_cast<uint32_t>(raw) * 32767u) / 32768; }

TEST(IntLfo, Defaults) {
  INT_LFO l;
  EXPECT_EQ(l.GetWaveType(), INT_LFO::kTriangle);
  EXPECT_EQ(l.GetFrequency(), 1.0f);
  EXPECT_EQ(l.GetPhaseStep(), 97391);
  EXPECT_EQ(l.GetFadeStep(), 2147483647);
  EXPECT_EQ(l.GetFadeLevel(), 0);
  EXPECT_EQ(l.GetDelayLength(), 0u);
  EXPECT_EQ(l.GetOutput(), 0);
  EXPECT_EQ(l.GetTickRate(), 44100.0f);
}

TEST(IntLfo, PhaseSteps) {
  struct Case {
    float tickRate, frequency;
    int32_t step;
  };
  for (const Case& c :
       {Case{kTickRate, 1.0f, 1558264}, Case{44100.0f, 1.0f, 97391}, Case{kTickRate, 0.97656244f, 1521742},
        Case{kTickRate, 2.0f, 3116528}, Case{kTickRate, 0.0f, 0}, Case{kTickRate, -1.0f, -1558264},
        Case{6000.0f, 4500.0f, -1073741824}}) {  // above half the tick rate the step wraps
    INT_LFO l;
    l.SetSampleRate(c.tickRate);
    l.SetFrequency(c.frequency);
    EXPECT_NEAR(l.GetPhaseStep(), c.step, 1) << c.tickRate << " " << c.frequency;
  }
  // A rate change keeps the frequency.
  INT_LFO l;
  l.SetFrequency(2.0f);
  l.SetSampleRate(kTickRate);
  EXPECT_NEAR(l.GetPhaseStep(), 3116528, 1);
}

TEST(IntLfo, TriangleAndSawtoothValuesByPhase) {
  struct Case {
    uint8_t wave;
    uint32_t phase;
    int32_t raw;
  };
  for (const Case& c :
       {Case{INT_LFO::kTriangle, 0u, -16384}, Case{INT_LFO::kTriangle, 0x40000000u, 0},
        Case{INT_LFO::kTriangle, 0x80000000u, 16384}, Case{INT_LFO::kTriangle, 0xC0000000u, 0},
        Case{INT_LFO::kTriangle, 0x20000000u, -8192}, Case{INT_LFO::kSawtooth, 0u, 0},
        Case{INT_LFO::kSawtooth, 0x40000000u, -8192}, Case{INT_LFO::kSawtooth, 0x7FFFFFFFu, -16384},
        Case{INT_LFO::kSawtooth, 0x80000001u, 16383}, Case{INT_LFO::kSawtooth, 0xC0000000u, 8192}}) {
    INT_LFO l;
    l.SetSampleRate(kTickRate);
    l.SetWaveType(c.wave);
    l.SetPhase(c.phase);
    l.Calculate();  // the first tick also raises the fade to full
    EXPECT_EQ(l.GetFadeLevel(), 2147483647);
    EXPECT_EQ(l.GetOutput(), AtFullFade(c.raw)) << int(c.wave) << " " << c.phase;
    EXPECT_EQ(static_cast<uint32_t>(l.GetPhase()), c.phase + 1558264u);
  }
}

TEST(IntLfo, OneHertzTriangleSweepsOnceAroundAtTheTickRate) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  int32_t lo = 0, hi = 0;
  int crossings = 0;
  int32_t previous = 0;
  for (int i = 0; i < 2757 * 3; ++i) {
    l.Calculate();
    lo = std::min(lo, l.GetOutput());
    hi = std::max(hi, l.GetOutput());
    if (i > 0 && previous < 0 && l.GetOutput() >= 0) ++crossings;
    previous = l.GetOutput();
  }
  EXPECT_EQ(lo, -16383);
  EXPECT_GE(hi, 16380);
  EXPECT_EQ(crossings, 3);
}

TEST(IntLfo, RandomTakesOneNewValuePerCycleAtTheHalfCycleCrossing) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  l.SetWaveType(INT_LFO::kRandom);
  l.SetFrequency(10.0f);  // 275.6 ticks per cycle
  CNoiseGenLC1Int reference;
  int changes = 0;
  int32_t previous = l.GetOutput();
  int32_t older = 0;                // the phase before the current one
  for (int i = 0; i < 2757; ++i) {  // one second: ten cycles
    const int32_t current = l.GetPhase();
    l.Calculate();
    if (older >= 0 && current < 0) {
      ++changes;  // the phase has just passed half a cycle: the next value of the generator
      EXPECT_EQ(l.GetOutput(), AtFullFade(static_cast<int32_t>(reference.Calculate()))) << i;
    } else {
      EXPECT_EQ(l.GetOutput(), AtFullFade(previous)) << i;  // held (rescaled by the full fade)
    }
    older = current;
    previous = l.GetOutput();
  }
  EXPECT_EQ(changes, 10);
}

TEST(IntLfo, RandomValuesRepeatTheSameSequenceForEveryLfo) {
  std::vector<int32_t> first, second;
  for (std::vector<int32_t>* out : {&first, &second}) {
    INT_LFO l;
    l.SetSampleRate(kTickRate);
    l.SetWaveType(INT_LFO::kRandom);
    l.SetFrequency(50.0f);
    int32_t last = 0;
    for (int i = 0; i < 2000; ++i) {
      l.Calculate();
      if (l.GetOutput() != last && l.GetOutput() != AtFullFade(last)) out->push_back(l.GetOutput());
      last = l.GetOutput();
    }
  }
  ASSERT_GE(first.size(), 30u);
  EXPECT_EQ(first, second);
  // The first value is the generator's first from state 0, 1013904223, wrapped by the fade
  // product into -65536 .. 65535.
  EXPECT_EQ(first[0], AtFullFade(1013904223));
  for (int32_t v : first) {
    EXPECT_GE(v, -65536);
    EXPECT_LE(v, 65535);
  }
}

TEST(IntLfo, DelayKeepsSilentForAThirdThenFadesInOverTwoThirds) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  l.SetDelay(0.3f);  // 826.875 ticks
  EXPECT_EQ(l.GetDelayLength(), 275u);
  EXPECT_NEAR(l.GetFadeStep(), 3895661, 1);  // 2^31 / 551.25
  l.NoteOn();
  for (int tick = 1; tick < 275; ++tick) {
    l.Calculate();
    ASSERT_EQ(l.GetOutput(), 0) << tick;
    ASSERT_EQ(l.GetFadeLevel(), 0) << tick;
  }
  l.Calculate();  // tick 275: the fade starts
  EXPECT_EQ(l.GetFadeLevel(), l.GetFadeStep());
  for (int tick = 276; tick < 826; ++tick) l.Calculate();
  EXPECT_LT(l.GetFadeLevel(), 2147483647);
  l.Calculate();  // tick 826
  EXPECT_EQ(l.GetFadeLevel(), 2147483647);
}

TEST(IntLfo, NoteOnRestartsTheDelayOnlyWhenOneIsSet) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  l.SetDelay(0.3f);
  for (int i = 0; i < 400; ++i) l.Calculate();
  ASSERT_GT(l.GetFadeLevel(), 0);
  l.NoteOn();  // during the fade: back to silence
  EXPECT_EQ(l.GetFadeLevel(), 0);
  EXPECT_EQ(l.GetTickCounter(), 0u);
  l.Calculate();
  EXPECT_EQ(l.GetOutput(), 0);

  INT_LFO free;
  free.SetSampleRate(kTickRate);
  free.Calculate();
  ASSERT_EQ(free.GetFadeLevel(), 2147483647);
  free.NoteOn();
  EXPECT_EQ(free.GetFadeLevel(), 2147483647);
  EXPECT_EQ(free.GetTickCounter(), 0u);
  // Setting the delay back to 0 removes it.
  l.SetDelay(0.0f);
  EXPECT_EQ(l.GetDelayLength(), 0u);
  EXPECT_EQ(l.GetFadeStep(), 2147483647);
}

TEST(IntLfo, FrequencyZeroGivesPlus32766AtFullFadeWhateverTheWave) {
  for (uint8_t wave : {0, 1, 2, 9}) {
    INT_LFO l;
    l.SetSampleRate(kTickRate);
    l.SetWaveType(wave);
    l.SetPhase(0x12345678u);
    l.SetFrequency(0.0f);
    for (int i = 0; i < 100; ++i) {
      l.Calculate();
      ASSERT_EQ(l.GetOutput(), 32766) << int(wave);
    }
    EXPECT_EQ(static_cast<uint32_t>(l.GetPhase()), 0x12345678u);  // the phase does not move
  }
}

TEST(IntLfo, UnknownWaveHoldsItsOutput) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  l.SetPhase(0x80000000u);
  l.Calculate();
  ASSERT_EQ(l.GetOutput(), 16383);
  l.SetWaveType(3);
  l.Calculate();
  EXPECT_EQ(l.GetOutput(), AtFullFade(16383));
}

TEST(IntLfo, TheFirstTickRaisesTheFadeToFullAtOnce) {
  INT_LFO l;
  EXPECT_EQ(l.GetFadeLevel(), 0);
  l.Calculate();
  EXPECT_EQ(l.GetFadeLevel(), 2147483647);
  EXPECT_EQ(l.GetTickCounter(), 1u);
}

TEST(IntLfo, OutOfRangeDelaysStaySafe) {
  INT_LFO l;
  l.SetSampleRate(kTickRate);
  l.SetDelay(1e-9f);  // shorter than a tick: the fade step saturates
  EXPECT_EQ(l.GetDelayLength(), 0u);
  EXPECT_EQ(l.GetFadeStep(), 2147483647);
  l.SetDelay(1e12f);
  EXPECT_EQ(l.GetDelayLength(), 0xFFFFFFFFu / 3u);
  l.SetDelay(-1.0f);
  EXPECT_EQ(l.GetDelayLength(), 0u);
}

}  // namespace
