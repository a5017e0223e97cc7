#include "instrument/PresetButton.h"

#include "wdl/IPlug/IPlugBase.h"

PresetButton::PresetButton(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, UILoop* loop)
    : IContactControl(plug, x, y, paramIdx, bitmap, IChannelBlend::kBlendNone) {
  if (loop)
    mRepeatTimer = std::make_unique<Timer>(kRepeatSeconds, false, &PresetButton::TimedCallback, this, *loop);
  else
    mRepeatTimer = std::make_unique<Timer>(kRepeatSeconds, false, &PresetButton::TimedCallback, this);
}

PresetButton::~PresetButton() {
  mRepeatTimer.reset();  // no repeat runs into a button being taken apart
}

void PresetButton::OnMouseDown(int x, int y, IMouseMod* mod) {
  IContactControl::OnMouseDown(x, y, mod);
  // A null mod and a press with both buttons count as ordinary presses.
  const bool rightAlone = mod && mod->R && !mod->L;
  if (!rightAlone) mRepeatTimer->Begin();
}

void PresetButton::OnMouseUp(int x, int y) {
  // Ended first, so that no 0.5 can follow the 0 sent by the base class.
  mRepeatTimer->End();
  IContactControl::OnMouseUp(x, y);
}

void PresetButton::OnTimer() {
  mBinding.SetValue(0, kRepeatValue);
  SetDirty(true);
  mRepeatTimer->Begin();
}

void PresetButton::TimedCallback(void* data) {
  // A call of the UI loop into the plug-in (the repeat reaches the host, which may close it).
  if (!data) return;
  PresetButton* button = static_cast<PresetButton*>(data);
  if (IPlugBase* plug = button->GetPlug())
    plug->CallFromUILoop([](void* b) { static_cast<PresetButton*>(b)->OnTimer(); }, button);
  else
    button->OnTimer();
}
