// The raster kit's PNG loader on arbitrary bytes: it answers a bitmap or null, never crashes,
// never leaks, and a loaded bitmap can be blitted from any frame offset without reading
// outside it.
//
// Under libFuzzer a custom mutator repairs every chunk's length and CRC after each mutation, so
// mutated inputs get past the loader's checksum test into the chunk contents and the image data
// (random mutations nearly always break a CRC, and the loader refuses the file at that chunk).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <zlib.h>

#include "tests/support/MemoryFile.h"
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_png.h"

namespace {
// The loader reads a file by name: each input goes to one file in memory, reused, so that no
// run leaves a file behind, however libFuzzer ends it (its time limit and crashes skip exit handlers).
MemoryFile& Scratch() {
  static MemoryFile file("png-fuzz-input");
  return file;
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
}  // namespace

// Makes a mutated buffer a well-formed chunk sequence again: the signature first, then every chunk
// (length, type, data, CRC) with a length that fits what is left and a CRC over its type and data.
// A tail too short for a chunk is left as it is. Answers the (unchanged) size.
size_t RepairPngChunks(uint8_t* data, size_t size) {
  if (size < sizeof kSignature) return size;
  std::memcpy(data, kSignature, sizeof kSignature);
  size_t at = sizeof kSignature;
  while (size - at >= 12) {
    const size_t room = size - at - 12;
    uint32_t length = ReadBE32(data + at);
    if (length > room) {
      length = static_cast<uint32_t>(room);
      WriteBE32(data + at, length);
    }
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), data + at + 4, static_cast<uInt>(length + 4));
    WriteBE32(data + at + 8 + length, static_cast<uint32_t>(crc));
    at += 12 + size_t{length};
  }
  return size;
}

#if defined(THRUMMEL_LIBFUZZER)
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int /*seed*/) {
  return RepairPngChunks(data, LLVMFuzzerMutate(data, size, maxSize));
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile& file = Scratch();
  if (!file.Assign(data, size)) return 0;
  LICE_IBitmap* bmp = LICE_LoadPNG(file.Path().c_str());
  if (bmp) {
    LICE_MemBitmap dest(16, 16);
    const int frame = size ? data[0] : 0;
    LICE_Blit(&dest, bmp, 0, 0, 0, frame * 16, 16, 16, 1.0f, LICE_BLIT_USE_ALPHA);
    LICE_ScaledBlit(&dest, bmp, 0, 0, 16, 16, 0, float(frame), 40, 40, 1.0f, LICE_BLIT_FILTER_BILINEAR);
    LICE_AlterBitmapHSV(bmp, 30, 0.1f, -0.1f);
    delete bmp;
  }
  return 0;
}
