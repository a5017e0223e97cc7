/*
 * Turns a click into a value by dividing its distance from the hit rectangle's left or top edge by
 * the rectangle's extent, and reports the parameter to the display callback.
 */
#include "instrument/Switch.h"

Switch::Switch(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, bool vertical,
               IChannelBlend::EBlendMethod method)
    : IBitmapControl(plug, x, y, std::move(binding), bitmap, method), mVertical(vertical) {
  mTargetRECT.R -= kHitTrim;
  mTargetRECT.B -= kHitTrim;
}

void Switch::ShowOnDisplay() {
  if (mUserData && mDisplayCallback) mDisplayCallback(mUserData, mBinding.GetParamIdx(0));
}

void Switch::OnMouseOver(int, int, IMouseMod*) { ShowOnDisplay(); }

void Switch::OnMouseDown(int x, int y, IMouseMod*) {
  const IRECT& r = mTargetRECT;
  // A span of 40 clicked 10 pixels from its edge gives 10 / 40 = 0.25.
  const int span = mVertical ? r.B - r.T : r.R - r.L;
  // A hit rectangle without extent (refused at load) has no position to take.
  if (span > 0) mBinding.SetValue(0, mVertical ? double(y - r.T) / span : double(x - r.L) / span);
  ShowOnDisplay();
  SetDirty(true);
}

void Switch::OnMouseUp(int, int) {
  ShowOnDisplay();
  SetDirty(true);
}
