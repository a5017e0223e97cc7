// The raster kit's PNG loader on arbitrary bytes: it answers a bitmap or null, never crashes,
// never leaks, and a loaded bitmap can be blitted from any frame offset without reading
// outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "wdl/lice/lice.h"
#include "wdl/lice/lice_png.h"

namespace {
const std::string& ScratchPath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/thrummel-png-fuzz-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    std::atexit([] { unlink(ScratchPath().c_str()); });
    return std::string(tmpl);
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  LICE_IBitmap* bmp = LICE_LoadPNG(path.c_str());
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
