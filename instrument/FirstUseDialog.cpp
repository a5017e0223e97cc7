/*
 * Lays a modal dialog over the editor and passes the user's choice of mapping to the plug-in.
 * Mouse down only marks a button as pressed; mouse up acts on it, tells the Thrumplug and hides
 * the dialog, which ends the modal state. The check box flag is read from the preference store
 * during construction and written at each toggle, independently of the buttons. The button
 * rectangles, fixed at construction, serve both Draw and the mouse methods.
 */
#include "instrument/FirstUseDialog.h"

#include "instrument/Thrumplug.h"
#include "platform/PreferenceStore.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/IPlugResources.h"

namespace {
IRECT FrameRect(const IBitmap& bitmap, int x, int y) {
  return IRECT(x, y, x + bitmap.FrameWidth(), y + bitmap.FrameHeight());
}
}  // namespace

BitmapOverlayDialog::BitmapOverlayDialog(IPlugBase* plug, int x, int y, IBitmap* background,
                                         Thrumplug* plugin)
    : IBitmapControl(plug, x, y, background, IChannelBlend::kBlendNone), mPlugin(plugin) {}

// Without a graphics object only the flags change. Showing widens both rectangles to the editor's
// current size, and hiding leaves them so. The subclass's button, check box and link rectangles
// are separate fields and keep their coordinates.
void BitmapOverlayDialog::Hide(bool hide) {
  IControl::Hide(hide);
  IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr;
  if (hide) {
    if (graphics) graphics->SetModal(false);
    mOverlay = false;
  } else {
    mOverlay = true;
    if (graphics) {
      graphics->SetModal(true);
      mRECT = IRECT(0, 0, graphics->Width(), graphics->Height());
      mTargetRECT = mRECT;
    }
  }
}

BitmapOverlayDialogChecked::BitmapOverlayDialogChecked(IPlugBase* plug, int x, int y, IBitmap* background,
                                                       IBitmap* button1, IBitmap* button2, IBitmap* checkBox,
                                                       int button1X, int button1Y, int button2X, int button2Y,
                                                       int checkBoxX, int checkBoxY, int link1X, int link1Y,
                                                       int link2X, int link2Y, Thrumplug* plugin,
                                                       const char* prefName, const char* domain, bool online)
    : BitmapOverlayDialog(plug, x, y, background, plugin),
      mServerReachable(online),
      mPrefName(prefName ? prefName : ""),
      mDomain(domain ? domain : ""),
      mCheckBoxBitmap(checkBox ? *checkBox : IBitmap()),
      mButton1Bitmap(button1 ? *button1 : IBitmap()),
      mButton2Bitmap(button2 ? *button2 : IBitmap()) {
  // Replaces the target area left by the base class, until Hide(false) sets it to the editor's
  // actual size.
  mTargetRECT = IRECT(0, 0, kCoverWidth, kCoverHeight);
  // The click strip has a fixed size, whatever the bitmap's, while Draw uses mCheckBoxRECT: a box
  // placed at x 30 gets a strip from 30 to 150.
  mCheckBoxHitRECT = IRECT(checkBoxX, checkBoxY, checkBoxX + 120, checkBoxY + 20);
  mCheckBoxRECT = FrameRect(mCheckBoxBitmap, checkBoxX, checkBoxY);
  mLink1RECT = IRECT(link1X, link1Y, link1X + 72, link1Y + 20);
  mLink2RECT = IRECT(link2X, link2Y, link2X + 104, link2Y + 20);
  mButton1RECT = FrameRect(mButton1Bitmap, button1X, button1Y);
  mButton2RECT = FrameRect(mButton2Bitmap, button2X, button2Y);
  ReadPreference();
}

void BitmapOverlayDialogChecked::ReadPreference() {
  // Without a domain or a name nothing is stored: WritePreference returns under the same test, so
  // a tick lasts no longer than this object.
  if (mDomain.empty() || mPrefName.empty()) {
    mDisabled = false;
    return;
  }
  std::shared_ptr<PreferenceStore> store = PreferenceStore::ForDomain(mDomain);
  store->Synchronize();
  const std::optional<bool> value = store->CopyBool(mPrefName);
  mDisabled = value.has_value() && *value;
}

void BitmapOverlayDialogChecked::WritePreference() {
  if (mDomain.empty() || mPrefName.empty()) return;
  std::shared_ptr<PreferenceStore> store = PreferenceStore::ForDomain(mDomain);
  store->SetBool(mPrefName, mDisabled);
  store->Synchronize();
}

bool BitmapOverlayDialogChecked::Draw(IGraphics* graphics) {
  IBitmapControl::Draw(graphics);
  const IChannelBlend blend = GetBlend();
  graphics->DrawBitmap(&mButton1Bitmap, &mButton1RECT, mButton1Pressed ? 2 : 1, &blend);
  graphics->DrawBitmap(&mButton2Bitmap, &mButton2RECT, mButton2Pressed ? 2 : 1, &blend);
  graphics->DrawBitmap(&mCheckBoxBitmap, &mCheckBoxRECT, mDisabled ? 2 : 1, &blend);
  return true;
}

void BitmapOverlayDialogChecked::OnMouseDown(int x, int y, IMouseMod*) {
  // Sets only the flag that OnMouseUp requires later. Where the buttons overlap, the first takes
  // the press.
  if (mButton1RECT.Contains(x, y))
    mButton1Pressed = true;
  else if (mButton2RECT.Contains(x, y))
    mButton2Pressed = true;
  SetDirty(false);
}

void BitmapOverlayDialogChecked::OpenPage(const char* page) {
  IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr;
  if (!graphics) return;
  char folder[IPlugResources::kPathSize] = {};
  // The buffer starts zeroed, so without a resources object it stays empty, and the test below
  // shows the notice instead of opening "/tapperline.html".
  if (mPlug->GetResources()) mPlug->GetResources()->GetResourcesLocation(folder);
  // A page of our own, given as its path: the editor opens it as a file, never as a web address.
  const std::string path = std::string(folder) + "/" + page;
  if (!folder[0] || !graphics->OpenURL(path.c_str(), nullptr, nullptr, nullptr))
    graphics->ShowMessageBox(WDL_String(mPlug->GetMfrName()), WDL_String(kBrowserProblem), WDL_String(""), 0);
}

void BitmapOverlayDialogChecked::OnMouseUp(int x, int y) {
  // The check box and the links act on the release alone, wherever the press began.
  if (mCheckBoxHitRECT.Contains(x, y)) {
    mDisabled = !mDisabled;
    WritePreference();
  }
  if (mLink1RECT.Contains(x, y) && mServerReachable) OpenPage(kLink1Page);
  if (mLink2RECT.Contains(x, y) && mServerReachable) OpenPage(kLink2Page);
  // A button needs both the press and the release on it; a release elsewhere clears its flag, so
  // dragging off cancels the choice.
  if (mButton2RECT.Contains(x, y) && mButton2Pressed) {
    if (mPlugin) mPlugin->UseTapperlineMapping(true);
    Hide(true);
  } else {
    mButton2Pressed = false;
  }
  if (mButton1RECT.Contains(x, y) && mButton1Pressed) {
    if (mPlugin) mPlugin->UseTapperlineMapping(false);
    Hide(true);
  } else {
    mButton1Pressed = false;
  }
  SetDirty(false);
}
