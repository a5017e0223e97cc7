// Drives one engine with a sequence of five-byte commands: queue a MIDI event, set an engine
// parameter, select a program, change the sample rate, or render a block. Every rendered sample
// must be finite.
//
// A twin engine gets the same commands, each block's events between floods that fill its queue
// (ignored clock messages before, a controller that changes nothing behind), so its controllers
// are coalesced and its oldest events applied early. After every block both must hold the same
// parameters, edit buffer and program, and a host would read the same values (its own last
// value of each parameter, or the engine's last report since); while every block's events have
// shared one offset (so they take effect at one moment), the same samples too. With the first
// byte's top bit set, every event is queued at the offset of its block's first event.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/parameter.h"
#include "engine/preset.h"
#include "tests/support/TestEngine.h"

namespace {
constexpr int kFlood = 1100;  // more than the queue holds

void Render(TestEngine& engine, int frames, std::vector<float>& left, std::vector<float>& right) {
  std::fill(left.begin(), left.begin() + frames, 0.0f);
  std::fill(right.begin(), right.begin() + frames, 0.0f);
  float* out[2] = {left.data(), right.data()};
  engine.Process(nullptr, out, frames);
  for (int i = 0; i < frames; ++i)
    if (!std::isfinite(left[i]) || left[i] != right[i]) std::abort();
}

// What a host reads of every parameter: its own last value or the engine's last report since.
using HOST_VIEW = std::array<float, kParameterCount>;

void TakeReports(TestEngine& engine, HOST_VIEW& view) {
  for (const auto& [id, value] : engine.reports)
    if (id >= 0 && id < kParameterCount) view[static_cast<size_t>(id)] = value;
  engine.reports.clear();
}

void CheckSameState(TestEngine& a, TestEngine& b) {
  for (int id = 0; id < kParameterCount; ++id) {
    const PARAMETER* pa = a.GetParameterManager().Get(id);
    const PARAMETER* pb = b.GetParameterManager().Get(id);
    if ((pa == nullptr) != (pb == nullptr)) std::abort();
    if (pa == nullptr) continue;
    const float va = pa->GetValue(), vb = pb->GetValue();
    if (std::memcmp(&va, &vb, sizeof va) != 0) std::abort();
  }
  if (std::memcmp(a.Presets().GetEditBuffer(), b.Presets().GetEditBuffer(), PRESET_MANAGER::kPresetSize) != 0)
    std::abort();
  if (a.GetCurrentPreset() != b.GetCurrentPreset()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<float> left(1024), right(1024), twinLeft(1024), twinRight(1024);
  TestEngine engine, twin;
  // The host starts from the values of the program selected at construction.
  HOST_VIEW view{};
  for (int id = 0; id < kParameterCount; ++id)
    view[static_cast<size_t>(id)] = engine.GetParameterManager().GetValue(id);
  HOST_VIEW twinView = view;
  TakeReports(engine, view);
  TakeReports(twin, twinView);
  constexpr float kRates[] = {44100.0f,  48000.0f, 96000.0f, 22050.0f, 8000.0f,
                              192000.0f, 0.0f,     -1.0f,    NAN,      INFINITY};
  bool flooded = false;  // the twin's flood for the coming block is queued
  // With the first byte's top bit set, every event takes the offset of its block's first event.
  const bool oneOffset = size > 0 && (data[0] & 0x80) != 0;
  bool oneMoment = true;    // every block so far took its events at one moment
  bool haveOffset = false;  // the coming block has events, at `offset`
  int32 offset = 0;
  const auto render = [&](int frames) {
    // Behind the block's events, a controller that changes nothing fills the queue again while
    // they are in it, so they are coalesced too.
    for (int i = 0; flooded && i < kFlood; ++i)
      twin.AddMidiEvent(MidiEvent{0xB0, 3, static_cast<uint8>(i % 128), 0});
    Render(engine, frames, left, right);
    Render(twin, frames, twinLeft, twinRight);
    CheckSameState(engine, twin);
    TakeReports(engine, view);
    TakeReports(twin, twinView);
    if (std::memcmp(view.data(), twinView.data(), sizeof view) != 0) std::abort();
    if (oneMoment && !std::equal(left.begin(), left.begin() + frames, twinLeft.begin())) std::abort();
    flooded = false;
    haveOffset = false;
  };
  for (size_t at = 0; at + 5 <= size && at < 5 * 400; at += 5) {
    const uint8_t op = data[at] % 8;
    const uint8_t a = data[at + 1], b = data[at + 2], c = data[at + 3], d = data[at + 4];
    switch (op) {
      case 0:
      case 1:
      case 2: {
        MidiEvent event{static_cast<uint8>(a | 0x80), b, c, static_cast<int32>(d) * 4 - 128};
        if (oneOffset && haveOffset) event.mOffset = offset;
        if (!flooded) {
          for (int i = 0; i < kFlood; ++i) twin.AddMidiEvent(MidiEvent{0xF8, 0, 0, 0});
          flooded = true;
        }
        if (haveOffset && event.mOffset != offset) oneMoment = false;
        haveOffset = true;
        offset = event.mOffset;
        engine.AddMidiEvent(event);
        twin.AddMidiEvent(event);
        break;
      }
      case 3: {
        // With d's top bit set, a value between two stored bytes.
        const float value = (d & 0x80) != 0
                                ? (static_cast<float>(b) + static_cast<float>(c) / 256.0f) / 256.0f
                                : static_cast<float>(b) / 255.0f;
        const int id = a % 56;
        engine.SetParameter(id, value);
        twin.SetParameter(id, value);
        TakeReports(engine, view);
        TakeReports(twin, twinView);
        if (id < kParameterCount) view[static_cast<size_t>(id)] = twinView[static_cast<size_t>(id)] = value;
        break;
      }
      case 4:
        engine.SetPreset(static_cast<int8_t>(a));
        twin.SetPreset(static_cast<int8_t>(a));
        break;
      case 5:
        engine.SetSampleRate(kRates[a % 10]);
        twin.SetSampleRate(kRates[a % 10]);
        break;
      default:
        render((a % 5) * 200 + b % 64);
        break;
    }
  }
  render(512);
  return 0;
}
