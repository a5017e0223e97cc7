/*
 * Turns a mouse position along a straight travel into a value and draws a handle at the place for
 * that value. Press and drag both store the value in binding state 0 and mark the control dirty;
 * drawing reads that state back and derives the handle's position afresh. Mouse and drawing share
 * the travel rectangle, so their two mappings must stay inverse to each other.
 */
#include "instrument/Fader.h"

#include <cmath>

#include "wdl/IPlug/IGraphics.h"

Fader::Fader(IPlugBase* plug, ParamBinding binding, int x, int y, int length, IBitmap* handle,
             EDirection direction)
    : IControl(plug, nullptr, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmap(handle ? *handle : IBitmap()),
      mDirection(direction) {
  // The rectangles are set here because they need the frame size of mBitmap, which is initialised
  // after the base. With y 100, length 50 and a frame height of 20, the travel is 100 to 150 and
  // mRECT 90 to 160.
  const int fw = mBitmap.FrameWidth(), fh = mBitmap.FrameHeight();
  if (direction == kVertical) {
    mTravelRECT = IRECT(x, y, x + fw, y + length);
    mRECT = mTravelRECT;
    mRECT.T = static_cast<int>(std::trunc(mTravelRECT.T - 0.5 * fh));
    mRECT.B = static_cast<int>(std::trunc(mTravelRECT.B + 0.5 * fh));
  } else {
    mTravelRECT = IRECT(x, y, x + length, y + fh);
    mRECT = mTravelRECT;
    mRECT.L = static_cast<int>(std::trunc(mTravelRECT.L - 0.5 * fw));
    mRECT.R = static_cast<int>(std::trunc(mTravelRECT.R + 0.5 * fw));
  }
  mTargetRECT = mRECT;
}

void Fader::SnapToMouse(int x, int y) {
  const IRECT& t = mTravelRECT;
  // Unclamped: the push clamps what the plug-in receives. A travel of no length (refused at
  // load) keeps the value.
  if (mDirection == kVertical) {
    // The bottom is value 0: on a travel from 100 to 150, y 110 gives 40 / 50 = 0.8.
    if (t.B != t.T) mBinding.SetValue(0, double(t.B - y) / (t.B - t.T));
  } else {
    if (t.R != t.L) mBinding.SetValue(0, double(x - t.L) / (t.R - t.L));
  }
  SetDirty(true);
}

void Fader::OnMouseDown(int x, int y, IMouseMod*) { SnapToMouse(x, y); }
void Fader::OnMouseDrag(int x, int y, int, int, IMouseMod*) { SnapToMouse(x, y); }

void Fader::OnMouseOver(int, int, IMouseMod*) {
  if (mUserData && mDisplayCallback) mDisplayCallback(mUserData, mBinding.GetParamIdx(0));
}

IRECT Fader::HandleRect(double v) const {
  const IRECT& t = mTravelRECT;
  const int fw = mBitmap.FrameWidth(), fh = mBitmap.FrameHeight();
  auto clamp = [](double p, double lo, double hi) { return p < lo ? lo : p > hi ? hi : p; };
  if (mDirection == kVertical) {
    double p = t.B - (t.B - t.T) * v;
    // NaN passes through clamp, since both comparisons are false, so it is sent to the value 0 end
    // before the integer cast.
    p = std::isnan(p) ? double(t.B) : clamp(p, t.T, t.B);
    // The centre is cut to a whole pixel first: 110.6 with height 21 gives 110 - 10.5, so top is
    // 99, not 100.
    const int top = static_cast<int>(std::trunc(std::trunc(p) - 0.5 * fh));
    return IRECT(t.L, top, t.L + fw, top + fh);
  }
  double p = t.L + (t.R - t.L) * v;
  p = std::isnan(p) ? double(t.L) : clamp(p, t.L, t.R);
  const int left = static_cast<int>(std::trunc(std::trunc(p) - 0.5 * fw));
  return IRECT(left, t.T, left + fw, t.T + fh);
}

bool Fader::Draw(IGraphics* graphics) {
  IRECT r = HandleRect(mBinding.GetValue(0));
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &r, 1, &blend);
}
