// The preference file parser on arbitrary bytes: it never crashes, accepts only what it can
// write back, and what it accepts survives a write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  PreferenceStore::Values values;
  if (!PreferenceStore::Parse(text, values)) {
    if (!values.empty()) std::abort();  // a refused file holds no value
    return 0;
  }
  const std::string written = PreferenceStore::Serialize(values);
  PreferenceStore::Values again;
  if (!PreferenceStore::Parse(written, again) || again != values) std::abort();
  if (PreferenceStore::Serialize(again) != written) std::abort();
  return 0;
}
