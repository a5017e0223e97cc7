/*
 * Turns mouse presses and values from the plug-in into a frame number and, where needed, a new
 * value in the button's binding. Both routes store the frame in mFrame, and Draw picks the bitmap
 * frame from it, so the latest store decides what is seen. ToggleButton and PushRadioButton change
 * their value on release, while PushButton sends its value on the press.
 */
#include "instrument/Buttons.h"

#include "wdl/IPlug/IGraphics.h"

namespace {
// Without a bitmap the button gets a default rectangle instead of one measured from a null
// pointer.
IRECT FrameAt(int x, int y, const IBitmap* bitmap) { return bitmap ? IRECT(x, y, bitmap) : IRECT(); }
}  // namespace

// --- ToggleButton -----------------------------------------------------------------------------

ToggleButton::ToggleButton(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, int stackOff,
                           int stackPush, int stackOn, IChannelBlend::EBlendMethod)
    : IControl(plug, nullptr, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmap(bitmap ? *bitmap : IBitmap()),
      mFrame(stackOff),
      mStackOn(stackOn),
      mStackOff(stackOff),
      mStackPush(stackPush) {
  mRECT = mTargetRECT = FrameAt(x, y, bitmap);
}

bool ToggleButton::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, Frame(), &blend);
}

// Exactly 0.5 shows the off frame, the same limit that OnMouseUp uses.
void ToggleButton::SetValueFromPlug(double value, int state) {
  IControl::SetValueFromPlug(value, state);
  mFrame.store(value > 0.5 ? mStackOn : mStackOff, std::memory_order_relaxed);
}

// The press is only drawn. The value stays as it was until the release.
void ToggleButton::OnMouseDown(int, int, IMouseMod*) {
  mFrame.store(mStackPush, std::memory_order_relaxed);
  SetDirty(false);
}

void ToggleButton::OnMouseUp(int, int) {
  // The old value comes from the binding, since mFrame holds the pushed frame by now. A value of
  // 0.3 counts as off and becomes 1.
  if (mBinding.GetValue(0) > 0.5) {
    mBinding.SetValue(0, 0.0);
    mFrame.store(mStackOff, std::memory_order_relaxed);
  } else {
    mBinding.SetValue(0, 1.0);
    mFrame.store(mStackOn, std::memory_order_relaxed);
  }
  SetDirty(true);
}

// --- PushRadioButton --------------------------------------------------------------------------

void PushRadioButton::SetValueFromPlug(double value, int state) {
  // Calls IControl directly, passing over ToggleButton's 0.5 limit. It must come first, because
  // the range test below reads the value it stores.
  IControl::SetValueFromPlug(value, state);
  const ParamState* s = mBinding.GetState(state);
  // A state index without a state counts as not lit.
  const bool lit = s && s->ParameterInRange(s->mValue.load(std::memory_order_relaxed));
  mFrame.store(lit ? mStackOn : mStackOff, std::memory_order_relaxed);
}

void PushRadioButton::OnMouseDown(int x, int y, IMouseMod* mod) { ToggleButton::OnMouseDown(x, y, mod); }

void PushRadioButton::OnMouseUp(int, int) {
  // Lights up at once, without waiting for the value to come back from the plug-in.
  mFrame.store(mStackOn, std::memory_order_relaxed);
  if (const ParamState* s = mBinding.GetState(0)) mBinding.SetValue(0, s->mValueOn);
  SetDirty(true);
}

// --- PushButton -------------------------------------------------------------------------------

PushButton::PushButton(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, int stackOff,
                       int stackPush, IChannelBlend::EBlendMethod)
    : IControl(plug, nullptr, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmap(bitmap ? *bitmap : IBitmap()),
      mFrame(stackOff),
      mStackOff(stackOff),
      mStackPush(stackPush) {
  mRECT = mTargetRECT = FrameAt(x, y, bitmap);
}

bool PushButton::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, Frame(), &blend);
}

void PushButton::SetValueFromPlug(double value, int state) {
  IControl::SetValueFromPlug(value, state);
  // Anything above zero shows as pushed, so 0.2 does here but would leave a ToggleButton off.
  mFrame.store(value > 0.0 ? mStackPush : mStackOff, std::memory_order_relaxed);
}

void PushButton::OnMouseDown(int, int, IMouseMod*) {
  mFrame.store(mStackPush, std::memory_order_relaxed);
  mBinding.SetValue(0, 1.0);
  SetDirty(true);
}

void PushButton::OnMouseUp(int, int) {
  mFrame.store(mStackOff, std::memory_order_relaxed);
  // Puts the binding back to 0 after the trigger. SetDirty(false) keeps this from being sent as a
  // second change.
  mBinding.SetValue(0, 0.0);
  SetDirty(false);
}
