// Per-sample cost of the engine's DSP blocks on their own: oscillators, filters and one voice's
// chain (two oscillators, a filter and the amplitude smoothing) without the voice manager.
#include <benchmark/benchmark.h>

#include "tests/support/DspChain.h"

namespace {
// Samples per benchmark iteration. The counters multiply by it, so the figures stay per sample if
// it changes.
constexpr int kBlock = 64;

// A bass note at 44.1 kHz: both oscillators on one wave, oscillator 2 detuned.
struct BassChain : DspChain {
  explicit BassChain(uint8_t wave, FILTER_SECTION::FILTER_TYPE type) {
    for (OSCILLATOR* o : {&osc1, &osc2}) {
      o->SetWaveType(wave);
      o->SetNote(45);
      o->_CalculateStaticTuning();
    }
    // Set after the loop has tuned both oscillators, so the tuning of oscillator 2 is calculated a
    // second time with the detune in place.
    osc2.SetDetune(7);
    osc2._CalculateStaticTuning();
    filter.SetFilterType(type);
    filter.SetCutoff(0.6f);
    filter.SetResonance(0.5f);
    filter.StartNote(45, true);
    // The envelope runs at control rate: BM_VoiceChain calls Calculate once per 16 samples, so its
    // rate is 44100 / 16 = 2756.25 Hz. Change this divisor together with the mask in that loop.
    ampEnv.SetSampleRate(44100.0f / 16.0f);
    ampEnv.SetSustainLevel(0.8f);
    ampEnv.Start();
  }
};

void BM_Oscillator(benchmark::State& state) {
  // The filter type only satisfies the constructor; the loop runs osc1 alone.
  BassChain c(static_cast<uint8_t>(state.range(0)), FILTER_SECTION::k12dB);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kBlock; ++i) sum += c.osc1.Calculate();
    benchmark::DoNotOptimize(sum);
  }
  // Inverted rate: elapsed time divided by samples. 1,000,000 iterations are 64,000,000 samples,
  // so 0.32 s gives 5 ns each.
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Oscillator)->Arg(OSCILLATOR::kSawtooth)->Arg(OSCILLATOR::kSquare);

void BM_Filter(benchmark::State& state) {
  BassChain c(OSCILLATOR::kSawtooth, static_cast<FILTER_SECTION::FILTER_TYPE>(state.range(0)));
  float x = 0.3f;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      // The input takes the sign opposite to the last output, so each call depends on the one
      // before and the signal keeps moving. The first input is -0.5, as x starts at 0.3.
      x = c.filter.Process(x > 0.0f ? -0.5f : 0.5f);
    }
    benchmark::DoNotOptimize(x);
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Filter)->Arg(FILTER_SECTION::k12dB)->Arg(FILTER_SECTION::k24dB);

// One voice's per-sample work in the order the voice loop runs it.
void BM_VoiceChain(benchmark::State& state) {
  BassChain c(static_cast<uint8_t>(state.range(0)), static_cast<FILTER_SECTION::FILTER_TYPE>(state.range(1)));
  int counter = 0;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < kBlock; ++i) {
      // True at counter 0, 16, 32 and 48, so four control updates per block, the first before any
      // sample is filtered.
      if ((counter++ & 15) == 0) {
        c.filter.UpdateCutoff();
        // The result is dropped: the LFO adds its cost here but modulates nothing.
        c.lfo1.Calculate();
        c.ampEnv.Calculate();
      }
      const float o1 = c.osc1.Calculate();
      const float o2 = c.osc2.Calculate();
      const float y = c.filter.Process(o1 * 0.7071f + o2 * 0.7071f);
      sum += y * c.ampEnv.Smooth();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments are the wave of both oscillators, then the filter type.
BENCHMARK(BM_VoiceChain)
    ->Args({OSCILLATOR::kSawtooth, FILTER_SECTION::k24dB})
    ->Args({OSCILLATOR::kSquare, FILTER_SECTION::k24dB})
    ->Args({OSCILLATOR::kSawtooth, FILTER_SECTION::k12dB});
}  // namespace
