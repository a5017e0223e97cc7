/*
 * Runs the editor as an index-driven dispatcher over one vector of controls: the order in that
 * vector decides drawing and hit order, and capture, hover, wheel target and right press are
 * remembered as indexes into it. A tick asks IsDirty for the area to redraw and passes it to Draw.
 * A press stores the capture index that later drags and the release follow. Parameter changes from
 * outside are written to the parameter at once, but queued as indexes until
 * UpdateExternalParameterEvents hands them to the plug-in.
 */
#include "wdl/IPlug/IGraphics.h"

#include <cmath>
#include <limits>

#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/PopupMenu.h"

// A frame rate of zero or less falls back to 24.
IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
    : mPlug(plug), mWidth(width), mHeight(height), mFPS(fps > 0 ? fps : 24) {}

IGraphics::~IGraphics() {
  for (size_t i = mControls.size(); i-- > 0;) delete mControls[i];
  mControls.clear();
  delete mPopupMenu;
  mPopupMenu = nullptr;
  std::lock_guard<std::mutex> lock(mExternalMutex);
  mExternalEvents.clear();
}

int IGraphics::AttachControl(IControl* control) {
  mControls.push_back(control);
  return NControls() - 1;
}

IControl* IGraphics::GetControl(int idx) const {
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)] : nullptr;
}

// With no capture OnMouseDrag returns early, so the -1 positions never enter a drag distance; the
// next press stores real ones.
void IGraphics::ReleaseMouseCapture() {
  mCaptureIdx = -1;
  mLastX = -1;
  mLastY = -1;
}

// The plug-in is called last, when the new size is stored and the capture is gone.
void IGraphics::Resize(int w, int h) {
  mWidth = w;
  mHeight = h;
  ReleaseMouseCapture();
  if (mPlug) mPlug->ResizeGraphics(w, h);
}

void IGraphics::RemoveExternalParameterEventHandler() {
  std::lock_guard<std::mutex> lock(mExternalMutex);
  mExternalEvents.clear();
}

// --- drawing cycle --------------------------------------------------------------------------

bool IGraphics::IsDirty(IRECT* rect) {
  // The caller's rectangle is extended, not reset, so whatever it holds on entry stays part of the
  // result.
  bool dirty = false;
  for (IControl* c : mControls) {
    if (c->IsDirty()) {
      *rect = rect->Union(c->mRECT);
      dirty = true;
    }
  }
  if (dirty) {
    mQuietTicks = 0;
    return true;
  }
  if (++mQuietTicks >= kIdleTicks) {
    OnGUIIdle();
    mQuietTicks = 0;
  }
  return false;
}

bool IGraphics::Draw(IRECT* rect, void* context) {
  mClipRECT = *rect;
  if (mControls.empty()) return true;
  std::vector<IControl*> normal, overlays;
  for (IControl* c : mControls) {
    if (!c->mHide && rect->Intersects(c->mRECT)) (c->mOverlay ? overlays : normal).push_back(c);
    // Cleaning comes before drawing: a value that another thread stores while the controls draw
    // marks its control again and earns another pass. Cleaning afterwards could wipe out that
    // mark.
    c->SetClean();
  }
  for (IControl* c : normal) c->Draw(this);
  for (IControl* c : overlays) c->Draw(this);
  return context ? DrawScreen(context, rect) : DrawScreen(rect);
}

void IGraphics::OnGUIIdle() {
  for (IControl* c : mControls) c->OnGUIIdle();
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, const IChannelBlend* blend) {
  if (frame == 0) return true;
  int srcX = 0, srcY = 0;
  if (bitmap->N >= 2 && frame > 0) {
    // A frame far beyond the strip gives an offset past any int; it saturates, and the blit
    // then reads nothing.
    auto offset = [frame, n = bitmap->N](int size) {
      // Multiplying before dividing and then rounding keeps frames aligned when the strip does not
      // divide evenly. With a size of 100 and 3 frames, frame 2 starts at 33 (33.83 truncated) and
      // frame 3 at 67 (67.17 truncated).
      const double o = std::trunc(double(frame - 1) * size / n + 0.5);
      if (o >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
      if (o <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
      return static_cast<int>(o);
    };
    if (bitmap->mFramesAreHorizontal)
      srcX = offset(bitmap->W);
    else
      srcY = offset(bitmap->H);
  }
  return DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

// --- events -----------------------------------------------------------------------------------

int IGraphics::GetMouseControlIdx(int x, int y) {
  // A captured control wins wherever the pointer is, even when it has been hidden or grayed since
  // the press.
  if (mCaptureIdx >= 0) return mCaptureIdx;
  // Walks backwards so that, where controls overlap, the one later in the list is hit first.
  for (int i = NControls() - 1; i >= 0; --i) {
    IControl* c = mControls[static_cast<size_t>(i)];
    if (c->mHide || c->mGrayed) continue;
    if (mModal && !c->mOverlay) continue;
    if (c->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod) {
  // The old capture must go first, otherwise GetMouseControlIdx would return it instead of testing
  // the new position.
  ReleaseMouseCapture();
  const int idx = GetMouseControlIdx(x, y);
  if (idx < 0) return;
  // Capture is stored before the control is called, so a handler that resizes the editor can drop
  // it and it stays dropped.
  mCaptureIdx = idx;
  mLastX = x;
  mLastY = y;
  // Command, Control and Option held with the left button: captured, not delivered.
  if (mod && mod->L && mod->R && mod->C && mod->A) return;
  mControls[static_cast<size_t>(idx)]->HandleMouseDown(x, y, mod);
  if (mod && mod->R && !mod->L) mRightPressIdx = idx;
}

void IGraphics::OnMouseUp(int x, int y) {
  // Looked up before the release, so the control that took the press gets the mouse-up even when
  // the pointer has left it.
  const int idx = GetMouseControlIdx(x, y);
  ReleaseMouseCapture();
  if (idx >= 0) mControls[static_cast<size_t>(idx)]->HandleMouseUp(x, y);
}

void IGraphics::OnRightMouseUp(int, int) {
  const int idx = mRightPressIdx;
  mRightPressIdx = -1;
  if (IControl* c = GetControl(idx)) c->EndRightButtonEdit();
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod) {
  if (mCaptureIdx < 0) return;
  // Distances count from the previous event, not from the press: after a press at (10, 20), a drag
  // to (13, 20) gives dX 3, dY 0, and a repeat at the same point is dropped.
  const int dX = x - mLastX, dY = y - mLastY;
  if (dX == 0 && dY == 0) return;
  mLastX = x;
  mLastY = y;
  mControls[static_cast<size_t>(mCaptureIdx)]->OnMouseDrag(x, y, dX, dY, mod);
}

// Returns true when the double click was handled as a press, which also takes the capture; a
// normal double click leaves nothing captured.
bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  ReleaseMouseCapture();
  const int idx = GetMouseControlIdx(x, y);
  if (idx < 0) return false;
  IControl* c = mControls[static_cast<size_t>(idx)];
  if (c->mDblAsSingleClick) {
    mCaptureIdx = idx;
    mLastX = x;
    mLastY = y;
    c->HandleMouseDown(x, y, mod);
    if (mod && mod->R && !mod->L) mRightPressIdx = idx;
    return true;
  }
  c->OnMouseDblClick(x, y, mod);
  return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int delta) {
  // With the wheel bound to the background, the pointer position does not choose the control.
  const int idx = mWheelToBackground ? mWheelTarget : GetMouseControlIdx(x, y);
  if (IControl* c = GetControl(idx)) c->OnMouseWheel(x, y, mod, delta);
}

bool IGraphics::OnMouseOver(int x, int y, IMouseMod* mod) {
  if (!mTrackMouseOver) return false;
  const int idx = GetMouseControlIdx(x, y);
  if (idx >= 0) {
    mLastX = x;
    mLastY = y;
    mControls[static_cast<size_t>(idx)]->OnMouseOver(x, y, mod);
    if (mOverIdx >= 0 && mOverIdx != idx) mControls[static_cast<size_t>(mOverIdx)]->OnMouseOut();
    mOverIdx = idx;
  } else if (mOverIdx >= 0) {
    mControls[static_cast<size_t>(mOverIdx)]->OnMouseOut();
  }
  return mTrackMouseOver;
}

bool IGraphics::OnKeyDown(char key, IMouseMod* mod) { return mPlug ? mPlug->OnKeyDown(key, mod) : false; }

// --- parameter fan-out --------------------------------------------------------------------------

void IGraphics::SetParameterFromGUI(int paramIdx, double normalized) {
  for (IControl* c : mControls) {
    const int n = c->mBinding.NStates();
    // Each state is resolved separately, so a control with several states on this parameter gets
    // one call per matching state.
    for (int i = 0; i < n; ++i)
      if (c->mBinding.GetParamIdx(i) == paramIdx) c->SetValueFromPlug(normalized, i);
  }
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
  if (!normalized) {
    IParam* p = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!p) return;  // a plain value needs its parameter's law
    value = p->GetNormalized(value);
  }
  SetParameterFromGUI(paramIdx, value);
}

void IGraphics::GrayOutControl(int paramIdx, bool gray) {
  for (IControl* c : mControls)
    if (c->mBinding.GetParamIdx(0) == paramIdx) c->GrayOut(gray);
}

PopupMenu* IGraphics::GetPopupMenu() {
  // A null result is not remembered as final: the next call tries again.
  if (!mPopupMenu) mPopupMenu = CreatePopupMenu();
  return mPopupMenu;
}

// --- background and external events --------------------------------------------------------------

void IGraphics::AttachBackground(int id, const char* name, int paramIdx, int nFrames,
                                 bool wheelToBackground) {
  // Loading comes first, so an error leaves the wheel settings and the control list unchanged.
  IBitmap bg = LoadIBitmap(id, name, nFrames, IBitmap::kVertical, true);
  mWheelToBackground = wheelToBackground;
  mWheelTarget = 0;
  IControl* c = paramIdx >= 0 ? new IBitmapControl(mPlug, 0, 0, ParamBinding(mPlug, paramIdx), &bg,
                                                   IChannelBlend::kBlendClobber)
                              : new IBitmapControl(mPlug, 0, 0, &bg, IChannelBlend::kBlendClobber);
  // At the front it is drawn before the other normal controls and hit last. Indexes handed out
  // earlier by AttachControl move up by one.
  mControls.insert(mControls.begin(), c);
}

void IGraphics::UpdateParameterFromExternal(int paramIdx, double normalized) {
  IParam* p = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
  if (!p || p->GetNormalized() == normalized) return;
  p->SetNormalized(normalized);
  std::lock_guard<std::mutex> lock(mExternalMutex);
  // A parameter has at most one live entry, placed by its latest change: with 3 and 5 queued,
  // another change of 3 gives -1, 5, 3.
  for (int& e : mExternalEvents)
    if (e == paramIdx) {
      e = -1;
      break;
    }
  mExternalEvents.push_back(paramIdx);
}

void IGraphics::UpdateExternalParameterEvents() {
  std::vector<int> events;
  {
    std::lock_guard<std::mutex> lock(mExternalMutex);
    if (mExternalEvents.empty()) return;
    // Swapping the queue out lets delivery run without the lock, so a call that queues another
    // change does not deadlock; that change waits for the next round.
    events.swap(mExternalEvents);
  }
  if (!mPlug) return;
  for (int e : events) {
    if (e < 0) continue;
    // The value is read at delivery, so several changes since the last round arrive as one call
    // with the newest value.
    if (IParam* p = mPlug->GetParam(e)) mPlug->SetParameterFromGUI(e, p->GetNormalized(), WDL_String());
  }
}

bool IGraphics::DrawVerticalLine(const IColor* color, int x, int yLo, int yHi) {
  const IChannelBlend clobber(IChannelBlend::kBlendClobber, 1.0f);
  return DrawLine(color, float(x), float(yLo), float(x), float(yHi), &clobber, false);
}

bool IGraphics::DrawHorizontalLine(const IColor* color, int y, int xLo, int xHi) {
  const IChannelBlend clobber(IChannelBlend::kBlendClobber, 1.0f);
  return DrawLine(color, float(xLo), float(y), float(xHi), float(y), &clobber, false);
}
