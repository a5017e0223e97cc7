// The engine's concrete parameters, one small class per kind of control (identifiers of
// eParameter), and the set of 51 objects the engine installs.
//
// Each class adds to its encoding base the law that turns the normalised value into the units of
// its target, the call that delivers it (a VOICE_MANAGER setter, or the engine for the master level and the clock source) and,
// for switch-like controls, the texts of its choices. The laws are also exposed as plain functions
// (ParameterLaw) so that their exact figures can be checked without a voice manager.
//
// Threads: SetValue runs on the caller's thread without a lock (host, editor, or the audio thread
// during a MIDI program change); it allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/parameter.h"

class VOICE_MANAGER;
class Thrummel;

// The bipolar depth curve: flat centre (entries 119..137 are 128), shared with the detune law.
extern const std::array<uint8_t, 256> PotTable;

namespace ParameterLaw {
// (PotTable[nearest(v * 255)] - 128) / 128: -1 at the bottom, exactly 0 in the middle 19 steps.
float BipolarDepth(float v);
// Oscillator 2 detune in cents, -400..396, 0 in the centre.
int16_t DetuneCents(float v);
// Oscillator 2 semitone offset 0..12 (12 only from byte 252).
int8_t Semitones(float v);
// Oscillator 2 octave -1..+2.
int8_t Octave(float v);
// Envelope attack time in seconds: 4.02 ms at 0 to 6.72 s at 1.
float AttackSeconds(float v);
// Envelope decay and release time in seconds: 4.02 ms at 0 to 11.40 s at 1.
float DecaySeconds(float v);
// LFO speed in Hz; 0 at exactly v = 0 (stopped).
float LfoSpeedHz(float v);
// LFO delay in seconds; 0 at exactly v = 0 (no delay).
float LfoDelaySeconds(float v);
// Portamento time in seconds; 0 at exactly v = 0 (no glide).
float PortamentoSeconds(float v);
// Amplitude sustain level from the 0.2135 dB table; 0 at v = 0, 1.0 at v = 1.
float AmpSustainLevel(float v);
// Master tune in cents, -50..+50.
int8_t MasterTuneCents(float v);
// Pitch-bend range in semitones 0..12.
int8_t BendSemitones(float v);
// LFO sync rate index 0..15 of a value (clamped).
int SyncRateIndex(float v);
}  // namespace ParameterLaw

// ---- oscillator group -------------------------------------------------------------------------

class OSC_VOICE_MODE : public PARAMETER_SWITCH {
 public:
  OSC_VOICE_MODE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
  void _Decode() override;  // 2 autoglide, 1 single, 0 multi

 private:
  VOICE_MANAGER* mTarget;
};

class OSC_WAVEFORM_SELECT : public PARAMETER_SWITCH {
 public:
  OSC_WAVEFORM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
  void _Decode() override;  // 0 square, 1 sawtooth

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_MOD_ENV_DEPTH : public PARAMETER_BIPOLAR {
 public:
  OSC_MOD_ENV_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_LFO1_DEPTH : public PARAMETER_BIPOLAR {
 public:
  OSC_LFO1_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_PWM_SELECT : public PARAMETER_SWITCH {
 public:
  OSC_PWM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
  void _Decode() override;  // 2 envelope, 1 manual, 0 LFO

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_PWM_ENV_MOD : public PARAMETER_BIPOLAR {
 public:
  OSC_PWM_ENV_MOD(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void _Decode() override;  // the pulse-width form, never 0

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_OCTAVE_TUNE : public PARAMETER_SWITCH {
 public:
  OSC_OCTAVE_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_SEMITONE_TUNE : public PARAMETER_UNIPOLAR {
 public:
  OSC_SEMITONE_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_CENTS_TUNE : public PARAMETER_BIPOLAR {
 public:
  // The detune curve holds the same values as PotTable.
  static const std::array<uint8_t, 256>& TuningTable;

  OSC_CENTS_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class OSC_12_SYNC : public PARAMETER_SWITCH {
 public:
  OSC_12_SYNC(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;

 private:
  VOICE_MANAGER* mTarget;
};

class OSC_PORTAMENTO_TIME : public EXPONENTIAL_PARAMETER {
 public:
  OSC_PORTAMENTO_TIME(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class OSC_BENDWHEEL_DEPTH : public PARAMETER_SWITCH {
 public:
  OSC_BENDWHEEL_DEPTH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

// The wheel, breath and aftertouch depths (kFilterModwheelDepth .. kFilterAftertouchDepth) write one
// depth of the voice manager each; which one is the identifier's.
class MODULATION_DEPTH_SWITCH : public PARAMETER_SWITCH {
 public:
  MODULATION_DEPTH_SWITCH(VOICE_MANAGER* target, long id, float value, int intMax,
                          PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 protected:
  VOICE_MANAGER* mTarget;
};

class FILTER_MODWHEEL_DEPTH : public MODULATION_DEPTH_SWITCH {
 public:
  FILTER_MODWHEEL_DEPTH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class OSC_MODWHEEL_DEPTH : public MODULATION_DEPTH_SWITCH {
 public:
  OSC_MODWHEEL_DEPTH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class ENV_BIAS_BREATH : public MODULATION_DEPTH_SWITCH {
 public:
  ENV_BIAS_BREATH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class ENV_BIAS_AFTERTOUCH : public MODULATION_DEPTH_SWITCH {
 public:
  ENV_BIAS_AFTERTOUCH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class PITCH_MOD_BREATH : public MODULATION_DEPTH_SWITCH {
 public:
  PITCH_MOD_BREATH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class PITCH_MOD_AFTERTOUCH : public MODULATION_DEPTH_SWITCH {
 public:
  PITCH_MOD_AFTERTOUCH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class FILTER_MOD_BREATH : public MODULATION_DEPTH_SWITCH {
 public:
  FILTER_MOD_BREATH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class FILTER_MOD_AFTERTOUCH : public MODULATION_DEPTH_SWITCH {
 public:
  FILTER_MOD_AFTERTOUCH(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};

// ---- mixer and filter groups ------------------------------------------------------------------

class MIXER_LEVEL : public PARAMETER_BIPOLAR {
 public:
  MIXER_LEVEL(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void _Decode() override;  // 85 + nearest(v * 170)

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class FILTER_CUTOFF : public PARAMETER_UNIPOLAR {
 public:
  FILTER_CUTOFF(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class FILTER_RESONANCE : public PARAMETER_UNIPOLAR {
 public:
  FILTER_RESONANCE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class FILTER_SLOPE : public PARAMETER_SWITCH {
 public:
  FILTER_SLOPE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;
  // Stored bit set for 12 dB, clear for 24 dB; 24 dB is played (and stored) from 0.5 up.
  void _Decode() override;

 private:
  VOICE_MANAGER* mTarget;
};

class FILTER_MOD_ENV : public PARAMETER_BIPOLAR {
 public:
  FILTER_MOD_ENV(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class FILTER_LFO2_MOD : public PARAMETER_BIPOLAR {
 public:
  FILTER_LFO2_MOD(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

// ---- envelope group ---------------------------------------------------------------------------

// The eight envelope time and level controls share one class shape; the identifier picks the
// setter (kModEnvAttack .. kModEnvRelease, kAmpEnvAttack .. kAmpEnvRelease).
class ENVELOPE_TIME : public EXPONENTIAL_PARAMETER {
 public:
  ENVELOPE_TIME(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 protected:
  VOICE_MANAGER* mTarget;
};

class MOD_ENV_ATTACK : public ENVELOPE_TIME {
 public:
  MOD_ENV_ATTACK(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class MOD_ENV_DECAY : public ENVELOPE_TIME {
 public:
  MOD_ENV_DECAY(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class MOD_ENV_RELEASE : public ENVELOPE_TIME {
 public:
  MOD_ENV_RELEASE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class AMP_ENV_ATTACK : public ENVELOPE_TIME {
 public:
  AMP_ENV_ATTACK(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class AMP_ENV_DECAY : public ENVELOPE_TIME {
 public:
  AMP_ENV_DECAY(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};
class AMP_ENV_RELEASE : public ENVELOPE_TIME {
 public:
  AMP_ENV_RELEASE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
};

class MOD_ENV_SUSTAIN : public PARAMETER_UNIPOLAR {
 public:
  MOD_ENV_SUSTAIN(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class AMP_ENV_SUSTAIN : public PARAMETER_UNIPOLAR {
 public:
  // 256 levels: entry 0 = 0, entry i = 10^((i - 255) * 0.21354167 / 20); built once per process
  // on first use, never seen half built. Any thread.
  static const std::array<float, 256>& AmpSustainLevelTable();

  AMP_ENV_SUSTAIN(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class MOD_ENV_VELOCITY_MOD : public PARAMETER_UNIPOLAR {
 public:
  MOD_ENV_VELOCITY_MOD(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class AMP_ENV_VELOCITY_MOD : public PARAMETER_UNIPOLAR {
 public:
  AMP_ENV_VELOCITY_MOD(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

// ---- LFO group --------------------------------------------------------------------------------

class LFO_WAVEFORM_SELECT : public PARAMETER_SWITCH {
 public:
  LFO_WAVEFORM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class LFO_SPEED : public EXPONENTIAL_PARAMETER {
 public:
  LFO_SPEED(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void OnEnableChange() override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class LFO_DELAY : public EXPONENTIAL_PARAMETER {
 public:
  LFO_DELAY(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class LFO_SYNC_RATE : public PARAMETER_SYNC_RATE {
 public:
  // MIDI clocks (24 a beat) per LFO cycle, by rate index: the stored form.
  static const std::array<uint8_t, 16> ClockCounts;

  LFO_SYNC_RATE(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void _Decode() override;

 private:
  VOICE_MANAGER* mTarget;
  uint8_t mIndex;
};

class LFO_PHASE_INDICATOR : public PARAMETER {
 public:
  LFO_PHASE_INDICATOR(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager);
};

// ---- global group -----------------------------------------------------------------------------

class MIDI_VOLUME : public PARAMETER_UNIPOLAR {
 public:
  MIDI_VOLUME(Thrummel* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  Thrummel* mTarget;
};

class GLOBAL_TUNE_CENTS : public PARAMETER_BIPOLAR {
 public:
  GLOBAL_TUNE_CENTS(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;

 private:
  VOICE_MANAGER* mTarget;
};

class GLOBAL_MIDI_CLOCK_SOURCE : public PARAMETER_SWITCH {
 public:
  GLOBAL_MIDI_CLOCK_SOURCE(Thrummel* target, long id, float value, PARAMETER_MANAGER* manager);
  void SetValue(float value) override;
  void Format(char* text, bool useGiven, unsigned char given) override;

 private:
  Thrummel* mTarget;
};

class KEYBOARD_OCTAVE : public PARAMETER_SWITCH {
 public:
  KEYBOARD_OCTAVE(long id, float value, PARAMETER_MANAGER* manager);
};

class MIDI_INDICATOR : public PARAMETER {
 public:
  MIDI_INDICATOR(long id, float value, PARAMETER_MANAGER* manager);
};

// ---- the engine's set of parameter objects ----------------------------------------------------

// Owns the 51 objects. The engine installs the six groups in order (oscillator, mixer, filter,
// LFO, envelope, global) and removes them group by group in the same order, each group's objects
// in the order they were installed. Either target may be null: the objects then only store and
// encode.
class ENGINE_PARAMETERS {
 public:
  enum GROUP : uint8_t {
    kOscillatorGroup,
    kMixerGroup,
    kFilterGroup,
    kLfoGroup,
    kEnvelopeGroup,
    kGlobalGroup
  };

  ENGINE_PARAMETERS() = default;
  ENGINE_PARAMETERS(const ENGINE_PARAMETERS&) = delete;
  ENGINE_PARAMETERS& operator=(const ENGINE_PARAMETERS&) = delete;
  ~ENGINE_PARAMETERS() { RemoveAll(); }

  void InstallOscillatorParameters(VOICE_MANAGER* voices, PARAMETER_MANAGER* manager);
  void InstallMixerParameters(VOICE_MANAGER* voices, PARAMETER_MANAGER* manager);
  void InstallFilterParameters(VOICE_MANAGER* voices, PARAMETER_MANAGER* manager);
  void InstallLfoParameters(VOICE_MANAGER* voices, PARAMETER_MANAGER* manager);
  void InstallEnvelopeParameters(VOICE_MANAGER* voices, PARAMETER_MANAGER* manager);
  // Ends by setting the master level := 0.5, the clock source := external and the master tune
  // := centre through the objects.
  void InstallGlobalParameters(VOICE_MANAGER* voices, Thrummel* engine, PARAMETER_MANAGER* manager);
  // All six groups in order.
  void InstallAll(VOICE_MANAGER* voices, Thrummel* engine, PARAMETER_MANAGER* manager);

  // Deletes the group's objects (those still installed) in the order they were installed.
  void RemoveGroup(GROUP group);
  void RemoveOscillatorParameters() { RemoveGroup(kOscillatorGroup); }
  void RemoveMixerParameters() { RemoveGroup(kMixerGroup); }
  void RemoveFilterParameters() { RemoveGroup(kFilterGroup); }
  void RemoveLfoParameters() { RemoveGroup(kLfoGroup); }
  void RemoveEnvelopeParameters() { RemoveGroup(kEnvelopeGroup); }
  void RemoveGlobalParameters() { RemoveGroup(kGlobalGroup); }
  void RemoveAll();

  PARAMETER* Get(long id) const {
    return id >= 0 && id < kParameterCount ? mObjects[static_cast<size_t>(id)] : nullptr;
  }

 private:
  // Takes ownership of a new object and places it at its own identifier, recording its group
  // and its place in the install order. Answers the object.
  PARAMETER* Install(GROUP group, PARAMETER* parameter);

  std::array<PARAMETER*, kParameterCount> mObjects{};
  std::array<GROUP, kParameterCount> mGroups{};
  std::array<long, kParameterCount> mInstallOrder{};  // identifiers, first installed first
  size_t mInstalled = 0;
};
