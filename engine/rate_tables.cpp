#include "engine/rate_tables.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <vector>

#include "engine/filter_section.h"
#include "engine/int_osc.h"

namespace {
constexpr float kLowestCutoffRate = 22050.0f;
}  // namespace

std::unique_ptr<const RATE_TABLES> RATE_TABLES::Create(float sampleRate) {
  auto tables = std::make_unique<RATE_TABLES>();
  tables->sampleRate = sampleRate;
  OSCILLATOR::InitialiseWaveTables(tables->IncrementTable, sampleRate);
  // Below 22.05 kHz the filters' coefficients would leave the range where the filters are stable
  // and their level bounded: the cutoff table is that of 22.05 kHz there (the engine renders
  // that low only far below any ordinary host rate).
  FILTER_SECTION::SetupCutoffTable(tables->CutoffTable, std::max(sampleRate, kLowestCutoffRate));
  return tables;
}

const RATE_TABLES& RATE_TABLES::Default() {
  // Built once, on first use, and never freed: objects torn down late in the process may still
  // point at it.
  static const RATE_TABLES* const tables = Create(44100.0f).release();
  return *tables;
}

std::shared_ptr<const RATE_TABLES> RATE_TABLES::Shared(float sampleRate) {
  struct ENTRY {
    uint32_t rateBits;  // rates compare by their bits: -0, NaN and the like never reach here
    std::weak_ptr<const RATE_TABLES> tables;
  };
  static std::mutex lock;
  static std::vector<ENTRY> registry;
  const uint32_t bits = std::bit_cast<uint32_t>(sampleRate);
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<const RATE_TABLES> found;
  // Entries of sets nobody holds any more go; a live set for the rate is handed out.
  for (std::size_t i = 0; i < registry.size();) {
    std::shared_ptr<const RATE_TABLES> held = registry[i].tables.lock();
    if (held == nullptr) {
      registry[i] = registry.back();
      registry.pop_back();
      continue;
    }
    if (registry[i].rateBits == bits) found = std::move(held);
    ++i;
  }
  if (found != nullptr) return found;
  std::shared_ptr<const RATE_TABLES> tables = Create(sampleRate);
  registry.push_back(ENTRY{bits, tables});
  return tables;
}
