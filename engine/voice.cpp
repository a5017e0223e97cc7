// One voice: note start and stop, sustain, bend, retrigger and its glide.
#include "engine/voice.h"

#include "engine/fixed_point.h"
#include "engine/midi.h"

VOICE::VOICE() : mNode(this) {
  mOsc2.SetModulationSources(nullptr, nullptr, nullptr, &mGlideCurrent);
  mOsc1.SetModulationSources(nullptr, nullptr, nullptr, &mGlideCurrent);
}

void VOICE::Restart() {
  mNote = nullptr;
  mNoteNumber = 60;
  // The sustain pedal stays as it is, as the wheel, the bend, breath and aftertouch do.
  mReleased.store(false, std::memory_order_relaxed);
  mGlideStart = 0;
  mGlideCurrent = 0;
  mGlideIncrement = 0;
  mAmpTrigger = true;
  mModTrigger = true;
  mOsc1.Restart();
  mOsc2.Restart();
  mFilter.Restart();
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
        fixed_point::SatInt32(static_cast<int64>(mGlideCurrent) + interval * kGlideUnitsPerSemitone);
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
  const int32 current = fixed_point::SatInt32(static_cast<int64>(mGlideCurrent) + mGlideIncrement);
  if ((mGlideIncrement < 0 && current < 0) || (mGlideIncrement >= 0 && current > 0))
    mGlideCurrent = 0;
  else
    mGlideCurrent = current;
}
