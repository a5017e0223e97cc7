// The engine's concrete parameter classes: their names, ranges, choice texts, stored forms and
// the calls that deliver their values.
#include "engine/parameters.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/voice.h"

// ---------------------------------------------------------------------------------------------
// Shared helpers for choice texts

namespace {

// Writes the text for a choice, cut to the buffer size. A choice past the list gives an empty
// string: choice 3 of three texts writes only the terminator. The buffer must hold
// kParameterTextSize characters.
void WriteChoice(char* text, unsigned choice, std::initializer_list<const char*> texts) {
  if (choice < texts.size())
    std::snprintf(text, kParameterTextSize, "%s", *(texts.begin() + choice));
  else
    text[0] = '\0';
}

// A given byte is used as the choice itself, without scaling; otherwise the value is scaled to
// 0..n.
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

// Stores the value before looking at the target, so a parameter without a target still keeps and
// shows it. The other SetValue methods here follow the same order.
void OSC_VOICE_MODE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  const unsigned mode = _FloatToByte(value, 2);
  // Mode 0 glides only on legato and mode 2 retriggers both envelopes; mode 1 turns all three
  // settings off.
  mTarget->SetLegatoGlide(mode == 0);
  mTarget->SetAmpRetriggerMode(mode == 2 ? 1 : 0);
  mTarget->SetModRetriggerMode(mode == 2 ? 1 : 0);
}

// The texts must stay in mode order 0, 1, 2, the reverse of the stored order in _Decode.
void OSC_VOICE_MODE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 2, useGiven, given), {"autoglide", "single", "multi"});
}

// Derives the stored bits from the current value. The codes run opposite to the modes: autoglide
// is stored as 2, so with a shift of 5 it becomes 64.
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
  // The index counts from zero but the name from one: index 0 shows as "osc 1 waveform".
  SetName("osc %d waveform", index + 1);
}

void OSC_WAVEFORM_SELECT::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Sends 0 for sawtooth and 1 for square, matching the order of the texts in Format.
  if (mTarget != nullptr) mTarget->SetOscillatorWaveform(mIndex, _FloatToByte(value, 1));
}

void OSC_WAVEFORM_SELECT::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 1, useGiven, given), {"sawtooth", "square"});
}

// The stored bit is the inverse of the choice: square leaves it clear, sawtooth sets it at mShift.
void OSC_WAVEFORM_SELECT::_Decode() {
  const bool square = _FloatToByte(GetValue(), 1) == 1;
  SetEncoded(static_cast<uint8_t>(((square ? 0u : 1u) << mShift) & 0xFF));
}

OSC_MOD_ENV_DEPTH::OSC_MOD_ENV_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                     PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d modenv", index + 1);
}

// The depth goes through PotTable, so a control resting slightly off centre still gives exactly
// zero modulation. The stored value stays as it was set.
void OSC_MOD_ENV_DEPTH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorModEnvDepth(mIndex, ParameterLaw::BipolarDepth(value));
}

OSC_LFO1_DEPTH::OSC_LFO1_DEPTH(VOICE_MANAGER* target, uint8_t index, long id, float value,
                               PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d lfo1", index + 1);
}

// Uses the same curve and dead zone as the envelope depth, running from -1 to 127/128.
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

// These texts fix the meaning of the source number that SetValue sends: 0 envelope, 1 manual, 2
// LFO.
void OSC_PWM_SELECT::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 2, useGiven, given), {"env 2", "manual", "lfo"});
}

void OSC_PWM_SELECT::_Decode() {
  static constexpr uint8_t kStored[3] = {2, 1, 0};  // envelope, manual, LFO
  const unsigned source = _FloatToByte(GetValue(), 2);
  // A source above 2 is held at 2 and stored as LFO, which also keeps the index inside kStored.
  SetEncoded(static_cast<uint8_t>((kStored[std::min(source, 2u)] << mShift) & 0xFF));
}

OSC_PWM_ENV_MOD::OSC_PWM_ENV_MOD(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                 PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc%d pulse width", index + 1);
}

void OSC_PWM_ENV_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Linear from -1 to 1, without PotTable's dead zone: 0.75 gives 0.5, and only exactly 0.5 gives
  // 0.
  if (mTarget != nullptr) mTarget->SetOscillatorPulseWidth(mIndex, (value + (-0.5f)) * 2.0f);
}

// Stretches the lower part of the range so that the stored byte is 1..255 and never 0. Steps up to
// 9 store 1, step 128 stores 119 * 255 / 245 = 123, and step 230 stores 230, which meets the
// unchanged range above it without a jump.
void OSC_PWM_ENV_MOD::_Decode() {
  const int b = _FloatToByte(GetValue(), 255);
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

// The choice is shifted down by one, so choices 0..3 reach the voices as octaves -1..2.
void OSC_OCTAVE_TUNE::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget != nullptr) mTarget->SetOscillatorOctave(mIndex, ParameterLaw::Octave(value));
}

// In the same order as the octaves: 16' is -1, 8' is 0, 4' is 1 and 2' is 2.
void OSC_OCTAVE_TUNE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 3, useGiven, given), {"16'", "8'", "4'", "2'"});
}

OSC_SEMITONE_TUNE::OSC_SEMITONE_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                                     PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target), mIndex(index) {
  SetName("osc %d semi", index + 1);
  // Replaces the 0..127 given to the base with 0..12, the span that ParameterLaw::Semitones
  // returns. The two must change together.
  SetIntRange(0, 12);
}

void OSC_SEMITONE_TUNE::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Semitones divides a 0..255 step by 21, so step 128 gives 6.
  if (mTarget != nullptr) mTarget->SetOscillatorSemitone(mIndex, ParameterLaw::Semitones(value));
}

OSC_CENTS_TUNE::OSC_CENTS_TUNE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                               PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target), mIndex(index) {
  SetName("osc %d detune", index + 1);
  // Overrides the value passed to the constructor, so a detune starts centred whatever the caller
  // gives. SetValue is not used, as it would also call the target.
  StoreValue(0.5f);
  // Must follow the stored value, since the encoded form is derived from it.
  _Decode();
}

// Sends whole cents from -400 to 396. The dead zone of the table keeps a control near the centre
// at exactly 0.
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
  // Switches at 0.5, the same threshold Format uses, so text and sound agree.
  if (mTarget != nullptr) mTarget->SetOscillatorResync(value >= 0.5f);
}

void OSC_12_SYNC::Format(char* text, bool useGiven, unsigned char given) {
  // A given byte counts as on for any non-zero value, not just 1.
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
  // A value of exactly 0 gives 0 seconds; the smallest value above it already uses the table, so
  // the time does not grow smoothly from zero.
  if (mTarget != nullptr) mTarget->SetPortamentoTime(ParameterLaw::PortamentoSeconds(value));
}

OSC_BENDWHEEL_DEPTH::OSC_BENDWHEEL_DEPTH(VOICE_MANAGER* target, long id, float value,
                                         PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 12, 1, 0), mTarget(target) {
  SetName("osc bend depth");
  // Matches the 0..12 semitones that BendSemitones produces.
  SetIntRange(0, 12);
}

void OSC_BENDWHEEL_DEPTH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  // Converted once and sent to both oscillators, which therefore always bend by the same interval
  // from this control.
  const int8_t semitones = ParameterLaw::BendSemitones(value);
  mTarget->SetOscillatorPitchBendRange(0, semitones);
  mTarget->SetOscillatorPitchBendRange(1, semitones);
}

MODULATION_DEPTH_SWITCH::MODULATION_DEPTH_SWITCH(VOICE_MANAGER* target, long id, float value, int intMax,
                                                 PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, intMax, 1, 0), mTarget(target) {}

// One method serves eight controls and chooses the setter by mID, not by class. The scale differs
// by destination: some setters take the raw 0..1 value, others a multiple of it.
void MODULATION_DEPTH_SWITCH::SetValue(float value) {
  PARAMETER::SetValue(value);
  if (mTarget == nullptr) return;
  switch (mID) {
    case kFilterModwheelDepth:
      mTarget->SetModwheelFilterDepth(value);
      // Called after the new depth is set; the other way round it would still run with the old
      // depth.
      mTarget->_SetModwheel();
      break;
    case kPitchModwheelDepth:
      // Full depth is 63/127, about 0.496, roughly half of what the filter setter receives for the
      // same value.
      mTarget->SetModwheelPitchDepth(value * 63.0f / 127.0f);
      mTarget->_SetModwheel();
      break;
    case kEnvBiasBreath:
      // The envelope bias takes the value unscaled, as the breath and aftertouch pitch depths do.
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
      // The breath and aftertouch filter depths run 0..127: a value of 0.5 sends 63.5.
      mTarget->SetBreathFilterDepth(value * 127.0f);
      break;
    case kFilterAftertouchDepth:
      mTarget->SetAftertouchFilterDepth(value * 127.0f);
      break;
    // An identifier without a case keeps its value but reaches no voice setter, so a new depth
    // control needs its own case.
    default:
      break;
  }
}

// The derived classes add only a name and an integer maximum. Both modwheel depths and both
// envelope biases use 15.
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
// The breath and aftertouch depths for pitch and filter use 7 as their maximum, coarser than the
// 15 above.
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
  // Passed on as it is, without the bipolar curve, although the parameter is of the bipolar kind.
  if (mTarget != nullptr) mTarget->SetOscillatorLevel(mIndex, value);
}

// Shifts steps 0..170 up into 85..255: a value of 0.5 is step 85 and is stored as 170. A sum above
// 255 would wrap to a small byte.
void MIXER_LEVEL::_Decode() { SetEncoded(static_cast<uint8_t>((_FloatToByte(GetValue(), 170) + 85) & 0xFF)); }

FILTER_CUTOFF::FILTER_CUTOFF(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("filter frequency");
}

void FILTER_CUTOFF::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Unscaled: the voice manager receives the plain control value, not hertz.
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
  // Receives the raw value rather than a choice number.
  if (mTarget != nullptr) mTarget->SetFilterSlope(value);
}

void FILTER_SLOPE::Format(char* text, bool useGiven, unsigned char given) {
  WriteChoice(text, ChoiceOf(GetValue(), 1, useGiven, given), {"12dB", "24dB"});
}

// The stored bits run against the order of the texts: 0.0 shows 12dB and sets the mask, 1.0 shows
// 24dB and clears it. mMask needs no shift.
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
  // The sign sets the direction: values below the dead zone give a negative depth, values above it
  // a positive one.
  if (mTarget != nullptr) mTarget->SetFilterEnvelopeDepth(ParameterLaw::BipolarDepth(value));
}

FILTER_LFO2_MOD::FILTER_LFO2_MOD(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target) {
  SetName("lfo > ffreq");
}

void FILTER_LFO2_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Same curve as the envelope depth, so both filter modulations have their zero at the centre.
  if (mTarget != nullptr) mTarget->SetFilterLFO2Mod(ParameterLaw::BipolarDepth(value));
}

// ---------------------------------------------------------------------------------------------
// Envelope group

ENVELOPE_TIME::ENVELOPE_TIME(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target) {}

// Serves six envelope controls, chosen by mID. The setters are named for rates but are given
// seconds. A value of 0 has no special case, unlike portamento or LFO delay: it takes the time
// from the last table entry.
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
      // Release uses the decay law, so equal settings of the two give equal times.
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
    // The value is stored, but no envelope changes.
    default:
      break;
  }
}

// This class and the five after it add only a name to ENVELOPE_TIME. Which stage they drive
// depends on the identifier they are built with.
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
  // Sent as a linear level, in contrast to the amplifier sustain below.
  if (mTarget != nullptr) mTarget->SetModEnvSustainLevel(value);
}

AMP_ENV_SUSTAIN::AMP_ENV_SUSTAIN(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("amp sustain");
}

void AMP_ENV_SUSTAIN::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Goes through the decibel table: step 255 gives 1, step 128 about 0.044 and step 0 silence.
  // Halfway on the control is therefore far below half the gain.
  if (mTarget != nullptr) mTarget->SetAmpEnvSustainLevel(ParameterLaw::AmpSustainLevel(value));
}

MOD_ENV_VELOCITY_MOD::MOD_ENV_VELOCITY_MOD(VOICE_MANAGER* target, long id, float value,
                                           PARAMETER_MANAGER* manager)
    : PARAMETER_UNIPOLAR(id, manager, value, 0, 127, 1, 1), mTarget(target) {
  SetName("mod velocity");
}

void MOD_ENV_VELOCITY_MOD::SetValue(float value) {
  PARAMETER::SetValue(value);
  // The depth goes to the voices unscaled, 0 meaning none and 1 the full amount.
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
  // Sends the choice number, so the order of the texts in Format must match the wave types the
  // voices expect.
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
  // A value of exactly 0 sends 0 Hz; any other value sends the inverse of a period in whole 4 ms
  // units.
  if (mTarget != nullptr) mTarget->SetLfoSpeed(mIndex, ParameterLaw::LfoSpeedHz(value));
}

// Empty, so when LFO_SYNC_RATE::SetValue enables or disables the speed, this override sends
// nothing to the target.
void LFO_SPEED::OnEnableChange() {}

LFO_DELAY::LFO_DELAY(VOICE_MANAGER* target, uint8_t index, long id, float value, PARAMETER_MANAGER* manager)
    : EXPONENTIAL_PARAMETER(id, manager, value, 0, 127, 1, 1), mTarget(target), mIndex(index) {
  SetName("lfo delay");
}

void LFO_DELAY::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Exactly 0 gives no delay; values above it take their time from the table.
  if (mTarget != nullptr) mTarget->SetLfoDelay(mIndex, ParameterLaw::LfoDelaySeconds(value));
}

LFO_SYNC_RATE::LFO_SYNC_RATE(VOICE_MANAGER* target, uint8_t index, long id, float value,
                             PARAMETER_MANAGER* manager)
    : PARAMETER_SYNC_RATE(id, manager, value, 0, 15, 1, 0, 15), mTarget(target), mIndex(index) {
  SetName("lfo %d sync rate", index + 1);
}

// Sends the multiplier for the chosen rate, then switches the free speed on or off. The base call
// must come first, because the encoded count tested below belongs to the new value.
void LFO_SYNC_RATE::SetValue(float value) {
  PARAMETER::SetValue(value);
  const int rate = ParameterLaw::SyncRateIndex(value);
  if (mTarget != nullptr) mTarget->SetLfoSyncRate(mIndex, syncMultipliers[static_cast<size_t>(rate)]);
  // The free speed applies only while the LFO is not synced.
  if (mManager != nullptr) {
    // Only rate 0 has a count of 0: there the speed is enabled, while rate 5, stored as 8,
    // disables it. The lookup may return null, for instance when no speed is installed.
    if (PARAMETER* speed = mManager->Get(kLfoSpeed)) speed->Enable(GetEncoded() == 0);
  }
}

// Stores the clock count itself rather than the rate number, and without a shift. A rate past the
// table stores 0, the unsynced state.
void LFO_SYNC_RATE::_Decode() {
  const unsigned rate = _FloatToByte(GetValue(), mHighestRate);
  SetEncoded(rate < ClockCounts.size() ? ClockCounts[rate] : 0);
}

// Ignores the voice manager and index, so this parameter has nothing to deliver to; it only takes
// its place in the set.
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
  // Squaring gives finer control at low levels: 0.5 becomes a gain of 0.25 and 1 stays 1.
  if (mTarget != nullptr) mTarget->SetTargetGain(value * value);
}

GLOBAL_TUNE_CENTS::GLOBAL_TUNE_CENTS(VOICE_MANAGER* target, long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_BIPOLAR(id, manager, value, -64, 63, 1, 2), mTarget(target) {
  SetName("master tune");
}

void GLOBAL_TUNE_CENTS::SetValue(float value) {
  PARAMETER::SetValue(value);
  // Centred at 0.5, with 50 cents at the top of the range.
  if (mTarget != nullptr) mTarget->SetMasterTune(ParameterLaw::MasterTuneCents(value));
}

GLOBAL_MIDI_CLOCK_SOURCE::GLOBAL_MIDI_CLOCK_SOURCE(Thrummel* target, long id, float value,
                                                   PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 1, 1, 0), mTarget(target) {
  SetName("midi clk source");
}

void GLOBAL_MIDI_CLOCK_SOURCE::SetValue(float value) {
  PARAMETER::SetValue(value);
  // On from 0.5 up means the external clock; Format tests the same threshold.
  if (mTarget != nullptr) mTarget->SetTempoExtSource(value >= 0.5f);
}

void GLOBAL_MIDI_CLOCK_SOURCE::Format(char* text, bool useGiven, unsigned char given) {
  // Any non-zero given byte reads as external.
  const bool external = useGiven ? given != 0 : GetValue() >= 0.5f;
  std::snprintf(text, kParameterTextSize, "%s", external ? "EXT" : "INT");
}

// Takes no target: the octave is only held here, for other code to read.
KEYBOARD_OCTAVE::KEYBOARD_OCTAVE(long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER_SWITCH(id, manager, value, 0, 8, 1, 0) {
  SetName("keyboard octave");
}

// Like the phase indicator, it has an empty integer range and no target, and it sets no name.
MIDI_INDICATOR::MIDI_INDICATOR(long id, float value, PARAMETER_MANAGER* manager)
    : PARAMETER(id, manager, value, 0, 0, 0, 0) {}
