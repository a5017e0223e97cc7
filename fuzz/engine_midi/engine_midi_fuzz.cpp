// Drives one engine with a sequence of five-byte commands: queue a MIDI event, set an engine
// parameter, select a program, change the sample rate, or render a block. Every rendered sample
// must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"

namespace {
void Render(TestEngine& engine, int frames) {
  static std::vector<float> left(1024), right(1024);
  std::fill(left.begin(), left.begin() + frames, 0.0f);
  std::fill(right.begin(), right.begin() + frames, 0.0f);
  float* out[2] = {left.data(), right.data()};
  engine.Process(nullptr, out, frames);
  for (int i = 0; i < frames; ++i)
    if (!std::isfinite(left[i]) || left[i] != right[i]) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestEngine engine;
  engine.record = false;
  constexpr float kRates[] = {44100.0f,  48000.0f, 96000.0f, 22050.0f, 8000.0f,
                              192000.0f, 0.0f,     -1.0f,    NAN,      INFINITY};
  for (size_t at = 0; at + 5 <= size && at < 5 * 400; at += 5) {
    const uint8_t op = data[at] % 8;
    const uint8_t a = data[at + 1], b = data[at + 2], c = data[at + 3], d = data[at + 4];
    switch (op) {
      case 0:
      case 1:
      case 2:
        engine.AddMidiEvent(MidiEvent{static_cast<uint8>(a | 0x80), b, c, static_cast<int32>(d) * 4 - 128});
        break;
      case 3:
        engine.SetParameter(a % 56, static_cast<float>(b) / 255.0f);
        break;
      case 4:
        engine.SetPreset(static_cast<int8_t>(a));
        break;
      case 5:
        engine.SetSampleRate(kRates[a % 10]);
        break;
      default:
        Render(engine, (a % 5) * 200 + b % 64);
        break;
    }
  }
  Render(engine, 512);
  return 0;
}
