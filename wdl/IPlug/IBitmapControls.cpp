/*
 * Turns clicks into values of state 0 and draws that state as bitmap frames, partial bars or
 * nothing. Press handlers write the state through mBinding and then call SetDirty(true), which
 * requests a redraw and pushes the value to the plugin; Draw later reads the same state back. The
 * bitmap overlay also moves its hit rectangle while drawing, so its clickable area follows the
 * value only once it has been drawn. Pixel positions are computed in double and saturated, so
 * extreme values or counts cannot overflow an int.
 */
#include "wdl/IPlug/IBitmapControls.h"

#include <cmath>
#include <limits>

#include "wdl/IPlug/IGraphics.h"

namespace {
// The value at and beyond which a switch wraps back to 0 (a little above 1, so that steps of
// 1/(N - 1) that add up to slightly more than 1 still reach the last frame).
constexpr double kSwitchWrap = 1.001;

bool IsRightPress(const IMouseMod* mod) { return mod && mod->R; }

// A coordinate computed in double (values far outside 0..1, very long rows) as an int; NaN
// gives 0.
int SaturateToInt(double d) {
  // Converting a double outside the int range is undefined in C++, so both limits are tested
  // before the cast. NaN fails both tests and is caught by d == d.
  if (d >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return d == d ? static_cast<int>(d) : 0;
}
}  // namespace

// --- IMaskedVerticalBitmapControl ---------------------------------------------------------------

IMaskedVerticalBitmapControl::IMaskedVerticalBitmapControl(IPlugBase* plug, int x, int y, int paramIdx,
                                                           IBitmap* bitmap,
                                                           IChannelBlend::EBlendMethod method)
    : IBitmapControl(plug, x, y, ParamBinding(plug, paramIdx), bitmap, method) {
  mDblAsSingleClick = true;
}

bool IMaskedVerticalBitmapControl::Draw(IGraphics* graphics) {
  const double v = mBinding.GetValue(0);
  // y grows downward, so the top edge rises as the value grows: with T = 100 and B = 200, a value
  // of 0.25 gives top = 175 and shows the lowest quarter.
  const double top = std::trunc(mRECT.B - double(mRECT.B - mRECT.T) * v);
  IRECT r(mRECT.L, SaturateToInt(top), mRECT.R, mRECT.B);
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &r, 1, &blend);
}

// --- IBitmapMenuControl -------------------------------------------------------------------------

IBitmapMenuControl::IBitmapMenuControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                       IChannelBlend::EBlendMethod method)
    : IBitmapControl(plug, x, y, ParamBinding(plug, paramIdx), bitmap, method) {
  mDblAsSingleClick = true;
}

void IBitmapMenuControl::OnMouseDown(int, int, IMouseMod* mod) {
  if (mod && (mod->L || mod->R)) PromptUserInput();
}

// --- ISwitchControl -----------------------------------------------------------------------------

ISwitchControl::ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                               IChannelBlend::EBlendMethod method)
    : IBitmapControl(plug, x, y, ParamBinding(plug, paramIdx), bitmap, method) {
  mDblAsSingleClick = true;
}

void ISwitchControl::OnMouseDown(int, int, IMouseMod* mod) {
  double v = mBinding.GetValue(0);
  if (IsRightPress(mod)) {
    if (mDisablePrompt) return;
    PromptUserInput();
  } else {
    // With three frames the step is 0.5: clicks give 0.5, 1.0, then 1.5, which exceeds the wrap
    // limit and becomes 0. The test on N keeps a single-frame bitmap from dividing by zero.
    v += mBitmap.N >= 2 ? 1.0 / (mBitmap.N - 1) : 1.0;
  }
  if (v > kSwitchWrap) v = 0.0;
  mBinding.SetValue(0, v);
  SetDirty(true);
}

// --- IContactControl ----------------------------------------------------------------------------

IContactControl::IContactControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                 IChannelBlend::EBlendMethod method)
    : ISwitchControl(plug, x, y, paramIdx, bitmap, method) {}

// The press is the inherited switch step, so a two-frame contact goes from 0 to 1 and back here.
// SetDirty(true) is needed for the plugin to receive the 0 as well.
void IContactControl::OnMouseUp(int, int) {
  mBinding.SetValue(0, 0.0);
  SetDirty(true);
}

// --- IBitmapOverlayControl ----------------------------------------------------------------------

IBitmapOverlayControl::IBitmapOverlayControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                             IChannelBlend::EBlendMethod method, IRECT* targetArea)
    : ISwitchControl(plug, x, y, paramIdx, bitmap, method), mTargetArea(targetArea ? *targetArea : IRECT()) {}

// IsHit tests mTargetRECT, so switching it here is what changes the clickable area. Before the
// first draw it is still the bitmap's rectangle, set by the IBitmapControl constructor.
bool IBitmapOverlayControl::Draw(IGraphics* graphics) {
  if (mBinding.GetValue(0) < 0.5) {
    mTargetRECT = mTargetArea;
    return true;
  }
  mTargetRECT = mRECT;
  return IBitmapControl::Draw(graphics);
}

// --- IInvisibleSwitchControl, ITooltipControl ---------------------------------------------------

IInvisibleSwitchControl::IInvisibleSwitchControl(IPlugBase* plug, IRECT* rect, int paramIdx)
    : IControl(plug, rect, paramIdx, IChannelBlend(IChannelBlend::kBlendClobber, 1.0f)) {
  mDisablePrompt = true;
}

bool IInvisibleSwitchControl::Draw(IGraphics*) { return true; }

// The current value is compared with 0.5 rather than with 0 or 1, so in-between values toggle too:
// 0.3 becomes 1 and 0.5 becomes 0. The modifiers are ignored, so a right press toggles as well.
void IInvisibleSwitchControl::OnMouseDown(int, int, IMouseMod*) {
  mBinding.SetValue(0, mBinding.GetValue(0) < 0.5 ? 1.0 : 0.0);
  SetDirty(true);
}

ITooltipControl::ITooltipControl(IPlugBase* plug, IRECT* rect, int paramIdx)
    : IControl(plug, rect, paramIdx, IChannelBlend(IChannelBlend::kBlendClobber, 1.0f)) {
  mDisablePrompt = true;
}

bool ITooltipControl::Draw(IGraphics*) { return true; }

// --- IRadioButtonsControl -----------------------------------------------------------------------

IRadioButtonsControl::IRadioButtonsControl(IPlugBase* plug, IRECT* rect, int paramIdx, int nButtons,
                                           IBitmap* bitmap, EDirection direction)
    : IControl(plug, rect, paramIdx, IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmap(bitmap ? *bitmap : IBitmap()) {
  // Leaves mRECTs empty, which the other methods see as NButtons() == 0.
  if (nButtons < 1) return;
  const int w = mBitmap.W;
  // Frames are stacked vertically, so a bitmap 40 high with two frames gives buttons 20 high.
  const int h = mBitmap.N > 0 ? mBitmap.H / mBitmap.N : mBitmap.H;
  IRECT* r = mRECTs.Resize(nButtons);
  for (int i = 0; i < nButtons; ++i) {
    // Only the left top corner of the given rectangle places the buttons; their size comes from
    // the bitmap. In a row with L = 10 and w = 30, button 2 spans 70 to 100.
    const double l = direction == kHorizontal ? double(mRECT.L) + double(i) * w : double(mRECT.L);
    const double t = direction == kHorizontal ? double(mRECT.T) : double(mRECT.T) + double(i) * h;
    r[i] = IRECT(SaturateToInt(l), SaturateToInt(t), SaturateToInt(l + w), SaturateToInt(t + h));
  }
}

int IRadioButtonsControl::ActiveButton(double v) const {
  const int n = NButtons();
  if (n < 1) return -1;
  // Rounds to the nearest button, which undoes the i / (n - 1) of OnMouseDown despite rounding
  // errors: with four buttons, button 1 stores 0.333, and 3 * 0.333 + 0.5 truncates to 1.
  const double a = std::trunc((n - 1) * v + 0.5);
  if (!(a >= 0.0)) return 0;  // also NaN
  return a >= n - 1 ? n - 1 : static_cast<int>(a);
}

bool IRadioButtonsControl::Draw(IGraphics* graphics) {
  const int active = ActiveButton(mBinding.GetValue(0));
  const IChannelBlend blend = GetBlend();
  bool ok = true;
  // The draw call stands before && ok so that a failed button does not keep the later ones from
  // being drawn.
  for (int i = 0; i < NButtons(); ++i)
    ok = graphics->DrawBitmap(&mBitmap, &mRECTs.Get()[i], i == active ? 2 : 1, &blend) && ok;
  return ok;
}

void IRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (IsRightPress(mod)) {
    PromptUserInput();
    return;
  }
  const int n = NButtons();
  for (int i = 0; i < n; ++i) {
    if (mRECTs.Get()[i].Contains(x, y)) {
      // A single button has nowhere to go but 0.
      mBinding.SetValue(0, n > 1 ? double(i) / (n - 1) : 0.0);
      break;
    }
  }
  SetDirty(true);
}
