// PNG and icon loading of the raster kit (libpng).
#pragma once

#include "wdl/lice/lice.h"

// A new bitmap holding the PNG file at `filename`, owned by the caller, or null when the file
// is missing, is not a PNG image, is damaged, or is larger than 16384 pixels on a side
// or 2^24 pixels in all.
// Every PNG form becomes 8-bit premultiplied ARGB: palettes are expanded, a tRNS chunk
// becomes alpha, 16-bit samples are reduced to 8 bits, grey becomes RGB, images without
// alpha are opaque. Safe to call from any thread.
LICE_IBitmap* LICE_LoadPNG(const char* filename);

// An icon: the PNG at `path`, scaled (bilinear) to size x size pixels when size is above 0 and
// the image is another size. Null like LICE_LoadPNG.
LICE_IBitmap* LICE_LoadIcon(const char* path, int size);
