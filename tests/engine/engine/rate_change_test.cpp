// What a rate change keeps and what it recomputes: every setting made before the change acts in
// seconds at the new rate, exactly as in a new instance at that rate with the same settings; the
// controllers and the sustain pedal stay; the rate the engine already has changes nothing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine_fixture.h"

namespace {

// A patch in which every engine parameter shows in the sound: single mode (glides on every
// note), square waves whose width the LFO moves, LFO and envelope to pitch and cutoff, the 24 dB
// filter with resonance, a delayed LFO, a glide, and every controller depth up.
constexpr float kPatch[48] = {
    0.5f,  1.0f, 0.7f, 0.7f, 1.0f,  0.3f,  // 0-5: mode single, oscillator 1
    1.0f,  0.4f, 0.5f, 0.6f, 0.3f,  0.8f,  // 6-11: oscillator 2
    0.6f,  0.7f, 0.0f, 0.5f,               // 12-15: oscillator 2 width, sync off, mix
    0.55f, 0.5f, 1.0f, 0.8f, 0.75f,        // 16-20: filter
    0.3f,  0.4f, 0.5f, 0.3f, 0.5f,         // 21-25: modulation envelope
    0.2f,  0.4f, 0.7f, 0.3f, 0.5f,         // 26-30: amplitude envelope
    0.5f,  0.5f, 0.4f, 0.0f, 0.8f,  0.5f,  // 31-36: LFO, level, portamento
    0.5f,  0.6f, 0.6f, 0.5f, 0.5f,  0.6f,  // 37-42: bend depth, wheel, breath, aftertouch
    0.6f,  0.6f, 0.6f, 0.6f, 1.0f};        // 43-47: depths, master tune, clock source

void SetPatch(Thrummel& e, int id, float value) {
  for (int i = 0; i < 48; ++i)
    if (i != kUnusedParameterId) e.SetParameter(i, i == id ? value : kPatch[i]);
}

// Wheel, bend, breath, aftertouch and the sustain pedal, in one block of silence.
void SendControllers(TestEngine& e) {
  for (const MidiEvent& ev :
       {MidiEvent{0xB0, 1, 100, 0}, MidiEvent{0xE0, 0, 90, 0}, MidiEvent{0xB0, 2, 80, 0},
        MidiEvent{0xD0, 70, 0, 0}, MidiEvent{0xB0, 64, 127, 0}})
    e.AddMidiEvent(ev);
}

// A legato phrase (a glide up, back down, a release held by the pedal until it goes up) over
// 0.9 s at `rate`, in blocks of 500 frames; the controllers first in the same block when asked.
std::vector<float> RenderPhrase(TestEngine& e, float rate, bool controllersFirst) {
  const int frames = static_cast<int>(rate * 0.9f);
  const auto at = [&](float seconds) { return static_cast<int>(seconds * rate); };
  struct TIMED {
    int frame;
    MidiEvent ev;
  };
  const TIMED phrase[] = {{at(0.0f), {0x90, 48, 100, 0}},
                          {at(0.15f), {0x90, 60, 80, 0}},
                          {at(0.35f), {0x80, 60, 0, 0}},
                          {at(0.45f), {0x80, 48, 0, 0}},
                          {at(0.6f), {0xB0, 64, 0, 0}}};
  if (controllersFirst) SendControllers(e);
  std::vector<float> all, l(500), r(500);
  for (int start = 0; start < frames; start += 500) {
    for (TIMED t : phrase)
      if (t.frame >= start && t.frame < start + 500) {
        t.ev.mOffset = t.frame - start;
        e.AddMidiEvent(t.ev);
      }
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 500);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

int FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::bit_cast<uint32>(a[i]) != std::bit_cast<uint32>(b[i])) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

// For every parameter at several values: set (with the controllers) at one rate and then a rate
// change, with or without a note sounding at the change, renders bit for bit as a new instance
// set at the new rate.
TEST(RateChangeTest, EverySettingMadeBeforeAChangeActsAsInANewInstanceAtTheNewRate) {
  struct CHANGE {
    float from, to;
    bool sounding;  // a note sounds when the rate changes
  };
  const CHANGE changes[] = {
      {44100.0f, 48000.0f, false}, {44100.0f, 96000.0f, false}, {44100.0f, 22050.0f, false},
      {96000.0f, 44100.0f, false}, {48000.0f, 96000.0f, true},  {44100.0f, 22050.0f, true},
      {44100.0f, 8000.0f, false},  {8000.0f, 44100.0f, false},  {11025.0f, 16000.0f, false},
      {16000.0f, 8000.0f, true},   {44100.0f, 2000.0f, false},  {2000.0f, 11025.0f, true}};
  for (const CHANGE& change : changes) {
    for (int id = 0; id < 48; ++id) {
      if (id == kUnusedParameterId) continue;
      for (float value : {0.0f, 0.4f, 1.0f}) {
        SCOPED_TRACE(testing::Message()
                     << change.from << " Hz to " << change.to << " Hz" << (change.sounding ? " mid-note" : "")
                     << ", parameter " << id << " at " << value);
        TestEngine before;
        before.record = false;
        before.SetSampleRate(change.from);
        SetPatch(before, id, value);
        SendControllers(before);
        if (change.sounding) before.AddMidiEvent(MidiEvent{0x90, 40, 127, 100});
        std::vector<float> l(2048), r(2048);
        float* out[2] = {l.data(), r.data()};
        before.Process(nullptr, out, 2048);  // the controllers (and the note) at the first rate
        if (change.sounding) {
          ASSERT_GT(Peak(l), 0.0f);
        }
        before.SetSampleRate(change.to);
        TestEngine fresh;
        fresh.record = false;
        fresh.SetSampleRate(change.to);
        SetPatch(fresh, id, value);
        const std::vector<float> expected = RenderPhrase(fresh, change.to, true);
        ASSERT_GT(Peak(expected), 0.01f);
        ASSERT_EQ(FirstDifference(RenderPhrase(before, change.to, false), expected), -1);
      }
    }
  }
}

// The two settings that were kept in the old rate's units, by their own numbers: a 0.1 s glide
// and a 0.3 s LFO delay set at 44.1 kHz, then 96 kHz.
TEST(RateChangeTest, GlideAndLfoDelayFollowTheirSecondsToTheNewRate) {
  TestEngine e;
  VOICE_MANAGER& vm = e.GetVoiceManager();
  vm.SetPortamentoTime(0.1f);
  vm.SetLfoDelay(0, 0.3f);
  ASSERT_EQ(vm.GetPortamentoTime(), 4410);
  ASSERT_EQ(vm.GetLfo(0).GetDelayLength(), 275u);  // a third of 0.3 s at 2756.25 ticks
  e.SetSampleRate(96000.0f);
  EXPECT_EQ(vm.GetPortamentoTime(), 9600);
  EXPECT_EQ(vm.GetGlideTableEntry(7), -6116);      // -(7 x 2^23) / 9600
  EXPECT_EQ(vm.GetLfo(0).GetDelayLength(), 600u);  // a third of 0.3 s at 6000 ticks
  EXPECT_EQ(vm.GetLfo(0).GetFadeStep(), 1789569);  // full scale over 1200 ticks
}

// The pedal held across a rate change still holds the next note after its key goes up.
TEST(RateChangeTest, AHeldSustainPedalHoldsNotesAfterARateChange) {
  for (float rate : {48000.0f, 96000.0f, 22050.0f, 8000.0f}) {
    SCOPED_TRACE(rate);
    TestEngine e;
    SetPlainPatch(e.GetVoiceManager());  // a 50 ms release
    const int tenth = static_cast<int>(rate / 10.0f);
    std::vector<float> l(static_cast<std::size_t>(tenth)), r(l.size());
    float* out[2] = {l.data(), r.data()};
    const auto block = [&](std::initializer_list<MidiEvent> events) {
      for (const MidiEvent& ev : events) e.AddMidiEvent(ev);
      std::fill(l.begin(), l.end(), 0.0f);
      e.Process(nullptr, out, tenth);
      float peak = 0.0f;
      for (float s : l) peak = std::max(peak, std::fabs(s));
      return peak;
    };
    block({MidiEvent{0xB0, 64, 127, 0}});  // pedal down at 44.1 kHz
    e.SetSampleRate(rate);
    block({MidiEvent{0x90, 60, 100, 0}});
    block({MidiEvent{0x80, 60, 0, 0}});
    for (int i = 0; i < 4; ++i) EXPECT_GT(block({}), 0.05f) << "tenth " << i << " after the key went up";
    block({MidiEvent{0xB0, 64, 0, 0}});  // pedal up: the release starts
    EXPECT_LT(block({}), 1e-3f);
  }
}

// The rate the engine already has, mid-note: no restart, the output bit for bit as without the
// call.
TEST(RateChangeTest, TheRateTheEngineAlreadyHasChangesNothing) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 22050.0f, 11025.0f}) {
    SCOPED_TRACE(rate);
    std::vector<float> outputs[2];
    for (int withCall = 0; withCall < 2; ++withCall) {
      TestEngine e;
      e.SetSampleRate(rate);
      SetPatch(e, -1, 0.0f);
      e.AddMidiEvent(MidiEvent{0x90, 52, 100, 10});
      std::vector<float> l(512), r(512);
      float* out[2] = {l.data(), r.data()};
      for (int block = 0; block < 8; ++block) {
        if (withCall == 1 && block == 3) e.SetSampleRate(rate);
        std::fill(l.begin(), l.end(), 0.0f);
        e.Process(nullptr, out, 512);
        outputs[withCall].insert(outputs[withCall].end(), l.begin(), l.end());
      }
    }
    EXPECT_EQ(FirstDifference(outputs[1], outputs[0]), -1);
    EXPECT_GT(std::fabs(outputs[1].back()), 0.0f);  // the held note still sounds
  }
}

}  // namespace
