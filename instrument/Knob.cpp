/*
 * Turns mouse input into values for the bound parameter. mRotary, tested at each press and drag
 * event, selects between the pointer's angle, taken as an absolute value, and linear movement
 * added to the current value. The mouse handlers also report the parameter through the display
 * callback, which needs both a function and non-null user data.
 */
#include "instrument/Knob.h"

#include <cmath>

std::atomic<bool> StupidKnob::mRotary{false};

namespace {
constexpr double kTwoPi = 6.283185307;
constexpr double kEighthTurn = 0.785398163375;  // the sweep starts 45 degrees below the left
constexpr double kSweepScale = 4.0 / 3.0;       // 270 of 360 degrees are the range 0 to 1
constexpr double kFineDrag = 4.0;               // the right button drags this much finer
}  // namespace

StupidKnob::StupidKnob(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap,
                       EDirection direction, double gearing, bool discrete)
    : IKnobMultiControl(plug, x, y, std::move(binding), bitmap, direction, gearing, discrete) {}

double StupidKnob::PointToDouble(int x, int y) const {
  const float cx = static_cast<float>(mRECT.L + mRECT.R) * 0.5f;
  const float cy = static_cast<float>(mRECT.T + mRECT.B) * 0.5f;
  // The centre minus the point, with the half sizes truncated.
  const int dx = static_cast<int>(std::trunc(static_cast<float>(mRECT.R) - cx)) + mRECT.L - x;
  const int dy = static_cast<int>(std::trunc(static_cast<float>(mRECT.B) - cy)) + mRECT.T - y;
  if (dx == 0 && dy == 0) return std::nan("");
  // dx and dy run from the pointer to the centre, so left and up are positive. Straight left gives
  // a = 0 and 0.125 turn * 4/3 = 0.167; straight up, a quarter turn, gives 0.5.
  double a = std::acos(dx / std::sqrt(double(dx) * dx + double(dy) * dy));
  // acos ignores the sign of dy. The lower right continues past the half turn and the lower left
  // goes negative, so the jump in value falls in the bottom gap.
  if (dy < 0) a = dx < 0 ? kTwoPi - a : -a;  // below the centre
  return (a + kEighthTurn) / kTwoPi * kSweepScale;
}

void StupidKnob::ShowOnDisplay() {
  if (mUserData && mDisplayCallback) mDisplayCallback(mUserData, mBinding.GetParamIdx(0));
}

void StupidKnob::TakeRotaryValue(int x, int y) {
  const double v = PointToDouble(x, y);
  if (!std::isnan(v)) mBinding.SetValue(0, v);
}

void StupidKnob::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mRotary.load(std::memory_order_relaxed)) {
    TakeRotaryValue(x, y);
  } else if (mod && mod->A) {
    const double d = mBinding.GetDefaultValue(0);
    if (d >= 0.0) mBinding.SetValue(0, d);  // an unbound knob has no default
    SetDirty(true);
  }
  ShowOnDisplay();
  SetDirty(true);
}

void StupidKnob::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {
  if (mRotary.load(std::memory_order_relaxed)) {
    TakeRotaryValue(x, y);
  } else {
    const double fine = mod && mod->R ? kFineDrag : 1.0;
    // An unusable gearing or a zero extent leaves v unmoved instead of dividing by it. On a
    // vertical knob 50 high with gearing 1, dY = -10 adds 0.2, or 0.05 with the right button.
    const bool geared = mGearing > 0.0 && std::isfinite(mGearing);
    double v = mBinding.GetValue(0);
    if (geared && mDirection == kHorizontal && mRECT.R != mRECT.L)
      v += double(dX) / (mRECT.R - mRECT.L) / mGearing / fine;
    else if (geared && mDirection == kVertical && mRECT.B != mRECT.T)
      v += double(dY) / (mRECT.T - mRECT.B) / mGearing / fine;  // dragging up increases
    mBinding.SetValue(0, v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v);
  }
  ShowOnDisplay();
  SetDirty(true);
}

void StupidKnob::OnMouseUp(int, int) {
  ShowOnDisplay();
  SetDirty(true);
}

void StupidKnob::OnMouseOver(int, int, IMouseMod*) { ShowOnDisplay(); }
