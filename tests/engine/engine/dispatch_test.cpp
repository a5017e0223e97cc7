// MIDI dispatch by status, the activity countdown and program selection.
#include "engine_fixture.h"

namespace
{
class DispatchTest : public EngineFixture
{
protected:
  // Queues one event at offset 0 and renders the chunk that applies it.
  void Send(uint8 status, uint8 data1, uint8 data2)
  {
    Queue(status, data1, data2, 0);
    Render(64);
  }
  MIDI_MANAGER& notes = engine.GetNoteManager();
};

TEST_F(DispatchTest, NoteOnAndOffOnAnyChannel)
{
  Send(0x93, 60, 100);
  EXPECT_EQ(notes.HistoryCount(), 1);
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 60);
  Send(0x83, 60, 64);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_TRUE(vm.GetVoice(0).IsReleased());
}

TEST_F(DispatchTest, NoteOnWithVelocityZeroIsANoteOff)
{
  Send(0x90, 60, 100);
  Send(0x90, 60, 0);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_TRUE(vm.GetVoice(0).IsReleased());
  Send(0x90, 60, 0x80); // velocity masked to 7 bits: 0, a note off too
  EXPECT_EQ(notes.HistoryCount(), 0);
}

TEST_F(DispatchTest, DataBytesAreMaskedToSevenBits)
{
  Send(0x90, 0x80 | 62, 0x80 | 100);
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 62);
}

TEST_F(DispatchTest, ControllersReachTheVoiceManager)
{
  vm.SetModwheelPitchDepth(1.0f);
  Send(0xB0, 1, 127);
  EXPECT_EQ(vm.GetModWheel(), 1.0f);
  EXPECT_EQ(vm.GetVoice(0).GetOscillator(0).GetPitchLfoDepth(), 508);
  Send(0xB5, 2, 127);
  EXPECT_EQ(vm.GetBreath(), 1.0f);
  Send(0x90, 60, 100);
  Send(0xB0, 123, 0); // all notes off
  EXPECT_EQ(notes.HistoryCount(), 0);
}

TEST_F(DispatchTest, AftertouchBelow128AppliesAndAbove127OnlyCountsAsActivity)
{
  Send(0xD0, 64, 0);
  EXPECT_EQ(vm.GetAftertouch(), 64.0f / 127.0f);
  for (int i = 0; i < 7; ++i)
    engine.UpdateStatusIndicators();
  ASSERT_EQ(engine.GetMidiActivity(), 0);
  Send(0xD0, 200, 0);
  EXPECT_EQ(vm.GetAftertouch(), 64.0f / 127.0f);
  EXPECT_EQ(engine.GetMidiActivity(), 6);
}

struct BendCase
{
  uint8 lsb, msb;
  int32 bend;
};

class PitchWheelTest : public DispatchTest, public ::testing::WithParamInterface<BendCase>
{
};

TEST_P(PitchWheelTest, FourteenBitValueMinusCentre)
{
  Send(0xE0, GetParam().lsb, GetParam().msb);
  EXPECT_EQ(vm.GetVoice(0).GetOscillator(0).GetBendValue(), GetParam().bend);
  EXPECT_EQ(vm.GetVoice(7).GetOscillator(1).GetBendValue(), GetParam().bend);
}

INSTANTIATE_TEST_SUITE_P(Values, PitchWheelTest,
                         ::testing::Values(BendCase{0, 0, -8192}, BendCase{0, 0x40, 0}, BendCase{0x7F, 0x7F, 8191},
                                           BendCase{0x01, 0x40, 1}, BendCase{0xFF, 0xFF, 8191}));

TEST_F(DispatchTest, IgnoredStatusesStillRestartTheActivityCountdown)
{
  for (uint8 status : {uint8{0xA0}, uint8{0xF0}, uint8{0xF8}, uint8{0xC0}})
  {
    for (int i = 0; i < 7; ++i)
      engine.UpdateStatusIndicators();
    ASSERT_EQ(engine.GetMidiActivity(), 0);
    Send(status, 60, 100);
    EXPECT_EQ(engine.GetMidiActivity(), 6) << int(status);
    EXPECT_EQ(notes.HistoryCount(), 0) << int(status);
  }
}

TEST_F(DispatchTest, ActivityCountdownRunsDownOncePerStatusCall)
{
  Send(0xF8, 0, 0);
  for (int expected = 5; expected >= 0; --expected)
  {
    engine.UpdateStatusIndicators();
    EXPECT_EQ(engine.GetMidiActivity(), expected);
  }
  engine.UpdateStatusIndicators();
  EXPECT_EQ(engine.GetMidiActivity(), 0);
}

struct PresetCase
{
  int requested;
  int selected;
};

class PresetIndexTest : public DispatchTest, public ::testing::WithParamInterface<PresetCase>
{
};

TEST_P(PresetIndexTest, IndexWrapsAtBothEnds)
{
  engine.SetPreset(GetParam().requested);
  EXPECT_EQ(engine.GetCurrentPreset(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Indices, PresetIndexTest,
                         ::testing::Values(PresetCase{0, 0}, PresetCase{57, 57}, PresetCase{99, 99}, PresetCase{100, 0},
                                           PresetCase{1000, 0}, PresetCase{-1, 99}, PresetCase{-50, 99}));

TEST_F(DispatchTest, SelectingAProgramStopsSoundsAndNotes)
{
  Send(0x90, 60, 100);
  Render(500);
  engine.SetPreset(3);
  EXPECT_EQ(engine.GetCurrentPreset(), 3);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_EQ(vm.GetVoice(0).GetAmpEnvelope().GetStage(), 4); // fast release
  EXPECT_EQ(engine.GetPresetCount(), 100);
  EXPECT_STREQ(engine.GetPresetName(), ""); // no programs installed
}

TEST_F(DispatchTest, ParameterIdentifiersOutsideTheEngineAreIgnored)
{
  engine.SetParameter(52, 1.0f);
  engine.SetParameter(-1, 1.0f);
  engine.SetParameter(1000, 1.0f);
  EXPECT_EQ(engine.GetTargetGain(), 1.0f);
}

TEST_F(DispatchTest, TempoSourceAppliesTheSelectedStoredTempo)
{
  vm.SetLfoSyncRate(0, 1.0f); // one beat per cycle
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f);
  engine.SetInternalTempo(90.0f); // not selected: stored only
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f);
  engine.SetTempoExtSource(false);
  EXPECT_EQ(engine.GetSelectedTempo(), 90.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 90.0f * 0.016666668f);
  engine.SetInternalTempo(10.0f); // at or below 10: ignored
  EXPECT_EQ(engine.GetSelectedTempo(), 90.0f);
  engine.SetTempoExtSource(true);
  EXPECT_EQ(engine.GetSelectedTempo(), 120.0f);
}
} // namespace
