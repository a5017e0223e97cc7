/*
 * Connects on-screen controls to plugin parameters. A control's binding holds states, and
 * GetParamIdx works out at each use which parameter a state means, so a selector parameter can
 * redirect it at run time. User input is stored in the binding and then sent on by SetDirty(true)
 * through PushParameterToPlugin. Values that come from the plugin use SetDirty(false), so they are
 * redrawn but not sent back. State values are atomics and texts are guarded by mutexes, so one
 * thread can read them while another writes.
 */
#include "wdl/IPlug/IControl.h"

#include <cmath>
#include <limits>

#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"

namespace {
// trunc(x) as an int, or -1 when x is not a finite value that fits.
int TruncToIndex(double x) {
  // NaN, infinities and values too large for an int must be sorted out before the cast, which
  // would be undefined for them. Callers take a negative index as "no parameter".
  if (!std::isfinite(x)) return -1;
  const double t = std::trunc(x);
  if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(t);
}
}  // namespace

// --- ParamState -------------------------------------------------------------------------------

ParamState::ParamState(int paramIdx, double valueOn, double rangeOn, int offsetIdx, int offsetStride,
                       bool readOnly, bool invert)
    : mParamIdx(paramIdx),
      mOffsetIdx(offsetIdx),
      mOffsetStride(offsetStride),
      mValueOn(valueOn),
      mRangeOn(rangeOn),
      mReadOnly(readOnly),
      mInvert(invert) {}

// Atomics and mutexes cannot be copied, so the copy is made by the assignment below, member by
// member.
ParamState::ParamState(const ParamState& other) { *this = other; }

ParamState& ParamState::operator=(const ParamState& other) {
  if (this == &other) return *this;
  mParamIdx = other.mParamIdx;
  mOffsetIdx = other.mOffsetIdx;
  mOffsetStride = other.mOffsetStride;
  mValue.store(other.mValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
  mDefaultValue.store(other.mDefaultValue.load(std::memory_order_relaxed), std::memory_order_relaxed);
  mClampLo = other.mClampLo;
  mClampHi = other.mClampHi;
  mValueOn = other.mValueOn;
  mRangeOn = other.mRangeOn;
  mReadOnly = other.mReadOnly;
  mInvert = other.mInvert;
  // GetStringValue returns a copy and releases the other state's mutex before SetStringValue locks
  // this one. The two locks are never held together, so two states assigned to each other on
  // different threads cannot deadlock.
  SetStringValue(other.GetStringValue());
  return *this;
}

// A range of exactly 1.0 means "from mValueOn upward" with no upper end. Otherwise the range is
// half open: mValueOn = 0.25 and mRangeOn = 0.25 accept 0.25 but not 0.5. The 1e-8 makes a value
// that rounding left just under 0.5 count as outside, so it belongs to the adjoining range alone.
bool ParamState::ParameterInRange(double x) const {
  bool in;
  if (mRangeOn == 1.0)
    in = x >= mValueOn;
  else
    in = mValueOn <= x && x < mValueOn + mRangeOn - 1e-8;
  return mInvert ? !in : in;
}

WDL_String ParamState::GetStringValue() const {
  std::lock_guard<std::mutex> lock(mTextMutex);
  return mStringValue;
}

void ParamState::SetStringValue(const WDL_String& text) {
  // Assigned in place: a text that fits the room the state's text already has allocates nothing,
  // so the audio thread can set it (the display shows program names from MIDI program changes).
  std::lock_guard<std::mutex> lock(mTextMutex);
  mStringValue = text;
}

// --- ParamBinding -----------------------------------------------------------------------------

ParamBinding::ParamBinding(IPlugBase* plug, int paramIdx, double valueOn, double rangeOn, int offsetIdx,
                           int offsetStride, bool readOnly, const std::vector<int>& indexTable, bool invert)
    : mPlug(plug) {
  AddBinding(paramIdx, valueOn, rangeOn, offsetIdx, offsetStride, readOnly, indexTable, invert);
}

void ParamBinding::AddBinding(int paramIdx, double valueOn, double rangeOn, int offsetIdx, int offsetStride,
                              bool readOnly, const std::vector<int>& indexTable, bool invert) {
  mParams.emplace_back(paramIdx, valueOn, rangeOn, offsetIdx, offsetStride, readOnly, invert);
  // The table belongs to the whole binding, not to the new state: a later non-empty table replaces
  // it for the states added earlier, too.
  if (!indexTable.empty()) mIndexTable = indexTable;
}

ParamState* ParamBinding::GetState(int i) {
  return i >= 0 && i < NStates() ? &mParams[static_cast<size_t>(i)] : nullptr;
}

const ParamState* ParamBinding::GetState(int i) const {
  return i >= 0 && i < NStates() ? &mParams[static_cast<size_t>(i)] : nullptr;
}

// Without a selector the state's own index is the answer. With one, the index follows the
// selector's present value, so the result can differ from call to call and should not be kept. A
// negative result means unbound.
int ParamBinding::GetParamIdx(int i) const {
  const ParamState* s = GetState(i);
  if (!s) return -1;
  if (s->mOffsetIdx < 0) return s->mParamIdx;
  const IParam* selector = mPlug ? static_cast<const IPlugBase*>(mPlug)->GetParam(s->mOffsetIdx) : nullptr;
  if (!selector) return -1;  // the selector parameter does not exist
  const double v = selector->Value();
  // With mParamIdx = 10, a stride of 2 and a selector value of 3, the result is 16.
  if (s->mOffsetStride >= 0) return TruncToIndex(double(s->mParamIdx) + double(s->mOffsetStride) * v);
  // Negative stride: the selector's value, truncated toward zero, indexes the table (so -0.5
  // reads entry 0); anything outside it is unbound.
  if (!(v > -1.0) || v >= double(mIndexTable.size())) return -1;
  return mIndexTable[static_cast<size_t>(v)];
}

IParam* ParamBinding::ResolvedParam(int i) const {
  const int idx = GetParamIdx(i);
  return idx >= 0 && mPlug ? mPlug->GetParam(idx) : nullptr;
}

double ParamBinding::GetValue(int i) const {
  const ParamState* s = GetState(i);
  return s ? s->mValue.load(std::memory_order_relaxed) : 0.0;
}

WDL_String ParamBinding::GetStringValue(int i) const {
  const ParamState* s = GetState(i);
  return s ? s->GetStringValue() : WDL_String();
}

// States that use state i's parameter as their selector are first reloaded from the parameter they
// resolve to at this moment; state i gets its value last. The value is stored unclamped, as limits
// apply only when it is pushed to the plugin.
void ParamBinding::SetValue(int i, double value) {
  ParamState* s = GetState(i);
  if (!s) return;
  const int key = s->mParamIdx;
  for (int j = 0; j < NStates(); ++j) {
    if (mParams[static_cast<size_t>(j)].mOffsetIdx != key) continue;
    if (IParam* p = ResolvedParam(j))
      mParams[static_cast<size_t>(j)].mValue.store(p->GetNormalized(), std::memory_order_relaxed);
  }
  s->mValue.store(value, std::memory_order_relaxed);
}

void ParamBinding::SetValue(int i, const WDL_String& text) {
  ParamState* s = GetState(i);
  if (!s) return;
  const int key = s->mParamIdx;
  for (int j = 0; j < NStates(); ++j) {
    if (mParams[static_cast<size_t>(j)].mOffsetIdx != key) continue;
    if (IParam* p = ResolvedParam(j))
      mParams[static_cast<size_t>(j)].SetStringValue(WDL_String(p->GetText()));
  }
  s->SetStringValue(text);
}

// Answers the default in normalized form, or -1 when the state or its parameter does not exist.
// Callers test for a negative result instead of asking for the parameter themselves.
double ParamBinding::GetDefaultValue(int i) {
  ParamState* s = GetState(i);
  IParam* p = ResolvedParam(i);
  if (!s || !p) return -1.0;
  const double d = p->GetNormalized(p->GetDefault());
  s->mDefaultValue.store(d, std::memory_order_relaxed);
  return d;
}

void ParamBinding::SetDefaultValue(int i, double value) {
  IParam* p = ResolvedParam(i);
  if (!p) return;
  // Maps a normalized value back to the parameter's own range: with minimum 0, maximum 100 and
  // shape 2, a value of 0.5 gives 25.
  p->SetDefault(p->GetMin() + (p->GetMax() - p->GetMin()) * std::pow(value, p->GetShape()));
}

// --- IControl ---------------------------------------------------------------------------------

IControl::IControl(IPlugBase* plug, IRECT* rect, ParamBinding binding, IChannelBlend blend)
    : mPlug(plug),
      mRECT(rect ? *rect : IRECT()),
      mTargetRECT(mRECT),
      mBinding(std::move(binding)),
      mBlend(blend) {}

IControl::IControl(IPlugBase* plug, IRECT* rect, int paramIdx, IChannelBlend blend)
    : IControl(plug, rect, ParamBinding(plug, paramIdx, 0.0, 1.0, -1, 1, false, {}, false), blend) {}

IControl::~IControl() = default;

void IControl::HandleMouseDown(int x, int y, IMouseMod* mod) {
  OnMouseDown(x, y, mod);
  const int idx = mBinding.GetParamIdx(0);
  if (idx >= 0 && mPlug) mPlug->BeginInformHostOfParamChange(idx);
  // A right-button press has no release of its own in the dispatch; remember what to end.
  if (mod && mod->R && !mod->L) mRightEditIdx = idx >= 0 && mPlug ? idx : -1;
}

// OnMouseUp runs before the edit is ended, so a value set on release, such as the 0 of a contact
// control, still falls within it.
void IControl::HandleMouseUp(int x, int y) {
  OnMouseUp(x, y);
  const int idx = mBinding.GetParamIdx(0);
  if (idx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(idx);
}

// Ends the edit with the index remembered at the press, not a newly resolved one, since a selector
// may have moved meanwhile. The index is cleared first, so a second call does nothing.
void IControl::EndRightButtonEdit() {
  const int idx = mRightEditIdx;
  mRightEditIdx = -1;
  if (idx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(idx);
}

void IControl::OnMouseDrag(int, int, int, int, IMouseMod*) {}

void IControl::OnMouseDblClick(int, int, IMouseMod*) {
  for (int i = 0; i < mBinding.NStates(); ++i) {
    const double d = mBinding.GetDefaultValue(i);
    // States without a parameter report -1 and keep their value.
    if (d >= 0.0) {
      mBinding.SetValue(i, d);
      SetDirty(true);
    }
  }
}

// Moves state 0 by 0.01 per unit of d, or by 0.001 with S or C set: d = 3 takes 0.50 to 0.53. The
// stored value may leave the clamp limits; only the pushed value is held inside them.
void IControl::OnMouseWheel(int, int, IMouseMod* mod, int d) {
  if (mBinding.NStates() == 0) return;
  const double step = mod && (mod->S || mod->C) ? 0.001 : 0.01;
  mBinding.SetValue(0, mBinding.GetValue(0) + step * d);
  SetDirty(true);
}

void IControl::OnKeyDown(int, int, int) {}
void IControl::OnMouseOver(int, int, IMouseMod*) {}
void IControl::OnMouseOut() {}

// For a bound state an unchanged value returns early, which spares a redraw when the plugin
// repeats itself. SetDirty(false) keeps the value from being pushed back to where it came from.
void IControl::SetValueFromPlug(double value, int state) {
  const double d = mBinding.GetDefaultValue(state);
  if (d < 0.0) {
    mBinding.SetDefaultValue(state, value);
    mBinding.SetValue(state, value);
  } else if (mBinding.GetValue(state) == value) {
    return;
  } else {
    mBinding.SetValue(state, value);
  }
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void IControl::SetValueFromPlug(const WDL_String& text, int state) {
  mBinding.SetValue(state, text);
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void IControl::SetTooltipFromPlug(WDL_String& text, int) {
  if (mPlug && mPlug->GetGUI()) mPlug->GetGUI()->SetTooltip(this, text);
  // The copy is made before locking and only swapped under the lock. As the lock is destroyed
  // before the copy, the old text is also freed outside it, which keeps the locked time short.
  WDL_String copy(text);
  std::lock_guard<std::mutex> lock(mTooltipMutex);
  std::swap(mTooltip, copy);
}

WDL_String IControl::GetTooltip() const {
  std::lock_guard<std::mutex> lock(mTooltipMutex);
  return mTooltip;
}

void IControl::SetValueFromUserInput(double value, int state) {
  const double v = mBinding.GetValue(state);
  // A change within 1e-13 counts as none, so rounding noise causes neither a redraw nor a push to
  // the plugin.
  if (value - 1e-13 <= v && v <= value + 1e-13) return;
  mBinding.SetValue(state, value);
  SetDirty(true);
  MarkDirtyAndRedraw();
}

void IControl::SetValueFromUserInput(const WDL_String& text, int state) {
  mBinding.SetValue(state, text);
  SetDirty(true);
  MarkDirtyAndRedraw();
}

void IControl::Hide(bool hide) {
  mHide.store(hide);
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void IControl::GrayOut(bool gray) {
  mGrayed.store(gray);
  mBlend.SetWeight(gray ? 0.25f : 1.0f);
  SetDirty(false);
}

// Tests mTargetRECT rather than mRECT, so a derived class can make its clickable area differ from
// its drawn one.
bool IControl::IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }

// A push sends every state of the binding, not just the one that changed.
void IControl::SetDirty(bool push) {
  MarkDirty();
  if (!push) return;
  for (int i = 0; i < mBinding.NStates(); ++i) PushParameterToPlugin(i);
}

// Called with the redraw bit set, this leaves the control dirty for one more draw and uses the bit
// up; the next call then clears it. The exchange loop keeps a request that another thread makes in
// between: the exchange fails, old is reloaded and next is worked out again.
void IControl::SetClean() {
  unsigned old = mDrawState.load(std::memory_order_acquire);
  unsigned next;
  do {
    next = (old & kRedrawBit) ? kDirtyBit : 0u;
  } while (
      !mDrawState.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire));
}

bool IControl::IsDirty() { return mDrawState.load(std::memory_order_acquire) & kDirtyBit; }

void IControl::OnGUIIdle() {}
void IControl::OnMouseDown(int, int, IMouseMod*) {}
void IControl::OnMouseUp(int, int) {}

void IControl::PushParameterToPlugin(int i) {
  if (!mPlug) return;
  const int idx = mBinding.GetParamIdx(i);
  const ParamState* s = mBinding.GetState(i);
  // Read-only states show a value but do not change the parameter.
  if (idx < 0 || !s || s->mReadOnly) return;
  double v = mBinding.GetValue(i);
  // The argument order of std::min matters for NaN: both comparisons are false, so mClampHi is
  // sent instead of NaN.
  v = v < s->mClampLo ? s->mClampLo : std::min(s->mClampHi, v);
  mPlug->SetParameterFromGUI(idx, v, mBinding.GetStringValue(i));
}

// Asks for state 0 only. The parameter index is resolved when the prompt opens, so the prompt fits
// the selector's present choice.
void IControl::PromptUserInput() {
  const int idx = mBinding.GetParamIdx(0);
  if (idx < 0 || mDisablePrompt || !mPlug) return;
  if (IGraphics* g = mPlug->GetGUI()) g->PromptUserInput(this, mPlug->GetParam(idx));
  SetRedraw();
}

// --- IBitmapControl ---------------------------------------------------------------------------

namespace {
IRECT FrameRect(int x, int y, const IBitmap* bitmap) { return bitmap ? IRECT(x, y, bitmap) : IRECT(); }
}  // namespace

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap,
                               IChannelBlend::EBlendMethod method)
    : IControl(plug, nullptr, std::move(binding), IChannelBlend(method, 1.0f)),
      mBitmap(bitmap ? *bitmap : IBitmap()) {
  // The base constructor got no rectangle, so both are set here; setting mRECT alone would draw
  // the control but leave its hit area empty.
  mRECT = mTargetRECT = FrameRect(x, y, bitmap);
}

// Index -1 leaves the state unbound: clicks change the picture, but nothing is sent to the plugin.
IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, IBitmap* bitmap,
                               IChannelBlend::EBlendMethod method)
    : IBitmapControl(plug, x, y, ParamBinding(plug, -1), bitmap, method) {}

// Frames are numbered from 1 and chosen by rounding: with four frames, 0.5 gives trunc(1.5 + 0.5)
// + 1 = 3. The result is limited before the cast, so values outside 0..1 show the first or last
// frame.
int IBitmapControl::FrameForValue(const IBitmap& bitmap, double v) {
  if (bitmap.N <= 1) return 1;
  const double f = std::trunc((bitmap.N - 1) * v + 0.5) + 1.0;
  if (!(f >= 1.0)) return 1;  // also NaN
  return f >= double(bitmap.N) ? bitmap.N : static_cast<int>(f);
}

// Unlike the base class this does not step: the direction alone picks 2/3 or 1/3, whatever the
// size of d or the present value.
void IBitmapControl::OnMouseWheel(int, int, IMouseMod*, int d) {
  if (d == 0) return;
  mBinding.SetValue(0, d > 0 ? 2.0 / 3.0 : 1.0 / 3.0);
  SetDirty(true);
}

bool IBitmapControl::Draw(IGraphics* graphics) {
  const IChannelBlend blend = GetBlend();
  return graphics->DrawBitmap(&mBitmap, &mRECT, FrameForValue(mBitmap, mBinding.GetValue(0)), &blend);
}

// Sets a fixed value instead of toggling: 1 for R, or for L together with C, and 0 for other
// presses, including a null mod.
void IBitmapControl::OnMouseDown(int, int, IMouseMod* mod) {
  const bool right = mod && (mod->R || (mod->L && mod->C));
  mBinding.SetValue(0, right ? 1.0 : 0.0);
  SetDirty(true);
}
