#pragma once
// The positional switch: a bitmap whose value is set by where along its axis it is clicked
// (drawn with the frame chosen by value). Shows its parameter on the display while touched or
// hovered.
#include "instrument/DisplayCallback.h"
#include "wdl/IPlug/IControl.h"

class Switch : public IBitmapControl {
 public:
  // The hit rectangle is the frame less this many pixels at the right and the bottom.
  static constexpr int kHitTrim = 4;

  Switch(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, bool vertical,
         IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  // A switch needs a frame larger than the trim both ways, or nothing is left to click: the
  // description is refused otherwise.
  static bool FitsBitmap(const IBitmap& bitmap) {
    return bitmap.FrameWidth() > kHitTrim && bitmap.FrameHeight() > kHitTrim;
  }

  void SetDisplayCallback(DisplayCallback callback, void* userData) {
    mDisplayCallback = callback;
    mUserData = userData;
  }

  void OnMouseDblClick(int, int, IMouseMod*) override {}
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  // The value is the click's position along the axis within the hit rectangle, unclamped.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  bool mVertical;
  DisplayCallback mDisplayCallback = nullptr;
  void* mUserData = nullptr;

 private:
  void ShowOnDisplay();
};
