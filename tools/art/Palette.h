// The instrument's colours and type: an anthracite panel with walnut cheeks, cream legends and one
// warm accent (amber) shared by value rings, LEDs and the display.
#pragma once

#include "tools/art/Canvas.h"

namespace art::palette {

inline const Colour kPanelTop = Hex(0x2b2d31);
inline const Colour kPanelBottom = Hex(0x1e2023);
inline const Colour kSectionFill = Hex(0x303338);
inline const Colour kSectionEdge = Hex(0x4b4f56);
inline const Colour kSectionShadow = Hex(0x0c0d0f, 0.55);
inline const Colour kLegend = Hex(0xe6dcc4);    // section titles, logo
inline const Colour kLabel = Hex(0xcdc4ad);     // control labels
inline const Colour kLabelDim = Hex(0x9a937f);  // position marks, secondary text
inline const Colour kAccent = Hex(0xf29a2e);    // value rings, title bars
inline const Colour kAccentDeep = Hex(0xb8641a);
inline const Colour kLedOn = Hex(0xffb347);
inline const Colour kLedHot = Hex(0xfff1c9);
inline const Colour kLedOff = Hex(0x4a2e1a);
inline const Colour kGroove = Hex(0x121315);
inline const Colour kLcdGlass = Hex(0x1a1006);
inline const Colour kLcdInk = Hex(0xffb648);
inline const Colour kWoodDark = Hex(0x3b2416);
inline const Colour kWoodLight = Hex(0x6e4429);

inline Font LabelFont() { return Font{"Liberation Sans", 8.5, true, 0.4}; }
inline Font TitleFont() { return Font{"Liberation Sans", 10.0, true, 1.6}; }
inline Font SmallFont() { return Font{"Liberation Sans", 8.0, true, 0.3}; }

}  // namespace art::palette
