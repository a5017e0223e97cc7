#include "engine/rate_tables.h"

#include "engine/filter_section.h"
#include "engine/int_osc.h"

std::unique_ptr<const RATE_TABLES> RATE_TABLES::Create(float sampleRate) {
  auto tables = std::make_unique<RATE_TABLES>();
  tables->sampleRate = sampleRate;
  OSCILLATOR::InitialiseWaveTables(tables->IncrementTable, sampleRate);
  FILTER_SECTION::SetupCutoffTable(tables->CutoffTable, sampleRate);
  return tables;
}

const RATE_TABLES& RATE_TABLES::Default() {
  // Built once, on first use, and never freed: objects torn down late in the process may still
  // point at it.
  static const RATE_TABLES* const tables = Create(44100.0f).release();
  return *tables;
}
