// A MIDI program change runs on the audio thread: selecting the program must not allocate.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/presets/test_engine.h"
#include "tools/vsthost/AllocationCounter.h"

namespace {
using vsthost::allocation::Scope;

TEST(AudioThread, ProgramChangeAndControllersDoNotAllocate) {
  TestEngine e;
  // Reports are still recorded during the measured block, and a vector growing there would be
  // counted.
  e.reports.reserve(1024);
  float l[256] = {}, r[256] = {};
  float* out[2] = {l, r};
  e.AddMidiEvent(MidiEvent{0x90, 48, 100, 0});
  e.Process(nullptr, out, 256);
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xC0, 33, 0, 10}));
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xB0, 105, 20, 20}));
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xB0, 29, 90, 30}));
  // Otherwise a count of zero could just mean that this thread is not counted.
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  uint64_t allocations = 0;
  {
    Scope scope;
    e.Process(nullptr, out, 256);
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(e.GetCurrentPreset(), 33);
  // Controller 105 comes at offset 20, after the program change at 10, so its edit survives: 5100
  // / 127 truncates to 40.
  EXPECT_EQ(e.Presets().GetEditBuffer()[9], (255 * 20) / 127);
}

}  // namespace
