#include "engine/parameters.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/voice.h"

const std::array<uint8_t, 256> PotTable = {
    0,   0,   0,   1,   2,   3,   5,   6,   7,   8,   9,   10,  11,  13,  14,  15,  16,  17,  18,  20,
    21,  22,  23,  24,  25,  26,  28,  29,  30,  31,  32,  33,  34,  36,  37,  38,  39,  40,  41,  43,
    44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,  56,  57,  59,  60,  61,  62,  63,  64,  66,
    67,  68,  69,  70,  71,  72,  74,  75,  76,  77,  78,  79,  80,  82,  83,  84,  85,  86,  87,  89,
    90,  91,  92,  93,  94,  95,  97,  98,  99,  100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111,
    113, 114, 115, 116, 117, 118, 120, 121, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 128,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 129, 129,
    129, 130, 130, 130, 131, 131, 132, 133, 134, 135, 136, 137, 139, 140, 141, 142, 143, 144, 146, 147,
    148, 149, 150, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 166, 167, 168, 169, 170,
    172, 173, 174, 175, 176, 177, 179, 180, 181, 182, 183, 184, 186, 187, 188, 189, 190, 192, 193, 194,
    195, 196, 197, 199, 200, 201, 202, 203, 204, 206, 207, 208, 209, 210, 212, 213, 214, 215, 216, 217,
    219, 220, 221, 222, 223, 224, 226, 227, 228, 229, 230, 232, 233, 234, 235, 236, 237, 239, 240, 241,
    242, 243, 244, 246, 247, 248, 249, 250, 252, 253, 254, 255, 255, 255, 255, 255,
};

const std::array<uint8_t, 256>& OSC_CENTS_TUNE::TuningTable = PotTable;

const std::array<uint8_t, 16> LFO_SYNC_RATE::ClockCounts = {0,  2,  3,  4,  6,  8,  9,  12,
                                                            16, 18, 24, 32, 36, 48, 72, 96};

namespace {

// Table look-ups clamp their index: values outside 0..1 never read outside a table.
size_t ClampIndex(int index, int last) {
  if (index < 0) return 0;
  if (index > last) return static_cast<size_t>(last);
  return static_cast<size_t>(index);
}

uint8_t Byte255(float v) { return PARAMETER::_FloatToByte(v, 255); }

// Times from the exponential table: 262.14 / entry seconds.
float TableSeconds(int entry) {
  return 262.14f / static_cast<float>(EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(entry, 255)]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Laws

namespace ParameterLaw {

float BipolarDepth(float v) {
  const int b = PARAMETER::_FloatToInt(v, 255);
  return (static_cast<float>(PotTable[ClampIndex(b, 255)]) - 128.0f) / 128.0f;
}

int16_t DetuneCents(float v) {
  const int b = PARAMETER::_FloatToInt(v, 255);
  const int t = OSC_CENTS_TUNE::TuningTable[ClampIndex(b, 255)];
  return static_cast<int16_t>((t * 100) / 32 - 400);
}

int8_t Semitones(float v) { return static_cast<int8_t>(Byte255(v) / 21); }

int8_t Octave(float v) { return static_cast<int8_t>(PARAMETER::_FloatToByte(v, 3) - 1); }

float AttackSeconds(float v) { return TableSeconds(84 + (171 * Byte255(1.0f - v)) / 255); }

float DecaySeconds(float v) { return TableSeconds(72 + (183 * Byte255(1.0f - v)) / 255); }

float LfoSpeedHz(float v) {
  if (v == 0.0f) return 0.0f;
  const unsigned entry =
      EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(72 + (156 * Byte255(v)) / 255, 255)];
  const unsigned q = 65535u / entry;  // period in 4 ms units
  return 1.0f / (static_cast<float>(q) * 0.004f);
}

float LfoDelaySeconds(float v) {
  if (v == 0.0f) return 0.0f;
  return TableSeconds(87 + (168 * Byte255(1.0f - v)) / 255);
}

float PortamentoSeconds(float v) {
  if (v == 0.0f) return 0.0f;
  const unsigned entry =
      EXPONENTIAL_PARAMETER::ConversionTable[ClampIndex(92 + (129 * Byte255(1.0f - v)) / 255, 255)];
  return (65535.0f / static_cast<float>(entry)) * 0.004f;
}

float AmpSustainLevel(float v) { return AMP_ENV_SUSTAIN::AmpSustainLevelTable()[Byte255(v)]; }

int8_t MasterTuneCents(float v) {
  return static_cast<int8_t>(PARAMETER::_FloatToByte((v - 0.5f) * 2.0f, 50));
}

int8_t BendSemitones(float v) { return static_cast<int8_t>(PARAMETER::_FloatToByte(v, 12)); }

int SyncRateIndex(float v) { return static_cast<int>(ClampIndex(PARAMETER::_FloatToInt(v, 15), 15)); }

}  // namespace ParameterLaw

// ---------------------------------------------------------------------------------------------
// Shared helpers for choice texts

namespace {

void WriteChoice(char* text, unsigned choice, std::initializer_list<const char*> texts) {
  if (choice < texts.size())
    std::snprintf(text, kParameterTextSize, "%s", *(texts.begin() + choice));
  else
    text[0] = '\0';
}

unsigned ChoiceOf(float value, unsigned char n, bool useGiven, unsigned char given) {
  return useGiven ? given : PARAMETER::_FloatToByte(value, n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Oscillator group

OSC_VOICE_MODE::OSC_VOICE_MODE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 2, 1, 0), mTarget(target) {
  SetName("OSC voice mode");
}

void OSC_VOICE_MODE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  const unsigned mode = _FloatToByte(value, 2);
  mTarget->SetLegatoGlide(mode == 0);
  mTarget->SetAmpRetriggerMode(mode == 2 ? 1 : 0);
  mTarget->SetModRetriggerMode(mode == 2 ? 1 : 0);
}

void OSC_VOICE_MODE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 2, useGiven, given), {"autoglide", "single", "multi"});
}

void OSC_VOICE_MODE::_Decode() {
  static constexpr uint8_t kStored[3] = {2, 1, 0};  // autoglide, single, multi
  const unsigned mode = _FloatToByte(GetValue(), 2);
  // Any other mode (1.5 from controller 34 above 2) plays like single, with neither legato-only
  // glide nor retrigger, so it is stored as single and reloads as it sounded.
  const unsigned stored = mode <= 2 ? kStored[mode] : 1u;
  SetEncoded(static_cast<uint8_t>((stored << mShift) & 0xFF));
}

OSC_WAVEFORM_SELECT::OSC_WAVEFORM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 1, 1, 0), mTarget(target), mIndex(index) {
  SetName("osc %d waveform", index + 1);
}

void OSC_WAVEFORM_SELECT::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorWaveform(mIndex, _FloatToByte(value, 1));
}

void OSC_WAVEFORM_SELECT::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 1, useGiven, given), {"sawtooth", "square"});
}

void OSC_WAVEFORM_SELECT::_Decode() {
  const bool square = _FloatToByte(GetValue(), 1) == 1;
  SetEncoded(static_cast<uint8_t>(((square ? 0u : 1u) << mShift) & 0xFF));
}

OSC_MOD_ENV_DEPTH::OSC_MOD_ENV_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                     PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d modenv", index + 1);
}

void OSC_MOD_ENV_DEPTH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorModEnvDepth(mIndex, ParameterLaw::BipolarDepth(value));
}

OSC_LFO1_DEPTH::OSC_LFO1_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value,
                               PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d lfo1", index + 1);
}

void OSC_LFO1_DEPTH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorLfo1Depth(mIndex, ParameterLaw::BipolarDepth(value));
}

OSC_PWM_SELECT::OSC_PWM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value,
                               PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 2, 1, 0), mTarget(target), mIndex(index) {
  SetName("osc %d PWM source", index + 1);
}

void OSC_PWM_SELECT::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorPwmModSource(mIndex, _FloatToByte(value, 2));
}

void OSC_PWM_SELECT::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 2, useGiven, given), {"env 2", "manual", "lfo"});
}

void OSC_PWM_SELECT::_Decode() {
  static constexpr uint8_t kStored[3] = {2, 1, 0};  // envelope, manual, LFO
  const unsigned source = _FloatToByte(GetValue(), 2);
  SetEncoded(static_cast<uint8_t>((kStored[ClampIndex(static_cast<int>(source), 2)] << mShift) & 0xFF));
}

OSC_PWM_ENV_MOD::OSC_PWM_ENV_MOD(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                 PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc%d pulse width", index + 1);
}

void OSC_PWM_ENV_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorPulseWidth(mIndex, (value + (-0.5f)) * 2.0f);
}

void OSC_PWM_ENV_MOD::_Decode() {
  const int b = Byte255(GetValue());
  int stored;
  if (b <= 9)
    stored = 1;
  else if (b <= 230)
    stored = ((b - 9) * 255) / 245;
  else
    stored = b;
  SetEncoded(static_cast<uint8_t>(stored == 0 ? 1 : stored));
}

OSC_OCTAVE_TUNE::OSC_OCTAVE_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                 PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 3, 1, 0), mTarget(target), mIndex(index) {
  SetName("osc %d octave", index + 1);
}

void OSC_OCTAVE_TUNE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorOctave(mIndex, ParameterLaw::Octave(value));
}

void OSC_OCTAVE_TUNE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 3, useGiven, given), {"16'", "8'", "4'", "2'"});
}

OSC_SEMITONE_TUNE::OSC_SEMITONE_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                     PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target), mIndex(index) {
  SetName("osc %d semi", index + 1);
  SetIntRange(0, 12);
}

void OSC_SEMITONE_TUNE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorSemitone(mIndex, ParameterLaw::Semitones(value));
}

OSC_CENTS_TUNE::OSC_CENTS_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                               PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d detune", index + 1);
  StoreValue(0.5f);
  _Decode();
}

void OSC_CENTS_TUNE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorCents(mIndex, ParameterLaw::DetuneCents(value));
}

OSC_12_SYNC::OSC_12_SYNC(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 1, 1, 0), mTarget(target) {
  SetName("osc sync");
}

void OSC_12_SYNC::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorResync(value >= 0.5f);
}

void OSC_12_SYNC::Format(char* text, bool useGiven, unsigned char given) {
  const bool on = useGiven ? given != 0 : GetValue() >= 0.5f;
  std::snprintf(text, kParameterTextSize, "%s", on ? "ON" : "OFF");
}

OSC_PORTAMENTO_TIME::OSC_PORTAMENTO_TIME(VOICE_MANAGER* target, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("portamento");
}

void OSC_PORTAMENTO_TIME::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetPortamentoTime(ParameterLaw::PortamentoSeconds(value));
}

OSC_BENDWHEEL_DEPTH::OSC_BENDWHEEL_DEPTH(VOICE_MANAGER* target, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 12, 1, 0), mTarget(target) {
  SetName("osc bend depth");
  SetIntRange(0, 12);
}

void OSC_BENDWHEEL_DEPTH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  const int8_t semitones = ParameterLaw::BendSemitones(value);
  mTarget->SetOscillatorPitchBendRange(0, semitones);
  mTarget->SetOscillatorPitchBendRange(1, semitones);
}

MODULATION_DEPTH_SWITCH::MODULATION_DEPTH_SWITCH(VOICE_MANAGER* target, long id, float value, int intMax,
                                                 PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, intMax, 1, 0), mTarget(target) {}

void MODULATION_DEPTH_SWITCH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  switch (mID) {
    case kFilterModwheelDepth:
      mTarget->SetModwheelFilterDepth(value);
      mTarget->_SetModwheel();
      break;
    case kPitchModwheelDepth:
      mTarget->SetModwheelPitchDepth(value * 63.0f / 127.0f);
      mTarget->_SetModwheel();
      break;
    case kEnvBiasBreath:
      mTarget->SetBreathEnvelopeBias(value);
      break;
    case kEnvBiasAftertouch:
      mTarget->SetAftertouchEnvelopeBias(value);
      break;
    case kPitchBreathDepth:
      mTarget->SetBreathPitchDepth(value);
      break;
    case kPitchAftertouchDepth:
      mTarget->SetAftertouchPitchDepth(value);
      break;
    case kFilterBreathDepth:
      mTarget->SetBreathFilterDepth(value * 127.0f);
      break;
    case kFilterAftertouchDepth:
      mTarget->SetAftertouchFilterDepth(value * 127.0f);
      break;
    default:
      break;
  }
}

FILTER_MODWHEEL_DEPTH::FILTER_MODWHEEL_DEPTH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 15, m) {
  SetName("filter modwheel");
}
OSC_MODWHEEL_DEPTH::OSC_MODWHEEL_DEPTH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 15, m) {
  SetName("pitch modwheel");
}
ENV_BIAS_BREATH::ENV_BIAS_BREATH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 15, m) {
  SetName("env bias breath");
}
ENV_BIAS_AFTERTOUCH::ENV_BIAS_AFTERTOUCH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 15, m) {
  SetName("env bias aft");
}
PITCH_MOD_BREATH::PITCH_MOD_BREATH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 7, m) {
  SetName("pmod breath");
}
PITCH_MOD_AFTERTOUCH::PITCH_MOD_AFTERTOUCH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 7, m) {
  SetName("pmod aftertouch");
}
FILTER_MOD_BREATH::FILTER_MOD_BREATH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 7, m) {
  SetName("fmod breath");
}
FILTER_MOD_AFTERTOUCH::FILTER_MOD_AFTERTOUCH(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : MODULATION_DEPTH_SWITCH(t, id, v, 7, m) {
  SetName("fmod aftertouch");
}

// ---------------------------------------------------------------------------------------------
// Mixer and filter groups

MIXER_LEVEL::MIXER_LEVEL(VOICE_MANAGER* target, uint8_t index, long id, float value,
                         PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("Mix");
}

void MIXER_LEVEL::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorLevel(mIndex, value);
}

void MIXER_LEVEL::_Decode() { SetEncoded(static_cast<uint8_t>((_FloatToByte(GetValue(), 170) + 85) & 0xFF)); }

FILTER_CUTOFF::FILTER_CUTOFF(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("filter frequency");
}

void FILTER_CUTOFF::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetFilterCutoff(value);
}

FILTER_RESONANCE::FILTER_RESONANCE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("filter resonance");
}

void FILTER_RESONANCE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetFilterResonance(value);
}

FILTER_SLOPE::FILTER_SLOPE(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 1, 1, 0), mTarget(target) {
  SetName("filter slope");
}

void FILTER_SLOPE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetFilterSlope(value);
}

void FILTER_SLOPE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 1, useGiven, given), {"12dB", "24dB"});
}

void FILTER_SLOPE::_Decode() {
  // Stored as it is played: 24 dB (bits clear) from 0.5 up, 12 dB (the whole mask) below.
  SetEncoded(GetValue() >= 0.5f ? 0 : mMask);
}

FILTER_MOD_ENV::FILTER_MOD_ENV(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target) {
  SetName("mod env > ffreq");
}

void FILTER_MOD_ENV::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetFilterEnvelopeDepth(ParameterLaw::BipolarDepth(value));
}

FILTER_LFO2_MOD::FILTER_LFO2_MOD(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target) {
  SetName("lfo > ffreq");
}

void FILTER_LFO2_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetFilterLFO2Mod(ParameterLaw::BipolarDepth(value));
}

// ---------------------------------------------------------------------------------------------
// Envelope group

ENVELOPE_TIME::ENVELOPE_TIME(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target) {}

void ENVELOPE_TIME::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  switch (mID) {
    case kModEnvAttack:
      mTarget->SetModEnvAttackRate(ParameterLaw::AttackSeconds(value));
      break;
    case kModEnvDecay:
      mTarget->SetModEnvDecayRate(ParameterLaw::DecaySeconds(value));
      break;
    case kModEnvRelease:
      mTarget->SetModEnvReleaseRate(ParameterLaw::DecaySeconds(value));
      break;
    case kAmpEnvAttack:
      mTarget->SetAmpEnvAttackRate(ParameterLaw::AttackSeconds(value));
      break;
    case kAmpEnvDecay:
      mTarget->SetAmpEnvDecayRate(ParameterLaw::DecaySeconds(value));
      break;
    case kAmpEnvRelease:
      mTarget->SetAmpEnvReleaseRate(ParameterLaw::DecaySeconds(value));
      break;
    default:
      break;
  }
}

MOD_ENV_ATTACK::MOD_ENV_ATTACK(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("mod attack");
}
MOD_ENV_DECAY::MOD_ENV_DECAY(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("mod decay");
}
MOD_ENV_RELEASE::MOD_ENV_RELEASE(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("mod release");
}
AMP_ENV_ATTACK::AMP_ENV_ATTACK(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("amp attack");
}
AMP_ENV_DECAY::AMP_ENV_DECAY(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("amp decay");
}
AMP_ENV_RELEASE::AMP_ENV_RELEASE(VOICE_MANAGER* t, long id, float v, PARAMETER_MANAGER* m)
    : ENVELOPE_TIME(t, id, v, m) {
  SetName("amp release");
}

MOD_ENV_SUSTAIN::MOD_ENV_SUSTAIN(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("mod sustain");
}

void MOD_ENV_SUSTAIN::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetModEnvSustainLevel(value);
}

const std::array<float, 256>& AMP_ENV_SUSTAIN::AmpSustainLevelTable() {
  // Function-local static: built exactly once, and no thread sees it before it is complete.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    t[0] = 0.0f;
    for (int i = 1; i < 256; ++i) {
      const float db = static_cast<float>(i - 255) * 0.21354167f / 20.0f;
      t[i] = static_cast<float>(std::pow(10.0, static_cast<double>(db)));
    }
    return t;
  }();
  return table;
}

AMP_ENV_SUSTAIN::AMP_ENV_SUSTAIN(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("amp sustain");
}

void AMP_ENV_SUSTAIN::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetAmpEnvSustainLevel(AmpSustainLevelTable()[Byte255(value)]);
}

MOD_ENV_VELOCITY_MOD::MOD_ENV_VELOCITY_MOD(VOICE_MANAGER* target, long id, float value,
                                           PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("mod velocity");
}

void MOD_ENV_VELOCITY_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetModVelocityDepth(value);
}

AMP_ENV_VELOCITY_MOD::AMP_ENV_VELOCITY_MOD(VOICE_MANAGER* target, long id, float value,
                                           PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("amp velocity ");  // the stored name keeps its trailing blank
}

void AMP_ENV_VELOCITY_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetAmpVelocityDepth(value);
}

// ---------------------------------------------------------------------------------------------
// LFO group

LFO_WAVEFORM_SELECT::LFO_WAVEFORM_SELECT(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 2, 1, 0), mTarget(target), mIndex(index) {
  SetName("lfo waveform");
}

void LFO_WAVEFORM_SELECT::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetLfoWaveType(mIndex, _FloatToByte(value, 2));
}

void LFO_WAVEFORM_SELECT::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 2, useGiven, given), {"random", "triangle", "sawtooth"});
}

LFO_SPEED::LFO_SPEED(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target), mIndex(index) {
  SetName("lfo speed");
}

void LFO_SPEED::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetLfoSpeed(mIndex, ParameterLaw::LfoSpeedHz(value));
}

void LFO_SPEED::OnEnableChange() {}

LFO_DELAY::LFO_DELAY(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target), mIndex(index) {
  SetName("lfo delay");
}

void LFO_DELAY::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetLfoDelay(mIndex, ParameterLaw::LfoDelaySeconds(value));
}

LFO_SYNC_RATE::LFO_SYNC_RATE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                             PARAMETER_MANAGER* manager)
    : PARAMETER_SYNC_RATE(id, manager, value, 0, 15, 1, 0, 15), mTarget(target), mIndex(index) {
  SetName("lfo %d sync rate", index + 1);
}

void LFO_SYNC_RATE::SetValue(float value) {
  PARAMETER::SetValue(value);
  const int rate = ParameterLaw::SyncRateIndex(value);
  if (mTarget != nullptr) mTarget->SetLfoSyncRate(mIndex, syncMultipliers[static_cast<size_t>(rate)]);
  // The free speed applies only while the LFO is not synced.
  if (mManager != nullptr) {
    if (PARAMETER* speed = mManager->Get(kLfoSpeed)) speed->Enable(GetEncoded() == 0);
  }
}

void LFO_SYNC_RATE::_Decode() {
  const unsigned rate = _FloatToByte(GetValue(), mHighestRate);
  SetEncoded(rate < ClockCounts.size() ? ClockCounts[rate] : 0);
}

LFO_PHASE_INDICATOR::LFO_PHASE_INDICATOR(VOICE_MANAGER*, uint8_t, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : PARAMETER(id, manager, value, 0, 0, 0, 0) {}

// ---------------------------------------------------------------------------------------------
// Global group

MIDI_VOLUME::MIDI_VOLUME(Thrummel* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("Master level");
}

void MIDI_VOLUME::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetTargetGain(value * value);
}

GLOBAL_TUNE_CENTS::GLOBAL_TUNE_CENTS(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target) {
  SetName("master tune");
}

void GLOBAL_TUNE_CENTS::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetMasterTune(ParameterLaw::MasterTuneCents(value));
}

GLOBAL_MIDI_CLOCK_SOURCE::GLOBAL_MIDI_CLOCK_SOURCE(Thrummel* target, long id, float value,
                                                   PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 1, 1, 0), mTarget(target) {
  SetName("midi clk source");
}

void GLOBAL_MIDI_CLOCK_SOURCE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetTempoExtSource(value >= 0.5f);
}

void GLOBAL_MIDI_CLOCK_SOURCE::Format(char* text, bool useGiven, unsigned char given) {
  const bool external = useGiven ? given != 0 : GetValue() >= 0.5f;
  std::snprintf(text, kParameterTextSize, "%s", external ? "EXT" : "INT");
}

KEYBOARD_OCTAVE::KEYBOARD_OCTAVE(long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 8, 1, 0) {
  SetName("keyboard octave");
}

MIDI_INDICATOR::MIDI_INDICATOR(long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER(id, manager, value, 0, 0, 0, 0) {}

// ---------------------------------------------------------------------------------------------
// ENGINE_PARAMETERS

PARAMETER* ENGINE_PARAMETERS::Install(GROUP group, PARAMETER* parameter) {
  const size_t id = static_cast<size_t>(parameter->GetID());
  delete mObjects[id];  // never happens in the engine's order of installation
  mObjects[id] = parameter;
  mGroups[id] = group;
  if (mInstalled < mInstallOrder.size()) mInstallOrder[mInstalled++] = parameter->GetID();
  return parameter;
}

void ENGINE_PARAMETERS::InstallOscillatorParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kOscillatorGroup, p); };
  add(new OSC_WAVEFORM_SELECT(vm, 0, kOsc1Waveform, 0.0f, pm));
  add(new OSC_MOD_ENV_DEPTH(vm, 0, kOsc1ModEnvDepth, 0.0f, pm));
  add(new OSC_LFO1_DEPTH(vm, 0, kOsc1Lfo1Depth, 0.0f, pm));
  add(new OSC_PWM_SELECT(vm, 0, kOsc1PwmSource, 0.0f, pm));
  add(new OSC_PWM_ENV_MOD(vm, 0, kOsc1PulseWidth, 0.0f, pm));
  add(new OSC_WAVEFORM_SELECT(vm, 1, kOsc2Waveform, 0.0f, pm));
  add(new OSC_OCTAVE_TUNE(vm, 1, kOsc2Octave, 0.0f, pm));
  add(new OSC_SEMITONE_TUNE(vm, 1, kOsc2Semitone, 0.0f, pm));
  add(new OSC_CENTS_TUNE(vm, 1, kOsc2Detune, 0.5f, pm));
  add(new OSC_MOD_ENV_DEPTH(vm, 1, kOsc2ModEnvDepth, 0.0f, pm));
  add(new OSC_LFO1_DEPTH(vm, 1, kOsc2Lfo1Depth, 0.0f, pm));
  add(new OSC_PWM_SELECT(vm, 1, kOsc2PwmSource, 0.0f, pm));
  add(new OSC_PWM_ENV_MOD(vm, 1, kOsc2PulseWidth, 0.0f, pm));
  add(new OSC_PORTAMENTO_TIME(vm, kPortamentoTime, 0.0f, pm));
  add(new OSC_BENDWHEEL_DEPTH(vm, kBendDepth, 0.0f, pm));
  add(new OSC_MODWHEEL_DEPTH(vm, kPitchModwheelDepth, 0.0f, pm));
  add(new OSC_VOICE_MODE(vm, kOscVoiceMode, 0.0f, pm));
  add(new OSC_12_SYNC(vm, kOscSync, 0.0f, pm));
  add(new PITCH_MOD_BREATH(vm, kPitchBreathDepth, 0.0f, pm));
  add(new PITCH_MOD_AFTERTOUCH(vm, kPitchAftertouchDepth, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallMixerParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  Install(kMixerGroup, new MIXER_LEVEL(vm, 0, kMixerLevel, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallFilterParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kFilterGroup, p); };
  add(new FILTER_CUTOFF(vm, kFilterCutoff, 1.0f, pm));
  add(new FILTER_RESONANCE(vm, kFilterResonance, 0.0f, pm));
  add(new FILTER_SLOPE(vm, kFilterSlope, 0.0f, pm));
  add(new FILTER_MOD_ENV(vm, kFilterModEnvDepth, 0.0f, pm));
  add(new FILTER_LFO2_MOD(vm, kFilterLfo2Depth, 0.0f, pm));
  add(new FILTER_MODWHEEL_DEPTH(vm, kFilterModwheelDepth, 0.0f, pm));
  add(new FILTER_MOD_BREATH(vm, kFilterBreathDepth, 0.0f, pm));
  add(new FILTER_MOD_AFTERTOUCH(vm, kFilterAftertouchDepth, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallLfoParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kLfoGroup, p); };
  add(new LFO_WAVEFORM_SELECT(vm, 0, kLfoWaveform, 0.0f, pm));
  add(new LFO_SPEED(vm, 0, kLfoSpeed, 0.0f, pm));
  add(new LFO_DELAY(vm, 0, kLfoDelay, 0.0f, pm));
  add(new LFO_SYNC_RATE(vm, 0, kLfoSyncRate, 0.0f, pm));
  add(new LFO_PHASE_INDICATOR(vm, 0, kLfoPhaseIndicator, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallEnvelopeParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kEnvelopeGroup, p); };
  add(new AMP_ENV_ATTACK(vm, kAmpEnvAttack, 0.0f, pm));
  add(new AMP_ENV_DECAY(vm, kAmpEnvDecay, 0.0f, pm));
  add(new AMP_ENV_SUSTAIN(vm, kAmpEnvSustain, 0.0f, pm));
  add(new AMP_ENV_RELEASE(vm, kAmpEnvRelease, 0.0f, pm));
  add(new AMP_ENV_VELOCITY_MOD(vm, kAmpEnvVelocity, 0.0f, pm));
  add(new MOD_ENV_ATTACK(vm, kModEnvAttack, 0.0f, pm));
  add(new MOD_ENV_DECAY(vm, kModEnvDecay, 0.0f, pm));
  add(new MOD_ENV_SUSTAIN(vm, kModEnvSustain, 0.0f, pm));
  add(new MOD_ENV_RELEASE(vm, kModEnvRelease, 0.0f, pm));
  add(new MOD_ENV_VELOCITY_MOD(vm, kModEnvVelocity, 0.0f, pm));
  add(new ENV_BIAS_BREATH(vm, kEnvBiasBreath, 0.0f, pm));
  add(new ENV_BIAS_AFTERTOUCH(vm, kEnvBiasAftertouch, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallGlobalParameters(VOICE_MANAGER* vm, Thrummel* engine, PARAMETER_MANAGER* pm) {
  PARAMETER* level = Install(kGlobalGroup, new MIDI_VOLUME(engine, kMasterLevel, 1.0f, pm));
  Install(kGlobalGroup, new KEYBOARD_OCTAVE(kKeyboardOctave, 0.0f, pm));
  PARAMETER* tune = Install(kGlobalGroup, new GLOBAL_TUNE_CENTS(vm, kMasterTune, 0.0f, pm));
  PARAMETER* clock = Install(kGlobalGroup, new GLOBAL_MIDI_CLOCK_SOURCE(engine, kMidiClockSource, 0.0f, pm));
  Install(kGlobalGroup, new MIDI_INDICATOR(kMidiIndicator, 1.0f, pm));
  level->SetValue(0.5f);
  clock->SetValue(1.0f);
  tune->SetValue(0.5f);
}

void ENGINE_PARAMETERS::InstallAll(VOICE_MANAGER* vm, Thrummel* engine, PARAMETER_MANAGER* pm) {
  InstallOscillatorParameters(vm, pm);
  InstallMixerParameters(vm, pm);
  InstallFilterParameters(vm, pm);
  InstallLfoParameters(vm, pm);
  InstallEnvelopeParameters(vm, pm);
  InstallGlobalParameters(vm, engine, pm);
}

void ENGINE_PARAMETERS::RemoveGroup(GROUP group) {
  size_t kept = 0;
  for (size_t i = 0; i < mInstalled; ++i) {
    const size_t id = static_cast<size_t>(mInstallOrder[i]);
    if (mObjects[id] != nullptr && mGroups[id] == group) {
      delete mObjects[id];
      mObjects[id] = nullptr;
    } else if (mObjects[id] != nullptr) {
      mInstallOrder[kept++] = mInstallOrder[i];
    }
  }
  mInstalled = kept;
}

void ENGINE_PARAMETERS::RemoveAll() {
  RemoveOscillatorParameters();
  RemoveMixerParameters();
  RemoveFilterParameters();
  RemoveLfoParameters();
  RemoveEnvelopeParameters();
  RemoveGlobalParameters();
}
