#include "engine/voice.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/midi.h"

namespace
{
constexpr int32 kGlideUnitsPerSemitone = VOICE::kGlideUnitsPerSemitone;

inline int32 SaturateInt32(int64 v)
{
  if (v > INT32_MAX)
    return INT32_MAX;
  if (v < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32>(v);
}
} // namespace

VOICE::VOICE() : mNode(this) {}

void VOICE::SetupPortamento(int32 startOffset, int32 increment)
{
  mGlideStart = startOffset;
  mGlideCurrent = startOffset;
  mGlideIncrement = increment;
}

void VOICE::SetupEnvelopeTriggers(bool amplitude, bool modulation)
{
  mAmpTrigger = amplitude;
  mModTrigger = modulation;
}

bool VOICE::IsSilent() const
{
  return true;
}

void VOICE::NoteOn(uint8 note, uint8 /*velocity*/)
{
  mNoteNumber = note & 0x7F;
  mReleased.store(false, std::memory_order_relaxed);
}

void VOICE::NoteOff(uint8 /*note*/)
{
  mReleased.store(true, std::memory_order_relaxed);
}

void VOICE::NoteOffImmediate() {}

void VOICE::SetSustain(bool on)
{
  mSustained.store(on, std::memory_order_relaxed);
}

void VOICE::Retrigger(uint8 note, uint8 velocity)
{
  if (IsReleased())
    return;
  // The voice goes back to an older held key. Its glide offset is measured from the note it is
  // leaving, so move it by the interval between the two notes: the pitch stays where it is and
  // glides from there to the older note, at the size of step of the glide it was making. This
  // holds however often the voice is handed back and forth.
  if (mGlideIncrement != 0)
  {
    const int64 interval = static_cast<int64>(mNoteNumber) - static_cast<int64>(note & 0x7F);
    const int32 current = SaturateInt32(static_cast<int64>(mGlideCurrent) + interval * kGlideUnitsPerSemitone);
    const int32 size = mGlideIncrement == INT32_MIN ? INT32_MAX : (mGlideIncrement < 0 ? -mGlideIncrement : mGlideIncrement);
    mGlideIncrement = current > 0 ? -size : size;
    mGlideCurrent = current;
    mGlideStart = current;
  }
  NoteOn(note, velocity);
}

void VOICE::UpdatePortamento()
{
  const int32 current = SaturateInt32(static_cast<int64>(mGlideCurrent) + mGlideIncrement);
  if ((mGlideIncrement < 0 && current < 0) || (mGlideIncrement >= 0 && current > 0))
    mGlideCurrent = 0;
  else
    mGlideCurrent = current;
}

void VOICE::SetPitchBend(int16 /*bend*/) {}

VOICE_MANAGER::VOICE_MANAGER(MIDI_MANAGER* noteManager) : mNoteManager(noteManager)
{
  for (VOICE& voice : mVoices)
  {
    voice.mOwner = this;
    mFreeVoices.AddToEnd(&voice.mNode);
  }
}

VOICE_MANAGER::~VOICE_MANAGER() = default;

void VOICE_MANAGER::SetSampleRate(float rate)
{
  mSampleRate.store(rate, std::memory_order_relaxed);
}

void VOICE_MANAGER::SetTempo(float bpm)
{
  _UpdateLfoTempos(bpm);
}

void VOICE_MANAGER::_UpdateLfoTempos(float /*bpm*/) {}

void VOICE_MANAGER::NoteOn(uint8 note, uint8 velocity, long offset)
{
  _NoteOn(note, velocity, offset);
}

void VOICE_MANAGER::NoteOff(uint8 note, uint8 velocity, long offset)
{
  _NoteOff(note, velocity, offset);
}

void VOICE_MANAGER::_NoteOn(uint8 note, uint8 velocity, long /*offset*/)
{
  if (mNoteManager == nullptr)
    return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  _CalculatePortamento(note);
  NOTE* last = mNoteManager->GetLastNote();
  NOTE* active = mNoteManager->GetActiveNote();
  NOTE* n = mNoteManager->NoteOn(note, velocity);
  if (n == nullptr)
    return; // all 64 note records in use: the note is ignored
  const bool ampTrigger = mAmpRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  const bool modTrigger = mModRetrigger.load(std::memory_order_relaxed) == 1 || last == nullptr;
  if (last != nullptr && active != nullptr)
  {
    mNoteManager->ReallocateVoices(last, n); // legato: take over the sounding voice
  }
  else
  {
    if (last == nullptr && active != nullptr)
      active->StopImmediate(); // the previous, released note goes into its fast release
    VOICE* voices[NOTE::kMaxVoices];
    const uint8 count = mVoicesPerNote;
    _AllocateVoices(count, voices);
    mNoteManager->AllocateVoices(n, count, voices);
  }
  n->SetupPortamento(mGlideStartOffset, mGlideIncrement);
  n->SetupEnvelopeTriggers(ampTrigger, modTrigger);
  n->Start();
}

void VOICE_MANAGER::_NoteOff(uint8 note, uint8 velocity, long /*offset*/)
{
  if (mNoteManager == nullptr)
    return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->Retrigger(note, velocity);
}

void VOICE_MANAGER::AllNotesOff()
{
  if (mNoteManager == nullptr)
    return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->AllNotesOff();
}

void VOICE_MANAGER::AllSoundsOff()
{
  if (mNoteManager == nullptr)
    return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  mNoteManager->AllSoundsOff();
}

void VOICE_MANAGER::SetVoiceInactive(VOICE* voice)
{
  if (voice == nullptr)
    return;
  CRITICAL_REGION_GUARD lock(mVoiceLock);
  if (voice->mNote != nullptr)
    voice->mNote->SetVoiceInactive(voice);
  if (mUsedVoices.Delete(&voice->mNode))
    mFreeVoices.AddToEnd(&voice->mNode);
}

void VOICE_MANAGER::_CalculatePortamento(uint8 note)
{
  mGlideStartOffset = 0;
  mGlideIncrement = 0;
  if (mPortamentoTime.load(std::memory_order_relaxed) == 0)
    return;
  if (mLegatoGlide.load(std::memory_order_relaxed) != 0 && mNoteManager->GetLastNote() == nullptr)
    return;
  const uint8 previous = mNoteManager->GetLastNoteNumber();
  if (previous == MIDI_MANAGER::kNoLastNote)
    return;
  const int32 d = static_cast<int32>(previous) - static_cast<int32>(note & 0x7F); // -127..127
  mGlideStartOffset = d * kGlideUnitsPerSemitone;
  const int32 step = mGlideTable[d < 0 ? -d : d].load(std::memory_order_relaxed);
  mGlideIncrement = d < 0 ? -step : step;
}

void VOICE_MANAGER::_SetupPortamentoTable()
{
  const int32 samples = mPortamentoTime.load(std::memory_order_relaxed);
  if (samples == 0)
    return;
  mGlideTable[0].store(0, std::memory_order_relaxed);
  for (int i = 1; i < 128; ++i)
  {
    const int64 step = -(static_cast<int64>(i) * kGlideUnitsPerSemitone) / samples;
    mGlideTable[i].store(SaturateInt32(step), std::memory_order_relaxed);
  }
}

void VOICE_MANAGER::_AllocateVoices(uint8 count, VOICE** out)
{
  for (int i = 0; i < count; ++i)
  {
    if (mFreeVoices.mHead == nullptr)
    {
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

void VOICE_MANAGER::ProcessControlChange(uint8, uint8) {}

void VOICE_MANAGER::ProcessAftertouch(uint8) {}

void VOICE_MANAGER::SetPitchBend(uint16) {}

void VOICE_MANAGER::_SetBreathControl(uint8) {}

void VOICE_MANAGER::_SetSustain(bool) {}

void VOICE_MANAGER::_SetModwheel() {}

void VOICE_MANAGER::SetOscillatorWaveform(uint8, uint8) {}
void VOICE_MANAGER::SetOscillatorModEnvDepth(uint8, float) {}
void VOICE_MANAGER::SetOscillatorLfo1Depth(uint8, float) {}
void VOICE_MANAGER::SetOscillatorPwmModSource(uint8, uint8) {}
void VOICE_MANAGER::SetOscillatorPulseWidth(uint8, float) {}
void VOICE_MANAGER::SetOscillatorOctave(uint8, int8) {}
void VOICE_MANAGER::SetOscillatorSemitone(uint8, int8) {}
void VOICE_MANAGER::SetOscillatorCents(uint8, int16) {}
void VOICE_MANAGER::SetOscillatorResync(bool) {}
void VOICE_MANAGER::SetOscillatorLevel(uint8, float) {}
void VOICE_MANAGER::SetOscillatorPitchBendRange(uint8, int8) {}
void VOICE_MANAGER::SetMasterTune(int8) {}
void VOICE_MANAGER::SetFilterCutoff(float) {}
void VOICE_MANAGER::SetFilterResonance(float) {}
void VOICE_MANAGER::SetFilterSlope(float) {}
void VOICE_MANAGER::SetFilterEnvelopeDepth(float) {}
void VOICE_MANAGER::SetFilterLFO2Mod(float) {}
void VOICE_MANAGER::SetModEnvAttackRate(float) {}
void VOICE_MANAGER::SetModEnvDecayRate(float) {}
void VOICE_MANAGER::SetModEnvSustainLevel(float) {}
void VOICE_MANAGER::SetModEnvReleaseRate(float) {}
void VOICE_MANAGER::SetAmpEnvAttackRate(float) {}
void VOICE_MANAGER::SetAmpEnvDecayRate(float) {}
void VOICE_MANAGER::SetAmpEnvSustainLevel(float) {}
void VOICE_MANAGER::SetAmpEnvReleaseRate(float) {}
void VOICE_MANAGER::SetLfoWaveType(uint8, uint8) {}
void VOICE_MANAGER::SetLfoSpeed(uint8, float) {}
void VOICE_MANAGER::SetLfoDelay(uint8, float) {}
void VOICE_MANAGER::SetLfoSyncRate(uint8, float) {}
void VOICE_MANAGER::SetPortamentoTime(float) {}

void VOICE_MANAGER::SetLegatoGlide(bool on) { mLegatoGlide.store(on ? 1 : 0, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpRetriggerMode(uint8 mode) { mAmpRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModRetriggerMode(uint8 mode) { mModRetrigger.store(mode, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModVelocityDepth(float d) { mModVelocityDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAmpVelocityDepth(float d) { mAmpVelocityDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModwheelFilterDepth(float d) { mWheelFilterDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetModwheelPitchDepth(float d) { mWheelPitchDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetBreathEnvelopeBias(float d) { mBreathEnvelopeBias.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAftertouchEnvelopeBias(float d) { mAftertouchEnvelopeBias.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetBreathPitchDepth(float d) { mBreathPitchDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAftertouchPitchDepth(float d) { mAftertouchPitchDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetBreathFilterDepth(float d) { mBreathFilterDepth.store(d, std::memory_order_relaxed); }
void VOICE_MANAGER::SetAftertouchFilterDepth(float d) { mAftertouchFilterDepth.store(d, std::memory_order_relaxed); }

float VOICE_MANAGER::CalculateOutput()
{
  const uint8 old = mFilterCounter;
  mFilterCounter = static_cast<uint8>((old + 1) & 15);
  float sum = 0.0f;
  for (int v = 0; v < mVoiceCount; ++v)
    (void)mVoices[v];
  mLfoStep = static_cast<uint8>((mLfoStep + 1) & 15);
  mEnvStep = static_cast<uint8>((mEnvStep + 1) & 15);
  return sum;
}

const VOICE* VOICE_MANAGER::UsedVoiceAt(int position) const
{
  const LIST_NODE* node = mUsedVoices.mHead;
  for (int i = 0; node != nullptr && i < position; ++i)
    node = node->mNext;
  return node != nullptr ? static_cast<const VOICE*>(node->mItem) : nullptr;
}
