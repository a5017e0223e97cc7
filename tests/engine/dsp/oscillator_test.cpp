/*
 * Drives the oscillator one sample at a time and compares phase, pitch and output with values
 * taken directly from the increment and wave tables. Tuning setters are followed by
 * _CalculateStaticTuning, then Calculate adds the modulation, clamps the pitch, looks up the
 * increment, reads the wave at the current phase and advances that phase. Pitches are integers
 * with 128 units per semitone, and the phase is a 32-bit word whose overflow marks a new cycle.
 * Expected floats are compared exactly, so they repeat the oscillator's own order of arithmetic.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "dsp_fixtures.h"
#include "engine/int_osc.h"

namespace {

// Gives each test a fresh oscillator wired to idle modulation sources. The oscillator reads them
// through pointers, so a test can change a source after SetUp and the next Calculate sees it. osc
// is declared last and is therefore destroyed before the sources it points to.
class OscillatorTest : public ::testing::Test {
 protected:
  void SetUp() override { osc.SetModulationSources(&lfo1, &lfo2, &env, &portamento); }

  // Looks up the expected phase step in the default 44100 table. The index is not checked, so the
  // pitch must lie within 0 .. 16256.
  uint32_t Increment(int pitch) const { return RATE_TABLES::Default().IncrementTable[pitch]; }

  INT_LFO lfo1;
  INT_LFO lfo2;
  INT_ENV env;
  int32_t portamento = 0;
  OSCILLATOR osc;
};

TEST_F(OscillatorTest, Defaults) {
  EXPECT_EQ(osc.GetWaveType(), OSCILLATOR::kSawtooth);
  EXPECT_EQ(osc.GetNote(), 60);
  // 60 * 128 = 7680, and the bend range of 256 is two semitones.
  EXPECT_EQ(osc.GetStaticPitchInt(), 7680);
  EXPECT_EQ(osc.GetBendRange(), 256);
  EXPECT_EQ(osc.GetPwmSource(), OSCILLATOR::kPwmManual);
  EXPECT_EQ(osc.GetPhase(), 0u);
  EXPECT_EQ(osc.GetSquareOffset(), 0u);
  EXPECT_EQ(osc.GetSyncSlave(), nullptr);
  EXPECT_EQ(osc.GetIncrementTable(), RATE_TABLES::Default().IncrementTable);
}

// One set of tuning inputs with the resulting pitch. An octave is 1536 units, a semitone 128 and a
// cent 1.28, for both detune and masterTune. bend runs from -8192 to 8191 and is scaled by
// bendRange / 8192.
struct TuningCase {
  const char* name;
  uint8_t note;
  int8_t octave, semitone;
  int16_t detune;
  int8_t masterTune;
  int32_t bend, bendRange;
  int32_t staticPitch;
};

TEST_F(OscillatorTest, StaticTuningAddsEveryPartAndTruncatesTowardZero) {
  const TuningCase cases[] = {
      {"note 60", 60, 0, 0, 0, 0, 0, 256, 7680},
      {"octave up", 60, 1, 0, 0, 0, 0, 256, 9216},
      {"octave down", 60, -1, 0, 0, 0, 0, 256, 6144},
      {"semitone -3", 60, 0, -3, 0, 0, 0, 256, 7296},
      {"detune +50 cents", 60, 0, 0, 50, 0, 0, 256, 7744},
      {"detune -1 cent", 60, 0, 0, -1, 0, 0, 256, 7678},   // 7678.72
      {"detune max", 60, 0, 0, 396, 0, 0, 256, 8186},      // 7680 + 506.88
      {"master tune +10", 60, 0, 0, 0, 10, 0, 256, 7692},  // 7692.8
      {"bend full up", 60, 0, 0, 0, 0, 8191, 256, 7935},   // offset 255
      {"bend full down", 60, 0, 0, 0, 0, -8192, 256, 7424},
      {"bend range 12", 60, 0, 0, 0, 0, -8192, 12 * 128, 6144},
      {"below zero", 0, 0, 0, -100, 0, 0, 256, -128},
      {"note 127 two octaves up", 127, 2, 0, 0, 0, 0, 256, 19328},
  };
  // Results outside 0 .. 16256, such as -128 and 19328, are expected here because the static pitch
  // is not clamped; that happens in Calculate. Detune of -1 cent shows that the fraction is
  // dropped from the sum: 7680 - 1.28 = 7678.72 gives 7678, while cutting the offset first would
  // give 7679.
  for (const TuningCase& c : cases) {
    SCOPED_TRACE(c.name);
    OSCILLATOR o;
    o.SetNote(c.note);
    o.SetOctave(c.octave);
    o.SetSemitone(c.semitone);
    o.SetDetune(c.detune);
    o.SetMasterTune(c.masterTune);
    o.SetBendRange(c.bendRange);
    o.SetBend(c.bend);
    o._CalculateStaticTuning();
    EXPECT_EQ(o.GetStaticPitchInt(), c.staticPitch);
  }
}

TEST_F(OscillatorTest, BendOffsetFollowsTheRange) {
  osc.SetBend(-8192);
  EXPECT_EQ(osc.GetBendOffset(), -256);
  osc.SetBendRange(7 * 128);
  EXPECT_EQ(osc.GetBendOffset(), -896);
  osc.SetBend(8191);
  EXPECT_EQ(osc.GetBendOffset(), 895);  // 895.89 truncated
  // -1 * 896 / 8192 must be an integer division: an arithmetic right shift would round down and
  // give -1, leaving a small detune for the slightest downward bend.
  osc.SetBend(-1);
  EXPECT_EQ(osc.GetBendOffset(), 0);  // -0.11 truncated toward zero
  EXPECT_EQ(osc.GetBendValue(), -1);
}

TEST_F(OscillatorTest, CountedCyclesOverOneSecondMatchTheIncrement) {
  struct Case {
    uint8_t note;
    float rate;
    int cyclesNear;
  };
  for (const Case& c : {Case{69, 44100.0f, 440}, Case{33, 44100.0f, 55}, Case{69, 96000.0f, 440},
                        Case{81, 22050.0f, 880}, Case{127, 48000.0f, 12544}}) {
    SCOPED_TRACE(testing::Message() << "note " << int(c.note) << " rate " << c.rate);
    // The oscillator receives a plain pointer to the tables, so their owner is declared before it
    // and outlives it.
    auto tables = RATE_TABLES::Create(c.rate);
    OSCILLATOR o;
    o.SetRateTables(tables.get());
    o.SetNote(c.note);
    o._CalculateStaticTuning();
    const int samples = static_cast<int>(c.rate);
    int wraps = 0;
    uint32_t last = o.GetPhase();
    for (int i = 0; i < samples; ++i) {
      o.Calculate();
      // Each increment is below half the phase range, so a phase lower than the last one means
      // exactly one wrap.
      if (o.GetPhase() < last) ++wraps;
      last = o.GetPhase();
    }
    const uint32_t inc = tables->IncrementTable[c.note * 128];
    EXPECT_EQ(o.GetIncrement(), inc);
    // Starting from phase 0, the wraps are the upper 32 bits of samples * increment, and that
    // product needs 64 bits. The check against the note frequency allows 1 because only completed
    // cycles count: note 127 at 12543.85 Hz gives 12543.
    EXPECT_EQ(wraps, static_cast<int>((static_cast<uint64_t>(samples) * inc) >> 32));
    EXPECT_NEAR(wraps, c.cyclesNear, 1);
  }
}

TEST_F(OscillatorTest, PitchIsClampedToThePlayableRange) {
  struct Case {
    uint8_t note;
    int8_t octave;
    int32_t glide;  // pitch units * 65536
    int expectedPitch;
  };
  // The clamp applies to the sum of static pitch and glide, not to each part. Note 126 is 16128,
  // and a glide of 256 takes it to 16384, held at 16256; note 5 is 640, and a glide of -1000 takes
  // it to -360, held at 0.
  for (const Case& c :
       {Case{127, 2, 0, 16256}, Case{127, 0, 0, 16256}, Case{126, 0, 256 * 65536, 16256}, Case{0, -1, 0, 0},
        Case{5, 0, -1000 * 65536, 0}, Case{60, 0, 7 * 128 * 65536, 8576}}) {
    SCOPED_TRACE(testing::Message() << int(c.note) << " " << int(c.octave) << " " << c.glide);
    osc.SetNote(c.note);
    osc.SetOctave(c.octave);
    osc._CalculateStaticTuning();
    portamento = c.glide;
    osc.Calculate();
    EXPECT_EQ(osc.GetIncrement(), Increment(c.expectedPitch));
  }
}

TEST_F(OscillatorTest, DynamicPitchFromLfoEnvelopeAndPortamento) {
  // lfo1 output +16383 (triangle half a cycle in), envelope E = 32767, glide 7 semitones.
  dsp_test::TickTriangleAt(lfo1, 0x80000000u);
  ASSERT_EQ(lfo1.GetOutput(), 16383);
  osc.SetPitchLfo1Depth(1.0f);  // 508
  ASSERT_EQ(osc.GetPitchLfoDepth(), 508);
  osc.Calculate();
  EXPECT_EQ(osc.GetDynamicPitch(), 253);  // 508 * 16383 / 32768 = 253.98
  EXPECT_EQ(osc.GetIncrement(), Increment(7680 + 253));

  dsp_test::HoldEnvelopeFull(env);
  ASSERT_EQ(env.Amount(), 32767u);
  // lfo1 still outputs 16383, so its depth goes back to 0 to leave the envelope as the only
  // contribution. The envelope depth is cleared below for the same reason before the glide is
  // tested.
  osc.SetPitchLfo1Depth(0.0f);
  osc.SetPitchModEnvDepth(-1.0f);  // -1016
  ASSERT_EQ(osc.GetPitchEnvDepth(), -1016);
  osc.Calculate();
  EXPECT_EQ(osc.GetDynamicPitch(), -1015);  // -1015.97 toward zero

  osc.SetPitchModEnvDepth(0.0f);
  // 7 << 23 is 7 * 128 * 65536. The added 65535 is just short of one more pitch unit and must be
  // dropped in both directions, so the negative glide gives -896 and not -897.
  portamento = (7 << 23) + 65535;  // 7 semitones and a fraction of a pitch unit
  osc.Calculate();
  EXPECT_EQ(osc.GetDynamicPitch(), 896);
  portamento = -(7 << 23) - 65535;
  osc.Calculate();
  EXPECT_EQ(osc.GetDynamicPitch(), -896);
}

TEST_F(OscillatorTest, LfoDepthContributionsSaturateAtPlusMinus508) {
  struct Case {
    float pitch, wheel, aftertouch, breath;
    int32_t depth;
  };
  // The depth is the sum of the four parts times 508, held within +-508. 0.6 + 0.6 would give
  // 609.6 and saturates, while 1 - 1 + 0.5 - 0.25 leaves 0.25 * 508 = 127.
  for (const Case& c : {Case{0.5f, 0, 0, 0, 254}, Case{1.0f, 0, 0, 0, 508}, Case{0.6f, 0.6f, 0, 0, 508},
                        Case{-0.7f, -0.7f, 0, 0, -508}, Case{0.25f, 0.25f, 0.25f, 0.25f, 508},
                        Case{1.0f, -1.0f, 0.5f, -0.25f, 127}, Case{0, 0, 0, -3.0f, -508}}) {
    OSCILLATOR o;
    o.SetPitchLfo1Depth(c.pitch);
    o.SetModWheelLfo1Depth(c.wheel);
    o.SetAftertouchLfo1Depth(c.aftertouch);
    o.SetBreathLfo1Depth(c.breath);
    EXPECT_EQ(o.GetPitchLfoDepth(), c.depth)
        << c.pitch << " " << c.wheel << " " << c.aftertouch << " " << c.breath;
  }
}

TEST_F(OscillatorTest, PulseWidthFields) {
  struct Case {
    float width;
    uint8_t source;
    int32_t position, envDepth, lfoDepth;
  };
  // Position is -width * 2^30 and the envelope depth is width * 65536, whatever the source. The
  // LFO depth has the opposite sign to the width and is 0 unless the source is 2; at width 0.5 it
  // is -19660.8 cut to -19660.
  for (const Case& c : {Case{0.0f, 1, 0, 0, 0}, Case{1.0f, 1, -(1 << 30), 65536, 0},
                        Case{1.0f, 0, -(1 << 30), 65536, 0}, Case{1.0f, 2, -(1 << 30), 65536, -39321},
                        Case{-1.0f, 2, 1 << 30, -65536, 39321}, Case{0.5f, 2, -(1 << 29), 32768, -19660}}) {
    SCOPED_TRACE(testing::Message() << c.width << " source " << int(c.source));
    OSCILLATOR o;
    o.SetPulseWidth(c.width);
    o.SetPwmModSource(c.source);
    EXPECT_EQ(o.GetPwmPosition(), c.position);
    EXPECT_EQ(o.GetPwmEnvDepth(), c.envDepth);
    EXPECT_EQ(o.GetPwmLfoDepth(), c.lfoDepth);
    // The other order of setting gives the same fields.
    OSCILLATOR p;
    // The LFO depth depends on both width and source, so each setter has to refresh it.
    p.SetPwmModSource(c.source);
    p.SetPulseWidth(c.width);
    EXPECT_EQ(p.GetPwmLfoDepth(), c.lfoDepth);
  }
}

TEST_F(OscillatorTest, SquareAtPulseWidthZeroIsAnExactHalfCycleDifference) {
  osc.SetWaveType(OSCILLATOR::kSquare);
  EXPECT_EQ(osc.GetSquareOffset(), 0x80000000u);
  // A square sample is the sawtooth at the phase minus the sawtooth at phase plus offset. Moving
  // the phase by half a cycle swaps the two readings, so the result is the exact negative. The
  // phase is set before each call because Calculate advances it.
  for (uint32_t phase : {0u, 0x12345678u, 0x7FFFFFFFu, 0xC0000000u}) {
    osc.SetPhase(phase);
    const float a = osc.Calculate();
    osc.SetPhase(phase + 0x80000000u);
    const float b = osc.Calculate();
    EXPECT_EQ(a, -b) << phase;
  }
  osc.SetWaveType(OSCILLATOR::kSawtooth);
  EXPECT_EQ(osc.GetSquareOffset(), 0u);
}

// Fraction of samples above zero over whole cycles of note 24 (a table of 512 harmonics).
double Duty(OSCILLATOR& o) {
  o.SetNote(24);
  o._CalculateStaticTuning();
  int positive = 0;
  // At 32.7 Hz these samples span about 148 cycles, so the part of a cycle left at the end moves
  // the result by far less than the 0.01 tolerance.
  const int n = 200000;
  for (int i = 0; i < n; ++i) positive += o.Calculate() > 0.0f;
  return static_cast<double>(positive) / n;
}

// The duty cycle is 1 minus the distance between the two readings in cycles. Width -0.5 moves the
// second reading to 0.5 + 0.125 = 0.625 and gives 0.375. At width 1 the distance is 0.25, and a
// full envelope adds nearly half a cycle, which gives 0.25.
TEST_F(OscillatorTest, PulseWidthSetsTheDutyCycleAndTheEnvelopeSweepsIt) {
  osc.SetWaveType(OSCILLATOR::kSquare);
  EXPECT_NEAR(Duty(osc), 0.50, 0.01);
  osc.SetPulseWidth(1.0f);  // readings a quarter cycle apart at envelope rest
  EXPECT_NEAR(Duty(osc), 0.75, 0.01);
  osc.SetPulseWidth(-0.5f);
  EXPECT_NEAR(Duty(osc), 0.375, 0.01);
  osc.SetPulseWidth(1.0f);
  dsp_test::HoldEnvelopeFull(env);  // about three quarters of a cycle apart at full envelope
  EXPECT_NEAR(Duty(osc), 0.25, 0.01);
}

TEST_F(OscillatorTest, SawtoothReadsTheOctaveTableAtTheTruncatedPhase) {
  const auto& w = OSCILLATOR::WaveTables();
  struct Case {
    uint8_t note;
    int table;
  };
  for (const Case& c : {Case{0, 0}, Case{60, 5}, Case{71, 5}, Case{72, 6}, Case{127, 10}}) {
    osc.SetNote(c.note);
    osc._CalculateStaticTuning();
    // The product wraps for high notes, which is harmless for a phase. The top 11 bits select one
    // of 2048 samples without interpolation, and the read uses the phase before it advances.
    const uint32_t phase = 0x2345678u * (c.note + 1);
    osc.SetPhase(phase);
    EXPECT_EQ(osc.Calculate(), w.SawTooth[c.table][phase >> 21]) << int(c.note);
    EXPECT_EQ(osc.GetPhase(), phase + Increment(c.note * 128));
  }
}

TEST_F(OscillatorTest, Note127SquareCrossFadesTables10And11WithWeight7Of12) {
  const auto& w = OSCILLATOR::WaveTables();
  osc.SetWaveType(OSCILLATOR::kSquare);
  osc.SetNote(127);
  osc._CalculateStaticTuning();
  const uint32_t phase = 300u << 21;
  osc.SetPhase(phase);
  const int i1 = 300, i2 = 300 + 1024;
  const float a = w.SawTooth[10][i1] - w.SawTooth[10][i2];
  const float b = w.SawTooth[11][i1] - w.SawTooth[11][i2];
  // The weight is the note's place in its octave, 127 % 12 = 7, over 12. The factors are written
  // in this order because another arrangement could round differently and fail the exact
  // comparison.
  EXPECT_EQ(osc.Calculate(), (b - a) * (7.0f / 12.0f) + a);
  // The first note of an octave uses its own table alone.
  osc.SetNote(60);
  osc._CalculateStaticTuning();
  osc.SetPhase(phase);
  EXPECT_EQ(osc.Calculate(), w.SawTooth[5][i1] - w.SawTooth[5][i2]);
}

TEST_F(OscillatorTest, PwmLfoTermActsOnlyWithTheLfoSource) {
  // lfo2 at -16383 (triangle at phase 0): (32768 - 16383) * depth moves the second reading.
  dsp_test::TickTriangleAt(lfo2, 0u);
  ASSERT_EQ(lfo2.GetOutput(), -16383);
  osc.SetWaveType(OSCILLATOR::kSquare);
  osc.SetPulseWidth(0.0f);
  osc.SetPhase(0);
  const float centred = osc.Calculate();
  osc.SetPulseWidth(-1.0f);  // position +2^30, LFO depth 39321 with source 2
  osc.SetPwmModSource(OSCILLATOR::kPwmLfo);
  // The second reading sits half a cycle on, plus the position 2^30, plus the LFO term. The LFO
  // factor is 32768 + (-16383) = 16385, which puts the reading at about 0.9 of a cycle, sample
  // 1843. The idle envelope adds nothing.
  const uint32_t p2 = 0x80000000u + (1u << 30) + static_cast<uint32_t>(16385 * 39321);
  osc.SetPhase(0);
  const auto& w = OSCILLATOR::WaveTables();
  EXPECT_EQ(osc.Calculate(), w.SawTooth[5][0] - w.SawTooth[5][p2 >> 21]);
  EXPECT_NE(osc.GetOutput(), centred);
  osc.SetPwmModSource(OSCILLATOR::kPwmManual);
  osc.SetPhase(0);
  EXPECT_EQ(osc.Calculate(), w.SawTooth[5][0] - w.SawTooth[5][(0xC0000000u) >> 21]);
}

TEST_F(OscillatorTest, SyncRestartsTheSlaveInTheSampleTheMasterWraps) {
  OSCILLATOR slave;
  slave.SetNote(67);
  slave._CalculateStaticTuning();
  osc.SetSyncSlave(&slave);
  // This is 2^32 minus the increment, so the master lands on exactly 0.
  osc.SetPhase(0xFFFFFFFFu - Increment(7680) + 1);  // wraps on this sample
  slave.SetPhase(0x40000000u);
  // The master must be calculated before its slave: it clears the slave's phase on the wrap, and
  // the slave's own call in the same sample then starts from 0.
  osc.Calculate();
  EXPECT_EQ(osc.GetPhase(), 0u);
  EXPECT_EQ(slave.GetPhase(), 0u);
  slave.Calculate();
  EXPECT_EQ(slave.GetPhase(), Increment(67 * 128));

  // No wrap: the slave runs on.
  osc.Calculate();
  slave.Calculate();
  EXPECT_EQ(slave.GetPhase(), 2 * Increment(67 * 128));

  // Sync off: nothing touches the slave.
  osc.SetSyncSlave(nullptr);
  osc.SetPhase(0xFFFFFFFFu);
  osc.Calculate();
  EXPECT_EQ(slave.GetPhase(), 2 * Increment(67 * 128));
}

TEST_F(OscillatorTest, UnknownWaveTypeFreezesTheOutputWhileThePhaseRuns) {
  osc.SetPhase(0x10000000u);
  const float last = osc.Calculate();
  osc.SetWaveType(7);
  EXPECT_EQ(osc.GetSquareOffset(), 0u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(osc.Calculate(), last);
  // One call before the wave change and 1000 after it advance the phase 1001 times, modulo 2^32.
  EXPECT_EQ(osc.GetPhase(), 0x10000000u + 1001u * Increment(7680));
}

TEST_F(OscillatorTest, ResetLeavesThePhaseRunning) {
  for (int i = 0; i < 123; ++i) osc.Calculate();
  const uint32_t phase = osc.GetPhase();
  ASSERT_NE(phase, 0u);
  osc.Reset();
  EXPECT_EQ(osc.GetPhase(), phase);
  osc.SetNote(40);
  osc._CalculateStaticTuning();
  osc.Reset();
  EXPECT_EQ(osc.GetPhase(), phase);
}

TEST_F(OscillatorTest, TwoOscillatorsAtDifferentRatesKeepTheirOwnIncrements) {
  auto t44 = RATE_TABLES::Create(44100.0f);
  auto t96 = RATE_TABLES::Create(96000.0f);
  OSCILLATOR a, b;
  a.SetRateTables(t44.get());
  b.SetRateTables(t96.get());
  a.Calculate();
  b.Calculate();
  EXPECT_EQ(a.GetIncrement(), 25480122u);
  EXPECT_EQ(b.GetIncrement(), t96->IncrementTable[7680]);
  // Building a set for another rate must not disturb the sets that a and b already point to.
  auto t22 = RATE_TABLES::Create(22050.0f);  // a third instance changes rate
  a.Calculate();
  b.Calculate();
  EXPECT_EQ(a.GetIncrement(), 25480122u);
  EXPECT_EQ(b.GetIncrement(), t96->IncrementTable[7680]);
}

TEST_F(OscillatorTest, WithoutModulationSourcesThePitchIsStatic) {
  OSCILLATOR o;
  o.Calculate();
  EXPECT_EQ(o.GetDynamicPitch(), 0);
  EXPECT_EQ(o.GetIncrement(), 25480122u);
}

}  // namespace
