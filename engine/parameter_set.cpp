// The engine's set of parameter objects: installed group by group, each at its own identifier.
#include "engine/parameters.h"

#include "engine/engine.h"
#include "engine/voice.h"

// ---------------------------------------------------------------------------------------------
// ENGINE_PARAMETERS

PARAMETER* ENGINE_PARAMETERS::Install(GROUP group, PARAMETER* parameter) {
  // The identifier is the array index, so it must lie within mObjects and mGroups; a negative one
  // would turn into a huge index.
  const size_t id = static_cast<size_t>(parameter->GetID());
  // The set owns its objects. Deleting an empty slot's null pointer has no effect.
  delete mObjects[id];  // never happens in the engine's order of installation
  mObjects[id] = parameter;
  mGroups[id] = group;
  // RemoveGroup finds objects only through this list, so it needs room for every installation.
  if (mInstalled < mInstallOrder.size()) mInstallOrder[mInstalled++] = parameter->GetID();
  // Handed back so that the caller can set a value; ownership stays with the set.
  return parameter;
}

// The second argument of the per-oscillator classes is a zero-based index. Only index 1 gets
// octave, semitone and detune controls here. The constructors do not call vm; values reach it
// through later SetValue calls.
void ENGINE_PARAMETERS::InstallOscillatorParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kOscillatorGroup, p); };
  add(new OSC_WAVEFORM_SELECT(vm, 0, kOsc1Waveform, 0.0f, pm));
  // For a bipolar depth 0.0 is the low end, where BipolarDepth gives -1; zero depth lies around
  // 0.5.
  add(new OSC_MOD_ENV_DEPTH(vm, 0, kOsc1ModEnvDepth, 0.0f, pm));
  add(new OSC_LFO1_DEPTH(vm, 0, kOsc1Lfo1Depth, 0.0f, pm));
  add(new OSC_PWM_SELECT(vm, 0, kOsc1PwmSource, 0.0f, pm));
  add(new OSC_PWM_ENV_MOD(vm, 0, kOsc1PulseWidth, 0.0f, pm));
  add(new OSC_WAVEFORM_SELECT(vm, 1, kOsc2Waveform, 0.0f, pm));
  add(new OSC_OCTAVE_TUNE(vm, 1, kOsc2Octave, 0.0f, pm));
  add(new OSC_SEMITONE_TUNE(vm, 1, kOsc2Semitone, 0.0f, pm));
  // 0.5 is the centre, which DetuneCents turns into 0 cents.
  add(new OSC_CENTS_TUNE(vm, 1, kOsc2Detune, 0.5f, pm));
  add(new OSC_MOD_ENV_DEPTH(vm, 1, kOsc2ModEnvDepth, 0.0f, pm));
  add(new OSC_LFO1_DEPTH(vm, 1, kOsc2Lfo1Depth, 0.0f, pm));
  add(new OSC_PWM_SELECT(vm, 1, kOsc2PwmSource, 0.0f, pm));
  add(new OSC_PWM_ENV_MOD(vm, 1, kOsc2PulseWidth, 0.0f, pm));
  add(new OSC_PORTAMENTO_TIME(vm, kPortamentoTime, 0.0f, pm));
  add(new OSC_BENDWHEEL_DEPTH(vm, kBendDepth, 0.0f, pm));
  // This class and the breath and aftertouch depths below share one SetValue that picks the voice
  // setter by identifier, so class and identifier must be paired correctly.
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
  // The one filter control that starts at the top of its range.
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
  // Its SetValue looks up kLfoSpeed through the manager to enable or disable the free speed.
  add(new LFO_SYNC_RATE(vm, 0, kLfoSyncRate, 0.0f, pm));
  add(new LFO_PHASE_INDICATOR(vm, 0, kLfoPhaseIndicator, 0.0f, pm));
}

void ENGINE_PARAMETERS::InstallEnvelopeParameters(VOICE_MANAGER* vm, PARAMETER_MANAGER* pm) {
  const auto add = [this](PARAMETER* p) { Install(kEnvelopeGroup, p); };
  // The attack, decay and release classes inherit one SetValue that switches on the identifier. A
  // MOD_ENV_DECAY given kModEnvAttack would drive the attack.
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

// Unlike the other groups, this one also sets values once its objects are in place, so the engine
// and voice manager receive them during installation.
void ENGINE_PARAMETERS::InstallGlobalParameters(VOICE_MANAGER* vm, Thrummel* engine, PARAMETER_MANAGER* pm) {
  PARAMETER* level = Install(kGlobalGroup, new MIDI_VOLUME(engine, kMasterLevel, 1.0f, pm));
  Install(kGlobalGroup, new KEYBOARD_OCTAVE(kKeyboardOctave, 0.0f, pm));
  PARAMETER* tune = Install(kGlobalGroup, new GLOBAL_TUNE_CENTS(vm, kMasterTune, 0.0f, pm));
  PARAMETER* clock = Install(kGlobalGroup, new GLOBAL_MIDI_CLOCK_SOURCE(engine, kMidiClockSource, 0.0f, pm));
  Install(kGlobalGroup, new MIDI_INDICATOR(kMidiIndicator, 1.0f, pm));
  // Replaces the initial 1.0; the level is squared, so the gain becomes 0.25.
  level->SetValue(0.5f);
  // Selects the external clock, which is on from 0.5 up.
  clock->SetValue(1.0f);
  // The centre of the range, 0 cents.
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

// Deletes one group's objects and closes the gaps in the install order in place. With identifiers
// A, B, C and only B outside the group, B moves to slot 0 and one entry is kept. Since kept never
// exceeds i, no unread entry is overwritten.
void ENGINE_PARAMETERS::RemoveGroup(GROUP group) {
  size_t kept = 0;
  for (size_t i = 0; i < mInstalled; ++i) {
    const size_t id = static_cast<size_t>(mInstallOrder[i]);
    if (mObjects[id] != nullptr && mGroups[id] == group) {
      delete mObjects[id];
      // Cleared so that a later Install at this identifier does not delete the object twice, and
      // so that a repeated entry in the list is dropped.
      mObjects[id] = nullptr;
    } else if (mObjects[id] != nullptr) {
      mInstallOrder[kept++] = mInstallOrder[i];
    }
  }
  // Entries past this count are stale; the loop above stops here and Install overwrites them.
  mInstalled = kept;
}

// Goes through the groups in the order InstallAll adds them. A new group needs a call in both
// methods.
void ENGINE_PARAMETERS::RemoveAll() {
  RemoveOscillatorParameters();
  RemoveMixerParameters();
  RemoveFilterParameters();
  RemoveLfoParameters();
  RemoveEnvelopeParameters();
  RemoveGlobalParameters();
}
