// Any bytes, written to a file and imported as a patch file: the import must not hang, crash or
// read outside its buffers, and every program stays a valid 34-byte record with a terminated name.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"
#include "engine/preset.h"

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

const std::string& TempPath() {
  static const std::string path = [] {
    char name[] = "/tmp/thrummel_patch_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine& engine = Engine();
  engine.alwaysWrite = (size & 1) != 0;
  std::FILE* f = std::fopen(TempPath().c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  engine.GetPresetManager()->ImportPreset(TempPath().c_str());
  PRESET_MANAGER& presets = *engine.GetPresetManager();
  for (unsigned short n = 0; n < PRESET_MANAGER::kPresetCount; ++n)
    if (std::strlen(presets.GetName(n)) > 19) __builtin_trap();
  if (std::strlen(engine.GetPresetName()) > 19) __builtin_trap();
  return 0;
}
