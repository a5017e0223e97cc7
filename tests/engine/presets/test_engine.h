// An engine with the plug-in's callbacks recorded, for the parameter, preset and patch-file tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/preset.h"

class TestEngine : public Thrummel {
 public:
  ~TestEngine() = default;

  void OnParamChange(int id, float value) override { reports.emplace_back(id, value); }
  void OnImportPreset(const char* status) override { importStatus.push_back(status); }
  void OnExportPreset(bool ok) override { exports.push_back(ok); }
  bool AlwaysWriteToMemory() override { return alwaysWrite; }
  double GetTempoFromHost() override { return 120.0; }
  double GetBeatPosition() override { return 0.0; }
  bool IsHostPlaying() override { return false; }

  PRESET_MANAGER& Presets() { return *GetPresetManager(); }
  std::vector<int> ReportedIds() const {
    std::vector<int> ids;
    for (const auto& r : reports) ids.push_back(r.first);
    return ids;
  }

  std::vector<std::pair<int, float>> reports;
  std::vector<std::string> importStatus;
  std::vector<bool> exports;
  bool alwaysWrite = false;
};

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
