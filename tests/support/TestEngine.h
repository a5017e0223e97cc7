#pragma once
// The engine as the tests, benchmarks and fuzz targets drive it: a fixed tempo of 120 bpm, the
// transport stopped, and the plug-in's callbacks recorded when asked to.
//
// Threads: the recording callbacks push into vectors, so they allocate; a test that checks that
// the audio thread allocates nothing keeps `record` false.
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/preset.h"

class TestEngine : public Thrummel {
 public:
  TestEngine() = default;
  ~TestEngine() override;

  void OnParamChange(int id, float value) override;
  void OnImportPreset(const char* status) override;
  void OnExportPreset(bool ok) override;
  bool AlwaysWriteToMemory() override { return alwaysWrite; }
  double GetTempoFromHost() override { return 120.0; }
  double GetBeatPosition() override { return 0.0; }
  bool IsHostPlaying() override { return false; }

  PRESET_MANAGER& Presets() { return *GetPresetManager(); }
  // The identifiers of the recorded parameter reports, in order.
  std::vector<int> ReportedIds() const;

  bool record = true;
  bool alwaysWrite = false;
  std::vector<std::pair<int, float>> reports;  // parameter changes the engine reported
  std::vector<std::string> importStatus;       // the import result texts
  std::vector<bool> exports;                   // the export results
};
