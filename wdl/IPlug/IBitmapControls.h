#pragma once
// Controls that draw frames of a stacked bitmap and step their value with clicks: the masked
// bar, the bitmap that opens the value prompt, switches and contacts, the overlay, the
// invisible switch and tooltip area, and rows of radio buttons. Each works on its state 0.
// Threads: as every control (IControl.h): mouse and drawing on the editor's thread.
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/WDL_TypedBuf.h"

// Draws frame 1 into the lower part of its rectangle, growing upward with the value: the top
// rows of the bitmap appear at the bottom of the control. Double clicks count as clicks.
class IMaskedVerticalBitmapControl : public IBitmapControl {
 public:
  IMaskedVerticalBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                               IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  bool Draw(IGraphics* graphics) override;
};

// A bitmap whose left or right press asks the editor for a value (menu or text field).
class IBitmapMenuControl : public IBitmapControl {
 public:
  IBitmapMenuControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                     IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
};

// Each click steps the value by one frame (1/(N - 1), or 1 for fewer than two frames) and wraps
// to 0 past the last; a right click prompts unless prompting is disabled, when it does nothing.
class ISwitchControl : public IBitmapControl {
 public:
  ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                 IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
};

// A switch that is on only while pressed: the release sets 0.
class IContactControl : public ISwitchControl {
 public:
  IContactControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                  IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  void OnMouseUp(int x, int y) override;
};

// A switch drawn only while its value is at least 0.5; while hidden it takes clicks only in its
// target area, while shown over its whole rectangle.
class IBitmapOverlayControl : public ISwitchControl {
 public:
  IBitmapOverlayControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                        IChannelBlend::EBlendMethod method, IRECT* targetArea);

  bool Draw(IGraphics* graphics) override;

  IRECT mTargetArea;  // hit area while the overlay is off
};

// An area that toggles between 0 and 1 on every press and draws nothing.
class IInvisibleSwitchControl : public IControl {
 public:
  IInvisibleSwitchControl(IPlugBase* plug, IRECT* rect, int paramIdx);

  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
};

// An area that only carries a tooltip; it draws nothing.
class ITooltipControl : public IControl {
 public:
  ITooltipControl(IPlugBase* plug, IRECT* rect, int paramIdx);

  bool Draw(IGraphics* graphics) override;
};

// A row or column of buttons sharing one two-frame bitmap (frame 1 off, frame 2 on); button i of
// n stands for the value i/(n - 1). A single button stands for 0; fewer than one gives no
// buttons at all.
class IRadioButtonsControl : public IControl {
 public:
  IRadioButtonsControl(IPlugBase* plug, IRECT* rect, int paramIdx, int nButtons, IBitmap* bitmap,
                       EDirection direction = kVertical);

  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  // The button shown active for value v: trunc((n - 1) * v + 0.5), clamped to 0..n - 1; -1
  // without buttons.
  int ActiveButton(double v) const;
  int NButtons() const { return mRECTs.GetSize(); }

  WDL_TypedBuf<IRECT> mRECTs;  // one per button, in order
  IBitmap mBitmap;
};
