// Floods through the host's entries: effProcessEvents lists longer than the engine's queue
// (1,024 events) ahead of a block's own events. Whatever a block holds, what the host reads after
// it (every parameter, the program) and what it hears are what the same events give without the
// flood: each case is checked against a second instance that never gets the flood.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/parameter.h"
#include "tests/instrument/plugin/plugin_fixture.h"

namespace {

struct EVENT {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  int offset;
};

// One effProcessEvents call; a null status is a SysEx event, which the plug-in hands back.
void Send(AEffect* e, const std::vector<EVENT>& events) {
  static char sysex[] = {static_cast<char>(0xF0), 0x7D, 0x01, static_cast<char>(0xF7)};
  std::vector<VstMidiEvent> midi(events.size());
  std::vector<VstMidiSysexEvent> dumps(events.size());
  std::vector<unsigned char> storage(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
  VstEvents* list = reinterpret_cast<VstEvents*>(storage.data());
  list->numEvents = static_cast<VstInt32>(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].status == 0) {
      VstMidiSysexEvent& s = dumps[i];
      s = VstMidiSysexEvent{};
      s.type = kVstSysExType;
      s.byteSize = sizeof(VstMidiSysexEvent);
      s.deltaFrames = events[i].offset;
      s.dumpBytes = sizeof sysex;
      s.sysexDump = sysex;
      list->events[i] = reinterpret_cast<VstEvent*>(&s);
      continue;
    }
    VstMidiEvent& m = midi[i];
    m = VstMidiEvent{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = events[i].offset;
    m.midiData[0] = static_cast<char>(events[i].status);
    m.midiData[1] = static_cast<char>(events[i].data1);
    m.midiData[2] = static_cast<char>(events[i].data2);
    list->events[i] = reinterpret_cast<VstEvent*>(&m);
  }
  e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
}

// One block through the single- or the double-precision entry; the first channel's samples.
std::vector<double> Block(AEffect* e, int frames, bool doubles) {
  const size_t n = static_cast<size_t>(frames > 0 ? frames : 1);
  std::vector<double> left(n, 0.0), right(n, 0.0);
  if (doubles) {
    double* ptrs[2] = {left.data(), right.data()};
    e->processDoubleReplacing(e, nullptr, ptrs, frames);
  } else {
    std::vector<float> l(n, 0.0f), r(n, 0.0f);
    float* ptrs[2] = {l.data(), r.data()};
    e->processReplacing(e, nullptr, ptrs, frames);
    std::copy(l.begin(), l.end(), left.begin());
  }
  return left;
}

// What the host reads: every parameter, then the program.
std::vector<float> HostView(AEffect* e) {
  std::vector<float> view;
  for (int id = 0; id < e->numParams; ++id) view.push_back(e->getParameter(e, id));
  view.push_back(static_cast<float>(e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f)));
  return view;
}

// Floods that change nothing: note-offs of a note that does not sound (never coalesced), or a
// controller that nothing answers (coalesced with the controllers next to it).
std::vector<EVENT> Flood(int count, bool controllers) {
  std::vector<EVENT> flood;
  for (int i = 0; i < count; ++i)
    flood.push_back(controllers ? EVENT{0xB0, 3, static_cast<uint8_t>(i % 128), 0} : EVENT{0x80, 100, 0, 0});
  return flood;
}

using FloodTest = PlugFixture;

// A controller's report reaches the host only when it changes the parameter's stored byte, so
// what the host reads after a run of one controller can depend on the values in between: of two
// controller values that store alike only the first is reported. The queue fills just after the
// run (a flood in front, a controller that changes nothing behind), where a queue that kept only
// the run's last value would change what the host reads.
TEST_F(FloodTest, TheHostReadsWhatTheControllersGiveInOrder) {
  struct CASE {
    const char* name;
    int id;
    std::vector<EVENT> events;
    float expected;  // what the host reads of parameter id afterwards
  };
  const CASE cases[] = {
      // Pulse widths 0 and 2 / 255 (controller values 0 and 1) both store as byte 1.
      {"pulse width stored alike",
       kOsc1PulseWidth,
       {{0xB0, 22, 50, 0}, {0xB0, 22, 0, 0}, {0xB0, 22, 1, 0}},
       0.0f},
      // Controllers 27, 36 and 37 share oscillator 2's pulse width; 4 / 255 and 8 / 255 store alike.
      {"pulse width of oscillator 2 stored alike",
       kOsc2PulseWidth,
       {{0xB0, 27, 90, 0}, {0xB0, 36, 2, 0}, {0xB0, 37, 4, 0}},
       4.0f / 255.0f},
      // Controller values 1 and 3 give voice modes 0.5 and 1.5, both stored as single; the host
      // reads 1.5 as 1.
      {"voice mode stored alike",
       kOscVoiceMode,
       {{0xB0, 34, 0, 0}, {0xB0, 34, 3, 0}, {0xB0, 34, 1, 0}},
       1.0f},
      // Controllers 22 and 29 both set oscillator 1's pulse-width source.
      {"shared source away and back",
       kOsc1PwmSource,
       {{0xB0, 22, 10, 0}, {0xB0, 29, 10, 0}, {0xB0, 22, 10, 0}},
       0.5f},
  };
  for (const CASE& c : cases) {
    for (const bool controllers : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (controllers ? ", controllers in front" : ", note-offs in front"));
      Make();
      AEffect* plain = MakeOnly()->GetAEffect();
      Initialise();
      for (AEffect* e : {effect, plain}) Block(e, 64, false);  // the queue empty
      Send(effect, Flood(MIDI_EVENT_QUEUE::kCapacity - static_cast<int>(c.events.size()), controllers));
      Send(effect, c.events);
      Send(effect, Flood(600, true));
      Send(plain, c.events);
      const std::vector<double> a = Block(effect, 512, false);
      const std::vector<double> b = Block(plain, 512, false);
      EXPECT_NEAR(plain->getParameter(plain, c.id), c.expected, 1e-6f);
      EXPECT_EQ(HostView(effect), HostView(plain));
      EXPECT_TRUE(a == b) << "the sound differs";
      CloseEffect(plain);
      Close();
    }
  }
}

// Random blocks through the host's entries: notes, the pedal, pitch bend, channel pressure,
// program changes, bank select, SysEx and controllers of the hardware controller map (several
// sharing a parameter), in several lists before each block, and host parameter changes (most of
// them between two stored bytes) before those. Every block's events take effect at one moment
// (one chunk of the block, whatever their offsets), so the sound too must be that of the same
// events without the flood, sample for sample, in blocks of several sizes through both entries.
TEST_F(FloodTest, RandomBlocksBehindFloodsGiveWhatTheyGiveWithout) {
  constexpr uint8_t kControllers[] = {0,   1,   2,   3,   5,   7,   12,  13,  14,  15,  16,  17,  18,  20,
                                      21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  34,  35,
                                      36,  37,  40,  41,  64,  105, 106, 107, 108, 109, 110, 111, 112, 114,
                                      115, 116, 117, 118, 121, 1,   2,   22,  29,  34,  36,  105};
  constexpr int kSizes[] = {0, 1, 37, 64, 65, 200, 512};
  std::mt19937 random(2u);
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Make();
    AEffect* plain = MakeOnly()->GetAEffect();
    Initialise();
    for (int block = 0; block < 20; ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      // Host values, most of them between two stored bytes, for both instances.
      for (int i = 0; i < 4; ++i) {
        const int id = static_cast<int>(random() % kUnusedParameterId);
        const float value = static_cast<float>(random() % 100000) / 100000.0f;
        effect->setParameter(effect, id, value);
        plain->setParameter(plain, id, value);
      }
      const int frames = kSizes[random() % std::size(kSizes)];
      // Offsets inside one chunk of the block: before the first frame, inside it, at its end, or
      // (for the last chunk) beyond the block.
      const int chunks = frames <= 0 ? 1 : (frames + 63) / 64;
      const int chunk = static_cast<int>(random() % static_cast<uint32_t>(chunks));
      const int first = chunk * 64 + (chunk > 0 ? 1 : 0);
      const int last = std::max(first, std::min(chunk * 64 + 64, frames));
      const auto offset = [&]() {
        const uint32_t pick = random() % 8;
        if (pick == 0 && chunk == 0) return -5;
        if (pick == 1 && chunk == chunks - 1) return frames + 300;
        return first + static_cast<int>(random() % static_cast<uint32_t>(last - first + 1));
      };
      // A few controllers for the block, so that runs often hold one of them several times.
      uint8_t chosen[4];
      for (uint8_t& controller : chosen) controller = kControllers[random() % std::size(kControllers)];
      std::vector<std::vector<EVENT>> lists(1 + random() % 3);
      const int count = 50 + static_cast<int>(random() % 250);
      const bool controllerBlock = random() % 2 == 0;  // then nine events in ten are controllers
      for (int i = 0; i < count; ++i) {
        const uint32_t pick = random() % (controllerBlock ? 300 : 100);
        // Small values often: several of them store alike.
        const uint8_t v = static_cast<uint8_t>(random() % 3 == 0 ? random() % 5 : random() % 128);
        EVENT ev{};
        if (pick < 66 || pick >= 100)
          ev = {static_cast<uint8_t>(0xB0 | random() % 16), chosen[random() % std::size(chosen)], v,
                offset()};
        else if (pick < 74)
          ev = {0xD0, v, 0, offset()};
        else if (pick < 86)
          ev = {static_cast<uint8_t>(random() % 2 ? 0x90 : 0x80), static_cast<uint8_t>(40 + v % 24), 100,
                offset()};
        else if (pick < 92)
          ev = {0xE0, v, static_cast<uint8_t>(random() % 128), offset()};
        else if (pick < 95)
          ev = {0xC0, static_cast<uint8_t>(v % 12), 0, offset()};
        else if (pick < 97)
          ev = {0xB0, static_cast<uint8_t>(random() % 2 ? 120 : 123), 0, offset()};
        else
          ev = {0, 0, 0, offset()};  // SysEx
        lists[random() % lists.size()].push_back(ev);
      }
      const bool controllers = random() % 2 == 0;
      // The block's events fill the queue (after `fill` of them) behind the flood: those queued by
      // then are coalesced, and the note-offs are the oldest events left for taking early.
      const int fill = static_cast<int>(random() % static_cast<uint32_t>(count));
      Send(effect, Flood(MIDI_EVENT_QUEUE::kCapacity - fill, controllers));
      for (const std::vector<EVENT>& list : lists) {
        Send(effect, list);
        Send(plain, list);
      }
      const bool doubles = random() % 2 == 0;
      const std::vector<double> a = Block(effect, frames, doubles);
      const std::vector<double> b = Block(plain, frames, doubles);
      ASSERT_TRUE(a == b) << "the sound of the block differs";
      ASSERT_EQ(HostView(effect), HostView(plain));
      const std::vector<double> after = Block(effect, 512, doubles);
      ASSERT_TRUE(after == Block(plain, 512, doubles)) << "the sound after the block differs";
      RecordingHost::Get().Clear();  // the echoed events
    }
    CloseEffect(plain);
    Close();
  }
}

}  // namespace
