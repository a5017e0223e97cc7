/*
 * Tracks held keys and the voices that sound them by moving a fixed set of records between linked
 * lists. NoteOn picks an available record and enters it in the history and in the list of its
 * number; AllocateVoices then gives it voices and moves it to the active list. A key release
 * unlinks it from the first two, while its voices keep it active until SetVoiceInactive or
 * ClearVoices drops the last one. A record becomes available again once all three of its nodes are
 * unlinked, whichever goes last.
 */
#include "engine/midi.h"

#include "engine/voice.h"

NOTE::NOTE(MIDI_MANAGER* owner) : mOwner(owner), mHistoryNode(this), mActiveNode(this), mPerNoteNode(this) {}

void NOTE::Start() {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->NoteOn(mNoteNumber, mVelocity);
}

void NOTE::Stop() {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->NoteOff(mNoteNumber);
}

void NOTE::StopImmediate() {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->NoteOffImmediate();
}

void NOTE::Retrigger() {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->Retrigger(mNoteNumber, mVelocity);
}

void NOTE::SetupPortamento(int32 startOffset, int32 increment) {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->SetupPortamento(startOffset, increment);
}

void NOTE::SetupEnvelopeTriggers(bool amplitude, bool modulation) {
  for (int i = 0; i < mVoiceCount; ++i) mVoices[i]->SetupEnvelopeTriggers(amplitude, modulation);
}

void NOTE::ClearVoices() {
  for (int i = 0; i < mVoiceCount; ++i) {
    mVoices[i]->SetNote(nullptr);
    mVoices[i] = nullptr;
  }
  mVoiceCount = 0;
  // Unlinking has to come first: the free check below refuses a record whose active node is still
  // linked.
  mOwner->mActive.Delete(&mActiveNode);
  mOwner->_ReturnToAvailableListIfFree(this);
}

void NOTE::SetVoices(uint8 count, VOICE** voices) {
  // Voices already owned stay; the new ones follow them (a record that owns voices never gets
  // more in the engine's own flow, but a full record must not overflow).
  for (int i = 0; i < count && mVoiceCount < kMaxVoices; ++i) {
    voices[i]->SetNote(this);
    mVoices[mVoiceCount++] = voices[i];
  }
}

void NOTE::ReallocateVoices(NOTE* to) {
  if (to == nullptr || to == this) return;
  // The pointers are copied out because ClearVoices nulls the array. Clearing must also precede
  // SetVoices, or its SetNote(nullptr) would wipe the new owner from each voice.
  VOICE* moved[kMaxVoices];
  const uint8 count = mVoiceCount;
  for (int i = 0; i < count; ++i) moved[i] = mVoices[i];
  ClearVoices();
  to->SetVoices(count, moved);
}

void NOTE::SetVoiceInactive(VOICE* voice) {
  int found = -1;
  for (int i = 0; i < mVoiceCount; ++i)
    if (mVoices[i] == voice) {
      found = i;
      break;
    }
  if (found < 0) return;
  voice->SetNote(nullptr);
  // Closes the gap so the used entries stay contiguous from index 0: with A, B, C and B removed, C
  // moves to index 1, index 2 becomes null and the count drops to 2.
  for (int i = found; i + 1 < mVoiceCount; ++i) mVoices[i] = mVoices[i + 1];
  mVoices[--mVoiceCount] = nullptr;
  if (mVoiceCount == 0) {
    mOwner->mActive.Delete(&mActiveNode);
    mOwner->_ReturnToAvailableListIfFree(this);
  }
}

MIDI_MANAGER::MIDI_MANAGER() {
  for (auto& note : mNotes) {
    note = std::make_unique<NOTE>(this);
    mAvailable.AddToEnd(&note->mActiveNode);
  }
}

MIDI_MANAGER::~MIDI_MANAGER() = default;

void MIDI_MANAGER::Reset() {
  // Two passes: all nodes leave their lists before any record is added, so the available list ends
  // up in array order, whatever order the records were freed in.
  for (auto& note : mNotes) {
    for (LIST_NODE* node : {&note->mHistoryNode, &note->mActiveNode, &note->mPerNoteNode})
      if (node->mList != nullptr) node->mList->Delete(node);
    for (VOICE*& voice : note->mVoices) voice = nullptr;
    note->mVoiceCount = 0;
  }
  for (auto& note : mNotes) mAvailable.AddToEnd(&note->mActiveNode);
  mLastNoteNumber = kNoLastNote;
}

NOTE* MIDI_MANAGER::GetLastNote() const {
  return mHistory.mTail != nullptr ? static_cast<NOTE*>(mHistory.mTail->mItem) : nullptr;
}

NOTE* MIDI_MANAGER::GetActiveNote() const {
  return mActive.mTail != nullptr ? static_cast<NOTE*>(mActive.mTail->mItem) : nullptr;
}

NOTE* MIDI_MANAGER::NoteOn(uint8 note, uint8 velocity) {
  note &= 0x7F;
  mLastNoteNumber = note;
  if (mAvailable.mHead == nullptr) return nullptr;
  // The record is picked but not unlinked, so AllocateVoices or ReallocateVoices must move it
  // before the next NoteOn, which would otherwise pick the same one.
  NOTE* record = static_cast<NOTE*>(mAvailable.mHead->mItem);
  record->mNoteNumber = note;
  record->mVelocity = velocity;
  mHistory.AddToEnd(&record->mHistoryNode);
  mPerNote[note].AddToEnd(&record->mPerNoteNode);
  return record;
}

void MIDI_MANAGER::AllocateVoices(NOTE* note, uint8 count, VOICE** voices) {
  if (note == nullptr) return;
  note->SetVoices(count, voices);
  _AddToActiveList(note);
}

void MIDI_MANAGER::ReallocateVoices(NOTE* from, NOTE* to) {
  if (from == nullptr || to == nullptr) return;
  from->ReallocateVoices(to);
  _AddToActiveList(to);
}

void MIDI_MANAGER::Retrigger(uint8 note, uint8 /*velocity*/) {
  LLIST& held = mPerNote[note & 0x7F];
  if (held.mHead == nullptr) return;
  NOTE* released = static_cast<NOTE*>(held.mHead->mItem);
  // Read before the unlinking below, which can change the history tail. With 60 then 64 held,
  // releasing 64 makes 60 the tail and hands it the voices; releasing 60 first just takes it out
  // of the history.
  NOTE* last = GetLastNote();
  _RemoveFromHistoryList(released);
  if (released != last) return;  // an older key went up while a newer one sounds
  if (mHistory.mTail == nullptr) {
    released->Stop();
    return;
  }
  NOTE* previous = GetLastNote();
  if (mActive.mTail == nullptr || mActive.mTail->mItem == nullptr) return;
  released->ReallocateVoices(previous);
  _AddToActiveList(previous);
  previous->Retrigger();
  mLastNoteNumber = previous->mNoteNumber;
}

template <bool Immediate>
void MIDI_MANAGER::_NoteOff(uint8 note) {
  LLIST& held = mPerNote[note & 0x7F];
  // Unlinking the head shortens the list on each pass, which ends the loop. A record without
  // voices is already available again when it is stopped, and the stop then walks no voices.
  while (held.mHead != nullptr) {
    NOTE* record = static_cast<NOTE*>(held.mHead->mItem);
    _RemoveFromHistoryList(record);
    if constexpr (Immediate)
      record->StopImmediate();
    else
      record->Stop();
  }
}

void MIDI_MANAGER::NoteOff(uint8 note, uint8 /*velocity*/, bool /*all*/) { _NoteOff<false>(note); }

void MIDI_MANAGER::NoteOffImmediate(uint8 note, uint8 /*velocity*/, bool /*all*/) { _NoteOff<true>(note); }

void MIDI_MANAGER::AllNotesOff() {
  for (int n = 0; n < 128; ++n) NoteOff(static_cast<uint8>(n), 0, true);
}

void MIDI_MANAGER::AllSoundsOff() {
  for (int n = 0; n < 128; ++n) NoteOffImmediate(static_cast<uint8>(n), 0, true);
}

void MIDI_MANAGER::_AddToActiveList(NOTE* note) {
  if (note->mActiveNode.IsLinked()) {
    // Taken from the available list, or moved to the tail of the active list.
    mAvailable.Delete(&note->mActiveNode);
    mActive.Delete(&note->mActiveNode);
  }
  mActive.AddToEnd(&note->mActiveNode);
}

void MIDI_MANAGER::_RemoveFromHistoryList(NOTE* note) {
  mHistory.Delete(&note->mHistoryNode);
  mPerNote[note->mNoteNumber & 0x7F].Delete(&note->mPerNoteNode);
  _ReturnToAvailableListIfFree(note);
}

void MIDI_MANAGER::_ReturnToAvailableListIfFree(NOTE* note) {
  // mActiveNode serves both the active and the available list, so this test also keeps a free
  // record from being added twice.
  if (!note->mHistoryNode.IsLinked() && !note->mActiveNode.IsLinked() && !note->mPerNoteNode.IsLinked())
    mAvailable.AddToEnd(&note->mActiveNode);
}
