// Floods: more events before one block than the engine's queue holds (1,024). Whatever a block
// holds, the parameters and the sound after it are what its events give when applied one by one
// in queue order: each case is checked against an engine that gets the same events without the
// flood (a queue that never fills), sample for sample.
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "engine/parameter.h"
#include "engine_fixture.h"

namespace {
// Events queued ahead of the block's own (a host's all-notes-off at stop sends 2,048).
constexpr int kFloods[] = {0, 400, 600, 1023, 1024, 1100, 10000};

std::vector<float> Parameters(TestEngine& e) {
  std::vector<float> values;
  for (int id = 0; id < kParameterCount; ++id) {
    const PARAMETER* p = e.GetParameterManager().Get(id);
    values.push_back(p ? p->GetValue() : -1.0f);
  }
  return values;
}

std::vector<uint8_t> EditBuffer(TestEngine& e) {
  const unsigned char* b = e.Presets().GetEditBuffer();
  return std::vector<uint8_t>(b, b + PRESET_MANAGER::kPresetSize);
}

// Blocks of 512 frames, the first buffer's samples appended to `all`.
void RenderBlocks(TestEngine& e, int blocks, std::vector<float>& all) {
  std::vector<float> l(512), r(512);
  for (int block = 0; block < blocks; ++block) {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 512);
    all.insert(all.end(), l.begin(), l.end());
  }
}

struct CASE {
  const char* name;
  std::vector<MidiEvent> events;  // the block's own events, after the flood
  int id;                         // a parameter, and its value after the block
  float expected;
};

// Note 60 sounds first; the flood is note-offs of a note that does not sound. With `behind`, as
// many messages of a controller that changes nothing follow the block's events, so the queue
// fills while they are in it.
void Play(TestEngine& e, int flood, bool behind, const std::vector<MidiEvent>& events,
          std::vector<float>& out) {
  e.SetParameter(kAmpEnvRelease, 1.0f);  // the longest release
  e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
  RenderBlocks(e, 4, out);
  for (int i = 0; i < flood; ++i) ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0x80, 100, 0, 0}));
  for (const MidiEvent& ev : events) ASSERT_TRUE(e.AddMidiEvent(ev));
  for (int i = 0; behind && i < flood; ++i)
    ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xB0, 3, static_cast<uint8>(i % 128), 0}));
  RenderBlocks(e, 40, out);
}

TEST(FloodTest, EventsBehindAFloodTakeEffectInQueueOrder) {
  const CASE cases[] = {
      // Controllers 31 and 15 both set oscillator 2's waveform: the later one holds.
      {"shared parameter", {{0xB0, 31, 1, 0}, {0xB0, 15, 0, 0}}, kOsc2Waveform, 0.0f},
      {"shared parameter, other way", {{0xB0, 15, 0, 0}, {0xB0, 31, 1, 0}}, kOsc2Waveform, 1.0f},
      // An edit before a program change is the old program's; the new program keeps its own.
      {"before a program change", {{0xB0, 16, 0, 0}, {0xC0, 5, 0, 0}}, kLfoSpeed, 0.43137f},
      {"after a program change", {{0xC0, 5, 0, 0}, {0xB0, 16, 0, 0}}, kLfoSpeed, 0.0f},
      // The release set before the note-off is the one the note releases with.
      {"release before the note-off", {{0xB0, 111, 0, 0}, {0x80, 60, 0, 0}}, kAmpEnvRelease, 0.0f},
      // Lifting the pedal releases the note it holds, though the pedal goes down again at once.
      {"pedal up and down",
       {{0xB0, 64, 127, 0}, {0x80, 60, 0, 0}, {0xB0, 64, 0, 0}, {0xB0, 64, 127, 0}},
       kAmpEnvRelease,
       1.0f},
  };
  for (const CASE& c : cases) {
    std::vector<float> reference;
    TestEngine one;
    one.record = false;
    Play(one, 0, false, c.events, reference);
    for (const bool behind : {false, true}) {
      for (const int flood : kFloods) {
        SCOPED_TRACE(std::string(c.name) + (behind ? ", flood before and behind " : ", flood ") +
                     std::to_string(flood));
        TestEngine e;
        e.record = false;
        std::vector<float> out;
        Play(e, flood, behind, c.events, out);
        EXPECT_NEAR(e.GetParameterManager().Get(c.id)->GetValue(), c.expected, 0.00001f);
        EXPECT_EQ(Parameters(e), Parameters(one));
        EXPECT_EQ(EditBuffer(e), EditBuffer(one));
        EXPECT_EQ(e.GetCurrentPreset(), one.GetCurrentPreset());
        EXPECT_EQ(e.QueuedEventCount(), 0u);
        ASSERT_EQ(out.size(), reference.size());
        EXPECT_TRUE(out == reference) << "the sound differs";
      }
    }
  }
}

// The last value reported of each parameter: what the host reads, when it set none since.
std::map<int, float> LastReports(const TestEngine& e) {
  std::map<int, float> last;
  for (const auto& [id, value] : e.reports) last[id] = value;
  return last;
}

// A controller of the hardware controller map reports its parameter only when it changes the
// stored byte, so the last report after a run of one controller depends on the values in between.
// The queue fills just after the run (note-offs of a silent note in front, a controller that
// changes nothing behind), where a queue that kept only the run's last value would change them.
TEST(FloodTest, ReportsAfterARunOfControllersAreThoseOfItsEventsInOrder) {
  const CASE cases[] = {
      // Controller values 0 and 1 give pulse widths 0 and 2 / 255, which store alike (byte 1).
      {"pulse width stored alike",
       {{0xB0, 22, 50, 0}, {0xB0, 22, 0, 0}, {0xB0, 22, 1, 0}},
       kOsc1PulseWidth,
       0.0f},
      // Values 3 and 1 give voice modes 1.5 and 0.5, both stored as single.
      {"voice mode stored alike",
       {{0xB0, 34, 0, 0}, {0xB0, 34, 3, 0}, {0xB0, 34, 1, 0}},
       kOscVoiceMode,
       1.5f},
      // After the host's 0.29 (byte 74), value 37 gives byte 74 again: reported only after 100.
      {"cutoff away and back", {{0xB0, 105, 100, 0}, {0xB0, 105, 37, 0}}, kFilterCutoff, 74.0f / 255.0f},
      // Different controllers of one parameter keep their order.
      {"shared parameter",
       {{0xB0, 27, 90, 0}, {0xB0, 36, 2, 0}, {0xB0, 37, 4, 0}},
       kOsc2PulseWidth,
       4.0f / 255.0f},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine plain, flooded;
    std::vector<float> a, b;
    for (TestEngine* e : {&plain, &flooded}) {
      e->SetParameter(kFilterCutoff, 0.29f);
      e->reports.clear();
    }
    for (int i = 0; i < static_cast<int>(MIDI_EVENT_QUEUE::kCapacity - c.events.size()); ++i)
      ASSERT_TRUE(flooded.AddMidiEvent(MidiEvent{0x80, 100, 0, 0}));
    for (const MidiEvent& ev : c.events) {
      ASSERT_TRUE(plain.AddMidiEvent(ev));
      ASSERT_TRUE(flooded.AddMidiEvent(ev));
    }
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(flooded.AddMidiEvent(MidiEvent{0xB0, 3, 0, 0}));
    RenderBlocks(plain, 2, a);
    RenderBlocks(flooded, 2, b);
    const std::map<int, float> reported = LastReports(plain);
    ASSERT_EQ(reported.count(c.id), 1u);
    EXPECT_NEAR(reported.at(c.id), c.expected, 1e-6f);
    EXPECT_EQ(LastReports(flooded), reported);
    EXPECT_EQ(Parameters(flooded), Parameters(plain));
    EXPECT_EQ(EditBuffer(flooded), EditBuffer(plain));
    EXPECT_EQ(flooded.Presets().IsEdited(), plain.Presets().IsEdited());
    EXPECT_TRUE(a == b) << "the sound differs";
  }
}

// Random blocks whose events share one offset (so they take effect at one moment) mix notes,
// the sustain pedal, pitch bend, program changes, channel pressure and controllers of the
// hardware controller map, several of which share a parameter. Ahead of each block's events a
// flood of ignored clock messages fills the queue, so its controllers are coalesced: parameters,
// edit buffer and sound must stay those of the same events without the flood.
TEST(FloodTest, CoalescedControllersGiveWhatTheEventsGiveInOrder) {
  constexpr uint8 kControllers[] = {1,   2,   3,   5,   7,   12,  13,  14,  15,  16,  17,  18,  20,
                                    21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  34,  35,
                                    36,  37,  40,  41,  105, 106, 107, 108, 109, 110, 111, 112, 114,
                                    115, 116, 117, 118, 64,  121, 1,   2,   15,  31};
  constexpr int32 kOffsets[] = {0, 100, 511, 2000};
  std::mt19937 random(20270104u);
  for (const int flood : {1100, 3000}) {
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE("flood " + std::to_string(flood) + ", run " + std::to_string(run));
      TestEngine plain, flooded;
      plain.record = false;
      flooded.record = false;
      std::vector<float> a, b;
      for (int block = 0; block < 8; ++block) {
        const int32 offset = kOffsets[block % 4];
        std::vector<MidiEvent> events;
        const int count = 100 + static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) {
          const uint32 pick = random() % 100;
          const uint8 v = static_cast<uint8>(random() % 128);
          if (pick < 70)
            events.push_back({0xB0, kControllers[random() % std::size(kControllers)], v, offset});
          else if (pick < 78)
            events.push_back({0xD0, v, 0, offset});
          else if (pick < 90)
            events.push_back({static_cast<uint8>(random() % 2 ? 0x90 : 0x80), static_cast<uint8>(40 + v % 24),
                              100, offset});
          else if (pick < 96)
            events.push_back({0xE0, v, static_cast<uint8>(random() % 128), offset});
          else if (pick < 98)
            events.push_back({0xC0, static_cast<uint8>(v % 12), 0, offset});
          else
            events.push_back({0xB0, static_cast<uint8>(random() % 2 ? 120 : 123), 0, offset});
        }
        for (const MidiEvent& ev : events) plain.AddMidiEvent(ev);
        for (int i = 0; i < flood; ++i) flooded.AddMidiEvent(MidiEvent{0xF8, 0, 0, 0});
        for (const MidiEvent& ev : events) flooded.AddMidiEvent(ev);
        RenderBlocks(plain, 6, a);
        RenderBlocks(flooded, 6, b);
        ASSERT_EQ(Parameters(flooded), Parameters(plain)) << "block " << block;
        ASSERT_EQ(EditBuffer(flooded), EditBuffer(plain)) << "block " << block;
        ASSERT_TRUE(a == b) << "the sound differs from block " << block;
      }
    }
  }
}
}  // namespace
