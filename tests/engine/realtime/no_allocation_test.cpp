// The audio thread allocates nothing: Process, with every kind of MIDI event it dispatches
// (including a program change, which selects and applies a stored program), makes no call to
// the global allocation functions; nor does queueing a flood of events far beyond the queue's
// size (hosts send events on the audio thread), nor rendering a long block in pieces.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"
#include "tools/vsthost/AllocationCounter.h"

using vsthost::allocation::Scope;

namespace {
void ProcessAllocatesNothingAt(float rate) {
  TestEngine engine;
  engine.record = false;  // recording would allocate on the audio thread
  engine.SetSampleRate(rate);
  const MidiEvent events[] = {
      {0x90, 60, 100, 0},  {0x90, 64, 90, 10},   {0xB0, 1, 80, 20},   {0xB0, 2, 70, 30},   {0xD0, 50, 0, 40},
      {0xE0, 0, 0x30, 50}, {0xB0, 64, 127, 60},  {0x80, 64, 0, 70},   {0x80, 60, 0, 80},   {0xB0, 64, 0, 90},
      {0xC0, 7, 0, 100},   {0x90, 48, 127, 110}, {0xB0, 74, 64, 120}, {0xB0, 120, 0, 130}, {0x90, 50, 1, 140},
      {0xB0, 123, 0, 150}, {0xC0, 99, 0, 160},   {0xC0, 120, 0, 170}, {0xA0, 1, 2, 180},   {0xF8, 0, 0, 190},
  };
  for (const MidiEvent& ev : events) ASSERT_TRUE(engine.AddMidiEvent(ev));
  std::vector<float> left(512), right(512);
  float* out[2] = {left.data(), right.data()};
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  uint64_t allocations = 0;
  {
    Scope scope;
    for (int block = 0; block < 8; ++block) engine.Process(nullptr, out, 512);
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetCurrentPreset(), 99);  // the last program change below 100 was selected
}

TEST(RealtimeTest, ProcessAllocatesNothing) {
  // At an ordinary rate and at rates the engine renders at a multiple of and decimates.
  for (float rate : {44100.0f, 8000.0f, 1.0f}) {
    SCOPED_TRACE(rate);
    ProcessAllocatesNothingAt(rate);
  }
}

TEST(RealtimeTest, AFloodOfEventsAllocatesNothing) {
  TestEngine engine;
  engine.record = false;
  std::vector<float> left(512), right(512);
  float* out[2] = {left.data(), right.data()};
  ASSERT_TRUE(vsthost::allocation::CountsThisThread());
  uint64_t allocations = 0;
  {
    Scope scope;
    for (int i = 0; i < 10000; ++i) {
      const int32 offset = i * 4095 / 10000;
      engine.AddMidiEvent(MidiEvent{static_cast<uint8>(i % 2 == 0 ? 0x90 : 0x80),
                                    static_cast<uint8>(40 + (i / 2) % 30), 100, offset});
      engine.AddMidiEvent(MidiEvent{0xB0, static_cast<uint8>(i % 100), static_cast<uint8>(i % 128), offset});
      if (i % 1000 == 0) engine.AddMidiEvent(MidiEvent{0xC0, static_cast<uint8>(i / 1000), 0, offset});
    }
    for (int start = 0; start < 4096; start += 512) engine.ProcessPiece(out, start, 512, 4096);
    allocations = scope.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetCurrentPreset(), 9);
}
}  // namespace
