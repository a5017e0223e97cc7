// Drives the VST wrapper's dispatcher with effSetChunk on arbitrary bytes and sizes, then
// effGetChunk, through the test plug-in. Input: one control byte, then (in the declared-size mode)
// a little-endian int32 size, then the chunk bytes.
//   bit 0: program chunk (index 1) instead of the bank chunk (index 0)
//   bit 1: declared size: the int32 (may be negative; never more than the bytes given, as a host
//          always owns the bytes it passes)
//   bit 2: the plug-in refuses the state
//   bit 3: restore the chunk twice
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/framework/vst/TestPlug.h"

namespace {
VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

void CheckChunk(AEffect* e, VstInt32 index) {
  void* data = nullptr;
  const VstIntPtr n = e->dispatcher(e, effGetChunk, index, 0, &data, 0.0f);
  // Header plus one double per parameter, whatever was restored before.
  if (n != 8 + 8 * TestPlug::kNumParams || !data) std::abort();
  static const unsigned char kHeader[8] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  if (std::memcmp(data, kHeader, 8) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  VstIntPtr declared = static_cast<VstIntPtr>(size);
  if (control & 2) {
    if (size < 4) return 0;
    int32_t s;
    std::memcpy(&s, data, 4);
    data += 4;
    size -= 4;
    declared = s;
    if (declared > static_cast<VstIntPtr>(size)) declared = static_cast<VstIntPtr>(size);
  }
  // The host's buffer: exactly the bytes it owns, on the heap, so reading past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.empty()) bytes.push_back(0);

  IPlugInstanceInfo info;
  info.mVSTHostCallback = &Host;
  TestPlug* plug = new TestPlug(info);
  plug->mRefuseState = (control & 4) != 0;
  AEffect* e = plug->GetAEffect();
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  const VstInt32 index = (control & 1) ? 1 : 0;
  const int rounds = (control & 8) ? 2 : 1;
  for (int i = 0; i < rounds; ++i) {
    const VstIntPtr answer = e->dispatcher(e, effSetChunk, index, declared, bytes.data(), 0.0f);
    if (answer != 0 && answer != 1) std::abort();
    if (answer == 1 && plug->mRefuseState) std::abort();
    for (int start : plug->mUnserializeStarts)
      if (start < 0) std::abort();
    // Restored values stay within each parameter's range.
    for (int p = 0; p < plug->NParams(); ++p) {
      const IParam* param = plug->GetParam(p);
      if (!(param->Value() >= param->GetMin() && param->Value() <= param->GetMax())) std::abort();
    }
  }
  CheckChunk(e, 0);
  CheckChunk(e, 1);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  return 0;
}
