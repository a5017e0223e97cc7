#pragma once
// The instrument's bitmap buttons: each shows one of three frames of its bitmap (off, pushed,
// on) chosen by the mouse and by the values that come back from the plug-in.
// - ToggleButton (and SoloButton): shows "pushed" while held and toggles on release.
// - PushRadioButton: one of a row bound to one parameter; releasing it selects its on-range.
// - PushButton: a trigger; every press sends 1, the release is only drawn.
//
// Threads. Mouse and Draw: the editor's thread. SetValueFromPlug: any thread; it stores the value
// and the frame (an atomic) that Draw reads.
#include <atomic>

#include "wdl/IPlug/IControl.h"

class ToggleButton : public IControl {
 public:
  // The blend argument is not used: buttons draw unblended at full weight.
  ToggleButton(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, int stackOff,
               int stackPush, int stackOn, IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  void OnMouseDblClick(int, int, IMouseMod*) override {}
  bool Draw(IGraphics* graphics) override;
  using IControl::SetValueFromPlug;
  void SetValueFromPlug(double value, int state) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  int Frame() const { return mFrame.load(std::memory_order_relaxed); }

  IBitmap mBitmap;
  std::atomic<int> mFrame;  // frame shown, counted from 1
  int mStackOn, mStackOff, mStackPush;
};

class PushRadioButton : public ToggleButton {
 public:
  using ToggleButton::ToggleButton;

  void OnMouseDblClick(int, int, IMouseMod*) override {}
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  using ToggleButton::SetValueFromPlug;
  // Lit when the state's value lies in its on-range.
  void SetValueFromPlug(double value, int state) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // Selects the start of state 0's on-range.
  void OnMouseUp(int x, int y) override;
};

// Behaves as a ToggleButton; a class of its own so that the description can name it.
class SoloButton : public ToggleButton {
 public:
  using ToggleButton::ToggleButton;
};

class PushButton : public IControl {
 public:
  PushButton(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, int stackOff,
             int stackPush, IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  void OnMouseDblClick(int, int, IMouseMod*) override {}
  // Ignored: a trigger fires on presses only (a wheel over "store" would overwrite a program).
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  bool Draw(IGraphics* graphics) override;
  using IControl::SetValueFromPlug;
  void SetValueFromPlug(double value, int state) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  int Frame() const { return mFrame.load(std::memory_order_relaxed); }

  IBitmap mBitmap;
  std::atomic<int> mFrame;
  int mStackOff, mStackPush;
};
