#pragma once
// A row (or column) of LED buttons bound to one parameter: button i of n stands for i/(n - 1).
// The button under the mouse shows its pushed frame between press and release; the release
// selects the button it lands on, so a press on one button and a release on another selects the
// second.
#include "wdl/IPlug/IBitmapControls.h"

class LEDRadioButton : public IRadioButtonsControl {
 public:
  // A row needs two buttons to stand for values; fewer are refused at load.
  static constexpr int kMinButtons = 2;

  LEDRadioButton(IPlugBase* plug, IRECT* rect, int paramIdx, int numButtons, IBitmap* bitmap, int spacing,
                 int stackOff, int stackPush, int stackOn, EDirection direction);

  void OnMouseDblClick(int, int, IMouseMod*) override {}
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  int mPressed = -1;  // button held down, -1 none (editor's thread)
  int mSpacing;       // pixels between two buttons
  int mStackOn, mStackOff, mStackPush;

 private:
  int ButtonAt(int x, int y) const;
};
