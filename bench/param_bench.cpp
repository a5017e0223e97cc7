// Plain <-> normalised conversions of IParam over every value law.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "wdl/IPlug/IParam.h"

namespace {
// One benchmark case: a value law and the plain range it is measured over.
struct LawSetup {
  EParamLaw law;
  double min, max;
};

// Ranges inside each law's domain (positive bounds for the logarithmic laws).
const LawSetup kLaws[] = {
    {kParamLawDefault, 0.0, 127.0}, {kParamLawLinear, -64.0, 63.0},     {kParamLawLog, 20.0, 20000.0},
    {kParamLawLog2, 1.0, 1024.0},   {kParamLawLog10, 0.1, 1000.0},      {kParamLawExp, 0.0, 10.0},
    {kParamLawPower2, 0.0, 10.0},   {kParamLawPower10, 0.0, 3.0},       {kParamLawDiscrete, 0.0, 5.0},
    {kParamLawCustom, 0.0, 1.0},    {kParamLawSquare, 0.0, 100.0},      {kParamLawDB, -60.0, 6.0},
    {kParamLawStandard, 0.0, 1.0},  {kParamLawRoundedInt, -24.0, 24.0},
};

// The benchmark argument is an index into kLaws, not the law's own number, which appears as the
// label.
void BM_ParamNormalize(benchmark::State& state) {
  const LawSetup& s = kLaws[state.range(0)];
  IParam p;
  p.InitDouble("p", s.min, s.min, s.max, 0.01);
  p.SetParamLaw(s.law);
  std::vector<double> plains(256), norms(256);
  for (int i = 0; i < 256; ++i) {
    // Dividing by 255 makes the 256 points include both ends, 0 and 1. Plain values are spaced
    // evenly whatever the law: from 20 to 20000, the second is about 98.35.
    norms[static_cast<size_t>(i)] = i / 255.0;
    plains[static_cast<size_t>(i)] = s.min + (s.max - s.min) * i / 255.0;
  }
  for (auto _ : state) {
    double acc = 0.0;
    for (int i = 0; i < 256; ++i) {
      acc += p.GetNormalized(plains[static_cast<size_t>(i)]);
      acc += p.GetPlain(norms[static_cast<size_t>(i)]);
    }
    benchmark::DoNotOptimize(acc);
  }
  // 256 points, each converted in both directions, make 512 conversions.
  state.SetItemsProcessed(state.iterations() * 512);
  state.SetLabel(std::to_string(static_cast<int>(s.law)));
}
// DenseRange includes its upper bound, hence the minus one: 14 table rows give arguments 0 to 13.
BENCHMARK(BM_ParamNormalize)->DenseRange(0, static_cast<int>(std::size(kLaws)) - 1);
}  // namespace
