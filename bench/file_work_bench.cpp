// BM_BlockWhileFileWork/<work>: the longest of 2000 64-frame blocks (1.45 ms of audio each at
// 44.1 kHz), asked for at that pace through processReplacing of an in-process instance with one
// note held, while other threads do the file work that a host and the editor cause:
//   0: none; 1: a host thread toggles parameter 56 (a preference, written to the preference
//   store) every 2 ms; 2: the import button imports a patch file every 2 ms; 3: both.
// Counters: worst_block_us (the longest block), mean_block_us, and the longest setParameter call
// and import (worst_set_param_us, worst_import_us). The figures include whatever else the machine
// runs meanwhile: compare them run against run on one machine. The instance's start-up runs
// on the process UI loop first; preferences and patch files live in a temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/preset.h"
#include "instrument/FileButtons.h"
#include "instrument/Thrumplug.h"
#include "platform/PreferenceStore.h"
#include "tests/support/PluginFile.h"
#include "tests/support/PluginFile.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThrummelComponent.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IPlugResources.h"

namespace {

constexpr int kFrames = 64;
constexpr int kPreferenceParam = 56;  // "Always write to memory"
constexpr int kWarmUpBlocks = 3000;
constexpr int kMeasuredBlocks = 2000;  // 2.9 s of audio

double MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the largest value stored (one writer).
void KeepWorst(std::atomic<double>& worst, double us) {
  if (us > worst.load(std::memory_order_relaxed)) worst.store(us, std::memory_order_relaxed);
}

ImportButton* FindImportButton(Thrumplug* plug) {
  IGraphics* g = plug->GetGUI();
  for (int i = 0; g && i < g->NControls(); ++i)
    if (auto* b = dynamic_cast<ImportButton*>(g->GetControl(i))) return b;
  return nullptr;
}

void BM_BlockWhileFileWork(benchmark::State& state) {
  const int work = static_cast<int>(state.range(0));
  TempFolder tmp;
  PreferenceStore::SetFolderForTesting(tmp / "config");
  ComponentOptions options;
  options.extraControls =
      "<control class=\"ImportButton\" x=\"806\" y=\"180\">"
      "<resource fn=\"led_midi.png\" stacks=\"2\" stack_direction=\"Vertical\"/>"
      "<param_binding id=\"53\"/></control>";
  component::Write(tmp.Path(), "ThrummelStereo", options);
  IPlugInstanceInfo info;
  info.mVSTHostCallback = RecordingHost::Callback;
  auto* plug = new Thrumplug(
      info, new IPlugResources(tmp.Path().c_str(), "ThrummelStereo.component", "Thrummel.xml"), kStereoBuild);
  AEffect* e = plug->GetAEffect();
  OpenEffect(e, 44100.0f, kFrames);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the deferred start-up
  const std::string patch = tmp / "patch.mid";
  plug->GetPresetManager()->ExportPreset(patch.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  ImportButton* import = FindImportButton(plug);
  if (!import) {
    state.SkipWithError("no import button");
    Dispatch(e, effClose);
    return;
  }
  std::vector<float> l(kFrames), r(kFrames);
  float* outs[2] = {l.data(), r.data()};
  SendMidi(e, {{0x90, 45, 100}}, {0});
  // Warm-up: each kind of work once, and a few seconds of audio, so that one-off costs (tables
  // built on first use) stay out of the figures.
  import->ImportFile(patch.c_str());
  e->setParameter(e, kPreferenceParam, 1.0f);
  e->setParameter(e, kPreferenceParam, 0.0f);
  for (int i = 0; i < kWarmUpBlocks; ++i) e->processReplacing(e, nullptr, outs, kFrames);

  std::atomic<bool> stop{false};
  std::atomic<double> worstSet{0.0}, worstImport{0.0};
  std::vector<std::thread> workers;
  if (work & 1)
    workers.emplace_back([&] {
      for (int i = 0; !stop; ++i) {
        const auto start = std::chrono::steady_clock::now();
        e->setParameter(e, kPreferenceParam, (i % 2) ? 1.0f : 0.0f);
        KeepWorst(worstSet, MicrosSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  if (work & 2)
    workers.emplace_back([&] {
      while (!stop) {
        const auto start = std::chrono::steady_clock::now();
        import->ImportFile(patch.c_str());
        KeepWorst(worstImport, MicrosSince(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });

  // Blocks come at the pace of the audio they make, as a host's audio thread asks for them.
  const auto period = std::chrono::nanoseconds(1'000'000'000LL * kFrames / 44100);
  auto due = std::chrono::steady_clock::now();
  double worst = 0.0, total = 0.0;
  for (auto _ : state) {
    std::this_thread::sleep_until(due);
    due += period;
    const auto start = std::chrono::steady_clock::now();
    e->processReplacing(e, nullptr, outs, kFrames);
    const double us = MicrosSince(start);
    worst = std::max(worst, us);
    total += us;
    benchmark::DoNotOptimize(l.data());
  }
  stop = true;
  for (std::thread& t : workers) t.join();
  state.counters["worst_block_us"] = worst;
  state.counters["worst_set_param_us"] = worstSet.load();
  state.counters["worst_import_us"] = worstImport.load();
  state.counters["mean_block_us"] =
      state.iterations() ? total / static_cast<double>(state.iterations()) : 0.0;
  Dispatch(e, effClose);
  PreferenceStore::SetFolderForTesting("");
}
BENCHMARK(BM_BlockWhileFileWork)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(kMeasuredBlocks)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
