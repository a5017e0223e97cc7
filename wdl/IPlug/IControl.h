#pragma once
// The control base of every element of the editor window, and the bindings that link a control
// to one or more plug-in parameters.
//
// Values are normalised doubles, 0 to 1 for a parameter's full range. A control sends values to
// the plug-in only through SetDirty(true); values from the host or the plug-in arrive through
// SetValueFromPlug, which stores and marks for redrawing and sends nothing back.
//
// Threads:
// - the editor's thread: mouse operations, Draw, SetClean, IsDirty, OnGUIIdle, prompts, and
//   everything that pushes to the plug-in;
// - any thread (host parameter calls, the audio thread during engine reports, the mapping
//   server): SetValueFromPlug, Hide, GrayOut, SetTooltipFromPlug and the binding's setters.
//   They only store: values and flags are atomics, texts are copied under a short per-state
//   (or per-control) lock, so a concurrent drawing pass reads either the old or the new value
//   and the next pass draws the new one. Nothing here blocks longer than one text copy.
#include <atomic>
#include <mutex>
#include <vector>

#include "wdl/IPlug/IGraphicsStructs.h"
#include "wdl/IPlug/WDL_String.h"

class IGraphics;
class IParam;
class IPlugBase;

// One bound value of a control.
struct ParamState {
  int mParamIdx = -1;     // parameter index; -1 means unbound
  int mOffsetIdx = -1;    // index of a selector parameter; -1 means none
  int mOffsetStride = 1;  // applied to the selector's value; negative: look it up in the index table
  std::atomic<double> mValue{0.0};
  std::atomic<double> mDefaultValue{-1.0};  // filled in by GetDefaultValue
  double mClampLo = 0.0;                    // lowest value ever pushed to the plug-in
  double mClampHi = 1.0;                    // highest value ever pushed to the plug-in
  double mValueOn = 0.0;                    // start of the on-range
  double mRangeOn = 1.0;                    // width of the on-range
  bool mReadOnly = false;                   // never pushed to the plug-in
  bool mInvert = false;                     // inverts ParameterInRange

  ParamState() = default;
  ParamState(int paramIdx, double valueOn, double rangeOn, int offsetIdx, int offsetStride, bool readOnly,
             bool invert);
  ParamState(const ParamState& other);
  ParamState& operator=(const ParamState& other);

  // mValueOn <= x (width exactly 1), else mValueOn <= x < mValueOn + mRangeOn - 1e-8; negated
  // when mInvert is set.
  bool ParameterInRange(double x) const;

  WDL_String GetStringValue() const;
  void SetStringValue(const WDL_String& text);

 private:
  mutable std::mutex mTextMutex;
  WDL_String mStringValue;
};

// The links of one control to parameters; each state's position is its state index. A value
// type: each control holds its own copy.
class ParamBinding {
 public:
  // A binding without states (its GetParamIdx answers -1 for every index).
  explicit ParamBinding(IPlugBase* plug = nullptr) : mPlug(plug) {}
  // A binding with one state.
  ParamBinding(IPlugBase* plug, int paramIdx, double valueOn = 0.0, double rangeOn = 1.0, int offsetIdx = -1,
               int offsetStride = 1, bool readOnly = false, const std::vector<int>& indexTable = {},
               bool invert = false);

  // Appends a state. A non-empty indexTable replaces the binding's one table as a whole.
  void AddBinding(int paramIdx, double valueOn = 0.0, double rangeOn = 1.0, int offsetIdx = -1,
                  int offsetStride = 1, bool readOnly = false, const std::vector<int>& indexTable = {},
                  bool invert = false);

  int NStates() const { return static_cast<int>(mParams.size()); }
  // The resolved parameter index of state i, looked up anew at every call so that the control
  // follows its selector parameter. -1 (unbound) for a state index outside the binding, a
  // selector parameter that does not exist, a selector value outside the index table, or an
  // index that does not fit an int.
  int GetParamIdx(int i) const;
  double GetValue(int i) const;
  WDL_String GetStringValue(int i) const;  // a copy: another thread may replace the text
  // Refreshes the states that select by state i's parameter, then stores the value (or text).
  // A state index outside the binding does nothing.
  void SetValue(int i, double value);
  void SetValue(int i, const WDL_String& text);
  // The resolved parameter's normalised default (also stored in the state), -1 without one.
  double GetDefaultValue(int i);
  // Sets the resolved parameter's plain default to min + (max - min) * x^shape.
  void SetDefaultValue(int i, double value);

  ParamState* GetState(int i);
  const ParamState* GetState(int i) const;
  const std::vector<int>& GetIndexTable() const { return mIndexTable; }
  IPlugBase* GetPlug() const { return mPlug; }

 private:
  IParam* ResolvedParam(int i) const;

  IPlugBase* mPlug;  // not owned
  std::vector<ParamState> mParams;
  std::vector<int> mIndexTable;  // shared by every state whose stride is negative
};

// The blend a control draws with. GrayOut changes its weight from any thread while the editor
// draws, so it is stored in atomics; Get() gives the value to pass to a drawing call.
class IControlBlend {
 public:
  explicit IControlBlend(const IChannelBlend& blend = IChannelBlend())
      : mMethod(blend.mMethod), mWeight(blend.mWeight) {}
  IChannelBlend Get() const {
    return IChannelBlend(mMethod.load(std::memory_order_relaxed), mWeight.load(std::memory_order_relaxed));
  }
  void Set(const IChannelBlend& blend) {
    mMethod.store(blend.mMethod, std::memory_order_relaxed);
    mWeight.store(blend.mWeight, std::memory_order_relaxed);
  }
  void SetWeight(float w) { mWeight.store(w, std::memory_order_relaxed); }
  float Weight() const { return mWeight.load(std::memory_order_relaxed); }

 private:
  std::atomic<IChannelBlend::EBlendMethod> mMethod;
  std::atomic<float> mWeight;
};

class IControl {
 public:
  IControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, IChannelBlend blend = IChannelBlend());
  // A one-state binding of paramIdx (on-range 0 of width 1, no selector, stride 1).
  IControl(IPlugBase* plug, IRECT* rect, int paramIdx, IChannelBlend blend = IChannelBlend());
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;
  virtual ~IControl();

  // --- virtual operations (editor's thread unless stated) ---
  // OnMouseDown, then the host's begin-edit for the parameter state 0 resolves to.
  virtual void HandleMouseDown(int x, int y, IMouseMod* mod);
  // OnMouseUp, then the host's end-edit for the parameter state 0 resolves to (also without a
  // press before it).
  virtual void HandleMouseUp(int x, int y);
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod);
  // Every state with a parameter is set to its default and pushed.
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  // State 0 += 0.01 * d (0.001 * d with Shift or Control), pushed.
  virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  virtual void OnKeyDown(int x, int y, int key);
  virtual void OnMouseOver(int x, int y, IMouseMod* mod);
  virtual void OnMouseOut();
  virtual bool Draw(IGraphics* graphics) = 0;
  // Any thread: stores the value and marks for redrawing; sends nothing back.
  virtual void SetValueFromPlug(double value, int state);
  virtual void SetValueFromPlug(const WDL_String& text, int state);
  virtual void SetTooltipFromPlug(WDL_String& text, int state);
  // Editor's thread: a value the user typed or chose; pushed when it differs by more than 1e-13.
  virtual void SetValueFromUserInput(double value, int state);
  virtual void SetValueFromUserInput(const WDL_String& text, int state);
  virtual void Hide(bool hide);     // any thread
  virtual void GrayOut(bool gray);  // any thread; weight 0.25 grayed, else 1.0
  virtual bool IsHit(int x, int y);
  // Marks the control for drawing; with push, every state goes to the plug-in (editor's thread).
  virtual void SetDirty(bool push);
  // After a drawing pass: dirty again only when a redraw was asked for meanwhile.
  virtual void SetClean();
  virtual bool IsDirty();
  virtual void OnGUIIdle();
  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int x, int y);

  // --- non-virtual operations ---
  // Sends state i, clamped to its clamp range, with its text to the plug-in; skipped without a
  // plug-in, for an unbound state and for a read-only one.
  void PushParameterToPlugin(int i);
  // Asks the editor to let the user enter a value for state 0's parameter.
  void PromptUserInput();
  // Right-button release: the host's end-edit matching the begin-edit that the right-button
  // press sent, if any. Nothing else happens (the control keeps the mouse as before).
  void EndRightButtonEdit();

  // One more drawing pass after the current one (any thread).
  void SetRedraw() { mDrawState.fetch_or(kRedrawBit, std::memory_order_release); }
  bool RedrawPending() const { return mDrawState.load(std::memory_order_acquire) & kRedrawBit; }
  IChannelBlend GetBlend() const { return mBlend.Get(); }
  WDL_String GetTooltip() const;
  ParamBinding& GetBinding() { return mBinding; }
  IPlugBase* GetPlug() const { return mPlug; }

  IPlugBase* mPlug;   // not owned
  IRECT mRECT;        // drawing rectangle
  IRECT mTargetRECT;  // hit rectangle
  ParamBinding mBinding;
  std::atomic<bool> mHide{false};    // neither drawn nor hit
  std::atomic<bool> mGrayed{false};  // not hit, drawn at weight 0.25
  bool mDisablePrompt = false;
  bool mDblAsSingleClick = false;
  IControlBlend mBlend;
  bool mOverlay = false;  // drawn after all other controls; alone hit while the editor is modal

 protected:
  // Dirty and redraw live in one atomic word so that a value stored from another thread while a
  // drawing pass cleans the control is never lost: SetClean turns "redraw" into "dirty" and a
  // concurrent store sets both at once.
  static constexpr unsigned kDirtyBit = 1, kRedrawBit = 2;
  void MarkDirtyAndRedraw() { mDrawState.fetch_or(kDirtyBit | kRedrawBit, std::memory_order_release); }
  void MarkDirty() { mDrawState.fetch_or(kDirtyBit, std::memory_order_release); }

 private:
  std::atomic<unsigned> mDrawState{kDirtyBit};  // a new control is dirty
  mutable std::mutex mTooltipMutex;
  WDL_String mTooltip;
  int mRightEditIdx = -1;  // parameter that the last right-button press sent a begin-edit for
};

// A control that draws one frame of a stacked bitmap chosen by its value. The framework's
// bitmap-based controls derive from it.
class IBitmapControl : public IControl {
 public:
  IBitmapControl(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap,
                 IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);
  // Unbound (parameter index -1).
  IBitmapControl(IPlugBase* plug, int x, int y, IBitmap* bitmap,
                 IChannelBlend::EBlendMethod method = IChannelBlend::kBlendNone);

  // Wheel up sets 2/3, wheel down 1/3 (absolute values), then pushes; a delta of 0 does nothing.
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  // The frame chosen by value: trunc((N - 1) * v + 0.5) + 1, clamped to 1..N.
  bool Draw(IGraphics* graphics) override;
  // 1 for a right-button press (R, or L with C), else 0; then pushes.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  // The frame that Draw shows for value v (1 when N <= 1).
  static int FrameForValue(const IBitmap& bitmap, double v);

  IBitmap mBitmap;
};
