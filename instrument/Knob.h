#pragma once
// The instrument's knob: a frame of a bitmap chosen by value, dragged either linearly (up or
// right increases, the right button four times finer, Option-click to the default) or, in the
// rotary mode that the "Pot Control" preference selects for every knob at once, by the angle of
// the pointer about the knob's centre. Shows its parameter on the display while touched or
// hovered.
#include <atomic>

#include "instrument/DisplayCallback.h"
#include "wdl/IPlug/IKnobControls.h"

class StupidKnob : public IKnobMultiControl {
 public:
  StupidKnob(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, EDirection direction,
             double gearing, bool discrete);

  void SetDisplayCallback(DisplayCallback callback, void* userData) {
    mDisplayCallback = callback;
    mUserData = userData;
  }

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  // The rotary value of a point: the 270 degree sweep runs clockwise from the lower left (0) over
  // the top (0.5) to the lower right (1); points in the bottom gap give values a little below 0
  // or above 1. NaN for the centre itself, which has no angle.
  double PointToDouble(int x, int y) const;

  DisplayCallback mDisplayCallback = nullptr;
  void* mUserData = nullptr;

  // Rotary drags for every knob of the process; false at load. Written from whichever thread
  // delivers the preference, read by the knobs on the editor's thread.
  static std::atomic<bool> mRotary;

 private:
  void ShowOnDisplay();
  // Sets the rotary value of the point; the centre keeps the value.
  void TakeRotaryValue(int x, int y);
};
