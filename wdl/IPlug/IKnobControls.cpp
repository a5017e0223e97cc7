/*
 * Turns mouse movement into a value between 0 and 1 and draws that value as a handle position, an
 * angle or a bitmap frame. The mouse handlers write state 0 of the binding and call
 * SetDirty(true); Draw reads the binding again, so the picture follows the stored value and not
 * the mouse. The fader sets its value from the absolute mouse position, while the knobs share one
 * relative drag routine and differ in how they draw. Controls placed by x and y hand the base a
 * null rectangle and set mRECT and mTargetRECT afterwards from their bitmap.
 */
#include "wdl/IPlug/IKnobControls.h"

#include <cmath>
#include <limits>

#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"

namespace {
// Copies the description only; the pixels stay shared. A null pointer becomes a bitmap with null
// mData, zero size and one frame.
IBitmap CopyOf(const IBitmap* bitmap) { return bitmap ? *bitmap : IBitmap(); }

// Without a bitmap the rectangle has no width or height, so Contains is false for every point.
IRECT FrameAt(int x, int y, const IBitmap* bitmap) {
  return bitmap ? IRECT(x, y, bitmap) : IRECT(x, y, x, y);
}

// A coordinate computed in double as an int; NaN gives 0.
int SaturateToInt(double d) {
  // The limits are tested before the cast because converting an out-of-range double to int is
  // undefined. NaN fails both tests and is caught by d == d below.
  if (d >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return d == d ? static_cast<int>(d) : 0;
}

// v clamped to 0..1; a step that came out as NaN leaves the old value.
double Clamp01(double v, double old) {
  // Only NaN differs from itself. Returning the old value makes the drag code see no change and
  // write nothing.
  if (v != v) return old;
  return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

const IChannelBlend kNoBlend(IChannelBlend::kBlendNone, 1.0f);
}  // namespace

// --- IFaderControl ------------------------------------------------------------------------------

IFaderControl::IFaderControl(IPlugBase* plug, int x, int y, int len, int paramIdx, IBitmap* bitmap,
                             EDirection direction)
    : IControl(plug, nullptr, paramIdx, kNoBlend), mLen(len), mBitmap(CopyOf(bitmap)), mDirection(direction) {
  // The handle's size along the travel is taken off the length later, in Travel(). W and H are
  // those of the whole image, so the handle bitmap is treated as a single frame.
  if (mDirection == kVertical) {
    mHandleHeadroom = mBitmap.H;
    mRECT = mTargetRECT = IRECT(x, y, x + mBitmap.W, y + len);
  } else {
    mHandleHeadroom = mBitmap.W;
    mRECT = mTargetRECT = IRECT(x, y, x + len, y + mBitmap.H);
  }
}

// Moves a handle-sized rectangle from the start of the track. With mLen 100 and a handle 20 high,
// the travel is 80; u = 0.25 on a vertical fader gives trunc(0.75 * 80) = 60, so the handle covers
// 60 to 80 below the top.
IRECT IFaderControl::GetHandleRECT(double u) const {
  if (u < 0.0) u = mBinding.GetValue(0);
  IRECT r(mRECT.L, mRECT.T, mRECT.L + mBitmap.W, mRECT.T + mBitmap.H);
  const int travel = Travel();
  if (travel <= 0) return r;  // no room to move
  if (mDirection == kVertical) {
    // Inverted because y grows downward: value 1 must give offset 0, the top.
    const int offset = SaturateToInt(std::trunc((1.0 - u) * travel));
    // Added in double, since the sum of two ints could overflow before it is saturated.
    r.T = SaturateToInt(double(r.T) + offset);
    r.B = SaturateToInt(double(r.B) + offset);
  } else {
    const int offset = SaturateToInt(std::trunc(u * travel));
    r.L = SaturateToInt(double(r.L) + offset);
    r.R = SaturateToInt(double(r.R) + offset);
  }
  return r;
}

bool IFaderControl::Draw(IGraphics* graphics) {
  IRECT r = GetHandleRECT();
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &r, 1, &blend);
}

void IFaderControl::SnapToMouse(int x, int y) {
  const int travel = Travel();
  // Without travel every position means the same value: the press pushes it unchanged.
  if (travel > 0) {
    // Half the handle is subtracted so that its centre lands under the mouse. With top 0, mLen 100
    // and a handle of 20, y = 50 gives 1 - (50 - 10) / 80 = 0.5, and GetHandleRECT then places the
    // handle at 40 to 60.
    const int half = mHandleHeadroom / 2;
    // Not clamped: the push clamps what reaches the plug-in.
    if (mDirection == kVertical)
      mBinding.SetValue(0, 1.0 - (double(y) - mRECT.T - half) / travel);
    else
      mBinding.SetValue(0, (double(x) - mRECT.L - half) / travel);
  }
  SetDirty(true);
}

void IFaderControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  // The right button, or Command with the left, asks for typed input and leaves the handle where
  // it is. A null mod counts as a plain press.
  if (mod && mod->R) {
    PromptUserInput();
    return;
  }
  SnapToMouse(x, y);
}

// The deltas are ignored: each event sets the value from the absolute position, so rounding errors
// do not add up during a drag.
void IFaderControl::OnMouseDrag(int x, int y, int, int, IMouseMod*) { SnapToMouse(x, y); }

// --- IKnobControl -------------------------------------------------------------------------------

IKnobControl::IKnobControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, EDirection direction,
                           double gearing, bool discrete)
    : IControl(plug, rect, std::move(binding), kNoBlend),
      mDirection(direction),
      mGearing(gearing),
      mDiscrete(discrete) {}

void IKnobControl::OnMouseDown(int, int, IMouseMod* mod) {
  // A press without Option changes nothing, so a drag starts from the current value instead of
  // jumping to the mouse.
  if (!mod || !mod->A) return;
  // An unbound knob has no default to return to.
  const double d = mBinding.GetDefaultValue(0);
  // A negative default is the sign for "no parameter", since normalised defaults start at 0.
  if (d < 0.0) return;
  mBinding.SetValue(0, d);
  SetDirty(true);
}

// Adds a relative step to the current value. Continuous case: a rectangle 50 pixels high with
// gearing 4 turns dY = -10 into -10 / -50 / 4 = 0.05, or 0.0125 with the right button. The divisor
// T - B is negative, which makes an upward drag increase the value.
void IKnobControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod* mod) {
  const double fine = mod && mod->R ? 4.0 : 1.0;
  const double v = mBinding.GetValue(0);
  double next = v;
  // A gearing that is not a positive number would give infinite or undefined steps.
  const bool geared = mGearing > 0.0 && std::isfinite(mGearing);
  const int idx = mBinding.GetParamIdx(0);
  // Stays null for an unbound knob or one without a plug-in; such a knob drags continuously even
  // when mDiscrete is set, as there is no step to read.
  IParam* p = mDiscrete && idx >= 0 && mPlug ? mPlug->GetParam(idx) : nullptr;
  if (p) {
    // Whole steps once the drag has covered gearing x fineness pixels.
    const double threshold = mGearing * fine;
    if (mDirection == kHorizontal) {
      // Mouse events often bring a pixel or two, so they are summed until the threshold is
      // reached. The sum is signed: moving back cancels earlier movement.
      mAccumX += dX;
      if (geared && std::fabs(double(mAccumX)) >= threshold) {
        // Through the parameter's law, and not divided by the fineness.
        const double d = p->GetNormalized(std::fabs(double(mAccumX)) * p->GetStep() / mGearing);
        next = Clamp01(mAccumX > 0 ? v + d : v - d, v);
        // Cleared completely, so pixels beyond the threshold are not carried into the next step.
        mAccumX = 0;
      }
    } else if (mDirection == kVertical) {
      mAccumY += dY;
      const double range = p->GetMax() - p->GetMin();
      // The range is tested because the step is divided by it below.
      if (geared && range != 0.0 && std::fabs(double(mAccumY)) >= threshold) {
        // With range 10, step 1 and gearing 4, four pixels give 4 * 0.1 / 4 = 0.1, one step. With
        // the right button the threshold is 16 pixels, and 16 * 0.1 / 4 / 4 is again one step.
        const double d = std::fabs(double(mAccumY)) * (p->GetStep() / range) / mGearing / fine;
        next = Clamp01(mAccumY < 0 ? v + d : v - d, v);  // dragging up increases
        mAccumY = 0;
      }
    }
  } else if (geared) {
    // A rectangle without width or height has no travel to measure the drag against.
    if (mDirection == kHorizontal && mRECT.R != mRECT.L)
      next = Clamp01(v + dX / double(mRECT.R - mRECT.L) / mGearing / fine, v);
    else if (mDirection == kVertical && mRECT.T != mRECT.B)
      next = Clamp01(v + dY / double(mRECT.T - mRECT.B) / mGearing / fine, v);
  }
  if (next != v) mBinding.SetValue(0, next);
  SetDirty(true);
}

// --- IKnobLineControl ---------------------------------------------------------------------------

IKnobLineControl::IKnobLineControl(IPlugBase* plug, IRECT* rect, int paramIdx, const IColor* color,
                                   double innerRadius, double outerRadius, double minAngle, double maxAngle,
                                   EDirection direction, double gearing, bool discrete)
    : IKnobControl(plug, rect, ParamBinding(plug, paramIdx), direction, gearing, discrete),
      mColor(color ? *color : IColor()),
      mMinAngle(static_cast<float>(minAngle)),
      mMaxAngle(static_cast<float>(maxAngle)),
      mInnerRadius(static_cast<float>(innerRadius)),
      mOuterRadius(static_cast<float>(outerRadius)) {
  // Done once, from the width at construction; a later change of mRECT does not alter the radius.
  if (mOuterRadius == 0.0f) mOuterRadius = 0.5f * static_cast<float>(mRECT.W());
  // IKnobControl's constructor takes no blend, so the line's own is set after the base is built.
  mBlend.Set(IChannelBlend(IChannelBlend::kBlendClobber, 1.0f));
}

bool IKnobLineControl::Draw(IGraphics* graphics) {
  const float cx = static_cast<float>(mRECT.L + mRECT.R) * 0.5f;
  const float cy = static_cast<float>(mRECT.T + mRECT.B) * 0.5f;
  const double v = mBinding.GetValue(0);
  const float angle = mMinAngle + static_cast<float>((mMaxAngle - mMinAngle) * v);
  const float s = std::sin(angle), c = std::cos(angle);
  const IChannelBlend blend = GetBlend();
  // Sine goes to x and minus cosine to y because y grows downward. Angle 0 with centre (50, 50)
  // and outer radius 20 ends at (50, 30), straight up.
  return graphics->DrawLine(&mColor, cx + mInnerRadius * s, cy - mInnerRadius * c, cx + mOuterRadius * s,
                            cy - mOuterRadius * c, &blend, true);
}

// --- IKnobRotaterControl ------------------------------------------------------------------------

IKnobRotaterControl::IKnobRotaterControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                         double minAngle, double maxAngle, int yOffset, EDirection direction,
                                         double gearing, bool)
    : IKnobControl(plug, nullptr, ParamBinding(plug, paramIdx), direction, gearing, false),
      mBitmap(CopyOf(bitmap)),
      mMinAngle(minAngle),
      mMaxAngle(maxAngle),
      mYOffset(yOffset) {
  // Covers one frame, not the whole stacked image, and is set here because the base was given no
  // rectangle.
  mRECT = mTargetRECT = FrameAt(x, y, bitmap);
}

bool IKnobRotaterControl::Draw(IGraphics* graphics) {
  // Integer centre: an odd span rounds toward zero, so 0 to 25 gives 12.
  const int cx = (mRECT.L + mRECT.R) / 2, cy = (mRECT.T + mRECT.B) / 2;
  const double angle = mMinAngle + (mMaxAngle - mMinAngle) * mBinding.GetValue(0);
  const IChannelBlend blend = GetBlend();
  return graphics->DrawRotatedBitmap(&mBitmap, cx, cy, angle, mYOffset, &blend);
}

// --- IKnobMultiControl --------------------------------------------------------------------------

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap,
                                     EDirection direction, double gearing, bool discrete)
    : IKnobControl(plug, nullptr, std::move(binding), direction, gearing, discrete), mBitmap(CopyOf(bitmap)) {
  mRECT = mTargetRECT = FrameAt(x, y, bitmap);
}

bool IKnobMultiControl::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, IBitmapControl::FrameForValue(mBitmap, mBinding.GetValue(0)),
                              &blend);
}

// --- IKnobRotatingMaskControl -------------------------------------------------------------------

IKnobRotatingMaskControl::IKnobRotatingMaskControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* base,
                                                   IBitmap* mask, IBitmap* top, double minAngle,
                                                   double maxAngle, EDirection direction, double gearing,
                                                   bool discrete)
    : IKnobControl(plug, nullptr, ParamBinding(plug, paramIdx), direction, gearing, discrete),
      mBase(CopyOf(base)),
      mMask(CopyOf(mask)),
      mTop(CopyOf(top)),
      mMinAngle(minAngle),
      mMaxAngle(maxAngle) {
  // The base bitmap alone decides the control's area; the sizes of mask and top have no say in it.
  mRECT = mTargetRECT = FrameAt(x, y, base);
}

bool IKnobRotatingMaskControl::Draw(IGraphics* graphics) {
  const double angle = mMinAngle + (mMaxAngle - mMinAngle) * mBinding.GetValue(0);
  const IChannelBlend blend = GetBlend();
  // Takes the top-left corner, unlike the rotated bitmap above, which is given its centre.
  return graphics->DrawRotatedMask(&mBase, &mMask, &mTop, mRECT.L, mRECT.T, angle, &blend);
}

// --- IKnobOverlayControl ------------------------------------------------------------------------

IKnobOverlayControl::IKnobOverlayControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, IBitmap* bitmap,
                                         EDirection direction, double gearing, bool discrete)
    : IKnobControl(plug, rect, std::move(binding), direction, gearing, discrete), mBitmap(CopyOf(bitmap)) {}

// The rectangle comes from the caller, so the area that reacts to the mouse need not match the
// bitmap's frame size.
bool IKnobOverlayControl::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, IBitmapControl::FrameForValue(mBitmap, mBinding.GetValue(0)),
                              &blend);
}

// --- IMeterControl ------------------------------------------------------------------------------

IMeterControl::IMeterControl(IPlugBase* plug, int paramIdx, int x, int y, IBitmap* bitmap)
    : IKnobControl(plug, nullptr, ParamBinding(plug, paramIdx), kVertical, kDefaultKnobGearing, false),
      mBitmap(CopyOf(bitmap)) {
  mRECT = mTargetRECT = FrameAt(x, y, bitmap);
}

// Empty on purpose: without these overrides the inherited handlers would let a drag or
// Option-click write the displayed value.
void IMeterControl::OnMouseDown(int, int, IMouseMod*) {}
void IMeterControl::OnMouseDrag(int, int, int, int, IMouseMod*) {}
// Reports dirty without being marked, so a changing level needs no SetDirty call to be shown.
bool IMeterControl::IsDirty() { return true; }

bool IMeterControl::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, IBitmapControl::FrameForValue(mBitmap, mBinding.GetValue(0)),
                              &blend);
}
