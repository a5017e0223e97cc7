// MIDI dispatch by status, the activity countdown and program selection.
#include "engine_fixture.h"

namespace {
// Tests here check engine state straight after a message, so every event has to be fully applied
// before the next line runs; Send guarantees that, and the note is not yet audible at that point.
class DispatchTest : public EngineFixture {
 protected:
  // Queues one event at offset 0 and renders the chunk that applies it.
  void Send(uint8 status, uint8 data1, uint8 data2) {
    Queue(status, data1, data2, 0);
    // One whole chunk is needed: an event at offset 0 takes effect at the end of the chunk, and a
    // render of zero frames would leave it queued.
    Render(64);
  }
  MIDI_MANAGER& notes = engine.GetNoteManager();
};

TEST_F(DispatchTest, NoteOnAndOffOnAnyChannel) {
  Send(0x93, 60, 100);
  EXPECT_EQ(notes.HistoryCount(), 1);
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 60);
  Send(0x83, 60, 64);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_TRUE(vm.GetVoice(0).IsReleased());
}

// The channel nibble never matters: every status acts alike on all sixteen channels.
TEST_F(DispatchTest, EveryStatusActsOnEveryChannel) {
  vm.SetModwheelPitchDepth(1.0f);
  // Each turn plays one note, so sixteen channels go twice round the eight voices: channel 9 lands
  // on voice 9 & 7 = 1.
  for (uint8 ch = 0; ch < 16; ++ch) {
    const uint8 n = static_cast<uint8>(40 + ch);
    Send(static_cast<uint8>(0x90 | ch), n, 100);
    EXPECT_EQ(notes.HistoryCount(), 1) << int(ch);
    EXPECT_EQ(vm.GetVoice(ch & 7).GetNoteNumber(), n) << int(ch);  // detached notes: round robin
    Send(static_cast<uint8>(0xA0 | ch), n, 99);                    // polyphonic pressure: ignored
    EXPECT_EQ(vm.GetAftertouch(), 0.0f) << int(ch);
    Send(static_cast<uint8>(0xB0 | ch), 1, static_cast<uint8>(ch * 8));
    EXPECT_EQ(vm.GetModWheel(), static_cast<float>(ch * 8) / 127.0f) << int(ch);
    // The value is ch + 1 so that channel 0 also moves aftertouch away from its rest value of 0.
    Send(static_cast<uint8>(0xD0 | ch), static_cast<uint8>(ch + 1), 0);
    EXPECT_EQ(vm.GetAftertouch(), static_cast<float>(ch + 1) / 127.0f) << int(ch);
    // The low data byte carries the channel, so each turn expects another bend: for channel 5,
    // 4096 + 5 - 8192 = -4091.
    Send(static_cast<uint8>(0xE0 | ch), ch, 0x20);
    EXPECT_EQ(vm.GetVoice(3).GetOscillator(1).GetBendValue(), (0x20 << 7) + ch - 8192) << int(ch);
    Send(static_cast<uint8>(0x80 | ch), n, 0);
    EXPECT_EQ(notes.HistoryCount(), 0) << int(ch);
    EXPECT_TRUE(vm.GetVoice(ch & 7).IsReleased()) << int(ch);
    // The program change comes last because selecting a program clears the held notes, which would
    // let the note-off checks above pass by themselves.
    Send(static_cast<uint8>(0xC0 | ch), static_cast<uint8>(10 + ch), 0);
    EXPECT_EQ(engine.GetCurrentPreset(), 10 + ch) << int(ch);
    vm.ProcessAftertouch(0);  // back to rest for the next channel's ignored pressure
  }
}

TEST_F(DispatchTest, NoteOnWithVelocityZeroIsANoteOff) {
  Send(0x90, 60, 100);
  Send(0x90, 60, 0);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_TRUE(vm.GetVoice(0).IsReleased());
  // The history is already empty here, so a velocity taken as 128 would show up as a count of 1.
  Send(0x90, 60, 0x80);  // velocity masked to 7 bits: 0, a note off too
  EXPECT_EQ(notes.HistoryCount(), 0);
}

TEST_F(DispatchTest, DataBytesAreMaskedToSevenBits) {
  Send(0x90, 0x80 | 62, 0x80 | 100);
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 62);
}

TEST_F(DispatchTest, ControllersReachTheVoiceManager) {
  vm.SetModwheelPitchDepth(1.0f);
  Send(0xB0, 1, 127);
  EXPECT_EQ(vm.GetModWheel(), 1.0f);
  // No note has been played yet: the wheel must reach the oscillators of idle voices too.
  EXPECT_EQ(vm.GetVoice(0).GetOscillator(0).GetPitchLfoDepth(), 508);
  Send(0xB5, 2, 127);
  EXPECT_EQ(vm.GetBreath(), 1.0f);
  Send(0x90, 60, 100);
  Send(0xB0, 123, 0);  // all notes off
  EXPECT_EQ(notes.HistoryCount(), 0);
}

TEST_F(DispatchTest, AftertouchBelow128AppliesAndAbove127OnlyCountsAsActivity) {
  Send(0xD0, 64, 0);
  EXPECT_EQ(vm.GetAftertouch(), 64.0f / 127.0f);
  // A message sets the countdown to 6, so six calls empty it and the seventh leaves it at 0.
  // Starting from 0 makes the 6 below proof of a restart.
  for (int i = 0; i < 7; ++i) engine.UpdateStatusIndicators();
  ASSERT_EQ(engine.GetMidiActivity(), 0);
  Send(0xD0, 200, 0);
  // Pressure is not masked like note data: 200 & 0x7F is 72, and the old 64 / 127 must still
  // stand.
  EXPECT_EQ(vm.GetAftertouch(), 64.0f / 127.0f);
  EXPECT_EQ(engine.GetMidiActivity(), 6);
}

struct BendCase {
  uint8 lsb, msb;
  int32 bend;
};

class PitchWheelTest : public DispatchTest, public ::testing::WithParamInterface<BendCase> {};

// Data byte 1 holds the low seven bits and data byte 2 the high seven: 0x7F, 0x7F gives 127 x 128
// + 127 - 8192 = 8191. The 0xFF pair gives the same because both bytes are masked first.
TEST_P(PitchWheelTest, FourteenBitValueMinusCentre) {
  Send(0xE0, GetParam().lsb, GetParam().msb);
  // The first and the last voice are read with no note playing, since the bend applies to voices
  // whether they sound or not.
  EXPECT_EQ(vm.GetVoice(0).GetOscillator(0).GetBendValue(), GetParam().bend);
  EXPECT_EQ(vm.GetVoice(7).GetOscillator(1).GetBendValue(), GetParam().bend);
}

INSTANTIATE_TEST_SUITE_P(Values, PitchWheelTest,
                         ::testing::Values(BendCase{0, 0, -8192}, BendCase{0, 0x40, 0},
                                           BendCase{0x7F, 0x7F, 8191}, BendCase{0x01, 0x40, 1},
                                           BendCase{0xFF, 0xFF, 8191}));

TEST_F(DispatchTest, IgnoredStatusesStillRestartTheActivityCountdown) {
  // 0xC0 does act, selecting program 60; like the other three it must restart the countdown and
  // add no note.
  for (uint8 status : {uint8{0xA0}, uint8{0xF0}, uint8{0xF8}, uint8{0xC0}}) {
    for (int i = 0; i < 7; ++i) engine.UpdateStatusIndicators();
    ASSERT_EQ(engine.GetMidiActivity(), 0);
    Send(status, 60, 100);
    EXPECT_EQ(engine.GetMidiActivity(), 6) << int(status);
    EXPECT_EQ(notes.HistoryCount(), 0) << int(status);
  }
}

TEST_F(DispatchTest, ActivityCountdownRunsDownOncePerStatusCall) {
  Send(0xF8, 0, 0);
  for (int expected = 5; expected >= 0; --expected) {
    engine.UpdateStatusIndicators();
    EXPECT_EQ(engine.GetMidiActivity(), expected);
  }
  // One call more than the countdown needs: it must stay at 0 and not go negative.
  engine.UpdateStatusIndicators();
  EXPECT_EQ(engine.GetMidiActivity(), 0);
}

struct PresetCase {
  int requested;
  int selected;
};

class PresetIndexTest : public DispatchTest, public ::testing::WithParamInterface<PresetCase> {};

// This is a jump to the opposite end, not a modulo: -50 selects 99, where a modulo of 100 would
// give 50.
TEST_P(PresetIndexTest, IndexWrapsAtBothEnds) {
  engine.SetPreset(GetParam().requested);
  EXPECT_EQ(engine.GetCurrentPreset(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Indices, PresetIndexTest,
                         ::testing::Values(PresetCase{0, 0}, PresetCase{57, 57}, PresetCase{99, 99},
                                           PresetCase{100, 0}, PresetCase{1000, 0}, PresetCase{-1, 99},
                                           PresetCase{-50, 99}));

TEST_F(DispatchTest, SelectingAProgramStopsSoundsAndNotes) {
  Send(0x90, 60, 100);
  // The note only starts at the end of the chunk Send renders, so this lets it sound before the
  // program changes and gives the voice something to release.
  Render(500);
  engine.SetPreset(3);
  EXPECT_EQ(engine.GetCurrentPreset(), 3);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_EQ(vm.GetVoice(0).GetAmpEnvelope().GetStage(), 4);  // fast release
  EXPECT_EQ(engine.GetPresetCount(), 100);
}

TEST_F(DispatchTest, ParameterIdentifiersOutsideTheEngineAreIgnored) {
  EXPECT_EQ(engine.GetTargetGain(), 0.25f);  // master level at 0.5 after construction
  // The count itself is the first identifier past the end, and -1 the last one before the start.
  engine.SetParameter(kParameterCount, 1.0f);
  engine.SetParameter(-1, 1.0f);
  engine.SetParameter(1000, 1.0f);
  EXPECT_EQ(engine.GetTargetGain(), 0.25f);
  engine.SetParameter(kMasterLevel, 1.0f);  // master level: the square of the value
  EXPECT_EQ(engine.GetTargetGain(), 1.0f);
}

TEST_F(DispatchTest, MidiIndicatorReportsDarkAfterMidiAndLitOnceQuiet) {
  // The status timer's view: 51 := 1.0 at every call while no MIDI arrives; a burst reports 0.0
  // at the next call, then nothing while the countdown runs, then 1.0 again from the 7th call.
  auto midiReports = [&] {
    // Keeps the values reported under identifier 51 and then empties the whole list, so each use
    // sees only what was reported since the one before.
    std::vector<float> v;
    for (const auto& r : engine.reports)
      if (r.first == 51) v.push_back(r.second);
    engine.reports.clear();
    return v;
  };
  engine.UpdateStatusIndicators();
  EXPECT_EQ(midiReports(), (std::vector<float>{1.0f}));
  Send(0xF8, 0, 0);
  std::vector<float> seen;
  // Call 1 finds 6 and reports dark, calls 2 to 6 bring the count from 5 to 0 in silence, and call
  // 7 finds 0 and reports lit.
  for (int call = 1; call <= 8; ++call) {
    engine.UpdateStatusIndicators();
    const std::vector<float> r = midiReports();
    if (call == 1)
      EXPECT_EQ(r, (std::vector<float>{0.0f}));
    else if (call < 7)
      EXPECT_TRUE(r.empty()) << call;
    else
      EXPECT_EQ(r, (std::vector<float>{1.0f})) << call;
  }
}

struct LfoIndicatorCase {
  float hz;
  float lit;  // the value reported for the first half of a cycle
};

class LfoIndicatorTest : public DispatchTest, public ::testing::WithParamInterface<LfoIndicatorCase> {};

TEST_P(LfoIndicatorTest, ReportedAtHalfCycleChangesOnly) {
  // With sync off the LFO runs at the speed given in Hz instead of following the tempo.
  vm.SetLfoSyncRate(0, 0.0f);
  vm.SetLfoSpeed(0, GetParam().hz);
  // This call uses up the report of the starting state, so that only later changes are collected.
  engine.UpdateStatusIndicators();
  engine.reports.clear();
  std::vector<float> values;
  int calls = 0;
  // Four changes at 1 Hz take about 2 s, some 1380 chunks at 44.1 kHz; the limit only ends the
  // loop if reports stop coming. At 8 Hz a half cycle still spans about 43 chunks, so one look per
  // chunk misses none.
  while (values.size() < 4 && calls < 20000) {
    Render(64);
    engine.UpdateStatusIndicators();
    ++calls;
    for (const auto& r : engine.reports)
      if (r.first == 50) values.push_back(r.second);
    engine.reports.clear();
  }
  ASSERT_EQ(values.size(), 4u);
  // The phase goes negative (dark), then positive again (lit), and so on.
  EXPECT_EQ(values, (std::vector<float>{0.0f, GetParam().lit, 0.0f, GetParam().lit}));
}

// The lit value falls as the speed rises. At 8 Hz both halves report 0.0, so there it is the
// number of reports that shows the changes.
INSTANTIATE_TEST_SUITE_P(Speeds, LfoIndicatorTest,
                         ::testing::Values(LfoIndicatorCase{1.0f, 1.0f}, LfoIndicatorCase{3.0f, 1.0f},
                                           LfoIndicatorCase{5.0f, 0.5f}, LfoIndicatorCase{8.0f, 0.0f}));

TEST_F(DispatchTest, TempoSourceAppliesTheSelectedStoredTempo) {
  vm.SetLfoSyncRate(0, 1.0f);  // one beat per cycle
  // 120 beats per minute times 1/60 is 2 Hz; the tempo of 90 selected below gives 1.5 Hz.
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f);
  engine.SetInternalTempo(90.0f);  // not selected: stored only
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f);
  engine.SetTempoExtSource(false);
  EXPECT_EQ(engine.GetSelectedTempo(), 90.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 90.0f * 0.016666668f);
  engine.SetInternalTempo(10.0f);  // at or below 10: ignored
  EXPECT_EQ(engine.GetSelectedTempo(), 90.0f);
  engine.SetTempoExtSource(true);
  // The two tempos are stored apart: setting the internal one to 90 has not overwritten the
  // external 120.
  EXPECT_EQ(engine.GetSelectedTempo(), 120.0f);
}
}  // namespace
