#include "instrument/FileButtons.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/midifile.h"
#include "engine/preset.h"
#include "platform/FileBytes.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/PopupMenu.h"

namespace {

// The panels are given no starting folder and the patch-file extension (the editor's
// interface takes them as writable texts; each call passes its own copies).
constexpr char kNoDirectory[] = "";
constexpr char kPatchExtension[] = "mid";

const char kImportTitle[] = "Thrummel import";
const char kExportTitle[] = "Thrummel export";
const char kExportName[] = "export.mid";
const char kRestoreCaption[] = "Warning!";
const char kRestoreText[] = "This will overwrite ALL presets with factory data.\nAre you sure?";

// Restore answers of the menu and the values they push to the restore parameter.
constexpr int kRestoreCurrent = 1;
constexpr int kRestoreAll = 2;
constexpr double kRestoreCurrentValue = 0.5;
constexpr double kRestoreAllValue = 1.0;

// Message box of OK and Cancel; OK answers 1.
constexpr unsigned kOkCancel = 1;
constexpr int kBoxOk = 1;

}  // namespace

// --- FileButton ----------------------------------------------------------------------------------

FileButton::FileButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap)
    : IContactControl(plug, x, y, binding.GetParamIdx(0), bitmap, IChannelBlend::kBlendNone) {}

void FileButton::OnMouseUp(int x, int y) {
  DoFileAction();
  IContactControl::OnMouseUp(x, y);
}

IGraphics* FileButton::Editor() const { return mPlug ? mPlug->GetGUI() : nullptr; }

int FileButton::ChooseFromMenu(const std::vector<std::string>& texts) const {
  IGraphics* editor = Editor();
  PopupMenu* menu = editor ? editor->GetPopupMenu() : nullptr;
  if (!menu) return 0;
  // The menu is shared by every control of the editor: start from an empty one, so that only
  // these items are shown and the answer numbers them.
  menu->ClearMenu();
  for (const std::string& text : texts) {
    WDL_String item(text.c_str());
    menu->AddMenuItem(item, false);
  }
  const int answer = menu->Show(editor->GetWindow());
  return answer > 0 ? answer : 0;
}

PRESET_MANAGER* FileButton::PresetManager() const { return mEngine ? mEngine->GetPresetManager() : nullptr; }

// --- ImportButton --------------------------------------------------------------------------------

ImportButton::ImportButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap)
    : FileButton(plug, x, y, binding, bitmap) {}

void ImportButton::DoFileAction() {
  IGraphics* editor = Editor();
  if (!editor) return;
  WDL_String path;
  char directory[sizeof kNoDirectory], extension[sizeof kPatchExtension];
  std::memcpy(directory, kNoDirectory, sizeof directory);
  std::memcpy(extension, kPatchExtension, sizeof extension);
  if (!editor->PromptForFile(&path, kImportTitle, IGraphics::kFileOpen, directory, extension)) return;
  if (path.GetLength() == 0) return;
  ImportFile(path.Get());
}

void ImportButton::ImportFile(const char* path) {
  if (!path || !mEngine || !mPlug) return;
  // The file is read before the instance mutex is taken (every audio block takes it): a slow
  // disk delays only this editor. Anything but a regular file within the patch reader's limit
  // reads as no bytes, which the engine reports as "Invalid File".
  std::vector<unsigned char> bytes;
  ReadRegularFile(path, CMidiFile::kMaxFileSize, &bytes);
  IPlugBase::IMutexLock lock(mPlug);
  if (PRESET_MANAGER* presets = PresetManager()) presets->ImportPresetData(bytes.data(), bytes.size());
}

// --- ExportButton --------------------------------------------------------------------------------

ExportButton::ExportButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap)
    : FileButton(plug, x, y, binding, bitmap), mMenuTexts{"Export as keyboard", "Export as rack"} {}

void ExportButton::OnMouseDown(int x, int y, IMouseMod* mod) { IControl::OnMouseDown(x, y, mod); }

void ExportButton::OnMouseUp(int, int) {
  DoFileAction();
  mBinding.SetValue(0, 0.0);
}

void ExportButton::DoFileAction() {
  const int answer = ChooseFromMenu(mMenuTexts);
  if (answer <= 0) return;
  IGraphics* editor = Editor();
  if (!editor) return;
  WDL_String path(kExportName);
  char directory[sizeof kNoDirectory], extension[sizeof kPatchExtension];
  std::memcpy(directory, kNoDirectory, sizeof directory);
  std::memcpy(extension, kPatchExtension, sizeof extension);
  editor->SaveFileAs(&path, kExportTitle, IGraphics::kFileSave, directory, extension);
  // A panel answers the full path the user chose (and confirmed, when it names an existing
  // file). Anything else, the proposed name left standing included, is no choice: writing it
  // would put a file into whatever folder the host runs in.
  if (path.GetLength() == 0 || path.Get()[0] != '/' || !mEngine || !mPlug) return;
  const eProductType layout = answer == 1 ? PRODUCT_KEYBOARD : PRODUCT_RACK;
  // The dump is made under the instance mutex; the file is written after it is released.
  std::vector<unsigned char> bytes;
  {
    IPlugBase::IMutexLock lock(mPlug);
    PRESET_MANAGER* presets = PresetManager();
    if (!presets) return;
    presets->ExportPresetData(DUMP_SINGLE, layout, &bytes);
  }
  WriteRegularFile(path.Get(), bytes);
}

// --- RestoreButton -------------------------------------------------------------------------------

RestoreButton::RestoreButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap)
    : FileButton(plug, x, y, binding, bitmap), mMenuTexts{"Current Prog", "All Programs"} {}

void RestoreButton::OnMouseDown(int x, int y, IMouseMod* mod) { IControl::OnMouseDown(x, y, mod); }

void RestoreButton::OnMouseUp(int, int) {
  DoFileAction();
  mBinding.SetValue(0, 0.0);
}

void RestoreButton::OnMouseWheel(int, int, IMouseMod*, int) {}

void RestoreButton::DoFileAction() {
  const int answer = ChooseFromMenu(mMenuTexts);
  if (answer != kRestoreCurrent && answer != kRestoreAll) return;
  IGraphics* editor = Editor();
  if (!editor) return;
  if (editor->ShowMessageBox(kRestoreCaption, kRestoreText, "", kOkCancel) != kBoxOk) return;
  SetValueFromPlug(answer == kRestoreCurrent ? kRestoreCurrentValue : kRestoreAllValue, 0);
  // Pushing goes through the plug-in's SetParameterFromGUI, which takes the instance mutex.
  SetDirty(true);
}
