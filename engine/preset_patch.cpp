// The preset manager's patch-file glue: export and import of dumps, the current program as a
// patch, and writing a received patch into a slot.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/midifile.h"
#include "engine/preset.h"

// ---------------------------------------------------------------------------------------------
// Patch files

void PRESET_MANAGER::ExportPreset(const char* path, eDumpType dumpType, eProductType layout) {
  {
    CMidiFile file(path, this, "wb");
    file.Save(dumpType, layout);
    if (mEngine != nullptr) mEngine->OnExportPreset(true);
  }  // the file closes here
}

// This is the same save as ExportPreset, but with no path: the result is taken from Written()
// instead. A null bytes pointer is allowed, and the engine is still told.
void PRESET_MANAGER::ExportPresetData(eDumpType dumpType, eProductType layout,
                                      std::vector<unsigned char>* bytes) {
  CMidiFile file(this);
  file.Save(dumpType, layout);
  if (bytes != nullptr) *bytes = file.Written();
  if (mEngine != nullptr) mEngine->OnExportPreset(true);
}

void PRESET_MANAGER::ImportPreset(const char* path) {
  // A missing, unreadable or oversized file leaves no bytes, which import as "Invalid File" and
  // change nothing.
  std::vector<unsigned char> bytes;
  CMidiFile::ReadWholeFile(path, bytes);
  ImportPresetData(bytes.data(), bytes.size());
}

// The content decides the route: the MIDI file test comes first, then raw system exclusive. Data
// that passes neither test is not processed, but the engine still receives the status.
void PRESET_MANAGER::ImportPresetData(const unsigned char* data, size_t size) {
  CMidiFile file(data, size, this);
  if (file.IsMidiFile())
    file.ProcessMidi();
  else if (file.IsQuillmarSysEx())
    file.ProcessRawSysEx();
  if (mEngine != nullptr) mEngine->OnImportPreset(file.GetStatus());
}

// The result points into the manager's own transfer buffer, so the next call overwrites it. The
// name follows the program at offset kPresetSize, and the conversion then rewrites only the
// program part in place.
unsigned char* PRESET_MANAGER::GetCurrentPresetData(unsigned int* size, eProductType layout) {
  if (size != nullptr) *size = kTransferSize;
  std::memcpy(mTransfer.data(), mEditBuffer.data(), kPresetSize);
  std::memcpy(mTransfer.data() + kPresetSize, mCurrentName, kNameSize);
  _ExportPresetDataToPatch(mTransfer.data(), layout);
  return mTransfer.data();
}

// A single patch goes to the current program and ignores slot. Otherwise the stored slot is
// written and the edit buffer stays as it is, even if that slot is the current one.
void PRESET_MANAGER::WriteToUserPreset(unsigned char, unsigned char slot, const unsigned char* patch,
                                       eProductType layout, bool single) {
  if (patch == nullptr) return;
  char name[32];
  if (single) {
    if (mCurrent >= kPresetCount) return;
    if (mEngine != nullptr && mEngine->AlwaysWriteToMemory()) {
      // Program and name are stored before SetPreset selects them. With mCurrent at 5 the name is
      // "Imported 105".
      _ImportPatchDataToPreset(&mStore[static_cast<size_t>(mCurrent) * kPresetSize], patch, layout);
      std::snprintf(name, sizeof name, "Imported %d", mCurrent + 100);
      CopyName(&mNames[static_cast<size_t>(mCurrent) * kNameSize], name);
      mEngine->SetPreset(mCurrent, false, true, true);
    } else {
      // Only the edit buffer changes here; the stored program is kept. The import has already
      // produced the rack layout, so _TranslateRackPreset can read either product's patch.
      _ImportPatchDataToPreset(mEditBuffer.data(), patch, layout);
      _TranslateRackPreset(mEditBuffer.data());
      mEdited = false;
      std::snprintf(name, sizeof name, "Imported %d", static_cast<int>(mCurrent));
      CopyName(mCurrentName, name);
    }
    return;
  }
  if (slot >= kPresetCount) return;
  _ImportPatchDataToPreset(&mStore[static_cast<size_t>(slot) * kPresetSize], patch, layout);
  std::snprintf(name, sizeof name, "Import %d", static_cast<int>(slot));
  CopyName(&mNames[static_cast<size_t>(slot) * kNameSize], name);
}
