// Bitmap fonts of the character display: one frame per character, frame k holding the character
// k + 31, so the 96 frames cover the printable ASCII set (the blank and DEL draw nothing).
#pragma once

#include "tools/art/Sheet.h"

namespace art {

constexpr int kFontFrames = 96;
constexpr int kLcdCharW = 10, kLcdCharH = 16;
constexpr int kSmallCharW = 7, kSmallCharH = 11;

// Amber characters that glow on the display glass.
Sheet MakeLcdFont();
// Small cream characters printed on the panel (the version number).
Sheet MakePanelFont();

}  // namespace art
