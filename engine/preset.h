// The preset manager: the instrument's 100 programs (34 bytes each in the rack layout, plus a
// name), the factory bank, the edit buffer with compare and store, the 5505-byte state block,
// the translation of stored programs into parameter values, the hardware controller map and the
// patch-file import and export.
//
// It is also the road by which values reach the engine parameters: the float road
// (SetParameter with a float) and the byte road (SetParameter with a byte).
//
// Threads: the manager has no lock of its own. Program selection runs under the engine's preset
// lock (Thrummel::SetPreset) on the caller's thread, which is the audio thread for a MIDI program
// change: selecting, translating and the controller map allocate nothing. State save and restore,
// names, compare and store run on host or editor threads, serialised by the plug-in's instance
// mutex; patch import and export run on the editor's thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Thrummel;
class PARAMETER_MANAGER;

// Patch layout of a dump (the maker's two hardware products).
enum eProductType { PRODUCT_KEYBOARD = 2, PRODUCT_RACK = 3 };
// What a dump holds.
enum eDumpType { DUMP_BANK = 0x11, DUMP_SINGLE = 0x22 };

class PRESET_MANAGER {
 public:
  static constexpr int kPresetCount = 100;
  static constexpr int kPresetSize = 34;    // stored (rack) layout
  static constexpr int kKeyboardSize = 32;  // keyboard layout
  static constexpr int kNameSize = 21;      // name record: at most 19 characters
  static constexpr int kNameChars = 19;
  static constexpr int kTransferSize = kPresetSize + kNameSize;  // 55
  static constexpr unsigned kStateSize = 5505;
  static constexpr int kStateStoreOffset = 1;
  static constexpr int kStateNamesOffset = 1 + kPresetCount * kPresetSize;                  // 3401
  static constexpr int kStateGlobalsOffset = kStateNamesOffset + kPresetCount * kNameSize;  // 5501
  static constexpr uint16_t kNoPreset = 0xFFFF;

  // The factory bank (program n at n * 34) and its names; programs 0 and 40 are equal.
  static const std::array<uint8_t, kPresetCount * kPresetSize> FactoryPreset;
  static const char* const DefaultPresetName[kPresetCount];

  // Fills the store from the factory bank (and asks the engine to select program 0), then gives
  // every stored parameter its place in the program.
  explicit PRESET_MANAGER(Thrummel* engine);
  PRESET_MANAGER(const PRESET_MANAGER&) = delete;
  PRESET_MANAGER& operator=(const PRESET_MANAGER&) = delete;
  ~PRESET_MANAGER();

  // ---- value roads ----
  // Float road: sets the parameter; with decode, merges its encoded byte into the edit buffer;
  // with notify, reports the value to the engine (also for an identifier without a parameter).
  void SetParameter(long id, float value, bool notify, bool unused, bool decode);
  // Byte road: the parameter reads the byte; nothing further happens when its encoded byte stays
  // as it was. Otherwise as the float road, reporting the parameter's new value.
  void SetParameter(long id, unsigned char byte, bool notify, bool unused, bool decode);
  // Merges the parameter's encoded byte (within its mask) into the edit buffer; marks edited.
  void _Decode(long id);

  // ---- programs ----
  void SetCurrentPreset(unsigned short n, bool noSave);
  void SaveCurrentPreset(unsigned short n);
  // With compare, plays stored program index (-1: the current one) without touching the edit
  // buffer; without, plays the edit buffer again. Edited becomes !compare.
  void CompareCurrentPreset(bool compare, short index);
  void RestoreCurrentPreset();
  void RestoreFactoryPresets();
  void _GetDefaultName(unsigned short n, char* buffer);
  // MIDI program change (audio thread): 0..99 select, larger numbers are ignored.
  void ProgramChange(unsigned char program);

  // ---- names (caller buffers hold 20 bytes) ----
  const char* GetName(unsigned short n) const;
  void GetName(unsigned short n, char* buffer) const;
  void GetCurrentName(char* buffer) const;
  void SetCurrentName(const char* name, bool toStore);

  // ---- globals and the state block ----
  void SyncGlobals();
  // The manager's own 5505-byte buffer (valid until the next call or destruction); writes the
  // edit buffer into the current slot first. Null (and size 0) when the buffer cannot be had.
  unsigned char* WriteStateInfoBuffer(unsigned int* size);
  // Refuses (false, nothing changed) null data, a size other than 5505 and versions above 1.
  bool ReadStateInfoBuffer(const unsigned char* data, unsigned int size);
  void ReadGlobalData(const unsigned char* globals);
  unsigned int SizeOfStateInfo() const { return kStateSize; }

  // ---- translation and layouts ----
  void _SetupParameterInfo();
  void _TranslateCommonPreset(const unsigned char* program);
  void _TranslateRackPreset(const unsigned char* program);
  static unsigned char _TranslateLfoSync(unsigned char clocks);
  // Layout 2 rewrites 34 stored bytes in place into 32 keyboard bytes and two zero bytes.
  static void _ExportPresetDataToPatch(unsigned char* data, eProductType layout);
  static void _ImportPatchDataToPreset(unsigned char* destination, const unsigned char* source,
                                       eProductType layout);

  // ---- hardware controller map (audio thread) ----
  void ProcessController(unsigned char controller, unsigned char value);
  // Whether ProcessController sets parameters for this controller (at any value).
  static bool MapsController(unsigned char controller);
  static long GetIDForController(unsigned char controller);

  // ---- patch files (editor thread) ----
  // The path is the caller's: opening it is the job.
  void ExportPreset(const char* path, eDumpType dumpType, eProductType layout);
  // The same dump into bytes (replacing what they held), for a caller that writes the file itself
  // later, outside the instance lock. Reports to the engine as ExportPreset does.
  void ExportPresetData(eDumpType dumpType, eProductType layout, std::vector<unsigned char>* bytes);
  // Reads the whole file (a missing, unreadable or oversized one reports "Invalid File") and
  // imports its bytes as ImportPresetData does.
  void ImportPreset(const char* path);
  // Imports a patch file held in memory (null data reads as no bytes): a Standard MIDI File or
  // raw System Exclusive dumps. Reports "Import ok" or "Invalid File" to the engine once.
  void ImportPresetData(const unsigned char* data, size_t size);
  // 55 bytes: the edit buffer repacked for the layout, then the current name.
  unsigned char* GetCurrentPresetData(unsigned int* size, eProductType layout);
  void WriteToUserPreset(unsigned char unused, unsigned char slot, const unsigned char* patch,
                         eProductType layout, bool single);

  // ---- read access ----
  unsigned short GetCurrentIndex() const { return mCurrent; }
  bool IsEdited() const { return mEdited; }
  // The current name record (21 bytes, always terminated).
  const char* GetCurrentNameRecord() const { return mCurrentName; }
  const unsigned char* GetEditBuffer() const { return mEditBuffer.data(); }
  const unsigned char* GetStoredPreset(unsigned short n) const {
    return mStore.data() + static_cast<size_t>(n) * kPresetSize;
  }

 private:
  PARAMETER_MANAGER* Parameters() const;
  static void CopyName(char* destination, const char* source);

  Thrummel* mEngine;
  bool mEdited = false;
  uint16_t mCurrent = kNoPreset;
  std::array<uint8_t, kPresetSize> mEditBuffer{};
  char mCurrentName[kNameSize] = {};
  std::array<uint8_t, kPresetCount * kPresetSize> mStore{};
  std::array<char, kPresetCount * kNameSize> mNames{};
  std::array<uint8_t, kTransferSize> mTransfer{};
  unsigned char* mStateBuffer = nullptr;
};
