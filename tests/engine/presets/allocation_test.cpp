// A MIDI program change runs on the audio thread: selecting the program must not allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/presets/test_engine.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

// A counting replacement of the global allocation functions (malloc and free underneath).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(AudioThread, ProgramChangeAndControllersDoNotAllocate) {
  TestEngine e;
  e.reports.reserve(1024);
  float l[256] = {}, r[256] = {};
  float* out[2] = {l, r};
  e.AddMidiEvent(MidiEvent{0x90, 48, 100, 0});
  e.Process(nullptr, out, 256);
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xC0, 33, 0, 10}));
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xB0, 105, 20, 20}));
  ASSERT_TRUE(e.AddMidiEvent(MidiEvent{0xB0, 29, 90, 30}));
  // The counter sees allocations made while it counts.
  gAllocations = 0;
  gCounting = true;
  int* volatile probe = new int(3);
  delete probe;
  gCounting = false;
  ASSERT_EQ(gAllocations.load(), 1);

  gAllocations = 0;
  gCounting = true;
  e.Process(nullptr, out, 256);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(e.GetCurrentPreset(), 33);
  EXPECT_EQ(e.Presets().GetEditBuffer()[9], (255 * 20) / 127);
}

}  // namespace
