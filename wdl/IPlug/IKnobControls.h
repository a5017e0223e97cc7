#pragma once
// Controls that move their value by dragging: the fader with its handle bitmap, the knob family
// (line, rotated bitmap, rotated mask, frames of a bitmap, overlay) and the level meter. Each
// works on its state 0. Threads: as every control (IControl.h): mouse and drawing on the editor's
// thread.
#include "wdl/IPlug/IControl.h"

// Knob drags: pixels of travel for the whole range are the rectangle's span times the gearing.
constexpr double kDefaultKnobGearing = 4.0;

// A handle bitmap that slides along mLen pixels; value 1 is the top (vertical) or the right end
// (horizontal). Presses and drags put the handle's centre under the mouse.
class IFaderControl : public IControl {
 public:
  IFaderControl(IPlugBase* plug, int x, int y, int len, int paramIdx, IBitmap* bitmap,
                EDirection direction = kVertical);

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  // Where the handle is drawn for value u; a negative u means the current value. A fader without
  // travel (mLen not above the headroom) keeps its handle at the start.
  IRECT GetHandleRECT(double u = -1.0) const;
  // Pixels the handle can move: mLen - mHandleHeadroom, 0 or less when it cannot move.
  int Travel() const { return mLen - mHandleHeadroom; }

  int mLen;             // travel in pixels, handle included
  int mHandleHeadroom;  // handle size along the travel
  IBitmap mBitmap;      // the handle
  EDirection mDirection;

 protected:
  void SnapToMouse(int x, int y);
};

// The drag rules of every knob; subclasses only draw. Dragging up or right increases; the right
// button drags four times finer; Option-click returns to the parameter's default. A discrete
// knob bound to a parameter moves by whole parameter steps once the drag has covered
// gearing x fineness pixels.
class IKnobControl : public IControl {
 public:
  IKnobControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, EDirection direction = kVertical,
               double gearing = kDefaultKnobGearing, bool discrete = false);

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  EDirection mDirection;
  double mGearing;
  int mAccumY = 0;  // pixels dragged vertically since the last discrete step
  int mAccumX = 0;  // pixels dragged horizontally since the last discrete step
  bool mDiscrete;
};

// A line from an inner to an outer radius about the rectangle's centre; angles in radians,
// clockwise from twelve o'clock.
class IKnobLineControl : public IKnobControl {
 public:
  IKnobLineControl(IPlugBase* plug, IRECT* rect, int paramIdx, const IColor* color, double innerRadius,
                   double outerRadius, double minAngle, double maxAngle, EDirection direction = kVertical,
                   double gearing = kDefaultKnobGearing, bool discrete = false);

  bool Draw(IGraphics* graphics) override;

  IColor mColor;
  float mMinAngle, mMaxAngle;  // radians
  float mInnerRadius;
  float mOuterRadius;  // 0 given means half the rectangle's width
};

// One bitmap turned about the rectangle's centre; angles in radians. Always drags continuously.
class IKnobRotaterControl : public IKnobControl {
 public:
  IKnobRotaterControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, double minAngle,
                      double maxAngle, int yOffset, EDirection direction = kVertical,
                      double gearing = kDefaultKnobGearing, bool discrete = false);

  bool Draw(IGraphics* graphics) override;

  IBitmap mBitmap;
  double mMinAngle, mMaxAngle;  // radians
  int mYOffset;
};

// Draws the frame of a stacked bitmap chosen by value.
class IKnobMultiControl : public IKnobControl {
 public:
  IKnobMultiControl(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap,
                    EDirection direction = kVertical, double gearing = kDefaultKnobGearing,
                    bool discrete = false);

  bool Draw(IGraphics* graphics) override;

  IBitmap mBitmap;
};

// A base bitmap shown through a mask turned by the value, with a top bitmap turned over it;
// angles in degrees (the unit of the mask drawing).
class IKnobRotatingMaskControl : public IKnobControl {
 public:
  IKnobRotatingMaskControl(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* base, IBitmap* mask,
                           IBitmap* top, double minAngle, double maxAngle, EDirection direction = kVertical,
                           double gearing = kDefaultKnobGearing, bool discrete = false);

  bool Draw(IGraphics* graphics) override;

  IBitmap mBase, mMask, mTop;
  double mMinAngle, mMaxAngle;  // degrees
};

// Frames of a stacked bitmap chosen by value, over a rectangle of its own.
class IKnobOverlayControl : public IKnobControl {
 public:
  IKnobOverlayControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, IBitmap* bitmap,
                      EDirection direction = kVertical, double gearing = kDefaultKnobGearing,
                      bool discrete = false);

  bool Draw(IGraphics* graphics) override;

  IBitmap mBitmap;
};

// A level display drawn from its bound value; it ignores presses and drags and is redrawn on
// every editor tick. SetValue and SetPeak only store their levels.
class IMeterControl : public IKnobControl {
 public:
  IMeterControl(IPlugBase* plug, int paramIdx, int x, int y, IBitmap* bitmap);

  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  void SetValue(double level) { mLevel = level; }
  void SetPeak(double peak) { mPeak = peak; }

  IBitmap mBitmap;
  double mLevel = 0.0;
  double mPeak = 0.0;
};
