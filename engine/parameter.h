// Engine parameters: the base class, the byte-encoding classes and the registry that finds a
// parameter by its identifier.
//
// A parameter holds its setting as a normalised float 0..1 and knows the byte it contributes to the
// 34-byte stored program (its "encoded" byte, already shifted into its bit field). Values arrive on
// two roads, both driven by the preset manager: the float road (SetValue) and the byte road
// (Encode, which turns a stored byte into a value and then takes the float road).
//
// Threads: SetValue and Encode run on whichever thread sets the parameter (host, editor, or the
// audio thread for MIDI controllers and program changes) without a lock. The value and the encoded
// byte are single relaxed atomics, so a concurrent reader sees either the old or the new value.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class PARAMETER_MANAGER;

// Every text buffer handed to Format must hold at least this many bytes.
constexpr int kParameterTextSize = 32;

// The engine's parameter identifiers. They are the host's parameter indexes and the keys of the
// controller map, so their numbers are fixed; 48 has no parameter.
enum eParameter : long {
  kOscVoiceMode = 0,  // multi, single or autoglide
  kOsc1Waveform = 1,
  kOsc1ModEnvDepth = 2,
  kOsc1Lfo1Depth = 3,
  kOsc1PwmSource = 4,
  kOsc1PulseWidth = 5,
  kOsc2Waveform = 6,
  kOsc2Octave = 7,
  kOsc2Semitone = 8,
  kOsc2Detune = 9,
  kOsc2ModEnvDepth = 10,
  kOsc2Lfo1Depth = 11,
  kOsc2PwmSource = 12,
  kOsc2PulseWidth = 13,
  kOscSync = 14,
  kMixerLevel = 15,
  kFilterCutoff = 16,
  kFilterResonance = 17,
  kFilterSlope = 18,
  kFilterModEnvDepth = 19,
  kFilterLfo2Depth = 20,
  kModEnvAttack = 21,
  kModEnvDecay = 22,
  kModEnvSustain = 23,
  kModEnvRelease = 24,
  kModEnvVelocity = 25,
  kAmpEnvAttack = 26,
  kAmpEnvDecay = 27,
  kAmpEnvSustain = 28,
  kAmpEnvRelease = 29,
  kAmpEnvVelocity = 30,
  kLfoWaveform = 31,
  kLfoSpeed = 32,
  kLfoDelay = 33,
  kLfoSyncRate = 34,
  kMasterLevel = 35,
  kPortamentoTime = 36,
  kBendDepth = 37,
  kFilterModwheelDepth = 38,
  kPitchModwheelDepth = 39,
  kEnvBiasBreath = 40,
  kEnvBiasAftertouch = 41,
  kPitchBreathDepth = 42,
  kPitchAftertouchDepth = 43,
  kFilterBreathDepth = 44,
  kFilterAftertouchDepth = 45,
  kMasterTune = 46,
  kMidiClockSource = 47,
  kUnusedParameterId = 48,
  kKeyboardOctave = 49,
  kLfoPhaseIndicator = 50,
  kMidiIndicator = 51,
  kParameterCount = 52,
};

// Preset byte value meaning "this parameter is not stored in programs".
constexpr uint8_t kNoPresetByte = 255;

class PARAMETER {
 public:
  // type: 0 switch, 1 unipolar, 2 bipolar. Enters itself into the manager (when given and the
  // identifier is below kParameterCount) unless that slot is already taken; the first parameter of an id wins.
  PARAMETER(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
            unsigned char type);
  PARAMETER(const PARAMETER&) = delete;
  PARAMETER& operator=(const PARAMETER&) = delete;
  virtual ~PARAMETER();

  // Stores the value and recomputes the encoded byte. Concrete classes then drive their target.
  virtual void SetValue(float value);
  virtual const char* GetName();
  // Writes the display text into text (kParameterTextSize bytes): the base writes an empty text.
  virtual void Format(char* text, bool useGiven, unsigned char given);
  // Byte road: turns a stored byte into a value. The base does nothing.
  virtual void Encode(unsigned char byte);
  // Recomputes the encoded byte from the value. The base stores 0.
  virtual void _Decode();
  virtual void OnEnableChange();

  // Stores the flag and calls OnEnableChange when it changes.
  void Enable(bool enabled);

  // Nearest whole number to x * n computed in double; an exact half rounds toward zero.
  // _FloatToByte keeps the low eight bits, _FloatToInt the low sixteen.
  static unsigned char _FloatToByte(float x, unsigned char n);
  static short _FloatToInt(float x, short n);

  long GetID() const { return mID; }
  float GetValue() const { return mValue.load(std::memory_order_relaxed); }
  unsigned char GetEncoded() const { return mEncoded.load(std::memory_order_relaxed); }
  bool IsEnabled() const { return mEnabled; }
  int GetIntMin() const { return mIntMin; }
  int GetIntMax() const { return mIntMax; }
  int GetStep() const { return mStep; }
  unsigned char GetType() const { return mType; }
  unsigned char GetMask() const { return mMask; }
  unsigned char GetShift() const { return mShift; }
  unsigned char GetPresetByte() const { return mPresetByte; }

  // Gives the parameter its place in the stored program. Called once by the preset manager.
  void SetPresetInfo(unsigned char presetByte, unsigned char mask, unsigned char shift);

 protected:
  void SetEncoded(unsigned char encoded) { mEncoded.store(encoded, std::memory_order_relaxed); }
  void StoreValue(float value) { mValue.store(value, std::memory_order_relaxed); }
  void SetIntRange(int intMin, int intMax) {
    mIntMin = intMin;
    mIntMax = intMax;
  }
  // Writes the name, formatting "%d" with number when the format holds one.
  void SetName(const char* format, int number = 0);

  PARAMETER_MANAGER* mManager;
  char mName[32];
  long mID;
  std::atomic<float> mValue;
  bool mEnabled = true;
  int mIntMin;
  int mIntMax;
  int mStep;
  unsigned char mType;
  unsigned char mMask = 0xFF;
  unsigned char mShift = 0;
  std::atomic<unsigned char> mEncoded{0};
  unsigned char mPresetByte = kNoPresetByte;
};

// A stepped value stored as a bit field: choice = nearest(value * int max).
class PARAMETER_SWITCH : public PARAMETER {
 public:
  PARAMETER_SWITCH(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                   unsigned char type);
  void _Decode() override;
  void Encode(unsigned char byte) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
};

// The sixteen tempo-sync rates of the LFO.
class PARAMETER_SYNC_RATE : public PARAMETER_SWITCH {
 public:
  static constexpr int kRateCount = 16;
  static const char* const FormatText[kRateCount];
  static const float syncMultipliers[kRateCount];

  PARAMETER_SYNC_RATE(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                      unsigned char type, unsigned char highestRate);
  void Encode(unsigned char byte) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
  unsigned char GetHighestRate() const { return mHighestRate; }
  // Beats per LFO cycle of a rate index; indexes above 15 read as the last rate.
  static float Multiplier(int rate);

 protected:
  unsigned char mHighestRate;
};

// A whole byte, shown 0..int max.
class PARAMETER_UNIPOLAR : public PARAMETER {
 public:
  PARAMETER_UNIPOLAR(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                     unsigned char type);
  void _Decode() override;
  void Encode(unsigned char byte) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
};

// A whole byte converted through an exponential table (times and rates).
class EXPONENTIAL_PARAMETER : public PARAMETER_UNIPOLAR {
 public:
  // 256 entries rising from 1 to 65280, one octave per 16 entries.
  static const std::array<uint16_t, 256> ConversionTable;

  EXPONENTIAL_PARAMETER(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                        unsigned char type);
  // ConversionTable[lo + ((hi - lo) * nearest(x * 255)) / 255].
  static unsigned short _GetConvertedValue(float x, unsigned char lo, unsigned char hi);
};

// A whole byte, shown -64..63.
class PARAMETER_BIPOLAR : public PARAMETER {
 public:
  PARAMETER_BIPOLAR(long id, PARAMETER_MANAGER* manager, float value, int intMin, int intMax, int step,
                    unsigned char type);
  void _Decode() override;
  void Encode(unsigned char byte) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
};

// The registry of parameters by identifier. It does not own them: the engine creates and deletes
// them, and each parameter enters and leaves the table itself.
class PARAMETER_MANAGER {
 public:
  explicit PARAMETER_MANAGER(long count);
  PARAMETER_MANAGER(const PARAMETER_MANAGER&) = delete;
  PARAMETER_MANAGER& operator=(const PARAMETER_MANAGER&) = delete;
  ~PARAMETER_MANAGER();

  // Every operation ignores identifiers outside 0..count-1 and empty slots.
  void SetValue(long id, float value);
  float GetValue(long id) const;                 // fallback 0
  unsigned char GetDecodedValue(long id) const;  // fallback 0
  const char* GetName(long id) const;            // fallback null
  // Empties text, clamps given to the parameter's int range and formats.
  void Format(long id, char* text, bool useGiven, unsigned char given) const;
  PARAMETER* Get(long id) const;
  long GetCount() const { return mCount; }

  // True when every identifier below kParameterCount but kUnusedParameterId holds a parameter.
  bool ScanUnregistered() const;

  // Used by PARAMETER's constructor and destructor.
  bool _Register(PARAMETER* parameter);
  void _Unregister(PARAMETER* parameter);

 private:
  long mCount;
  PARAMETER** mTable;
};
