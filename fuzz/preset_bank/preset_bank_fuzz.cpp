// Feeds arbitrary bytes to the plug-in base's state readers (preset bank, parameter chunk) and the
// parameter display: none may read or write outside its buffers, whatever lengths the bytes claim.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/support/BarePlug.h"
#include "wdl/IPlug/IPlugBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  BarePlug plug(3, 4);  // host operations that do nothing
  plug.GetParam(0)->InitDouble("a", 0.5, -1e6, 1e6, 0.000001);
  plug.GetParam(1)->InitInt("b", 3, 1, 5);
  plug.GetParam(2)->InitEnum("c", 0, 2);
  plug.GetParam(2)->SetDisplayText(1, "one");

  ByteChunk chunk(data, static_cast<int>(size));
  const int pos = plug.UnserializePresets(&chunk, 0);
  if (pos > chunk.GetSize()) __builtin_trap();
  if (plug.UnserializeParams(&chunk, size > 0 ? data[0] : 0) > chunk.GetSize()) __builtin_trap();

  for (int i = 0; i < plug.NParams(); ++i) {
    const IParam* p = plug.GetParam(i);
    if (!(p->Value() >= p->GetMin() && p->Value() <= p->GetMax())) __builtin_trap();  // also NaN
  }

  ByteChunk out;
  plug.SerializePresets(&out);
  for (int i = 0; i < plug.NPresets(); ++i)
    if (std::strlen(plug.GetPresetName(i)) > 255) __builtin_trap();

  char text[40];
  for (size_t off = 0; off + sizeof(double) <= size && off < 64; off += sizeof(double)) {
    double v;
    std::memcpy(&v, data + off, sizeof(v));
    const int room = 1 + static_cast<int>(data[off] % 39);
    text[room] = 'x';
    for (int i = 0; i < 3; ++i) {
      plug.GetParam(i)->GetDisplayForHost(v, (data[off] & 1) != 0, text, room);
      if (text[room] != 'x' || std::strlen(text) >= static_cast<size_t>(room)) __builtin_trap();
    }
  }
  return 0;
}
