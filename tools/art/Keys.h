// The on-screen keyboard's keys: white and black keys (up, pressed), the shade laid on a pressed
// white key beside a raised one, and the shadows a black key casts on its white neighbours.
#pragma once

#include "tools/art/Sheet.h"

namespace art {

constexpr int kWhiteKeyW = 22, kWhiteKeyH = 150;
constexpr int kBlackKeyW = 14, kBlackKeyH = 94;
// The keyboard draws a black key's shadow over its rectangle widened this much right and down.
constexpr int kShadowGrowX = 7, kShadowGrowY = 6;

Sheet MakeWhiteKey(bool last);
Sheet MakeBlackKey();
Sheet MakeWhiteKeyOverlay();
// down: the black key is pressed; lit: its right white neighbour is pressed.
Sheet MakeBlackKeyShadow(bool down, bool lit);

}  // namespace art
