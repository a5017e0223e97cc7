// BM_EngineRender/<sounding voices>/<sample rate>: the engine rendering 512-sample blocks with a
// two-oscillator (sawtooth + pulse), 24 dB patch. One voice: a held note. Several voices: that
// many voices in their release tails (long release, restarted every 3 seconds of audio, outside
// the timing), as round-robin voices are after detached notes. Counter ns_per_sample:
// nanoseconds per output sample, timed around Process.
// BM_EngineIdle/<sample rate>: the same engine with no voice sounding (every envelope finished).
// BM_EngineFlood/<kind>: 10,000 events queued at once (the queue holds 1,024, so a full queue
// makes room on the producer's thread), then one 512-sample block; the time of both. Kinds:
// 0 the modulation wheel and breath alternating (coalesced), 1 cutoff and resonance of the
// hardware controller map alternating (applied in order), 2 note-offs (applied in order).
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"

namespace {
// The lightest sound: oscillator 1's sawtooth alone into the 12 dB filter.
void SetUpLightPatch(Thrummel& engine) {
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  engine.SetTargetGain(0.25f);
  vm.SetOscillatorWaveform(0, 0);
  vm.SetOscillatorLevel(0, 0.0f);
  vm.SetFilterSlope(0.0f);
  vm.SetFilterCutoff(0.6f);
  vm.SetAmpEnvAttackRate(0.004f);
  vm.SetAmpEnvSustainLevel(1.0f);
}

void SetUpPatch(Thrummel& engine) {
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  engine.SetTargetGain(0.25f);
  vm.SetOscillatorWaveform(1, 1);
  vm.SetOscillatorPulseWidth(1, 0.3f);
  vm.SetOscillatorOctave(1, -1);
  vm.SetOscillatorCents(1, 7);
  vm.SetOscillatorLevel(0, 0.5f);
  vm.SetFilterSlope(1.0f);
  vm.SetFilterCutoff(0.6f);
  vm.SetFilterResonance(0.5f);
  vm.SetFilterEnvelopeDepth(0.3f);
  vm.SetModEnvAttackRate(0.01f);
  vm.SetModEnvDecayRate(0.5f);
  vm.SetModEnvSustainLevel(0.3f);
  vm.SetModEnvReleaseRate(0.5f);
  vm.SetAmpEnvAttackRate(0.004f);
  vm.SetAmpEnvDecayRate(1.0f);
  vm.SetAmpEnvSustainLevel(1.0f);
  vm.SetAmpEnvReleaseRate(11.0f);
  vm.SetLfoSpeed(0, 5.0f);
  vm.SetOscillatorLfo1Depth(0, 0.02f);
}

int SoundingVoices(Thrummel& engine) {
  int n = 0;
  for (int i = 0; i < VOICE_MANAGER::kVoiceCount; ++i)
    n += engine.GetVoiceManager().GetVoice(i).IsSilent() ? 0 : 1;
  return n;
}

void Render(benchmark::State& state, void (*setUp)(Thrummel&)) {
  const int voices = static_cast<int>(state.range(0));
  const float rate = static_cast<float>(state.range(1));
  constexpr int kBlock = 512;
  TestEngine engine;
  engine.record = false;  // no allocation inside the timing
  engine.SetSampleRate(rate);
  setUp(engine);
  std::vector<float> left(kBlock), right(kBlock);
  float* out[2] = {left.data(), right.data()};
  if (voices == 1) engine.AddMidiEvent(MidiEvent{0x90, 48, 100, 0});
  // Voice starts and releases as the note manager makes them; single-threaded, so no lock.
  auto startTails = [&] {
    VOICE_MANAGER& vm = engine.GetVoiceManager();
    if (voices <= 1) return;
    for (int k = 0; k < voices; ++k) vm.GetVoice(k).NoteOn(static_cast<uint8>(36 + 5 * k), 100);
    engine.Process(nullptr, out, kBlock);  // through the attack
    for (int k = 0; k < voices; ++k) vm.GetVoice(k).NoteOff(vm.GetVoice(k).GetNoteNumber());
  };
  startTails();
  for (int warm = 0; warm < 16; ++warm) engine.Process(nullptr, out, kBlock);
  int minSounding = VOICE_MANAGER::kVoiceCount;
  double renderNs = 0.0;  // time inside Process only
  long iteration = 0;
  for (auto _ : state) {
    if (++iteration % 256 == 0) {
      state.PauseTiming();
      startTails();
      state.ResumeTiming();
    }
    std::fill(left.begin(), left.end(), 0.0f);  // the caller clears; not part of the timing
    std::fill(right.begin(), right.end(), 0.0f);
    const auto start = std::chrono::steady_clock::now();
    engine.Process(nullptr, out, kBlock);
    renderNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
    minSounding = std::min(minSounding, SoundingVoices(engine));
  }
  const double samples = static_cast<double>(state.iterations()) * kBlock;
  state.counters["ns_per_sample"] = renderNs / samples;
  state.counters["min_sounding_voices"] = minSounding;
}

void BM_EngineRender(benchmark::State& state) { Render(state, SetUpPatch); }

// For comparison: one sawtooth oscillator through the 12 dB filter.
void BM_EngineRenderLight(benchmark::State& state) { Render(state, SetUpLightPatch); }

BENCHMARK(BM_EngineRender)->Args({1, 44100})->Args({8, 44100})->Args({1, 96000})->Args({8, 96000});
BENCHMARK(BM_EngineRenderLight)->Args({1, 44100});

// No voice sounding: the engine's fixed cost per sample.
void BM_EngineIdle(benchmark::State& state) { Render(state, SetUpPatch); }
BENCHMARK(BM_EngineIdle)->Args({0, 44100})->Args({0, 96000});

void BM_EngineFlood(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  constexpr int kBlock = 512, kEvents = 10000;
  TestEngine engine;
  engine.record = false;
  SetUpPatch(engine);
  std::vector<float> left(kBlock), right(kBlock);
  float* out[2] = {left.data(), right.data()};
  std::vector<MidiEvent> flood;
  for (int i = 0; i < kEvents; ++i) {
    const auto value = static_cast<uint8>(i % 128);
    switch (kind) {
      case 0:
        flood.push_back(MidiEvent{0xB0, static_cast<uint8>(1 + i % 2), value, i % kBlock});
        break;
      case 1:
        flood.push_back(MidiEvent{0xB0, static_cast<uint8>(105 + i % 2), value, i % kBlock});
        break;
      default:
        flood.push_back(MidiEvent{0x80, static_cast<uint8>(i % 128), 0, i % kBlock});
        break;
    }
  }
  for (auto _ : state) {
    for (const MidiEvent& ev : flood) engine.AddMidiEvent(ev);
    engine.Process(nullptr, out, kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EngineFlood)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}  // namespace
