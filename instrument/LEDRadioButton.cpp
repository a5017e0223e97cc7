/*
 * Fixes one rectangle per button at construction; hit tests and drawing both work from those
 * rectangles, so what is seen and what is clicked agree. A press only records the button and asks
 * for a redraw, while the release writes the parameter and clears the press.
 */
#include "instrument/LEDRadioButton.h"

#include "wdl/IPlug/IGraphics.h"

LEDRadioButton::LEDRadioButton(IPlugBase* plug, IRECT* rect, int paramIdx, int numButtons, IBitmap* bitmap,
                               int spacing, int stackOff, int stackPush, int stackOn, EDirection direction)
    : IRadioButtonsControl(plug, rect, paramIdx, numButtons, bitmap, direction),
      mSpacing(spacing),
      mStackOn(stackOn),
      mStackOff(stackOff),
      mStackPush(stackPush) {
  // Cells are one frame in size and advance by frame plus gap: frames 20 pixels wide with a
  // spacing of 4 start at L, L + 24, L + 48.
  const int fw = mBitmap.FrameWidth(), fh = mBitmap.FrameHeight();
  int x = mRECT.L, y = mRECT.T;
  for (int i = 0; i < NButtons(); ++i) {
    mRECTs.Get()[i] = IRECT(x, y, x + fw, y + fh);
    if (direction == kHorizontal)
      x += fw + mSpacing;
    else
      y += fh + mSpacing;
  }
}

int LEDRadioButton::ButtonAt(int x, int y) const {
  for (int i = 0; i < NButtons(); ++i)
    if (mRECTs.Get()[i].Contains(x, y)) return i;
  return -1;
}

bool LEDRadioButton::Draw(IGraphics* graphics) {
  const int active = ActiveButton(mBinding.GetValue(0));
  const IChannelBlend blend = GetBlend();
  bool ok = true;
  for (int i = 0; i < NButtons(); ++i) {
    // Pushed wins over lit, so the active button also shows its press.
    const int frame = i == mPressed ? mStackPush : i == active ? mStackOn : mStackOff;
    // The draw call stands left of && so that one failure does not skip the remaining buttons.
    ok = graphics->DrawBitmap(&mBitmap, &mRECTs.Get()[i], frame, &blend) && ok;
  }
  return ok;
}

void LEDRadioButton::OnMouseDown(int x, int y, IMouseMod*) {
  const int i = ButtonAt(x, y);
  if (i >= 0) mPressed = i;
  SetDirty(true);
}

void LEDRadioButton::OnMouseUp(int x, int y) {
  const int i = ButtonAt(x, y);
  const int n = NButtons();
  // A single button (refused at load) has only 0 to give.
  if (i >= 0) mBinding.SetValue(0, n > 1 ? double(i) / (n - 1) : 0.0);
  mPressed = -1;
  SetDirty(true);
}
