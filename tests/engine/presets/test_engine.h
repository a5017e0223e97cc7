// Helpers of the parameter, preset and patch-file tests: program bytes and hex texts (the engine
// double with the plug-in's callbacks recorded is the shared one).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/preset.h"
#include "tests/support/TestEngine.h"

// The 34 bytes of a factory program.
inline std::vector<unsigned char> FactoryBytes(int n) {
  const auto* p = PRESET_MANAGER::FactoryPreset.data() + n * PRESET_MANAGER::kPresetSize;
  return {p, p + PRESET_MANAGER::kPresetSize};
}

inline std::vector<unsigned char> Bytes(const unsigned char* p, size_t n) { return {p, p + n}; }

inline std::vector<unsigned char> Hex(const char* text) {
  std::vector<unsigned char> out;
  unsigned value = 0;
  int digits = 0;
  for (const char* c = text; *c; ++c) {
    int d = -1;
    if (*c >= '0' && *c <= '9') d = *c - '0';
    if (*c >= 'A' && *c <= 'F') d = *c - 'A' + 10;
    if (*c >= 'a' && *c <= 'f') d = *c - 'a' + 10;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      out.push_back(static_cast<unsigned char>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}
