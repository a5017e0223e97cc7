// The voice manager's set-up, note handling, controller routing and parameter setters.
#include <cmath>

#include "engine/fixed_point.h"
#include "engine/midi.h"
#include "engine/voice.h"

namespace {
constexpr int32 kGlideUnitsPerSemitone = VOICE::kGlideUnitsPerSemitone;
}  // namespace

// Sets the sample rate first, so LFOs and envelopes have their tick rate before a frequency is
// given to them. Each voice then gets its own amp envelope at an even index and its own mod
// envelope, and all eight start in the free list in index order.
VOICE_MANAGER::VOICE_MANAGER(MIDI_MANAGER* noteManager) : mNoteManager(noteManager) {
  SetSampleRate(44100.0f);
  for (int k = 0; k < kVoiceCount; ++k) {
    VOICE& voice = mVoices[k];
    // The LFO pair passed here is provisional: the two SetLfoCommon calls below replace it with
    // LFOs 0 and 1.
    voice.Wire(this, &mAmpEnvs[2 * k], &mModEnvs[k], &mLfos[2 * k], &mLfos[2 * k + 1]);
    mLfos[2 * k + 1].SetFrequency(0.97656244f);  // the pulse-width LFO's rate
    // Every voice shares LFO 0 (the user LFO) and LFO 1 (the pulse-width LFO).
    SetLfoCommon(static_cast<uint8>(k), 0, 0);
    SetLfoCommon(static_cast<uint8>(k), 1, 1);
  }
  for (VOICE& voice : mVoices) mFreeVoices.AddToEnd(&voice.mNode);
}

VOICE_MANAGER::~VOICE_MANAGER() = default;

// Swaps one LFO of a voice by calling Wire again with the voice's present envelopes and other LFO,
// so those stay as they were. Slot 0 picks the first LFO and any other value the second. The masks
// wrap the indices, so voice 9 means voice 1.
void VOICE_MANAGER::SetLfoCommon(uint8 voice, uint8 slot, uint8 lfo) {
  VOICE& v = mVoices[voice & 7];
  INT_LFO* target = &mLfos[lfo & 15];
  v.Wire(this, v.mAmpEnv, v.mModEnv, slot == 0 ? target : v.mLfo1, slot == 0 ? v.mLfo2 : target);
}

// Hands the same table pointer to both oscillators and the filter of every voice. Null leaves the
// tables already in use.
void VOICE_MANAGER::SetRateTables(const RATE_TABLES* tables) {
  if (tables == nullptr) return;
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetRateTables(tables);
    voice.mOsc2.SetRateTables(tables);
    voice.mFilter.SetRateTables(tables);
  }
}

// Passes the new rate to everything that counts time in samples or ticks. LFO phases are set again
// too, so a call while sound is playing makes the LFOs jump.
void VOICE_MANAGER::SetSampleRate(float rate) {
  mSampleRate.store(rate, std::memory_order_relaxed);
  for (int i = 0; i < kLfoCount; ++i) {
    // LFOs and amp envelopes advance once per kControlTickPeriod samples, so their rate is the
    // sample rate divided by that period. The mod envelopes below have a period of their own.
    mLfos[i].SetSampleRate(rate / static_cast<float>(kControlTickPeriod));
    mAmpEnvs[i].SetSampleRate(rate / static_cast<float>(kControlTickPeriod));
    mLfos[i].SetPhase(static_cast<uint32>(i) << 28);  // i sixteenths of a cycle (2^32 a cycle)
  }
  for (INT_ENV& env : mModEnvs) env.SetSampleRate(rate / static_cast<float>(kModEnvTickPeriod));
  // The glide time is held in samples, so it must be worked out again from the stored seconds.
  // This reads mSampleRate, which is why that is stored at the top.
  _ApplyPortamentoTime();
}

// The tempo is kept even if no LFO is synced, because SetLfoSyncRate reads it when sync is turned
// on later.
void VOICE_MANAGER::SetTempo(float bpm) {
  mTempo.store(bpm, std::memory_order_relaxed);
  _UpdateLfoTempos(bpm);
}

// Retunes just the slots with a positive sync rate; a free-running LFO keeps its speed in Hz. At
// 120 bpm and 4 beats per cycle the result is 2 / 4 = 0.5 Hz. It addresses mLfos[0] and mLfos[1]
// directly, which relies on the constructor having made them the shared pair.
void VOICE_MANAGER::_UpdateLfoTempos(float bpm) {
  for (int slot = 0; slot < 2; ++slot) {
    const float rate = mLfoSyncRate[slot].load(std::memory_order_relaxed);
    if (rate > 0.0f)
      mLfos[slot].SetFrequency(bpm * 0.016666668f / rate);  // beats per second / beats per cycle
  }
}

void VOICE_MANAGER::NoteOn(uint8 note, uint8 velocity, long offset) { _NoteOn(note, velocity, offset); }

void VOICE_MANAGER::NoteOff(uint8 note, uint8 velocity, long offset) { _NoteOff(note, velocity, offset); }

// Starts a note either by taking over the voices of the last note (legato) or by allocating new
// ones. The lock is held throughout, and _AllocateVoices may call SetVoiceInactive, which takes it
// again, so mVoiceLock must allow re-entry by the same thread.
void VOICE_MANAGER::_NoteOn(uint8 note, uint8 velocity, long /*offset*/) {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  // The glide and the two lookups below describe the state before this note, so they must come
  // ahead of the note manager's NoteOn.
  _CalculatePortamento(note);
  NOTE* last = mNoteManager->GetLastNote();
  NOTE* active = mNoteManager->GetActiveNote();
  NOTE* n = mNoteManager->NoteOn(note, velocity);
  if (n == nullptr) return;  // all 64 note records in use: the note is ignored
  // Envelopes trigger when the mode is 1 or there is no last note. With any other mode, a note
  // played legato carries on with the envelopes where they are.
  const bool ampTrigger = mAmpRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  const bool modTrigger = mModRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  if (last != nullptr && active != nullptr) {
    mNoteManager->ReallocateVoices(last, n);  // legato: take over the sounding voice
  } else {
    if (last == nullptr && active != nullptr)
      active->StopImmediate();  // the previous, released note goes into its fast release
    // The array holds NOTE::kMaxVoices pointers, so mVoicesPerNote must not be larger than that.
    VOICE* voices[NOTE::kMaxVoices];
    const uint8 count = mVoicesPerNote;
    _AllocateVoices(count, voices);
    mNoteManager->AllocateVoices(n, count, voices);
  }
  // Glide and trigger flags must be in place before Start, and they are set the same way for
  // taken-over and newly allocated voices.
  n->SetupPortamento(mGlideStartOffset, mGlideIncrement);
  n->SetupEnvelopeTriggers(ampTrigger, modTrigger);
  n->Start();
}

// Passes the key release to the note manager's Retrigger. No voice goes back to the free list
// here; SetVoiceInactive does that.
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

// Returns notes, voices, LFOs, envelopes and step counters to their starting state under one lock.
// The parameter values held in this class, such as depths, tempo and glide time, are left alone.
void VOICE_MANAGER::RestartSound() {
  if (mNoteManager == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->Reset();
  for (VOICE& voice : mVoices) {
    voice.Restart();
    // A voice is in either the used or the free list, so it is removed from both without asking
    // which. The loop below then rebuilds the free list in index order, as the constructor does.
    mUsedVoices.Delete(&voice.mNode);
    mFreeVoices.Delete(&voice.mNode);
  }
  for (VOICE& voice : mVoices) mFreeVoices.AddToEnd(&voice.mNode);
  for (int i = 0; i < kLfoCount; ++i) {
    mLfos[i].Restart();
    // Comes after Restart so that the spread of phases holds whatever Restart does to them.
    mLfos[i].SetPhase(static_cast<uint32>(i) << 28);  // as SetSampleRate spreads them
  }
  for (ENVELOPE& env : mAmpEnvs) env.Restart();
  for (INT_ENV& env : mModEnvs) env.Restart();
  mGlideStartOffset = 0;
  mGlideIncrement = 0;
  mLfoStep = 0;
  mEnvStep = 0;
  mFilterCounter = 0;
  mMaybeSounding = 0;
}

// Detaches a voice from its note and moves it from the used to the free list. Null is ignored.
void VOICE_MANAGER::SetVoiceInactive(VOICE* voice) {
  if (voice == nullptr) return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  if (voice->mNote != nullptr) voice->mNote->SetVoiceInactive(voice);
  // Delete reports whether the voice was in the used list. Adding it to the free list only then
  // keeps a second call for the same voice from listing it twice.
  if (mUsedVoices.Delete(&voice->mNode)) mFreeVoices.AddToEnd(&voice->mNode);
}

// Works out where the glide starts, relative to the new note, and the step that brings it back to
// zero. Both stay 0, meaning no glide, if the time is 0, if there is no previous note number, or
// if legato glide is on and there is no last note.
void VOICE_MANAGER::_CalculatePortamento(uint8 note) {
  mGlideStartOffset = 0;
  mGlideIncrement = 0;
  if (mPortamentoTime.load(std::memory_order_relaxed) == 0) return;
  if (mLegatoGlide.load(std::memory_order_relaxed) != 0 && mNoteManager->GetLastNote() == nullptr) return;
  const uint8 previous = mNoteManager->GetLastNoteNumber();
  if (previous == MIDI_MANAGER::kNoLastNote) return;
  const int32 d = static_cast<int32>(previous) - static_cast<int32>(note & 0x7F);  // -127..127
  mGlideStartOffset = d * kGlideUnitsPerSemitone;
  // Table entries are negative or zero, so they suit a glide that starts above the note. From 60
  // to 64, d is -4: the offset starts 4 semitones below, and the negated entry 4 gives a positive
  // step up to zero.
  const int32 step = mGlideTable[d < 0 ? -d : d].load(std::memory_order_relaxed);
  mGlideIncrement = d < 0 ? -step : step;
}

// Fills one step per distance of 1 to 127 semitones, so that a note start needs only a lookup. At
// a time of 0 the old entries remain, but _CalculatePortamento returns before reading them; the
// early return also avoids dividing by zero.
void VOICE_MANAGER::_SetupPortamentoTable() {
  const int32 samples = mPortamentoTime.load(std::memory_order_relaxed);
  if (samples == 0) return;
  mGlideTable[0].store(0, std::memory_order_relaxed);
  for (int i = 1; i < 128; ++i) {
    // The product is 64 bits wide and the quotient is saturated, so a very short time cannot wrap
    // the step. Division truncates toward zero, so with a positive time the step times the sample
    // count never exceeds the distance.
    const int64 step = -(static_cast<int64>(i) * kGlideUnitsPerSemitone) / samples;
    mGlideTable[i].store(fixed_point::SatInt32(step), std::memory_order_relaxed);
  }
}

// Moves count voices from the free to the used list and writes them to out, which must have room
// for them. New entries join the end of the used list, so its head is the oldest allocation. Freed
// voices also join the end of their list, so the voice idle longest is taken first.
void VOICE_MANAGER::_AllocateVoices(uint8 count, VOICE** out) {
  for (int i = 0; i < count; ++i) {
    if (mFreeVoices.mHead == nullptr) {
      // No free voice: reuse the one allocated longest ago (round robin over the eight).
      VOICE* oldest = static_cast<VOICE*>(mUsedVoices.mHead->mItem);
      // This puts the voice into the free list, so the head read next is not null. It also
      // detaches the voice from its old note before a new one gets it.
      SetVoiceInactive(oldest);
    }
    LIST_NODE* node = mFreeVoices.mHead;
    mFreeVoices.Delete(node);
    mUsedVoices.AddToEnd(node);
    out[i] = static_cast<VOICE*>(node->mItem);
  }
}

// Maps MIDI controllers to actions: 1 is the mod wheel, 2 breath, 64 sustain, 120 all sound off
// and 123 all notes off. Others are ignored. Values of 0 to 127 scale to 0.0 to 1.0, and the
// sustain pedal counts as down from 64 up.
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

// Scales the wheel position by each depth and pushes the products to all voices, sounding or not,
// so a voice allocated later already has them.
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
  // The bias is 1 at full breath and falls to 1 minus the depth at none. With a depth of 0.5,
  // breath 0 gives -1 * 0.5 + 1 = 0.5. A depth of 0 keeps it at 1.
  const float bias = (breath - 1.0f) * mBreathEnvelopeBias.load(std::memory_order_relaxed) + 1.0f;
  for (VOICE& voice : mVoices) {
    voice.mOsc1.SetBreathLfo1Depth(pitch);
    voice.mOsc2.SetBreathLfo1Depth(pitch);
    voice.mFilter.SetBreathOffset(offset);
    // Must follow SetBreathOffset, so that the static cutoff is worked out with the new offset.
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
  // Recentres the 14-bit bend value: 0 becomes -8192, 8192 becomes 0 and 16383 becomes 8191. The
  // mask drops higher bits, so the result fits an int16.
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

// Tuning setters work in three steps: store the value, recompute the oscillator's static tuning
// from it, then request a retune of the voice. The semitone, cents, bend range and master tune
// setters keep the same order.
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
  // Oscillator 2 is made the sync slave of oscillator 1 within the same voice; null removes the
  // link.
  for (VOICE& voice : mVoices) voice.mOsc1.SetSyncSlave(on ? &voice.mOsc2 : nullptr);
}

// Equal-power crossfade between the oscillators: the squares of the two levels add up to 1. Mix 0
// gives levels 1 and 0, and 0.5 gives about 0.707 for both. The mix is expected in 0 to 1.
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
    // The range is stored in 128ths of a semitone, so 2 semitones become 256.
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
    // One request per voice is enough, made after both oscillators have their new tuning.
    voice.RequestRecalculation(VOICE::kRetune);
  }
}

void VOICE_MANAGER::SetFilterCutoff(float cutoff) {
  for (VOICE& voice : mVoices) {
    voice.mFilter.SetCutoff(cutoff);
    // Asks the voice for a recut, where the breath and aftertouch handlers call
    // _CalculateStaticCutoff themselves.
    voice.RequestRecalculation(VOICE::kRecut);
  }
}

void VOICE_MANAGER::SetFilterResonance(float resonance) {
  for (VOICE& voice : mVoices) voice.mFilter.SetResonance(resonance);
}

void VOICE_MANAGER::SetFilterSlope(float slope) {
  // The slope arrives as a float but acts as a switch: 0.5 and above selects 24 dB, anything lower
  // 12 dB.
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

// The amp envelope setters go through each voice's pointer, so they reach just the envelopes wired
// to voices, not the whole mAmpEnvs array as SetSampleRate does.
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

// Remembers the speed even while the slot is synced, so SetLfoSyncRate can bring it back. It
// reaches the LFO at once only if the sync rate is 0. The mask keeps the slot at 0 or 1.
void VOICE_MANAGER::SetLfoSpeed(uint8 slot, float hz) {
  slot &= 1;
  mLfoSpeed[slot].store(hz, std::memory_order_relaxed);
  if (mLfoSyncRate[slot].load(std::memory_order_relaxed) == 0.0f)
    mVoices[0].GetLfoSlot(slot).SetFrequency(hz);
}

void VOICE_MANAGER::SetLfoDelay(uint8 slot, float seconds) { mVoices[0].GetLfoSlot(slot).SetDelay(seconds); }

void VOICE_MANAGER::SetLfoSyncRate(uint8 slot, float beatsPerCycle) {
  slot &= 1;
  // Stored before the branch because both _UpdateLfoTempos and SetLfoSpeed read it to decide
  // whether to act. With 0, SetLfoSpeed sees a free-running slot and applies the remembered speed.
  mLfoSyncRate[slot].store(beatsPerCycle, std::memory_order_relaxed);
  if (beatsPerCycle > 0.0f)
    _UpdateLfoTempos(mTempo.load(std::memory_order_relaxed));
  else
    SetLfoSpeed(slot, mLfoSpeed[slot].load(std::memory_order_relaxed));
}

void VOICE_MANAGER::SetPortamentoTime(float seconds) {
  mPortamentoSeconds.store(seconds, std::memory_order_relaxed);
  _ApplyPortamentoTime();
}

// Turns the time in seconds into samples, so 0.1 s at 44100 Hz is 4410, and then rebuilds the
// glide table. The sample count must be stored first, since _SetupPortamentoTable loads it. Both
// SetPortamentoTime and SetSampleRate end here.
void VOICE_MANAGER::_ApplyPortamentoTime() {
  const float samples =
      mPortamentoSeconds.load(std::memory_order_relaxed) * mSampleRate.load(std::memory_order_relaxed);
  mPortamentoTime.store(fixed_point::TruncToInt32Sat(samples), std::memory_order_relaxed);
  _SetupPortamentoTable();
}

void VOICE_MANAGER::SetLegatoGlide(bool on) { mLegatoGlide.store(on ? 1 : 0, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpRetriggerMode(uint8 mode) { mAmpRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModRetriggerMode(uint8 mode) { mModRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModVelocityDepth(float d) { mModVelocityDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpVelocityDepth(float d) { mAmpVelocityDepth.store(d, std::memory_order_relaxed); }
// The wheel, breath and aftertouch depth setters from here on only store their value. The handlers
// read it when the next message of their kind arrives, and the voices keep the old products until
// then.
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

// Walks the used list from the oldest allocation at position 0. A position past the end gives
// null, and a negative one gives the head. It takes no lock, so the list must not change during
// the walk.
const VOICE* VOICE_MANAGER::UsedVoiceAt(int position) const {
  const LIST_NODE* node = mUsedVoices.mHead;
  for (int i = 0; node != nullptr && i < position; ++i) node = node->mNext;
  return node != nullptr ? static_cast<const VOICE*>(node->mItem) : nullptr;
}
