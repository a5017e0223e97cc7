// Any bytes, imported as a patch file straight from memory (the file entry reads the file and then
// takes the same road): the import must not hang, crash or read outside its buffers, reports one
// of its two texts, and every program stays a valid 34-byte record with a terminated name.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/preset.h"
#include "tests/support/TestEngine.h"

namespace {

class FuzzEngine : public TestEngine {
 public:
  FuzzEngine() { record = false; }
  void OnImportPreset(const char* status) override {
    if (std::strcmp(status, "Import ok") != 0 && std::strcmp(status, "Invalid File") != 0) __builtin_trap();
  }
};

FuzzEngine& Engine() {
  static FuzzEngine* engine = new FuzzEngine;
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine& engine = Engine();
  engine.alwaysWrite = (size & 1) != 0;
  PRESET_MANAGER& presets = *engine.GetPresetManager();
  presets.ImportPresetData(data, size);
  for (unsigned short n = 0; n < PRESET_MANAGER::kPresetCount; ++n)
    if (std::strlen(presets.GetName(n)) > 19) __builtin_trap();
  if (std::strlen(engine.GetPresetName()) > 19) __builtin_trap();
  return 0;
}
