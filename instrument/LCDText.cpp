#include "instrument/LCDText.h"

#include <algorithm>
#include <optional>

#include "engine/engine.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"

namespace {
// Room of the buffer that a parameter's display text is written into; the whole buffer, NUL
// characters included, becomes the text.
constexpr int kDisplayBufferSize = 32;
}  // namespace

LCDText::LCDText(IPlugBase* plug, IRECT* rect, IBitmap bitmap, int spacing, int numChars,
                 ParamBinding binding, IText::EAlign align, UILoop* loop)
    : IControl(plug, rect, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)),
      mBitmap(bitmap),
      mNumChars(std::max(0, numChars)),
      mSpacing(spacing),
      mAlign(align) {
  // Room for the longest padded text (cells plus a blank for each of them), so that setting texts
  // never allocates.
  const size_t room = 2 * static_cast<size_t>(mNumChars) + 1;
  mShownText.reserve(room);
  mPersistentText.reserve(room);
  mScratch.reserve(room);
  // The binding's text grows once here, so that writing the persistent text into it later (from
  // the audio thread too) reuses its room.
  if (mBinding.NStates() > 0) {
    mStateText.Set(std::string(room, ' ').c_str());
    mBinding.SetValue(0, mStateText);
    mStateText.Set("");
    mBinding.SetValue(0, mStateText);
  }
  if (loop)
    mRevertTimer = std::make_unique<Timer>(kRevertSeconds, false, &LCDText::TimedCallback, this, *loop);
  else
    mRevertTimer = std::make_unique<Timer>(kRevertSeconds, false, &LCDText::TimedCallback, this);
}

LCDText::~LCDText() {
  // First, so that no revert runs into a display being taken apart.
  mRevertTimer.reset();
}

int LCDText::GetStackFromChar(char c) {
  if (c == ' ') return 0;
  return static_cast<int>(static_cast<signed char>(c)) - 31;
}

void LCDText::BuildPadded(std::string_view text, std::string& out) const {
  const size_t cells = static_cast<size_t>(mNumChars);
  out.assign(text.data(), std::min(text.size(), cells));
  out.resize(cells, '\0');
  const size_t nuls = static_cast<size_t>(std::count(out.begin(), out.end(), '\0'));
  if (mAlign == IText::kAlignCenter) {
    out.insert(0, nuls / 2, ' ');
    out.append(nuls / 2, ' ');
  } else if (mAlign == IText::kAlignFar) {
    out.insert(0, nuls, ' ');
  }
}

void LCDText::SetText(std::string_view text, bool persistent) {
  mBusy.store(true, std::memory_order_release);
  bool persistentChanged = false;
  {
    std::lock_guard<std::mutex> lock(mTextMutex);
    if (text == mShownText) return;
    // Built in a buffer sized at construction and swapped in: no allocation under the lock (the
    // audio thread sets texts too).
    BuildPadded(text, mScratch);
    mShownText.swap(mScratch);
    if (persistent && mPersistentText != mShownText) {
      mPersistentText.assign(mShownText);
      persistentChanged = true;
    }
  }
  // A line without states (a plain label) keeps no text there. The text is the persistent one up
  // to its first NUL: where the text entry starts.
  if (persistentChanged && mBinding.NStates() > 0) {
    std::lock_guard<std::mutex> lock(mTextMutex);
    mStateText.Set(mPersistentText.c_str());
    mBinding.SetValue(0, mStateText);
  }
  SetDirty(false);
  MarkDirtyAndRedraw();
  mRevertTimer->Begin();
}

void LCDText::RevertText() {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(mTextMutex);
    if (mPersistentText != mShownText) {
      mShownText.assign(mPersistentText);
      changed = true;
    }
  }
  if (changed) {
    SetDirty(false);
    MarkDirtyAndRedraw();
  }
  mBusy.store(false, std::memory_order_release);
}

void LCDText::TimedCallback(void* data) {
  if (data) static_cast<LCDText*>(data)->RevertText();
}

std::string LCDText::GetShownText() const {
  std::lock_guard<std::mutex> lock(mTextMutex);
  return mShownText;
}

std::string LCDText::GetPersistentText() const {
  std::lock_guard<std::mutex> lock(mTextMutex);
  return mPersistentText;
}

bool LCDText::Draw(IGraphics* graphics) {
  const std::string text = GetShownText();
  if (text.empty()) return true;
  const int fw = mBitmap.FrameWidth(), fh = mBitmap.FrameHeight();
  const IChannelBlend blend = GetBlend();
  for (size_t i = 0; i < text.size(); ++i) {
    const int frame = GetStackFromChar(text[i]);
    if (frame < 0) continue;
    const int left = mRECT.L + static_cast<int>(i) * (fw + mSpacing);
    IRECT cell(left, mRECT.T, left + fw, mRECT.T + fh);
    graphics->DrawBitmap(&mBitmap, &cell, frame, &blend);
  }
  return true;
}

void LCDText::SetValueFromPlug(double value, int state) {
  IControl::SetValueFromPlug(value, state);
  const int idx = mBinding.GetParamIdx(0);
  const IParam* param = idx >= 0 && mPlug ? static_cast<const IPlugBase*>(mPlug)->GetParam(idx) : nullptr;
  if (param) {
    char buffer[kDisplayBufferSize] = {};
    param->GetDisplayForHost(param->Value(), false, buffer, kDisplayBufferSize);
    SetText(std::string(buffer, sizeof buffer), true);
  }
  mBusy.store(false, std::memory_order_release);
}

void LCDText::OnMouseDblClick(int, int, IMouseMod*) {
  if (IsBusy()) return;
  if (IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr) graphics->PromptUserInput(this, nullptr);
  SetRedraw();
}

void LCDText::SetValueFromUserInput(const WDL_String& text, int) {
  if (mEngine) {
    std::string name;
    const bool rename = text.GetLength() > 0;
    {
      // The instance mutex only around the engine: its name buffer is shared with the host's
      // program-name queries. Never across the host call or the display below.
      std::optional<IPlugBase::IMutexLock> lock;
      if (mPlug) lock.emplace(mPlug);
      if (rename) mEngine->SetPresetName(text.Get());
      name = mEngine->GetPresetName();
    }
    if (rename && mPlug) mPlug->InformHostOfProgramChange();
    SetText(name, true);
  }
  mBusy.store(false, std::memory_order_release);
}
