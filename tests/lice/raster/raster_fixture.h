// Helpers for raster kit tests: small bitmaps with known pixels.
#pragma once

#include "wdl/lice/lice.h"

#include <string>
#include <vector>

inline void SetPx(LICE_IBitmap* b, int x, int y, LICE_pixel p) { b->getBits()[y * b->getRowSpan() + x] = p; }

// Every pixel gets a distinct opaque value: blue = x, green = y.
inline void FillCoordinates(LICE_IBitmap* b) {
  for (int y = 0; y < b->getHeight(); ++y)
    for (int x = 0; x < b->getWidth(); ++x) SetPx(b, x, y, LICE_RGBA(0, y, x, 255));
}

// Row-by-row picture of the bitmap: '.' for 0, '#' for anything else.
inline std::string Ink(const LICE_IBitmap& b) {
  std::string s;
  for (int y = 0; y < b.getHeight(); ++y) {
    for (int x = 0; x < b.getWidth(); ++x) s += LICE_GetPixel(&b, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

inline std::vector<LICE_pixel> Pixels(const LICE_IBitmap& b) {
  std::vector<LICE_pixel> v;
  for (int y = 0; y < b.getHeight(); ++y)
    for (int x = 0; x < b.getWidth(); ++x) v.push_back(LICE_GetPixel(&b, x, y));
  return v;
}
