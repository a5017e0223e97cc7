// Portamento: glide offsets in 2^-23 semitone, T = 4410 samples (0.1 s at 44.1 kHz).
#include <cstdint>

#include "voice_fixture.h"

namespace {
constexpr int32 kSemitone = 1 << 23;
constexpr int32 kStep7 = 58720256 / 4410;  // 13315: |table entry| for 7 semitones
constexpr int32 kStep3 = 25165824 / 4410;  // 5706
constexpr int32 kStep4 = 33554432 / 4410;  // 7608

class GlideTest : public VoiceFixture {
 protected:
  GlideTest() {
    SetMode(1);  // single: glides on every note, envelopes restart only on detached notes
    vm.SetPortamentoTime(0.1f);
  }
};

TEST_F(GlideTest, TableHoldsTruncatedStepsForTheSampleCount) {
  EXPECT_EQ(vm.GetPortamentoTime(), 4410);
  EXPECT_EQ(vm.GetGlideTableEntry(0), 0);
  EXPECT_EQ(vm.GetGlideTableEntry(1), -1902);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -kStep7);
  EXPECT_EQ(vm.GetGlideTableEntry(127), -241576);  // -(127 * 2^23) / 4410
}

TEST_F(GlideTest, FirstNoteEverDoesNotGlide) {
  Press(60);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), 0);
}

TEST_F(GlideTest, LegatoUpwardGlideTakesTheTimeOnTheSameVoice) {
  Press(60);
  Render(1000);
  Press(67);
  EXPECT_EQ(vm.UsedVoiceCount(), 1);
  EXPECT_EQ(Voice(0).GetNoteNumber(), 67);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), -7 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), kStep7);
  EXPECT_EQ(AmpStage(0), 2);  // not restarted: still sustaining
  Render(1);
  EXPECT_EQ(Voice(0).GetOscillator(0).GetDynamicPitch(), -7 * 128);  // read before the step
  Render(4409);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), -7 * kSemitone + 4410 * kStep7);  // -1106
  Render(1);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);  // crossed 0: clamped, the glide is over
}

TEST_F(GlideTest, ReleaseGlidesBackToTheHeldNote) {
  Press(60);
  Press(67);
  Render(5000);
  Release(67);
  EXPECT_EQ(Voice(0).GetNoteNumber(), 60);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 7 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), -kStep7);
  EXPECT_EQ(AmpStage(0), 2);  // single mode: no restart
  Render(4411);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);
}

TEST_F(GlideTest, GlidesBackEveryTimeThroughAChainOfHeldNotes) {
  Press(60);
  Press(64);
  Render(5000);
  Press(67);
  Render(5000);
  Release(67);  // back to 64, at the 64 -> 67 glide's step size
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 3 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), -kStep3);
  Render(5000);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);
  Release(64);  // back to 60: again a downward glide from where the voice stands
  EXPECT_EQ(Voice(0).GetNoteNumber(), 60);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 4 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), -kStep3);
  Render(1);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 4 * kSemitone - kStep3);
}

TEST_F(GlideTest, ReleaseMidGlideContinuesFromTheCurrentPitch) {
  Press(60);
  Press(67);
  Render(1000);  // pitch now 67 + (-7 * 2^23 + 1000 * step) / 2^23
  const int32 before = Voice(0).GetPortamentoOffset();
  EXPECT_EQ(before, -7 * kSemitone + 1000 * kStep7);
  Release(67);
  // The same pitch measured from 60: no jump, then down towards 60.
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), before + 7 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), -kStep7);
}

TEST_F(GlideTest, DownwardLegatoGlideHasNegativeStep) {
  Press(67);
  Press(63);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 4 * kSemitone);
  EXPECT_EQ(Voice(0).GetGlideIncrement(), -kStep4);
}

TEST_F(GlideTest, AutoGlideOnlyBetweenOverlappingNotes) {
  SetMode(0);
  Press(60);
  Release(60);
  Press(64);  // detached: new voice, no glide
  EXPECT_EQ(Voice(1).GetNoteNumber(), 64);
  EXPECT_EQ(Voice(1).GetPortamentoOffset(), 0);
  EXPECT_EQ(Voice(1).GetGlideIncrement(), 0);
  Press(67);  // overlapping: glide on the same voice
  EXPECT_EQ(Voice(1).GetPortamentoOffset(), -3 * kSemitone);
  EXPECT_EQ(Voice(1).GetGlideIncrement(), kStep3);
}

TEST_F(GlideTest, SingleModeGlidesBetweenDetachedNotesToo) {
  Press(60);
  Release(60);
  Press(64);
  EXPECT_EQ(Voice(1).GetPortamentoOffset(), -4 * kSemitone);
  EXPECT_EQ(Voice(1).GetGlideIncrement(), kStep4);
}

TEST_F(GlideTest, PortamentoZeroMeansNoGlideAndKeepsTheTable) {
  vm.SetPortamentoTime(0.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), 0);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -kStep7);  // left as it was
  Press(60);
  Press(67);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);
  Release(67);
  EXPECT_EQ(Voice(0).GetPortamentoOffset(), 0);  // no glide back either
}

TEST_F(GlideTest, IgnoredNoteStillMovesTheGlideStart) {
  for (int i = 0; i < 64; ++i) Press(static_cast<uint8>(i));
  Press(100);  // ignored: no record free
  vm.AllSoundsOff();
  Press(90);  // glides from 100, the ignored note
  EXPECT_EQ(notes.GetActiveNote()->GetVoice(0)->GetPortamentoOffset(), 10 * kSemitone);
}

TEST_F(GlideTest, SampleRateChangeTakesThePortamentoTimeInSecondsToTheNewRate) {
  vm.SetSampleRate(96000.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), 9600);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -(58720256 / 9600));
  vm.SetPortamentoTime(0.1f);  // set again at the new rate: the same
  EXPECT_EQ(vm.GetPortamentoTime(), 9600);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -(58720256 / 9600));
  vm.SetSampleRate(44100.0f);  // and back
  EXPECT_EQ(vm.GetPortamentoTime(), 4410);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -kStep7);
}

TEST(GlideArithmeticTest, ExtremeStepsSaturateInsteadOfWrapping) {
  MIDI_MANAGER notes;
  VOICE_MANAGER vm;
  vm.SetNoteManager(&notes);
  vm.SetAmpEnvSustainLevel(1.0f);
  vm.SetPortamentoTime(1.5f / 44100.0f);  // one sample: steps up to 127 * 2^23
  EXPECT_EQ(vm.GetPortamentoTime(), 1);
  EXPECT_EQ(vm.GetGlideTableEntry(127), -127 * kSemitone);
  vm.NoteOn(0, 100, 0);
  vm.NoteOn(127, 100, 0);
  EXPECT_EQ(vm.GetVoice(0).GetPortamentoOffset(), -127 * kSemitone);
  vm.CalculateOutput();
  EXPECT_EQ(vm.GetVoice(0).GetPortamentoOffset(), 0);
  vm.NoteOff(127, 0, 0);  // back to 0: +127 semitones from where it stands
  EXPECT_EQ(vm.GetVoice(0).GetPortamentoOffset(), 127 * kSemitone);
  EXPECT_EQ(vm.GetVoice(0).GetGlideIncrement(), -127 * kSemitone);
}
}  // namespace
