/*
 * Keeps the bank of stored programs and a working copy of the selected one, and moves values
 * between these, the engine's parameters and a saveable state block. Selecting a program copies
 * its bytes and name out of the bank and then translates the bytes into parameter values. A
 * parameter change goes the other way: _Decode merges it into the edit buffer, which reaches the
 * bank only through SaveCurrentPreset. mEdited records whether the working copy has changes worth
 * keeping, so the order in which it is cleared matters. Bulk restores rewrite the bank first and
 * then ask the engine to select a program from it.
 */
#include "engine/preset.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engine.h"
#include "engine/parameter.h"

namespace {

// Writes a name record of `size` bytes: at most 19 characters, zero-filled after the text.
void WriteName(char* destination, size_t size, const char* source) {
  // Clearing first supplies the terminator, provided size is at least 20. The source must not
  // overlap the destination, or it would be erased before it is copied.
  std::memset(destination, 0, size);
  if (source == nullptr) return;
  for (int i = 0; i < PRESET_MANAGER::kNameChars && source[i] != '\0'; ++i) destination[i] = source[i];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

PRESET_MANAGER::PRESET_MANAGER(Thrummel* engine) : mEngine(engine) {
  RestoreFactoryPresets();
  _SetupParameterInfo();
}

// Only the state buffer is owned here; the engine is not deleted.
PRESET_MANAGER::~PRESET_MANAGER() { delete[] mStateBuffer; }

PARAMETER_MANAGER* PRESET_MANAGER::Parameters() const {
  // Null exactly when there is no engine, so callers test mEngine or the result before using it.
  return mEngine != nullptr ? &mEngine->GetParameterManager() : nullptr;
}

void PRESET_MANAGER::CopyName(char* destination, const char* source) {
  WriteName(destination, kNameSize, source);
}

// ---------------------------------------------------------------------------------------------
// Value roads

void PRESET_MANAGER::SetParameter(long id, float value, bool notify, bool, bool decode) {
  if (mEngine == nullptr) return;
  // The value must be set before _Decode, which takes the parameter's own encoded byte and never
  // sees the float.
  Parameters()->SetValue(id, value);
  if (decode) _Decode(id);
  if (notify) mEngine->OnParamChange(static_cast<int>(id), value);
}

void PRESET_MANAGER::SetParameter(long id, unsigned char byte, bool notify, bool, bool decode) {
  if (mEngine == nullptr) return;
  PARAMETER_MANAGER* parameters = Parameters();
  PARAMETER* parameter = parameters->Get(id);
  if (parameter == nullptr) return;
  const unsigned char before = parameter->GetEncoded();
  parameter->Encode(byte);
  // The comparison uses the parameter's encoded byte, not the incoming one, so a different input
  // that encodes to the same byte neither marks the program edited nor notifies the engine.
  if (parameter->GetEncoded() == before) return;
  if (decode) _Decode(id);
  if (notify) mEngine->OnParamChange(static_cast<int>(id), parameter->GetValue());
}

void PRESET_MANAGER::_Decode(long id) {
  if (id < 0 || id >= kParameterCount || mEngine == nullptr) return;
  const PARAMETER* parameter = Parameters()->Get(id);
  if (parameter == nullptr) return;
  const unsigned place = parameter->GetPresetByte();
  // A parameter whose place lies outside the 34 bytes is not part of a program, so it leaves the
  // edit buffer and mEdited alone.
  if (place >= static_cast<unsigned>(kPresetSize)) return;
  // Several parameters can share a byte, each owning the bits of its mask. With mask 0x0C, buffer
  // byte 0xF3 and encoded byte 0x04, the result is 0xF7.
  const uint8_t mask = parameter->GetMask();
  // The encoded byte is masked first, so a value out of range never spills into the bits of the
  // neighbouring fields.
  mEditBuffer[place] = static_cast<uint8_t>((mEditBuffer[place] & ~mask) | (parameter->GetEncoded() & mask));
  mEdited = true;
}

// ---------------------------------------------------------------------------------------------
// Programs

void PRESET_MANAGER::SetCurrentPreset(unsigned short n, bool noSave) {
  if (n >= kPresetCount) return;
  // The outgoing program has to be saved before mCurrent and the edit buffer are overwritten
  // below. On the first selection mCurrent is still kNoPreset and there is nothing to save.
  if (!noSave && mCurrent != kNoPreset && mEdited && mEngine != nullptr && mEngine->AlwaysWriteToMemory())
    SaveCurrentPreset(mCurrent);
  mCurrent = n;
  std::memcpy(mEditBuffer.data(), GetStoredPreset(n), kPresetSize);
  std::memcpy(mCurrentName, &mNames[static_cast<size_t>(n) * kNameSize], kNameSize);
  mCurrentName[kNameChars] = '\0';
  mCurrentName[kNameChars + 1] = '\0';
  _TranslateRackPreset(mEditBuffer.data());
  // Cleared after the translation, so a freshly loaded program starts as unedited.
  mEdited = false;
}

void PRESET_MANAGER::SaveCurrentPreset(unsigned short n) {
  // This also turns away kNoPreset, so WriteStateInfoBuffer may call it before any program has
  // been selected. The slot need not be the current one, and mCurrent does not follow it.
  if (n >= kPresetCount) return;
  std::memcpy(&mStore[static_cast<size_t>(n) * kPresetSize], mEditBuffer.data(), kPresetSize);
  std::memcpy(&mNames[static_cast<size_t>(n) * kNameSize], mCurrentName, kNameSize);
  mEdited = false;
}

void PRESET_MANAGER::CompareCurrentPreset(bool compare, short index) {
  if (compare) {
    unsigned short n = index < 0 ? mCurrent : static_cast<unsigned short>(index);
    // An index beyond the bank falls back to the current program: with program 5 selected, both -1
    // and 100 play 5. If none is selected, nothing is translated.
    if (n >= kPresetCount) n = mCurrent;
    if (n < kPresetCount) {
      // A copy: the translation must read the stored program, not a buffer it could change.
      std::array<uint8_t, kPresetSize> stored;
      std::memcpy(stored.data(), GetStoredPreset(n), kPresetSize);
      _TranslateRackPreset(stored.data());
    }
  } else {
    _TranslateRackPreset(mEditBuffer.data());
  }
  mEdited = !compare;
}

void PRESET_MANAGER::RestoreCurrentPreset() {
  if (mCurrent >= kPresetCount) return;
  std::memcpy(&mStore[static_cast<size_t>(mCurrent) * kPresetSize],
              &FactoryPreset[static_cast<size_t>(mCurrent) * kPresetSize], kPresetSize);
  CopyName(&mNames[static_cast<size_t>(mCurrent) * kNameSize], DefaultPresetName[mCurrent]);
  // Selection reads from the bank, so the factory bytes and name must already be in place. Without
  // an engine the edit buffer keeps its old contents.
  if (mEngine != nullptr) mEngine->SetPreset(mCurrent, true, true, true);
}

void PRESET_MANAGER::RestoreFactoryPresets() {
  mStore = FactoryPreset;
  for (int n = 0; n < kPresetCount; ++n)
    CopyName(&mNames[static_cast<size_t>(n) * kNameSize], DefaultPresetName[n]);
  // Must precede the selection: with the flag still set, SetCurrentPreset could save the old edit
  // buffer over a slot that was just restored.
  mEdited = false;
  if (mEngine != nullptr) mEngine->SetPreset(0, true, true, true);
}

void PRESET_MANAGER::_GetDefaultName(unsigned short n, char* buffer) {
  // A size of 20 fits the caller's buffer: 19 characters and a terminator. A number outside the
  // bank leaves the buffer untouched.
  if (n < kPresetCount && buffer != nullptr) WriteName(buffer, kNameSize - 1, DefaultPresetName[n]);
}

void PRESET_MANAGER::ProgramChange(unsigned char program) {
  // Goes through the engine instead of calling SetCurrentPreset directly, because the engine holds
  // the preset lock during selection.
  if (program < kPresetCount && mEngine != nullptr) mEngine->SetPreset(program, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Names

const char* PRESET_MANAGER::GetName(unsigned short n) const {
  if (n >= kPresetCount) return "";
  // Points into the bank itself, so the text changes when that slot is saved, renamed or restored.
  return &mNames[static_cast<size_t>(n) * kNameSize];
}

void PRESET_MANAGER::GetName(unsigned short n, char* buffer) const {
  if (buffer == nullptr) return;
  WriteName(buffer, kNameSize - 1, n < kPresetCount ? GetName(n) : "");
}

void PRESET_MANAGER::GetCurrentName(char* buffer) const {
  if (buffer != nullptr) WriteName(buffer, kNameSize - 1, mCurrentName);
}

void PRESET_MANAGER::SetCurrentName(const char* name, bool toStore) {
  CopyName(mCurrentName, name);
  // Without toStore the new name stays with the working copy until SaveCurrentPreset writes it to
  // a slot.
  if (toStore && mCurrent < kPresetCount)
    std::memcpy(&mNames[static_cast<size_t>(mCurrent) * kNameSize], mCurrentName, kNameSize);
}

// ---------------------------------------------------------------------------------------------
// Globals and the state block

void PRESET_MANAGER::SyncGlobals() {
  if (mEngine == nullptr) return;
  const PARAMETER_MANAGER* parameters = Parameters();
  for (long id : {kMidiClockSource, kMasterTune, kMasterLevel})
    mEngine->OnParamChange(static_cast<int>(id), parameters->GetValue(id));
}

unsigned char* PRESET_MANAGER::WriteStateInfoBuffer(unsigned int* size) {
  if (size == nullptr) return nullptr;
  // Allocated on the first call and reused afterwards, so each call overwrites the block returned
  // earlier.
  if (mStateBuffer == nullptr) mStateBuffer = new (std::nothrow) unsigned char[kStateSize];
  if (mStateBuffer == nullptr) {
    *size = 0;
    return nullptr;
  }
  *size = kStateSize;
  // Must come before the bank is copied, so that pending edits and the working name are part of
  // the block.
  SaveCurrentPreset(mCurrent);
  mStateBuffer[0] = 1;
  std::memcpy(mStateBuffer + kStateStoreOffset, mStore.data(), mStore.size());
  std::memcpy(mStateBuffer + kStateNamesOffset, mNames.data(), mNames.size());
  // One byte holds 0..99; kNoPreset is written as 255.
  mStateBuffer[kStateGlobalsOffset] = static_cast<unsigned char>(mCurrent & 0xFF);
  const PARAMETER_MANAGER* parameters = Parameters();
  mStateBuffer[kStateGlobalsOffset + 1] =
      parameters != nullptr ? parameters->GetDecodedValue(kMidiClockSource) : 0;
  mStateBuffer[kStateGlobalsOffset + 2] =
      parameters != nullptr ? parameters->GetDecodedValue(kMasterTune) : 0;
  mStateBuffer[kStateGlobalsOffset + 3] =
      parameters != nullptr ? parameters->GetDecodedValue(kMasterLevel) : 0;
  return mStateBuffer;
}

bool PRESET_MANAGER::ReadStateInfoBuffer(const unsigned char* data, unsigned int size) {
  // All checks come before the first copy, so a refused block leaves the bank as it was.
  if (data == nullptr || size != kStateSize || data[0] > 1) return false;
  std::memcpy(mStore.data(), data + kStateStoreOffset, mStore.size());
  std::memcpy(mNames.data(), data + kStateNamesOffset, mNames.size());
  // Names from outside are terminated whatever they hold: at most 19 characters.
  for (int n = 0; n < kPresetCount; ++n) {
    mNames[static_cast<size_t>(n) * kNameSize + kNameChars] = '\0';
    mNames[static_cast<size_t>(n) * kNameSize + kNameChars + 1] = '\0';
  }
  const int current = data[kStateGlobalsOffset];
  if (mEngine != nullptr) mEngine->SetPreset(current, true, true, true);
  // The globals follow the program selection, so the saved clock source, tune and level are the
  // last values applied.
  ReadGlobalData(data + kStateGlobalsOffset + 1);
  return true;
}

void PRESET_MANAGER::ReadGlobalData(const unsigned char* globals) {
  if (globals == nullptr) return;
  // Needs three readable bytes, in the order WriteStateInfoBuffer writes them. The byte road is
  // used, so a global whose encoded byte is unchanged is not reported to the engine.
  SetParameter(kMidiClockSource, static_cast<unsigned char>(globals[0]), true, false, true);
  SetParameter(kMasterTune, static_cast<unsigned char>(globals[1]), true, false, true);
  SetParameter(kMasterLevel, static_cast<unsigned char>(globals[2]), true, false, true);
}
