#pragma once
// One voice's DSP blocks wired as a voice wires them, without the voice manager: two oscillators
// reading both LFOs, the modulation envelope and a glide offset, a filter reading LFO 1 and the
// modulation envelope, and the amplitude envelope beside them. The DSP tests, benchmarks and fuzz
// target drive the blocks through it; each sets the blocks' parameters itself.
#include <cstdint>

#include "engine/envelope.h"
#include "engine/filter_section.h"
#include "engine/int_env.h"
#include "engine/int_lfo.h"
#include "engine/int_osc.h"
#include "engine/rate_tables.h"

struct DspChain {
  INT_LFO lfo1, lfo2;
  INT_ENV modEnv;
  ENVELOPE ampEnv;
  int32_t glide = 0;  // pitch units * 65536, read by both oscillators every sample
  OSCILLATOR osc1, osc2;
  FILTER_SECTION filter;

  // tables: the rate tables the oscillators and the filter read; null keeps the process-wide
  // 44.1 kHz set. The chain keeps the pointer: the tables must outlive it.
  explicit DspChain(const RATE_TABLES* tables = nullptr) {
    for (OSCILLATOR* o : {&osc1, &osc2}) {
      if (tables) o->SetRateTables(tables);
      o->SetModulationSources(&lfo1, &lfo2, &modEnv, &glide);
    }
    if (tables) filter.SetRateTables(tables);
    filter.SetModulationSources(&lfo1, &modEnv);
  }
  // The blocks point at each other's fields.
  DspChain(const DspChain&) = delete;
  DspChain& operator=(const DspChain&) = delete;
};
