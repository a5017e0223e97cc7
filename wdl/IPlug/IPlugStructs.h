#pragma once
// Plain records shared by the plug-in framework: MIDI messages, byte chunks for serialised state,
// the plug-in's identity for the controller-mapping server, what a factory needs to build an
// instance, and the base preset slot.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/VstAbi.h"  // audioMasterCallback

// One MIDI message at a frame offset within the current host block. Plain data, copied freely.
struct IMidiMsg {
  enum EStatusMsg {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14
  };

  // A MIDI controller number 0..127; the values are the controller numbers themselves.
  enum EControlChangeMsg {
    kModWheel = 1,
    kBreathController = 2,
    kChannelVolume = 7,
    kPan = 10,
    kExpression = 11,
    kSustainOnOff = 64,
    kAllSoundOff = 120,
    kAllNotesOff = 123
  };

  int32_t mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
      : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

  // Makers: each overwrites the whole message; all use MIDI channel 1.
  void MakeNoteOnMsg(int noteNumber, int velocity, int offset);
  void MakeNoteOffMsg(int noteNumber, int offset);
  // value is normalised and limited to 0..1; data 2 = (int)(value * 127).
  void MakeControlChangeMsg(EControlChangeMsg idx, double value);
  // value -1..1; data = (int)(value * 8192) + 8192 limited to 0..16383.
  void MakePitchWheelMsg(double value);

  EStatusMsg StatusMsg() const;
  int NoteNumber() const;     // -1 unless note off, note on or poly aftertouch
  double PitchWheel() const;  // -1 .. 8191/8192; 0 unless a pitch-wheel message
  int ControlChangeIdx() const { return mData1; }
  double ControlChange(EControlChangeMsg idx) const;  // data 2 / 127, or -1 unless that controller
};

// A growable run of bytes holding serialised state. Values are stored as their in-memory
// (little-endian) representation; no header, tags or lengths. Readers are position-driven: each
// takes a start position and answers the next one, or -1, so one failure fails every later read.
// No lock: an instance's chunks are used under its instance mutex.
class ByteChunk {
 public:
  ByteChunk() = default;
  ByteChunk(const unsigned char* bytes, int size);

  template <class T>
  int AppendValue(const T* pValue) {
    static_assert(std::is_trivially_copyable_v<T>);
    return AppendBytes(reinterpret_cast<const unsigned char*>(pValue), static_cast<int>(sizeof(T)));
  }
  int AppendChunk(const ByteChunk* other) { return AppendBytes(other->GetData(), other->GetSize()); }
  int AppendBytes(const unsigned char* bytes, int n);

  // Copies sizeof(T) bytes at startPos into *pValue; answers the position behind them, or -1 (and
  // leaves *pValue unchanged) for a negative position or a value reaching past the end.
  template <class T>
  int ReadValue(T* pValue, int startPos) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return ReadBytes(pValue, static_cast<int>(sizeof(T)), startPos);
  }
  int ReadBytes(void* dest, int n, int startPos) const;

  // Makes the chunk exactly size bytes long; new bytes are zero. 0 (or less) empties it.
  void SetSize(int size);
  int GetSize() const { return static_cast<int>(mBytes.size()); }
  // First byte, or null when the chunk is empty. Valid until the size next changes.
  unsigned char* GetData() { return mBytes.empty() ? nullptr : mBytes.data(); }
  const unsigned char* GetData() const { return mBytes.empty() ? nullptr : mBytes.data(); }

 private:
  static constexpr size_t kGranularity = 4096;
  void Reserve(size_t size);
  std::vector<unsigned char> mBytes;
};

// The plug-in's identity for the controller-mapping server: four 32-bit words.
struct IPlugGUID {
  uint32_t mWords[4] = {0, 0, 0, 0};
};
static_assert(sizeof(IPlugGUID) == 16);

// What the entry point hands a factory to build an instance.
struct IPlugInstanceInfo {
  audioMasterCallback mVSTHostCallback = nullptr;
};

// One slot of the plug-in base's preset store.
struct IPreset {
  static constexpr int kNameLen = 255;

  bool mInitialized = false;
  char mName[kNameLen + 1] = {};
  ByteChunk mChunk;  // the parameter values, in the plug-in base's parameter chunk format

  explicit IPreset(int index);
};
