// Any bytes as a host state block. The first byte picks whether the data goes in as it is (any
// size) or padded or cut to the block size, so that accepted blocks are reached too. A block that
// is accepted must come back unchanged after one more write and read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"
#include "engine/preset.h"

namespace {

TestEngine& Engine() {
  static TestEngine* engine = [] {
    auto* e = new TestEngine;
    e->record = false;  // one engine for every input: nothing may pile up
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRESET_MANAGER& presets = *Engine().GetPresetManager();
  if (size == 0) {
    if (presets.ReadStateInfoBuffer(data, 0)) __builtin_trap();
    return 0;
  }
  const bool asIs = (data[0] & 1) != 0;
  std::vector<unsigned char> block;
  if (asIs) {
    block.assign(data + 1, data + size);
  } else {
    block.assign(PRESET_MANAGER::kStateSize, 0);
    std::memcpy(block.data(), data + 1, std::min<size_t>(size - 1, block.size()));
  }
  const bool accepted = presets.ReadStateInfoBuffer(block.data(), static_cast<unsigned>(block.size()));
  const bool expected = block.size() == PRESET_MANAGER::kStateSize && block[0] <= 1;
  if (accepted != expected) __builtin_trap();
  if (!accepted) return 0;

  unsigned int size1 = 0;
  const unsigned char* first = presets.WriteStateInfoBuffer(&size1);
  if (first == nullptr || size1 != PRESET_MANAGER::kStateSize) __builtin_trap();
  const std::vector<unsigned char> written(first, first + size1);
  for (int n = 0; n < PRESET_MANAGER::kPresetCount; ++n)
    if (written[PRESET_MANAGER::kStateNamesOffset + n * 21 + 19] != 0 ||
        written[PRESET_MANAGER::kStateNamesOffset + n * 21 + 20] != 0)
      __builtin_trap();
  if (!presets.ReadStateInfoBuffer(written.data(), size1)) __builtin_trap();
  unsigned int size2 = 0;
  const unsigned char* second = presets.WriteStateInfoBuffer(&size2);
  if (size2 != size1 || std::memcmp(second, written.data(), size1) != 0) __builtin_trap();
  return 0;
}
