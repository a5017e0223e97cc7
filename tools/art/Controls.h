// Frame strips of the panel's controls: knobs, wheel, fader cap, slide switch, LEDs and buttons.
#pragma once

#include "tools/art/Sheet.h"

namespace art {

// Frame count of every knob strip: one frame per step of a 0..127 parameter.
constexpr int kKnobFrames = 128;
// Odd, so the centre position of the pitch wheel has a frame of its own.
constexpr int kWheelFrames = 65;

// A knob of size x size pixels with its value ring; a bipolar ring grows from the centre.
Sheet MakeKnob(int size, bool bipolar);
Sheet MakeWheel();
Sheet MakeFaderCap();
// Two-position slide switch: frame 1 up, frame 2 down; 4 pixels of drop shadow right and below.
Sheet MakeSlideSwitch();
// LED of a radio row: off, pushed, on.
Sheet MakeRadioLed();
// Indicator LED: frame 1 lit and the others progressively darker, the last off.
Sheet MakeIndicatorLed(int frames);

enum class ButtonFace { kPlain, kLed, kUp, kDown };
// Plain and arrow buttons: up, pushed. LED buttons: off, pushed, on.
Sheet MakeButton(ButtonFace face);

}  // namespace art
