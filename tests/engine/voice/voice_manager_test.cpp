#include <cmath>
#include <string>

#include "voice_fixture.h"

namespace {
using VoiceManagerTest = VoiceFixture;

TEST_F(VoiceManagerTest, VoicesStartInTheFreeListSilentWithTriggersSet) {
  EXPECT_EQ(vm.FreeVoiceCount(), 8);
  EXPECT_EQ(vm.UsedVoiceCount(), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(Voice(i).IsSilent()) << i;
    EXPECT_TRUE(Voice(i).GetAmpTrigger()) << i;
    EXPECT_TRUE(Voice(i).GetModTrigger()) << i;
    EXPECT_EQ(Voice(i).GetNoteNumber(), 60) << i;
    // Every voice shares LFO 0 (user) and LFO 1 (pulse width).
    EXPECT_EQ(&Voice(i).GetLfo1(), &vm.GetLfo(0)) << i;
    EXPECT_EQ(&Voice(i).GetLfo2(), &vm.GetLfo(1)) << i;
    EXPECT_EQ(&Voice(i).GetAmpEnvelope(), &vm.GetAmpEnvelope(2 * i)) << i;
    EXPECT_EQ(&Voice(i).GetModEnvelope(), &vm.GetModEnvelope(i)) << i;
  }
  EXPECT_EQ(vm.GetLfo(1).GetFrequency(), 0.97656244f);
  EXPECT_EQ(vm.CalculateOutput(), 0.0f);
}

TEST_F(VoiceManagerTest, SampleRateSpreadsLfoPhasesAndSetsTickRates) {
  vm.SetSampleRate(48000.0f);
  EXPECT_EQ(vm.GetSampleRate(), 48000.0f);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(static_cast<uint32>(vm.GetLfo(i).GetPhase()), static_cast<uint32>(i) << 28) << i;
    EXPECT_EQ(vm.GetLfo(i).GetTickRate(), 3000.0f) << i;
    EXPECT_EQ(vm.GetAmpEnvelope(i).GetTickRate(), 3000.0f) << i;
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(vm.GetModEnvelope(i).GetTickRate(), 6000.0f) << i;
}

TEST_F(VoiceManagerTest, NoteOnStartsEnvelopesWithVelocityScaling) {
  vm.SetAmpVelocityDepth(1.0f);
  vm.SetModVelocityDepth(0.5f);
  Press(60, 0x40);
  const float v = 64.0f / 127.0f - 1.0f;
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetVelocityFactor(), v * 1.0f + 1.0f);
  EXPECT_EQ(Voice(0).GetModEnvelope().GetOutputLevel(), static_cast<int32>((v * 0.5f + 1.0f) * 32768.0f));
  EXPECT_EQ(AmpStage(0), 0);
  EXPECT_EQ(ModStage(0), 0);
  EXPECT_FALSE(Voice(0).IsSilent());
  Press(62, 127);  // full velocity: factor 1 whatever the depth (legato, no restart)
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetVelocityFactor(), 1.0f);
  EXPECT_EQ(Voice(0).GetModEnvelope().GetOutputLevel(), 32768);
}

struct ModeCase {
  const char* name;
  int mode;
  int ampStageAfterLegato;
  int ampStageAfterReturn;
};

class VoiceModeTest : public VoiceFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(VoiceModeTest, EnvelopesRestartOnLegatoOnlyInMultiMode) {
  SetMode(GetParam().mode);
  Press(60);
  Render(2000);  // attack done: sustaining at 1.0
  ASSERT_EQ(AmpStage(0), 2);
  Press(67);
  EXPECT_EQ(AmpStage(0), GetParam().ampStageAfterLegato);
  EXPECT_EQ(ModStage(0), GetParam().ampStageAfterLegato);
  Render(2000);
  Release(67);
  EXPECT_EQ(AmpStage(0), GetParam().ampStageAfterReturn);
  EXPECT_EQ(Voice(0).GetNoteNumber(), 60);
}

INSTANTIATE_TEST_SUITE_P(Modes, VoiceModeTest,
                         ::testing::Values(ModeCase{"AutoGlide", 0, 2, 2}, ModeCase{"Single", 1, 2, 2},
                                           ModeCase{"Multi", 2, 0, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(VoiceManagerTest, DetachedNoteDuringReleaseFastReleasesThePreviousVoice) {
  Press(60);
  Render(500);
  Release(60);
  EXPECT_EQ(AmpStage(0), 3);
  EXPECT_EQ(ModStage(0), 3);
  EXPECT_TRUE(Voice(0).IsReleased());
  Press(64);
  EXPECT_EQ(AmpStage(0), 4);
  EXPECT_EQ(ModStage(0), 4);
  EXPECT_EQ(AmpStage(1), 0);
  EXPECT_EQ(Voice(1).GetNoteNumber(), 64);
}

TEST_F(VoiceManagerTest, ReleasedVoiceFallsSilentAndIsSkipped) {
  Press(60);
  Render(500);
  vm.AllSoundsOff();  // fast release: 20 ms
  Render(3000);
  EXPECT_TRUE(Voice(0).IsSilent());
  const uint32 phase = Voice(0).GetOscillator(0).GetPhase();
  Render(100);
  EXPECT_EQ(Voice(0).GetOscillator(0).GetPhase(), phase);
  EXPECT_EQ(vm.CalculateOutput(), 0.0f);
}

TEST_F(VoiceManagerTest, VoiceStartLeavesOscillatorPhasesRunning) {
  Press(60);
  Render(777);
  vm.AllSoundsOff();
  Render(3000);
  ASSERT_TRUE(Voice(0).IsSilent());
  const uint32 p1 = Voice(0).GetOscillator(0).GetPhase();
  const uint32 p2 = Voice(0).GetOscillator(1).GetPhase();
  EXPECT_NE(p1, 0u);
  vm.GetVoice(0).NoteOn(72, 100);  // a silent voice starts: the oscillators are "reset"
  EXPECT_EQ(Voice(0).GetOscillator(0).GetPhase(), p1);
  EXPECT_EQ(Voice(0).GetOscillator(1).GetPhase(), p2);
}

TEST_F(VoiceManagerTest, NewNoteOnSilentVoiceTakesItsOwnKeyTrackedCutoff) {
  vm.SetFilterSlope(1.0f);   // 24 dB: key tracking 1
  vm.SetFilterCutoff(0.5f);  // 63.5 steps
  Press(84);                 // key offset 48: static cutoff 111.5 steps, index 14272
  const FILTER_SECTION& f = Voice(0).GetFilterSection();
  EXPECT_EQ(f.GetKey(), 48.0f);
  EXPECT_EQ(f.GetStaticCutoffIndex(), 14272);
  // The smoothed index jumped to the new index before the first update (which leaves it there:
  // 14272 * 32256 / 32768 + 14272 / 64 = 14272), not to the key-less 8128.
  EXPECT_EQ(f.GetSmoothedIndex(), 14272);
}

TEST_F(VoiceManagerTest, SustainPedalHoldsReleasedNotes) {
  struct Case {
    uint8 pedal;
    int stageAfterKeyUp;
  };
  for (const Case c : {Case{63, 3}, Case{64, 2}, Case{127, 2}, Case{0, 3}}) {
    MIDI_MANAGER n;
    VOICE_MANAGER v;
    v.SetNoteManager(&n);
    v.SetAmpEnvSustainLevel(1.0f);
    v.SetAmpEnvReleaseRate(1.0f);
    v.NoteOn(60, 100, 0);
    for (int i = 0; i < 500; ++i) v.CalculateOutput();
    v.ProcessControlChange(64, c.pedal);
    v.NoteOff(60, 0, 0);
    EXPECT_EQ(v.GetVoice(0).GetAmpEnvelope().GetStage(), c.stageAfterKeyUp) << int(c.pedal);
    v.ProcessControlChange(64, 0);  // pedal up: a held note goes into its release now
    EXPECT_EQ(v.GetVoice(0).GetAmpEnvelope().GetStage(), 3) << int(c.pedal);
    EXPECT_FALSE(v.GetVoice(0).IsSustained());
  }
}

TEST_F(VoiceManagerTest, PedalAfterKeyUpDoesNotHoldAndPedalHeldNotesSurviveAllSoundsOff) {
  Press(60);
  Render(500);
  Release(60);
  vm.ProcessControlChange(64, 127);
  EXPECT_EQ(AmpStage(0), 3);  // already releasing
  Press(62);                  // detached: voice 1; voice 0 fast releases
  Render(500);
  Release(62);  // key up with the pedal down: held
  EXPECT_EQ(AmpStage(1), 2);
  vm.ProcessControlChange(120, 0);  // all sounds off reaches held keys only
  EXPECT_EQ(AmpStage(1), 2);
  vm.ProcessControlChange(123, 0);  // all notes off too
  EXPECT_EQ(AmpStage(1), 2);
  vm.ProcessControlChange(64, 0);
  EXPECT_EQ(AmpStage(1), 3);
}

TEST_F(VoiceManagerTest, AllNotesAndAllSoundsOffControllers) {
  Press(60);
  vm.ProcessControlChange(123, 0);
  EXPECT_EQ(AmpStage(0), 3);
  EXPECT_EQ(notes.HistoryCount(), 0);
  Press(62);
  vm.ProcessControlChange(120, 0);
  EXPECT_EQ(AmpStage(1), 4);
  EXPECT_EQ(notes.HistoryCount(), 0);
}

struct BendCase {
  uint16 wheel;
  int32 value;
  int32 offset2;   // bend range 2 semitones (256)
  int32 offset12;  // bend range 12 semitones (1536)
};

class PitchBendTest : public VoiceFixture, public ::testing::WithParamInterface<BendCase> {};

TEST_P(PitchBendTest, WheelPositionToBendOffset) {
  Press(60);
  vm.SetPitchBend(GetParam().wheel);
  const OSCILLATOR& osc = Voice(0).GetOscillator(0);
  EXPECT_EQ(osc.GetBendValue(), GetParam().value);
  EXPECT_EQ(osc.GetBendOffset(), GetParam().offset2);
  EXPECT_EQ(osc.GetStaticPitchInt(), 60 * 128 + GetParam().offset2);
  vm.SetOscillatorPitchBendRange(0, 12);
  vm.SetOscillatorPitchBendRange(1, 12);
  EXPECT_EQ(osc.GetBendOffset(), GetParam().offset12);
  EXPECT_EQ(Voice(3).GetOscillator(1).GetBendOffset(), GetParam().offset12);
  EXPECT_EQ(osc.GetStaticPitchInt(), 60 * 128 + GetParam().offset12);
}

INSTANTIATE_TEST_SUITE_P(Positions, PitchBendTest,
                         ::testing::Values(BendCase{0, -8192, -256, -1536}, BendCase{8192, 0, 0, 0},
                                           BendCase{16383, 8191, 255, 1535},
                                           BendCase{4096, -4096, -128, -768}));

TEST_F(VoiceManagerTest, ModWheelRoutesToPitchAndFilterLfoDepths) {
  vm.SetModwheelPitchDepth(0.5f);
  vm.SetModwheelFilterDepth(1.0f);
  vm.ProcessControlChange(1, 127);
  EXPECT_EQ(vm.GetModWheel(), 1.0f);
  for (int i : {0, 7}) {
    EXPECT_EQ(Voice(i).GetOscillator(0).GetPitchLfoDepth(), 254);  // 0.5 x 508
    EXPECT_EQ(Voice(i).GetOscillator(1).GetPitchLfoDepth(), 254);
    EXPECT_EQ(Voice(i).GetFilterSection().GetLfoDepthIndex(), 16256);
  }
  // A new depth applies at once through _SetModwheel (what the depth parameters do).
  vm.SetModwheelPitchDepth(0.25f);
  vm._SetModwheel();
  EXPECT_EQ(Voice(0).GetOscillator(0).GetPitchLfoDepth(), 127);
  vm.ProcessControlChange(1, 0);
  EXPECT_EQ(Voice(0).GetOscillator(0).GetPitchLfoDepth(), 0);
  EXPECT_EQ(Voice(0).GetFilterSection().GetLfoDepthIndex(), 0);
}

TEST_F(VoiceManagerTest, BreathAndAftertouchRouteToPitchCutoffAndBias) {
  vm.SetBreathPitchDepth(0.25f);
  vm.SetBreathFilterDepth(10.0f);
  vm.SetBreathEnvelopeBias(1.0f);
  vm.SetAftertouchPitchDepth(0.5f);
  vm.SetAftertouchFilterDepth(-20.0f);
  vm.SetAftertouchEnvelopeBias(0.5f);
  Press(60);
  vm.ProcessControlChange(2, 127);
  EXPECT_EQ(Voice(0).GetOscillator(0).GetPitchLfoDepth(), 127);      // 0.25 x 508
  EXPECT_EQ(Voice(0).GetFilterSection().GetStaticCutoff(), 137.0f);  // 127 + 10
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetBias(), 1.0f);
  vm.ProcessControlChange(2, 64);
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetBias(), (64.0f / 127.0f - 1.0f) * 1.0f + 1.0f);
  EXPECT_EQ(Voice(5).GetAmpEnvelope().GetBias(), (64.0f / 127.0f - 1.0f) * 1.0f + 1.0f);
  vm.ProcessAftertouch(127);
  // Contributions add: (0.5 + 0.25 x 64/127) x 508, truncated.
  EXPECT_EQ(Voice(0).GetOscillator(1).GetPitchLfoDepth(), 318);
  EXPECT_EQ(Voice(0).GetFilterSection().GetStaticCutoff(), 127.0f + 10.0f * (64.0f / 127.0f) - 20.0f);
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetBias(), 1.0f);  // the later message sets the bias
  vm.ProcessAftertouch(0);
  EXPECT_EQ(Voice(0).GetAmpEnvelope().GetBias(), 0.5f);
  EXPECT_EQ(vm.GetAftertouch(), 0.0f);
}

TEST_F(VoiceManagerTest, LfoSpeedWhileSyncedIsStoredAndAppliedWhenSyncEnds) {
  vm.SetLfoSpeed(0, 5.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 5.0f);
  vm.SetLfoSyncRate(0, 0.5f);  // half a beat per cycle at 120 bpm: 4 Hz
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f / 0.5f);
  vm.SetLfoSpeed(0, 3.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 120.0f * 0.016666668f / 0.5f);
  EXPECT_EQ(vm.GetLfoSpeed(0), 3.0f);
  vm.SetTempo(60.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 60.0f * 0.016666668f / 0.5f);
  vm.SetLfoSyncRate(0, 0.0f);
  EXPECT_EQ(vm.GetLfo(0).GetFrequency(), 3.0f);
  EXPECT_EQ(vm.GetLfo(1).GetFrequency(), 0.97656244f);  // the other slot untouched
}

TEST_F(VoiceManagerTest, SyncTurnedOnFollowsTheTempoLastGiven) {
  EXPECT_EQ(vm.GetTempo(), 120.0f);
  vm.SetTempo(90.0f);  // while the LFO runs free: only kept
  EXPECT_EQ(vm.GetTempo(), 90.0f);
  vm.SetLfoSyncRate(0, 1.0f);
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 1.5f);  // 90 beats a minute, one beat a cycle
  vm.SetLfoSyncRate(0, 0.0f);
  vm.SetTempo(150.0f);
  vm.SetLfoSyncRate(0, 2.0f);
  EXPECT_FLOAT_EQ(vm.GetLfo(0).GetFrequency(), 1.25f);
}

TEST_F(VoiceManagerTest, SettersReachEveryVoice) {
  vm.SetOscillatorWaveform(1, 1);
  vm.SetOscillatorOctave(1, 2);
  vm.SetOscillatorSemitone(1, 7);
  vm.SetOscillatorCents(1, -400);
  vm.SetMasterTune(50);
  vm.SetOscillatorResync(true);
  vm.SetOscillatorLevel(0, 0.5f);
  vm.SetFilterSlope(0.5f);
  vm.SetFilterCutoff(0.25f);
  for (int i = 0; i < 8; ++i) {
    const VOICE& v = Voice(i);
    EXPECT_EQ(v.GetOscillator(1).GetWaveType(), 1) << i;
    EXPECT_EQ(v.GetOscillator(0).GetWaveType(), 0) << i;
    // 7 x 128 + 2 x 12 x 128 + 60 x 128 - 400 x 1.28 + 50 x 1.28
    EXPECT_EQ(v.GetOscillator(1).GetStaticPitchInt(), 896 + 3072 + 7680 - 512 + 64) << i;
    EXPECT_EQ(v.GetOscillator(0).GetStaticPitchInt(), 7680 + 64) << i;
    EXPECT_EQ(v.GetOscillator(0).GetSyncSlave(), &v.GetOscillator(1)) << i;
    EXPECT_EQ(v.GetOscillator(1).GetSyncSlave(), nullptr) << i;
    EXPECT_EQ(v.GetOscillatorLevel(0), std::sin(0.5f * 1.57079632679489661923f)) << i;
    EXPECT_EQ(v.GetOscillatorLevel(1), std::sin(0.5f * 1.57079632679489661923f)) << i;
    EXPECT_EQ(v.GetFilterSection().GetFilterType(), FILTER_SECTION::k24dB) << i;
  }
  vm.SetOscillatorResync(false);
  vm.SetOscillatorLevel(0, 0.0f);
  vm.SetFilterSlope(0.49f);
  EXPECT_EQ(Voice(2).GetOscillator(0).GetSyncSlave(), nullptr);
  EXPECT_EQ(Voice(2).GetOscillatorLevel(0), 1.0f);
  EXPECT_EQ(Voice(2).GetOscillatorLevel(1), 0.0f);
  EXPECT_EQ(Voice(2).GetFilterSection().GetFilterType(), FILTER_SECTION::k12dB);
}
}  // namespace

namespace {
TEST_F(VoiceManagerTest, StaleTuningFromAnotherThreadIsRecomputedBeforeTheNextSample) {
  // A tuning setter on another thread reads the note while the audio thread changes it, and may
  // store the pitch of the old note after the audio thread tuned the new one. Emulated here:
  // the oscillator holds note 67 but the static pitch of note 60.
  Press(67);
  OSCILLATOR& osc = vm.GetVoice(0).GetOscillator(1);
  osc.SetOctave(1);
  osc.SetNote(60);
  osc._CalculateStaticTuning();
  osc.SetNote(67);
  ASSERT_EQ(osc.GetStaticPitchInt(), 72 * 128);  // stale: 60 + 12
  Render(1);
  EXPECT_EQ(osc.GetStaticPitchInt(), 72 * 128);         // nothing asked for a recomputation
  vm.GetVoice(0).RequestRecalculation(VOICE::kRetune);  // what every tuning setter does last
  Render(1);
  EXPECT_EQ(osc.GetStaticPitchInt(), 79 * 128);
  // The setters themselves.
  vm.SetOscillatorOctave(1, 0);
  Render(1);
  EXPECT_EQ(osc.GetStaticPitchInt(), 67 * 128);
}

TEST_F(VoiceManagerTest, StaleCutoffIsRecomputedAfterACutoffChange) {
  vm.SetFilterSlope(1.0f);  // key tracking on
  Press(60);                // key offset 24
  FILTER_SECTION& f = vm.GetVoice(0).GetFilterSection();
  f.SetKey(0.0f);
  f.SetCutoff(0.5f);  // computed with a key offset the audio thread has since changed
  f.SetKey(24.0f);
  ASSERT_EQ(f.GetStaticCutoff(), 63.5f);
  vm.GetVoice(0).RequestRecalculation(VOICE::kRecut);
  Render(1);
  EXPECT_EQ(f.GetStaticCutoff(), 63.5f + 24.0f);
}

// Every voice start restarts the shared user LFO's onset delay: the tick counter always, the fade
// from silence only while a delay is set. Legato takeovers and the return to a held key are voice
// starts too.
struct LfoDelayCase {
  const char* name;
  float delay;
  uint32 delayLength;
  int32 fadeAfterStart;
};

class LfoDelayTest : public VoiceFixture, public ::testing::WithParamInterface<LfoDelayCase> {};

TEST_P(LfoDelayTest, EveryVoiceStartRestartsTheSharedLfoDelay) {
  const LfoDelayCase& c = GetParam();
  vm.SetLfoDelay(0, c.delay);
  const INT_LFO& lfo = vm.GetLfo(0);
  EXPECT_EQ(lfo.GetDelayLength(), c.delayLength);
  EXPECT_EQ(vm.GetLfo(1).GetDelayLength(), 0u);  // only the slot's LFO
  Render(16 * 1000);                             // 1000 ticks: any fade is full
  ASSERT_EQ(lfo.GetFadeLevel(), 2147483647);
  ASSERT_EQ(lfo.GetTickCounter(), 1000u);
  const auto expectRestarted = [&](const char* when) {
    EXPECT_EQ(lfo.GetTickCounter(), 0u) << when;
    EXPECT_EQ(lfo.GetFadeLevel(), c.fadeAfterStart) << when;
  };
  Press(60);
  expectRestarted("first note");
  Render(16 * 1000);
  Press(67);  // legato: the same voice starts again
  expectRestarted("legato note");
  Render(16 * 1000);
  Release(67);  // back to the held key
  expectRestarted("return to the held key");
  Render(16 * 1000);
  Release(60);  // a release is no voice start
  EXPECT_EQ(lfo.GetTickCounter(), 1000u);
  EXPECT_EQ(lfo.GetFadeLevel(), 2147483647);
}

INSTANTIATE_TEST_SUITE_P(Delays, LfoDelayTest,
                         ::testing::Values(LfoDelayCase{"NoDelay", 0.0f, 0u, 2147483647},
                                           // 0.3 s at 2756.25 ticks/s: 826 ticks, a third silent
                                           LfoDelayCase{"Delay300ms", 0.3f, 275u, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The output loop steps one LFO, one amplitude envelope and one modulation envelope per sample:
// LFO a and amplitude envelope b at sample a = b (mod 16), then modulation envelope (b + 1) mod 8.
// So voice 0's amplitude envelope (number 0) ticks at samples 0, 16, 32, ..., its modulation
// envelope (number 0) at samples 7, 15, 23, ..., and the shared LFO 0 at samples 0, 16, ...
TEST_F(VoiceManagerTest, OutputLoopStepsLfosAndEnvelopesRoundRobin) {
  Press(60);
  const ENVELOPE& amp = vm.GetAmpEnvelope(0);
  const INT_ENV& mod = vm.GetModEnvelope(0);
  const INT_LFO& lfo = vm.GetLfo(0);
  const float ampStep = amp.GetAttackStep();
  const uint32 modStep = static_cast<uint32>(mod.GetAttackStep());
  ASSERT_GT(modStep, 0u);
  struct Step {
    int samples;  // rendered so far
    float ampLevel;
    uint32 modLevel;
    uint32 lfoTicks;
  };
  const Step steps[] = {
      {1, ampStep, 0u, 1u},
      {7, ampStep, 0u, 1u},
      {8, ampStep, modStep, 1u},
      {15, ampStep, modStep, 1u},
      {16, ampStep, 2u * modStep, 1u},
      {17, ampStep + ampStep, 2u * modStep, 2u},
      {24, ampStep + ampStep, 3u * modStep, 2u},
  };
  int done = 0;
  for (const Step& s : steps) {
    Render(s.samples - done);
    done = s.samples;
    EXPECT_EQ(amp.GetLevel(), s.ampLevel) << s.samples;
    EXPECT_EQ(static_cast<uint32>(mod.GetLevel()), s.modLevel) << s.samples;
    EXPECT_EQ(lfo.GetTickCounter(), s.lfoTicks) << s.samples;
  }
  // The other voices' envelopes never start, the idle odd amplitude envelopes neither.
  EXPECT_EQ(vm.GetModEnvelope(1).GetLevel(), 0);
  EXPECT_EQ(vm.GetAmpEnvelope(1).GetStage(), 5);
}
}  // namespace
