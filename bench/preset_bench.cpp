// Program selection (what a MIDI program change does on the audio thread) and a state-block
// round trip (what a host's save and restore of the project does).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"
#include "engine/preset.h"

namespace {

void BM_SelectProgram(benchmark::State& state) {
  TestEngine engine;
  engine.record = false;
  int program = 0;
  for (auto _ : state) {
    engine.SetPreset(program);
    program = (program + 37) % 100;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectProgram);

void BM_StateRoundTrip(benchmark::State& state) {
  TestEngine engine;
  engine.record = false;
  PRESET_MANAGER& presets = *engine.GetPresetManager();
  std::vector<unsigned char> copy(PRESET_MANAGER::kStateSize);
  for (auto _ : state) {
    unsigned int size = 0;
    const unsigned char* block = presets.WriteStateInfoBuffer(&size);
    copy.assign(block, block + size);
    benchmark::DoNotOptimize(presets.ReadStateInfoBuffer(copy.data(), size));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PRESET_MANAGER::kStateSize));
}
BENCHMARK(BM_StateRoundTrip);

}  // namespace
