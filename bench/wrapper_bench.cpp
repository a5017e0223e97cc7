// The VST wrapper's own cost per block: one 512-frame processReplacing call through the effect
// record with an empty plug-in (no inputs, two outputs, the base render that silences them), as a
// host makes it: instance mutex, MIDI request to the host, buffer attachment, the single-precision
// conversion through the scratch buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "wdl/IPlug/IPlugVST.h"

namespace {
VstIntPtr QuietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

void BM_WrapperProcess(benchmark::State& state) {
  IPlugInstanceInfo info;
  info.mVSTHostCallback = &QuietHost;
  auto* plug = new IPlugVST(info, new IPlugResources(nullptr, nullptr, nullptr), 0, "0-2+0", 0, "Empty",
                            "Empty", "Thrummel", "", "", 0x0100, 0x456d7074, 0x54687274, IPlugGUID(), 0, true,
                            true, "Instrument", false);
  AEffect* e = plug->GetAEffect();
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<float> l(512), r(512);
  float* outs[2] = {l.data(), r.data()};
  float* ins[1] = {nullptr};
  for (auto _ : state) {
    e->processReplacing(e, ins, outs, 512);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 512);
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_WrapperProcess);
}  // namespace
