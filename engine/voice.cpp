#include "engine/voice.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/fixed_point.h"
#include "engine/midi.h"

namespace {
constexpr int32 kGlideUnitsPerSemitone = VOICE::kGlideUnitsPerSemitone;
constexpr uint8 kStepMask = kControlTickPeriod - 1;
constexpr int kModEnvMask = kModEnvTickPeriod - 1;

inline int32 SaturateInt32(int64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32>(v);
}
}  // namespace

VOICE::VOICE() : mNode(this) {
  mOsc2.SetModulationSources(nullptr, nullptr, nullptr, &mGlideCurrent);
  mOsc1.SetModulationSources(nullptr, nullptr, nullptr, &mGlideCurrent);
}

void VOICE::Wire(VOICE_MANAGER* owner, ENVELOPE* ampEnv, INT_ENV* modEnv, INT_LFO* lfo1, INT_LFO* lfo2) {
  mOwner = owner;
  mAmpEnv = ampEnv;
  mModEnv = modEnv;
  mLfo1 = lfo1;
  mLfo2 = lfo2;
  mOsc1.SetModulationSources(lfo1, lfo2, modEnv, &mGlideCurrent);
  mOsc2.SetModulationSources(lfo1, lfo2, modEnv, &mGlideCurrent);
  mFilter.SetModulationSources(lfo1, modEnv);
}

void VOICE::_Recalculate() {
  const uint8 what = mRecalculate.exchange(0, std::memory_order_acquire);
  if ((what & kRetune) != 0) {
    mOsc1._CalculateStaticTuning();
    mOsc2._CalculateStaticTuning();
  }
  if ((what & kRecut) != 0) mFilter._CalculateStaticCutoff();
}

void VOICE::SetupPortamento(int32 startOffset, int32 increment) {
  mGlideStart = startOffset;
  mGlideCurrent = startOffset;
  mGlideIncrement = increment;
}

void VOICE::SetupEnvelopeTriggers(bool amplitude, bool modulation) {
  mAmpTrigger = amplitude;
  mModTrigger = modulation;
}

bool VOICE::IsSilent() const { return mAmpEnv == nullptr || mAmpEnv->IsSilent(); }

void VOICE::NoteOn(uint8 note, uint8 velocity) {
  note &= 0x7F;
  const bool wasSilent = IsSilent();
  mNoteNumber = note;
  mReleased.store(false, std::memory_order_relaxed);
  mOsc1.SetNote(note);
  mOsc1._CalculateStaticTuning();
  mOsc2.SetNote(note);
  mOsc2._CalculateStaticTuning();
  if (wasSilent) {
    // Phases keep running across notes; the reset leaves them where they stand.
    mOsc1.Reset();
    mOsc2.Reset();
  }
  const float v = static_cast<float>(velocity) / 127.0f - 1.0f;
  mAmpEnv->SetVelocityFactor(v * mOwner->mAmpVelocityDepth.load(std::memory_order_relaxed) + 1.0f);
  mModEnv->SetOutputLevel(v * mOwner->mModVelocityDepth.load(std::memory_order_relaxed) + 1.0f);
  if (mAmpTrigger) {
    mAmpEnv->Start();
    mOwner->_MarkSounding(this);
  }
  if (mModTrigger) mModEnv->Start();
  // Key tracking first, so that a voice that was silent takes the new note's static cutoff at
  // once (and resets its filter) instead of gliding from the previous note's key-tracked cutoff.
  mFilter.StartNote(note, wasSilent);
  // The shared user LFO restarts its onset delay with every voice start.
  mLfo1->NoteOn();
  if (IsSilent()) return;  // was silent and the amplitude envelope was not restarted
  mFilter.UpdateCutoff();
}

void VOICE::NoteOff(uint8 /*note*/) {
  mReleased.store(true, std::memory_order_relaxed);
  if (IsSustained() || IsSilent()) return;
  mAmpEnv->Release();
  mModEnv->Release();
}

void VOICE::NoteOffImmediate() {
  if (IsSilent()) return;
  mAmpEnv->FastRelease();
  mModEnv->FastRelease();
}

void VOICE::SetSustain(bool on) {
  if (IsSustained() && !on && IsReleased() && !IsSilent()) {
    mAmpEnv->Release();
    mModEnv->Release();
  }
  mSustained.store(on, std::memory_order_relaxed);
}

void VOICE::SetPitchBend(int16 bend) {
  mOsc1.SetBend(bend);
  mOsc1._CalculateStaticTuning();
  mOsc2.SetBend(bend);
  mOsc2._CalculateStaticTuning();
}

void VOICE::Retrigger(uint8 note, uint8 velocity) {
  if (IsReleased()) return;
  // The voice goes back to an older held key. Its glide offset is measured from the note it is
  // leaving, so move it by the interval between the two notes: the pitch stays where it is and
  // glides from there to the older note, at the size of step of the glide it was making. This
  // holds however often the voice is handed back and forth.
  if (mGlideIncrement != 0) {
    const int64 interval = static_cast<int64>(mNoteNumber) - static_cast<int64>(note & 0x7F);
    const int32 current =
        SaturateInt32(static_cast<int64>(mGlideCurrent) + interval * kGlideUnitsPerSemitone);
    const int32 size =
        mGlideIncrement == INT32_MIN ? INT32_MAX : (mGlideIncrement < 0 ? -mGlideIncrement : mGlideIncrement);
    mGlideIncrement = current > 0 ? -size : size;
    mGlideCurrent = current;
    mGlideStart = current;
  }
  NoteOn(note, velocity);
}

void VOICE::UpdatePortamento() {
  if (mGlideCurrent == 0) return;  // the glide has ended: the step below would give 0 again for any increment
  const int32 current = SaturateInt32(static_cast<int64>(mGlideCurrent) + mGlideIncrement);
  if ((mGlideIncrement < 0 && current < 0) || (mGlideIncrement >= 0 && current > 0))
    mGlideCurrent = 0;
  else
    mGlideCurrent = current;
}

VOICE_MANAGER::VOICE_MANAGER(MIDI_MANAGER* noteManager) : mNoteManager(noteManager) {
  SetSampleRate(44100.0f);
  for (int k = 0; k < kVoiceCount; ++k) {
    VOICE& voice = mVoices[k];
    voice.Wire(this, &mAmpEnvs[2 * k], &mModEnvs[k], &mLfos[2 * k], &mLfos[2 * k + 1]);
    mLfos[2 * k + 1].SetFrequency(0.97656244f);  // the pulse-width LFO's rate
    // Every voice shares LFO 0 (the user LFO) and LFO 1 (the pulse-width LFO).
    SetLfoCommon(static_cast<uint8>(k), 0, 0);
    SetLfoCommon(static_cast<uint8>(k), 1, 1);
  }
  for (VOICE& voice : mVoices) mFreeVoices.AddToEnd(&voice.mNode);
}

VOICE_MANAGER::~VOICE_MANAGER() = default;

void VOICE_MANAGER::SetLfoCommon(uint8 voice, uint8 slot, uint8 lfo) {
  VOICE& v = mVoices[voice & 7];
  INT_LFO* target = &mLfos[lfo & 15];
  v.Wire(this, v.mAmpEnv, v.mModEnv, slot == 0 ? target : v.mLfo1, slot == 0 ? v.mLfo2 : target);
}

void VOICE_MANAGER::SetRateTables(const RATE_TABLES* tables) {
  if (tables == nullptr) return;
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetRateTables(tables);
    voice.mOsc2.SetRateTables(tables);
    voice.mFilter.SetRateTables(tables);
  }
}

void VOICE_MANAGER::SetSampleRate(float rate) {
  mSampleRate.store(rate, std::memory_order_relaxed);
  for (int i = 0; i < kLfoCount; ++i) {
    mLfos[i].SetSampleRate(rate / static_cast<float>(kControlTickPeriod));
    mAmpEnvs[i].SetSampleRate(rate / static_cast<float>(kControlTickPeriod));
    mLfos[i].SetPhase(static_cast<uint32>(i) << 28);  // i sixteenths of a cycle (2^32 a cycle)
  }
  for (INT_ENV& env : mModEnvs) env.SetSampleRate(rate / static_cast<float>(kModEnvTickPeriod));
}

void VOICE_MANAGER::SetTempo(float bpm) {
  mTempo.store(bpm, std::memory_order_relaxed);
  _UpdateLfoTempos(bpm);
}

void VOICE_MANAGER::_UpdateLfoTempos(float bpm) {
  for (int slot = 0; slot < 2; ++slot) {
    const float rate = mLfoSyncRate[slot].load(std::memory_order_relaxed);
    if (rate > 0.0f)
      mLfos[slot].SetFrequency(bpm * 0.016666668f / rate);  // beats per second / beats per cycle
  }
}

void VOICE_MANAGER::NoteOn(uint8 note, uint8 velocity, long offset) { _NoteOn(note, velocity, offset); }

void VOICE_MANAGER::NoteOff(uint8 note, uint8 velocity, long offset) { _NoteOff(note, velocity, offset); }

void VOICE_MANAGER::_NoteOn(uint8 note, uint8 velocity, long /*offset*/) {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  _CalculatePortamento(note);
  NOTE* last = mNoteManager->GetLastNote();
  NOTE* active = mNoteManager->GetActiveNote();
  NOTE* n = mNoteManager->NoteOn(note, velocity);
  if (n == nullptr) return;  // all 64 note records in use: the note is ignored
  const bool ampTrigger = mAmpRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  const bool modTrigger = mModRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  if (last != nullptr && active != nullptr) {
    mNoteManager->ReallocateVoices(last, n);  // legato: take over the sounding voice
  } else {
    if (last == nullptr && active != nullptr)
      active->StopImmediate();  // the previous, released note goes into its fast release
    VOICE* voices[NOTE::kMaxVoices];
    const uint8 count = mVoicesPerNote;
    _AllocateVoices(count, voices);
    mNoteManager->AllocateVoices(n, count, voices);
  }
  n->SetupPortamento(mGlideStartOffset, mGlideIncrement);
  n->SetupEnvelopeTriggers(ampTrigger, modTrigger);
  n->Start();
}

void VOICE_MANAGER::_NoteOff(uint8 note, uint8 velocity, long /*offset*/) {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->Retrigger(note, velocity);
}

void VOICE_MANAGER::AllNotesOff() {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->AllNotesOff();
}

void VOICE_MANAGER::AllSoundsOff() {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->AllSoundsOff();
}

void VOICE_MANAGER::SetVoiceInactive(VOICE* voice) {
  if (voice == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  if (voice->mNote != nullptr) voice->mNote->SetVoiceInactive(voice);
  if (mUsedVoices.Delete(&voice->mNode)) mFreeVoices.AddToEnd(&voice->mNode);
}

void VOICE_MANAGER::_CalculatePortamento(uint8 note) {
  mGlideStartOffset = 0;
  mGlideIncrement = 0;
  if (mPortamentoTime.load(std::memory_order_relaxed) == 0) return;
  if (mLegatoGlide.load(std::memory_order_relaxed) != 0 && mNoteManager->GetLastNote() == nullptr) return;
  const uint8 previous = mNoteManager->GetLastNoteNumber();
  if (previous == MIDI_MANAGER::kNoLastNote) return;
  const int32 d = static_cast<int32>(previous) - static_cast<int32>(note & 0x7F);  // -127..127
  mGlideStartOffset = d * kGlideUnitsPerSemitone;
  const int32 step = mGlideTable[d < 0 ? -d : d].load(std::memory_order_relaxed);
  mGlideIncrement = d < 0 ? -step : step;
}

void VOICE_MANAGER::_SetupPortamentoTable() {
  const int32 samples = mPortamentoTime.load(std::memory_order_relaxed);
  if (samples == 0) return;
  mGlideTable[0].store(0, std::memory_order_relaxed);
  for (int i = 1; i < 128; ++i) {
    const int64 step = -(static_cast<int64>(i) * kGlideUnitsPerSemitone) / samples;
    mGlideTable[i].store(SaturateInt32(step), std::memory_order_relaxed);
  }
}

void VOICE_MANAGER::_AllocateVoices(uint8 count, VOICE** out) {
  for (int i = 0; i < count; ++i) {
    if (mFreeVoices.mHead == nullptr) {
      // No free voice: reuse the one allocated longest ago (round robin over the eight).
      VOICE* oldest = static_cast<VOICE*>(mUsedVoices.mHead->mItem);
      SetVoiceInactive(oldest);
    }
    LIST_NODE* node = mFreeVoices.mHead;
    mFreeVoices.Delete(node);
    mUsedVoices.AddToEnd(node);
    out[i] = static_cast<VOICE*>(node->mItem);
  }
}

void VOICE_MANAGER::ProcessControlChange(uint8 controller, uint8 value) {
  switch (controller) {
    case 1:
      mModWheel.store(static_cast<float>(value) / 127.0f, std::memory_order_relaxed);
      _SetModwheel();
      break;
    case 2:
      _SetBreathControl(value);
      break;
    case 64:
      _SetSustain(value > 63);
      break;
    case 120:
      AllSoundsOff();
      break;
    case 123:
      AllNotesOff();
      break;
    default:
      break;
  }
}

void VOICE_MANAGER::_SetModwheel() {
  const float wheel = mModWheel.load(std::memory_order_relaxed);
  const float pitch = wheel * mWheelPitchDepth.load(std::memory_order_relaxed);
  const float filter = wheel * mWheelFilterDepth.load(std::memory_order_relaxed);
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetModWheelLfo1Depth(pitch);
    voice.mOsc2.SetModWheelLfo1Depth(pitch);
    voice.mFilter.SetModWheelLfoModDepth(filter);
  }
}

void VOICE_MANAGER::_SetBreathControl(uint8 value) {
  const float breath = static_cast<float>(value) / 127.0f;
  mBreath.store(breath, std::memory_order_relaxed);
  const float pitch = mBreathPitchDepth.load(std::memory_order_relaxed) * breath;
  const float offset = mBreathFilterDepth.load(std::memory_order_relaxed) * breath;
  const float bias = (breath - 1.0f) * mBreathEnvelopeBias.load(std::memory_order_relaxed) + 1.0f;
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetBreathLfo1Depth(pitch);
    voice.mOsc2.SetBreathLfo1Depth(pitch);
    voice.mFilter.SetBreathOffset(offset);
    voice.mFilter._CalculateStaticCutoff();
    voice.mAmpEnv->SetBias(bias);
  }
}

void VOICE_MANAGER::ProcessAftertouch(uint8 pressure) {
  const float touch = static_cast<float>(pressure) / 127.0f;
  mAftertouch.store(touch, std::memory_order_relaxed);
  const float pitch = mAftertouchPitchDepth.load(std::memory_order_relaxed) * touch;
  const float offset = mAftertouchFilterDepth.load(std::memory_order_relaxed) * touch;
  const float bias = (touch - 1.0f) * mAftertouchEnvelopeBias.load(std::memory_order_relaxed) + 1.0f;
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetAftertouchLfo1Depth(pitch);
    voice.mOsc2.SetAftertouchLfo1Depth(pitch);
    voice.mFilter.SetAftertouchOffset(offset);
    voice.mFilter._CalculateStaticCutoff();
    voice.mAmpEnv->SetBias(bias);  // of breath and aftertouch, the later message sets the bias
  }
}

void VOICE_MANAGER::_SetSustain(bool on) {
  for (VOICE& voice : mVoices) voice.SetSustain(on);
}

void VOICE_MANAGER::SetPitchBend(uint16 value) {
  const int16 bend = static_cast<int16>(static_cast<int32>(value & 0x3FFF) - 8192);
  for (VOICE& voice : mVoices) voice.SetPitchBend(bend);
}

void VOICE_MANAGER::SetOscillatorWaveform(uint8 osc, uint8 type) {
  for (VOICE& voice : mVoices) voice.GetOscillator(osc).SetWaveType(type);
}

void VOICE_MANAGER::SetOscillatorModEnvDepth(uint8 osc, float depth) {
  for (VOICE& voice : mVoices) voice.GetOscillator(osc).SetPitchModEnvDepth(depth);
}

void VOICE_MANAGER::SetOscillatorLfo1Depth(uint8 osc, float depth) {
  for (VOICE& voice : mVoices) voice.GetOscillator(osc).SetPitchLfo1Depth(depth);
}

void VOICE_MANAGER::SetOscillatorPwmModSource(uint8 osc, uint8 source) {
  for (VOICE& voice : mVoices) voice.GetOscillator(osc).SetPwmModSource(source);
}

void VOICE_MANAGER::SetOscillatorPulseWidth(uint8 osc, float width) {
  for (VOICE& voice : mVoices) voice.GetOscillator(osc).SetPulseWidth(width);
}

void VOICE_MANAGER::SetOscillatorOctave(uint8 osc, int8 octave) {
  for (VOICE& voice : mVoices) {
    voice.GetOscillator(osc).SetOctave(octave);
    voice.GetOscillator(osc)._CalculateStaticTuning();
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetOscillatorSemitone(uint8 osc, int8 semitone) {
  for (VOICE& voice : mVoices) {
    voice.GetOscillator(osc).SetSemitone(semitone);
    voice.GetOscillator(osc)._CalculateStaticTuning();
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetOscillatorCents(uint8 osc, int16 cents) {
  for (VOICE& voice : mVoices) {
    voice.GetOscillator(osc).SetDetune(cents);
    voice.GetOscillator(osc)._CalculateStaticTuning();
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetOscillatorResync(bool on) {
  for (VOICE& voice : mVoices) voice.mOsc1.SetSyncSlave(on ? &voice.mOsc2 : nullptr);
}

void VOICE_MANAGER::SetOscillatorLevel(uint8 /*unused*/, float mix) {
  constexpr float kHalfPi = 1.57079632679489661923f;
  const float level1 = std::sin((1.0f - mix) * kHalfPi);
  const float level2 = std::sin(mix * kHalfPi);
  for (VOICE& voice : mVoices) {
    voice.mOsc1Level = level1;
    voice.mOsc2Level = level2;
  }
}

void VOICE_MANAGER::SetOscillatorPitchBendRange(uint8 osc, int8 semitones) {
  for (VOICE& voice : mVoices) {
    voice.GetOscillator(osc).SetBendRange(static_cast<int32>(semitones) * 128);
    voice.GetOscillator(osc)._CalculateStaticTuning();
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetMasterTune(int8 cents) {
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetMasterTune(cents);
    voice.mOsc1._CalculateStaticTuning();
    voice.mOsc2.SetMasterTune(cents);
    voice.mOsc2._CalculateStaticTuning();
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetFilterCutoff(float cutoff) {
  for (VOICE& voice : mVoices) {
    voice.mFilter.SetCutoff(cutoff);
    voice.RequestRecalculation(VOICE::kRecut);
  }
}

void VOICE_MANAGER::SetFilterResonance(float resonance) {
  for (VOICE& voice : mVoices) voice.mFilter.SetResonance(resonance);
}

void VOICE_MANAGER::SetFilterSlope(float slope) {
  const FILTER_SECTION::FILTER_TYPE type = slope >= 0.5f ? FILTER_SECTION::k24dB : FILTER_SECTION::k12dB;
  for (VOICE& voice : mVoices) voice.mFilter.SetFilterType(type);
}

void VOICE_MANAGER::SetFilterEnvelopeDepth(float depth) {
  for (VOICE& voice : mVoices) voice.mFilter.SetEnvelopeDepth(depth);
}

void VOICE_MANAGER::SetFilterLFO2Mod(float depth) {
  for (VOICE& voice : mVoices) voice.mFilter.SetLfo2ModDepth(depth);
}

void VOICE_MANAGER::SetModEnvAttackRate(float seconds) {
  for (INT_ENV& env : mModEnvs) env.SetAttackRate(seconds);
}

void VOICE_MANAGER::SetModEnvDecayRate(float seconds) {
  for (INT_ENV& env : mModEnvs) env.SetDecayRate(seconds);
}

void VOICE_MANAGER::SetModEnvSustainLevel(float level) {
  for (INT_ENV& env : mModEnvs) env.SetSustainLevel(level);
}

void VOICE_MANAGER::SetModEnvReleaseRate(float seconds) {
  for (INT_ENV& env : mModEnvs) env.SetReleaseRate(seconds);
}

void VOICE_MANAGER::SetAmpEnvAttackRate(float seconds) {
  for (VOICE& voice : mVoices) voice.mAmpEnv->SetAttackRate(seconds);
}

void VOICE_MANAGER::SetAmpEnvDecayRate(float seconds) {
  for (VOICE& voice : mVoices) voice.mAmpEnv->SetDecayRate(seconds);
}

void VOICE_MANAGER::SetAmpEnvSustainLevel(float level) {
  for (VOICE& voice : mVoices) voice.mAmpEnv->SetSustainLevel(level);
}

void VOICE_MANAGER::SetAmpEnvReleaseRate(float seconds) {
  for (VOICE& voice : mVoices) voice.mAmpEnv->SetReleaseRate(seconds);
}

// The LFO setters reach the voices' LFO of the slot, which every voice shares: one object.
void VOICE_MANAGER::SetLfoWaveType(uint8 slot, uint8 type) { mVoices[0].GetLfoSlot(slot).SetWaveType(type); }

void VOICE_MANAGER::SetLfoSpeed(uint8 slot, float hz) {
  slot &= 1;
  mLfoSpeed[slot].store(hz, std::memory_order_relaxed);
  if (mLfoSyncRate[slot].load(std::memory_order_relaxed) == 0.0f)
    mVoices[0].GetLfoSlot(slot).SetFrequency(hz);
}

void VOICE_MANAGER::SetLfoDelay(uint8 slot, float seconds) { mVoices[0].GetLfoSlot(slot).SetDelay(seconds); }

void VOICE_MANAGER::SetLfoSyncRate(uint8 slot, float beatsPerCycle) {
  slot &= 1;
  mLfoSyncRate[slot].store(beatsPerCycle, std::memory_order_relaxed);
  if (beatsPerCycle > 0.0f)
    _UpdateLfoTempos(mTempo.load(std::memory_order_relaxed));
  else
    SetLfoSpeed(slot, mLfoSpeed[slot].load(std::memory_order_relaxed));
}

void VOICE_MANAGER::SetPortamentoTime(float seconds) {
  const float samples = seconds * mSampleRate.load(std::memory_order_relaxed);
  mPortamentoTime.store(fixed_point::TruncToInt32Sat(samples), std::memory_order_relaxed);
  _SetupPortamentoTable();
}

void VOICE_MANAGER::SetLegatoGlide(bool on) { mLegatoGlide.store(on ? 1 : 0, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpRetriggerMode(uint8 mode) { mAmpRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModRetriggerMode(uint8 mode) { mModRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModVelocityDepth(float d) { mModVelocityDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpVelocityDepth(float d) { mAmpVelocityDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModwheelFilterDepth(float d) { mWheelFilterDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModwheelPitchDepth(float d) { mWheelPitchDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetBreathEnvelopeBias(float d) {
  mBreathEnvelopeBias.store(d, std::memory_order_relaxed);
}
void VOICE_MANAGER::SetAftertouchEnvelopeBias(float d) {
  mAftertouchEnvelopeBias.store(d, std::memory_order_relaxed);
}
void VOICE_MANAGER::SetBreathPitchDepth(float d) { mBreathPitchDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAftertouchPitchDepth(float d) {
  mAftertouchPitchDepth.store(d, std::memory_order_relaxed);
}
void VOICE_MANAGER::SetBreathFilterDepth(float d) { mBreathFilterDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAftertouchFilterDepth(float d) {
  mAftertouchFilterDepth.store(d, std::memory_order_relaxed);
}

float VOICE_MANAGER::CalculateOutput() {
  float sample;
  Render(&sample, 1);
  return sample;
}

void VOICE_MANAGER::Render(float* out, int frames) {
  // One LFO, one amplitude envelope and one modulation envelope tick after every sample: each LFO
  // and amplitude envelope every kControlTickPeriod samples, each modulation envelope every
  // kModEnvTickPeriod. Only LFOs 0 and 1
  // and the even-numbered amplitude envelopes feed a voice; the others would tick without
  // anything ever reading them, so their turns are skipped (the output is the same).
  //
  // The call is cut into segments that end with a sample after which LFO 0 or 1 ticks (any voice
  // may read them). Within a segment the voices render one after the other: voice k's envelopes
  // (amplitude 2k, modulation k) are its own, and its LFOs hold still, so voice k's samples and
  // envelope ticks may run ahead of the other voices'. Each sample is still the sum from 0 in
  // voice order. Between its envelope ticks a voice renders its samples as one run.
  for (int i = 0; i < frames; ++i) out[i] = 0.0f;
  uint8 sounding = mMaybeSounding;
  uint8 filterCounter = mFilterCounter;
  uint8 lfoStep = mLfoStep;
  uint8 envStep = mEnvStep;
  int start = 0;
  while (start < frames) {
    // Through the next sample whose LFO turn is 0 or 1.
    const int length = std::min(frames - start, lfoStep < 2 ? 1 : kControlTickPeriod + 1 - lfoStep);
    const uint8 rendered = sounding;  // these voices take their own envelope turns
    for (uint8 bits = rendered; bits != 0; bits = static_cast<uint8>(bits & (bits - 1))) {
      const int k = std::countr_zero(bits);
      if (!_RenderSegment(k, out + start, length, filterCounter, envStep))
        sounding = static_cast<uint8>(sounding & ~(1u << k));
    }
    // The envelopes of silent voices still take their turns: amplitude envelope 2k after the
    // sample whose turn is 2k (at most once in a segment no longer than the tick period),
    // modulation envelope k after each sample whose next turn is k modulo kModEnvTickPeriod.
    for (uint8 idle = static_cast<uint8>(~rendered); idle != 0;
         idle = static_cast<uint8>(idle & (idle - 1))) {
      const int k = std::countr_zero(idle);
      if (((2 * k - envStep) & kStepMask) < length) mAmpEnvs[2 * k].Calculate();
      for (int j = (k - 1 - envStep) & kModEnvMask; j < length; j += kModEnvTickPeriod)
        mModEnvs[k].Calculate();
    }
    for (int j = 0; j < length; ++j) {
      if (lfoStep < 2) mLfos[lfoStep].Calculate();
      lfoStep = static_cast<uint8>((lfoStep + 1) & kStepMask);
    }
    filterCounter = static_cast<uint8>((filterCounter + length) & kStepMask);
    envStep = static_cast<uint8>((envStep + length) & kStepMask);
    start += length;
  }
  mFilterCounter = filterCounter;
  mLfoStep = lfoStep;
  mEnvStep = envStep;
  mMaybeSounding = sounding;
}

bool VOICE_MANAGER::_RenderSegment(int k, float* out, int frames, uint8 filterCounter, uint8 envStep) {
  VOICE& voice = mVoices[k];
  bool on = true;
  const auto tick = [&] {
    if (envStep == 2 * k) mAmpEnvs[envStep].Calculate();
    envStep = static_cast<uint8>((envStep + 1) & kStepMask);
    if ((envStep & kModEnvMask) == k) mModEnvs[k].Calculate();
    filterCounter = static_cast<uint8>((filterCounter + 1) & kStepMask);
  };
  int i = 0;
  while (i < frames) {
    if (on) {
      // Cutoffs follow their modulation once per kCutoffUpdatePeriod samples.
      if (filterCounter == 0 && !voice.IsSilent()) voice.mFilter.UpdateCutoff();
      on = !voice.IsSilent();
    }
    if (!on) {
      tick();
      ++i;
      continue;
    }
    if (!voice.CanRenderRun()) {
      out[i] += voice.Calculate();
      tick();
      ++i;
      continue;
    }
    // The run ends with the first sample after which one of the voice's envelopes ticks, or
    // before the next cutoff update.
    const int toAmp = ((2 * k - envStep) & kStepMask) + 1;    // samples through the amplitude tick
    const int toMod = ((k - 1 - envStep) & kModEnvMask) + 1;  // samples through the modulation tick
    const int n = std::min(std::min(frames - i, kCutoffUpdatePeriod - filterCounter), std::min(toAmp, toMod));
    voice.RenderRun(out + i, n);
    // Only the run's last sample can be followed by a tick.
    if (n == toAmp) mAmpEnvs[2 * k].Calculate();
    if (n == toMod) mModEnvs[k].Calculate();
    envStep = static_cast<uint8>((envStep + n) & 15);
    filterCounter = static_cast<uint8>((filterCounter + n) & 15);
    i += n;
  }
  return on;
}

const VOICE* VOICE_MANAGER::UsedVoiceAt(int position) const {
  const LIST_NODE* node = mUsedVoices.mHead;
  for (int i = 0; node != nullptr && i < position; ++i) node = node->mNext;
  return node != nullptr ? static_cast<const VOICE*>(node->mItem) : nullptr;
}
