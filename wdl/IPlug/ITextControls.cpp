/*
 * Shows parameter texts and turns presses into value prompts, browser launches and file panels.
 * The entry and caption controls refresh mStr as they draw and then hand over to
 * ITextControl::Draw, so one routine paints for all three. The link and file controls reach the
 * platform through the plug-in's editor and do nothing on a press when there is none. The file
 * selector also keeps a small state that ties its press, its drawing and its dirty answer
 * together.
 */
#include "wdl/IPlug/ITextControls.h"

#include <cstring>
#include <string>

#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"

namespace {
const IChannelBlend kNoBlend(IChannelBlend::kBlendNone, 1.0f);

// Copies at most size - 1 characters of src into the zero-filled field dst; null copies nothing.
void CopyBounded(char* dst, size_t size, const char* src) {
  // The terminator comes from the caller's zero fill, not from this copy: with size 256 at most
  // 255 bytes are written and the last stays zero.
  if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}
}  // namespace

// --- ITextControl -------------------------------------------------------------------------------

ITextControl::ITextControl(IPlugBase* plug, IRECT* rect, const IText* text, int paramIdx, const char* str)
    : IControl(plug, rect, paramIdx, kNoBlend), mText(text ? *text : IText()), mStr(str) {}

bool ITextControl::Draw(IGraphics* graphics) {
  if (mStr.GetLength() == 0) return true;
  // The drawing call takes a writable text; it gets a copy.
  std::string str(mStr.Get());
  return graphics->DrawIText(&mText, str.data(), &mRECT);
}

void ITextControl::OnMouseDown(int, int, IMouseMod* mod) {
  if (mod && mod->L) PromptUserInput();
}

// --- ITextEntryControl --------------------------------------------------------------------------

ITextEntryControl::ITextEntryControl(IPlugBase* plug, IRECT* rect, const IText* text, int paramIdx,
                                     const char* str)
    : ITextControl(plug, rect, text, paramIdx, str) {}

bool ITextEntryControl::Draw(IGraphics* graphics) {
  // Replaces whatever text the constructor or a caller put into mStr, so a text set from outside
  // lasts only until the next draw.
  mStr = mBinding.GetStringValue(0);
  return ITextControl::Draw(graphics);
}

// --- ICaptionControl ----------------------------------------------------------------------------

ICaptionControl::ICaptionControl(IPlugBase* plug, IRECT* rect, int paramIdx, const IText* text,
                                 bool showParamLabel)
    : ITextControl(plug, rect, text, paramIdx, ""), mShowParamLabel(showParamLabel) {}

bool ICaptionControl::Draw(IGraphics* graphics) {
  // With no bound parameter or no plug-in, mStr keeps its last text, which is empty at first, and
  // an empty text draws nothing.
  const int idx = mBinding.GetParamIdx(0);
  if (const IParam* p = idx >= 0 && mPlug ? mPlug->GetParam(idx) : nullptr) {
    char display[kCaptionBytes];
    p->GetDisplayForHost(p->Value(), false, display, sizeof(display));
    WDL_String str(display);
    const char* label = p->GetLabelForHost();
    if (mShowParamLabel && label && *label) {
      str.Append(" ");
      str.Append(label);
    }
    // The width is measured with the label included. In a rectangle 60 wide, a text of 60 stays
    // and one of 61 gives way to the short form, which drops the label and is not measured again.
    if (graphics->GetITextStringWidth(&mText, str.Get()) > mRECT.R - mRECT.L) {
      p->GetDisplayForHostShort(p->Value(), false, display, sizeof(display));
      str.Set(display);
    }
    mStr = str;
  }
  return ITextControl::Draw(graphics);
}

// --- IURLControl --------------------------------------------------------------------------------

IURLControl::IURLControl(IPlugBase* plug, IRECT* rect, const char* url, const char* backupURL,
                         const char* errMsg)
    : IControl(plug, rect, -1, kNoBlend) {
  std::memset(mURL, 0, sizeof(mURL));
  std::memset(mBackupURL, 0, sizeof(mBackupURL));
  std::memset(mErrMsg, 0, sizeof(mErrMsg));
  CopyBounded(mURL, sizeof(mURL), url);
  CopyBounded(mBackupURL, sizeof(mBackupURL), backupURL);
  CopyBounded(mErrMsg, sizeof(mErrMsg), errMsg);
}

bool IURLControl::Draw(IGraphics*) { return true; }

void IURLControl::OnMouseDown(int, int, IMouseMod*) {
  IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr;
  if (!graphics) return;
  bool opened = false;
  // An empty first address leaves opened false, so the backup gets its turn just as after a failed
  // opening.
  if (mURL[0]) opened = graphics->OpenURL(mURL, mErrMsg, nullptr, nullptr);
  if (!opened && mBackupURL[0]) graphics->OpenURL(mBackupURL, mErrMsg, nullptr, nullptr);
}

// --- IFileSelectorControl -----------------------------------------------------------------------

IFileSelectorControl::IFileSelectorControl(IPlugBase* plug, IRECT* rect, int paramIdx, IBitmap* bitmap,
                                           IGraphics::EFileAction action, const char* dir,
                                           const char* extensions)
    : IControl(plug, rect, paramIdx, kNoBlend),
      mBitmap(bitmap ? *bitmap : IBitmap()),
      mDir(dir),
      mExtensions(extensions),
      mFileAction(action) {}

void IFileSelectorControl::OnMouseDown(int, int, IMouseMod*) {
  IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr;
  if (!graphics) return;
  // Set before the redraw request, because Draw shows the bitmap only in this state.
  mState = kFSSelecting;
  SetDirty(false);
  // The panel takes writable texts; it gets copies.
  std::string dir(mDir.Get()), extensions(mExtensions.Get());
  graphics->PromptForFile(&mFile, WDL_String(""), mFileAction, dir.data(), extensions.data());
  // Every panel flips the value, chosen or cancelled, so that the plug-in always hears of it.
  double v = mBinding.GetValue(0) + 1.0;
  // 0 becomes 1; 1 becomes 2 and wraps to 0.
  if (v > 1.0) v = 0.0;
  mBinding.SetValue(0, v);
  mState = kFSDone;
  SetDirty(true);
}

bool IFileSelectorControl::Draw(IGraphics* graphics) {
  if (mState == kFSSelecting) graphics->DrawBitmap(&mBitmap, &mRECT, 1, 0, nullptr);
  return true;
}

bool IFileSelectorControl::IsDirty() {
  // While the base class reports dirty, kFSDone is left in place, so the one extra true is still
  // to come afterwards.
  if (IControl::IsDirty()) return true;
  if (mState == kFSDone) {
    mState = kFSNone;
    return true;
  }
  return false;
}
