#pragma once
// Display-only indicators drawn from bitmap frames: the LFO phase lamp, the MIDI activity lamp
// and the voice meter. They keep the bitmap control's mouse and wheel handling.
#include "wdl/IPlug/IControl.h"

// Frame 3 as the unlit lamp; frame 1 blended over it while the value is above 0.5.
class PhaseIndicator : public IBitmapControl {
 public:
  using IBitmapControl::IBitmapControl;
  bool Draw(IGraphics* graphics) override;
};

// Frame 1 while the value is above 0.5, else frame 2.
class MidiIndicator : public IBitmapControl {
 public:
  using IBitmapControl::IBitmapControl;
  bool Draw(IGraphics* graphics) override;
};

// Shows floor(9 v + 0.5) eighths of its bitmap from the left, at most the whole bitmap.
class VoiceMeter : public IBitmapControl {
 public:
  using IBitmapControl::IBitmapControl;
  bool Draw(IGraphics* graphics) override;
  // The eighths shown at value v, 0 to 8.
  static int Eighths(double v);
};
