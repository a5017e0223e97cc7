// The whole plug-in as a host runs it, through the stereo plug-in file loaded with dlopen:
// - BM_PluginProcess/<frames>: one processReplacing call of a host block of 64, 512 or 4096
//   frames with one held voice (wrapper, instance mutex, engine, conversion); ns_per_sample is
//   the time per output frame. The instance's deferred start-up (half a second after it is built,
//   on the UI loop) selects program 0 and ends every note, so the set-up waits for it, then holds
//   the note, and refuses to measure a block that renders silence.
// - BM_PluginTimeToFirstBlock: VSTPluginMain, effOpen, sample rate, block size, resume and the
//   first 512-frame block of a new instance.
// The file is loaded from the build tree when its resources were built beside it, else from a
// copy beside a stand-in resource folder. Preferences go to a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Eventually.h"
#include "tests/support/PluginFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThrummelComponent.h"

namespace {

struct LoadedPlugin {
  TempFolder tmp;
  PluginMain main = nullptr;
  LoadedPlugin() {
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    std::string file = STEREO_PLUGIN;
    const std::filesystem::path built(file);
    if (!std::filesystem::exists(built.parent_path() /
                                 "ThrummelStereo.component/Contents/Resources/Thrummel.xml")) {
      file = tmp / "ThrummelStereo.so";
      std::filesystem::copy_file(STEREO_PLUGIN, file);
      component::Write(tmp.Path(), "ThrummelStereo");
    }
    std::string error;
    main = LoadPluginMain(file, error);
  }
};

LoadedPlugin& Plugin() {
  static LoadedPlugin plugin;
  return plugin;
}

constexpr int kProbeParam = 16;  // filter cutoff: the host change that shows the start-up has run

// Waits until the instance's deferred start-up has run: only from then on does a host change
// reach the engine, which the state chunk then shows. The probed parameter is set back after.
bool WaitForStartUp(AEffect* e) {
  const float original = e->getParameter(e, kProbeParam);
  float value = 0.1f;
  const bool started = EventuallyTrue([&] {
    e->setParameter(e, kProbeParam, value);
    const std::vector<uint8_t> before = GetChunk(e);
    value = value < 0.5f ? 0.9f : 0.1f;
    e->setParameter(e, kProbeParam, value);
    return GetChunk(e) != before;
  });
  e->setParameter(e, kProbeParam, original);
  return started;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  return peak;
}

void BM_PluginProcess(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  AEffect* e = Plugin().main ? Plugin().main(RecordingHost::Callback) : nullptr;
  if (!e) {
    state.SkipWithError("the plug-in file does not load");
    return;
  }
  OpenEffect(e, 44100.0f, frames);
  std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
  float* outs[2] = {l.data(), r.data()};
  if (!WaitForStartUp(e)) {
    Dispatch(e, effClose);
    state.SkipWithError("the instance's start-up did not run");
    return;
  }
  SendMidi(e, {{0x90, 45, 100}}, {0});
  e->processReplacing(e, nullptr, outs, frames);
  e->processReplacing(e, nullptr, outs, frames);
  constexpr float kSilence = 1e-4f;  // -80 dB
  if (Peak(l) < kSilence) {
    Dispatch(e, effClose);
    state.SkipWithError("the held note renders silence");
    return;
  }
  for (auto _ : state) {
    e->processReplacing(e, nullptr, outs, frames);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  if (Peak(l) < kSilence) state.SkipWithError("the held note fell silent while measured");
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations() * frames),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  Dispatch(e, effClose);
}
BENCHMARK(BM_PluginProcess)->Arg(64)->Arg(512)->Arg(4096);

void BM_PluginTimeToFirstBlock(benchmark::State& state) {
  if (!Plugin().main) {
    state.SkipWithError("the plug-in file does not load");
    return;
  }
  std::vector<float> l(512), r(512);
  float* outs[2] = {l.data(), r.data()};
  for (auto _ : state) {
    AEffect* e = Plugin().main(RecordingHost::Callback);
    if (!e) {
      state.SkipWithError("no instance");
      return;
    }
    OpenEffect(e);
    e->processReplacing(e, nullptr, outs, 512);
    benchmark::DoNotOptimize(l.data());
    state.PauseTiming();
    Dispatch(e, effClose);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PluginTimeToFirstBlock)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
