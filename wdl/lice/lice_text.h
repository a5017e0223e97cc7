// Text of the raster kit: fonts found through fontconfig, drawn with cairo.
#pragma once

#include "wdl/lice/lice.h"

#include <string>

struct LICE_Font {
  std::string family = "Arial";  // a fontconfig family name; "Arial" finds its metric twin
  int pixelSize = 14;            // em size in pixels
  bool bold = false;
  bool italic = false;
  bool antialias = true;
};

enum {
  LICE_TEXT_ALIGN_LEFT = 0,
  LICE_TEXT_ALIGN_CENTER = 1,
  LICE_TEXT_ALIGN_RIGHT = 2,
};

// The family of fontconfig's best match for a requested family ("Arial" gives "Liberation
// Sans" where only the Liberation fonts are installed). Empty when fontconfig finds nothing.
// Results are remembered per request. Any thread.
std::string LICE_ResolveFontFamily(const std::string& requested);

// Advance width of the text's first line set in the font, truncated to whole pixels.
int LICE_MeasureText(const LICE_Font& font, const char* text);

// Draws the first line of text (UTF-8) into the rectangle (x, y, w, h) of dest: the line's
// top at y (its baseline one font ascent below), aligned left, centred or right within w,
// clipped to the rectangle and to the bitmap. The colour is straight; its alpha is used.
void LICE_DrawText(LICE_IBitmap* dest, const char* text, int x, int y, int w, int h, const LICE_Font& font,
                   LICE_pixel colour, int align);
