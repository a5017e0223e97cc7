// The output stage: gain smoothing, DC blocker, 14 kHz damping, added into both buffers.
#include <cstring>

#include "engine_fixture.h"

namespace {
TEST(OutputStageTest, MatchesTheStageAppliedToTheVoiceSumSampleBySample) {
  // Two engines with the same note: one renders through Process, the other's voice manager is
  // stepped by hand and the stage is applied here. Every sample must be bit-identical.
  TestEngine a, b;
  for (TestEngine* e : {&a, &b}) {
    SetPlainPatch(e->GetVoiceManager());
    e->GetVoiceManager().SetFilterResonance(0.6f);
    e->SetTargetGain(0.25f);
    e->GetVoiceManager().NoteOn(48, 110, 0);
  }
  constexpr int kFrames = 3000;
  std::vector<float> left(kFrames, 0.75f), right(kFrames, -2.0f);  // the stage adds into them
  for (int start = 0; start < kFrames; start += 500) {
    float* out[2] = {left.data() + start, right.data() + start};
    a.Process(nullptr, out, 500);
  }
  float gain = 1.0f, xPrev = 0.0f, yPrev = 0.0f, state = 0.0f;
  const float damp = 0.21713454f, oneMinus = 0.78286546f;
  int nonZero = 0;
  for (int i = 0; i < kFrames; ++i) {
    gain = 0.999f * gain + 0.001f * 0.25f;
    const float x = b.GetVoiceManager().CalculateOutput() * gain;
    float y = 0.9995f * x - 0.9995f * xPrev + 0.999f * yPrev;
    xPrev = x;
    uint32 bits;
    std::memcpy(&bits, &y, 4);
    if ((bits & 0x7F800000u) == 0) y = 0.0f;  // denormals (and zero) to zero
    yPrev = y;
    state = damp * state + oneMinus * y;
    nonZero += state != 0.0f;
    ASSERT_EQ(left[i], 0.75f + state) << "sample " << i;
    ASSERT_EQ(right[i], -2.0f + state) << "sample " << i;
  }
  EXPECT_GT(nonZero, 2900);
  EXPECT_EQ(a.GetGain(), gain);
}

TEST(OutputStageTest, GainGlidesFromOneTowardsTheTargetWithA1000SampleTimeConstant) {
  TestEngine e;
  EXPECT_EQ(e.GetGain(), 1.0f);
  EXPECT_EQ(e.GetTargetGain(), 0.25f);  // master level at its middle after construction
  std::vector<float> l(1000), r(1000);
  float* out[2] = {l.data(), r.data()};
  e.Process(nullptr, out, 1000);
  float g = 1.0f;
  for (int i = 0; i < 1000; ++i) g = 0.999f * g + 0.001f * 0.25f;
  EXPECT_EQ(e.GetGain(), g);
  // After one time constant about 63 % of the way: 1 - 0.75 x 0.632.
  EXPECT_NEAR(e.GetGain(), 0.526f, 0.001f);
}

// Once a note has died away and the stage has come to rest, a silent block still adds +0 to
// what the caller's buffers hold: a -0 there becomes +0, anything else stays as it is.
TEST(OutputStageTest, SilenceAfterANoteAddsPositiveZero) {
  TestEngine e;
  SetPlainPatch(e.GetVoiceManager());
  e.AddMidiEvent(MidiEvent{0x90, 48, 100, 0});
  e.AddMidiEvent(MidiEvent{0x80, 48, 0, 256});
  std::vector<float> l(512), r(512);
  float* out[2] = {l.data(), r.data()};
  for (int block = 0; block < 200; ++block) e.Process(nullptr, out, 512);
  ASSERT_EQ(e.GetDampingFilter().mState, 0.0f);
  const float given[] = {-0.0f, 0.0f, 0.25f, -1.5f};
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = given[i % 4];
  e.Process(nullptr, out, 512);
  const float expected[] = {0.0f, 0.0f, 0.25f, -1.5f};
  for (std::size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(i);
    uint32_t bits, want;
    std::memcpy(&bits, &l[i], sizeof bits);
    std::memcpy(&want, &expected[i % 4], sizeof want);
    EXPECT_EQ(bits, want);
    std::memcpy(&bits, &r[i], sizeof bits);
    EXPECT_EQ(bits, want);
  }
}

TEST(OutputStageTest, DampingCoefficientPerRate) {
  struct Case {
    float rate;
    float b;
  };
  for (const Case c :
       {Case{44100.0f, 0.21713454f}, Case{48000.0f, 0.23341452f}, Case{96000.0f, 0.42400295f}}) {
    HF_DAMP_FILTER f;
    f.SetSampleRate(c.rate);
    EXPECT_FLOAT_EQ(f.mB, c.b) << c.rate;
    EXPECT_EQ(f.mOneMinusB, static_cast<float>(1.0 - static_cast<double>(f.mB))) << c.rate;
    EXPECT_EQ(f.mSampleRate, c.rate);
  }
  TestEngine e;
  EXPECT_FLOAT_EQ(e.GetDampingFilter().mB, 0.21713454f);
  e.SetSampleRate(96000.0f);
  EXPECT_FLOAT_EQ(e.GetDampingFilter().mB, 0.42400295f);
}
}  // namespace
