#pragma once
// The instrument's fader: a handle that snaps to the mouse along a travel of `length` pixels;
// its rectangles reach half a handle beyond both ends of the travel. Shows its parameter on the
// display while hovered.
#include "instrument/DisplayCallback.h"
#include "wdl/IPlug/IControl.h"

class Fader : public IControl {
 public:
  // Travels shorter than this are refused at load (no value can be taken from them).
  static constexpr int kMinLength = 1;

  Fader(IPlugBase* plug, ParamBinding binding, int x, int y, int length, IBitmap* handle,
        EDirection direction);

  void SetDisplayCallback(DisplayCallback callback, void* userData) {
    mDisplayCallback = callback;
    mUserData = userData;
  }

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  // The rectangle the handle is drawn into at value v.
  IRECT HandleRect(double v) const;

  IBitmap mBitmap;  // the handle
  IRECT mTravelRECT;
  EDirection mDirection;
  DisplayCallback mDisplayCallback = nullptr;
  void* mUserData = nullptr;

 private:
  void SnapToMouse(int x, int y);
};
