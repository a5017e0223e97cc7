// The note manager: which keys are down (in pressing order), which note owns which voice, and
// last-note priority. Owns 64 note records and keeps them in intrusive lists, so nothing is
// allocated after construction.
//
// Threads: not thread-safe by itself. Every operation runs under the voice manager's voice lock
// (note on/off and controllers from the audio thread, program selection from any thread).
#pragma once

#include <memory>

#include "synth/llist.h"
#include "synth/type.h"

class MIDI_MANAGER;
class VOICE;

class NOTE : public LIST_ITEM {
 public:
  static constexpr int kMaxVoices = 8;

  explicit NOTE(MIDI_MANAGER* owner);
  ~NOTE() override = default;
  NOTE(const NOTE&) = delete;
  NOTE& operator=(const NOTE&) = delete;

  // Each of these walks the note's voices in order.
  void Start();          // VOICE::NoteOn with this note's number and velocity
  void Stop();           // VOICE::NoteOff
  void StopImmediate();  // VOICE::NoteOffImmediate (fast release)
  void Retrigger();      // VOICE::Retrigger: the voices come back to this note
  void SetupPortamento(int32 startOffset, int32 increment);
  void SetupEnvelopeTriggers(bool amplitude, bool modulation);

  // Every voice forgets the note; the note leaves the active list and, when nothing else holds
  // it, returns to the available list.
  void ClearVoices();
  // `to` takes this note's voices (same order, each now naming `to`), after ClearVoices here.
  void ReallocateVoices(NOTE* to);
  // Forgets one voice (later entries move down); a voice that is not this note's changes nothing.
  void SetVoiceInactive(VOICE* voice);

  // Takes `count` voices (each then names this note). Used by MIDI_MANAGER::AllocateVoices.
  void SetVoices(uint8 count, VOICE** voices);

  uint8 GetNoteNumber() const { return mNoteNumber; }
  uint8 GetVelocity() const { return mVelocity; }
  uint8 GetVoiceCount() const { return mVoiceCount; }
  VOICE* GetVoice(int i) const { return (i >= 0 && i < mVoiceCount) ? mVoices[i] : nullptr; }

 private:
  friend class MIDI_MANAGER;

  MIDI_MANAGER* mOwner;
  uint8 mNoteNumber = 0;
  uint8 mVelocity = 0;
  LIST_NODE mHistoryNode;  // place in the held-note history
  LIST_NODE mActiveNode;   // place in the active list, or in the available list while free
  LIST_NODE mPerNoteNode;  // place in the list of held records of its note number
  uint8 mVoiceCount = 0;
  VOICE* mVoices[kMaxVoices] = {};
};

class MIDI_MANAGER {
 public:
  static constexpr int kNoteCount = 64;
  static constexpr uint8 kNoLastNote = 255;

  MIDI_MANAGER();
  ~MIDI_MANAGER();
  MIDI_MANAGER(const MIDI_MANAGER&) = delete;
  MIDI_MANAGER& operator=(const MIDI_MANAGER&) = delete;

  // The most recently pressed key still down, or null.
  NOTE* GetLastNote() const;
  // The note that most recently got voices (possibly already released), or null.
  NOTE* GetActiveNote() const;
  // Number of the latest note on (taken or ignored) or of the note a retrigger returned to;
  // 255 before the first note on. Read by the glide computation.
  uint8 GetLastNoteNumber() const { return mLastNoteNumber; }

  // Takes a free record and enters it in the held-note history; null when all 64 are in use.
  // The record stays in the available list until AllocateVoices or ReallocateVoices.
  NOTE* NoteOn(uint8 note, uint8 velocity);
  void AllocateVoices(NOTE* note, uint8 count, VOICE** voices);
  void ReallocateVoices(NOTE* from, NOTE* to);
  // A key went up, with last-note priority (the velocity plays no part).
  void Retrigger(uint8 note, uint8 velocity);
  // Every held record of that number, oldest first, leaves the history and is stopped.
  void NoteOff(uint8 note, uint8 velocity, bool all);
  void NoteOffImmediate(uint8 note, uint8 velocity, bool all);
  // Both reach held keys only: a note whose key is already up keeps its release.
  void AllNotesOff();
  void AllSoundsOff();
  // Every record free and in its first order, no voices held, no last note: as a new note
  // manager (the voice manager restarts the voices themselves). Under the voice lock.
  void Reset();

  // Counts of the lists, for tests and diagnostics.
  int32 HistoryCount() const { return mHistory.mCount; }
  int32 ActiveCount() const { return mActive.mCount; }
  int32 AvailableCount() const { return mAvailable.mCount; }
  int32 HeldCount(uint8 note) const { return mPerNote[note & 0x7F].mCount; }

 private:
  friend class NOTE;

  void _AddToActiveList(NOTE* note);
  void _RemoveFromHistoryList(NOTE* note);
  void _ReturnToAvailableListIfFree(NOTE* note);
  template <bool Immediate>
  void _NoteOff(uint8 note);

  // The records are declared before the lists so that the lists, destroyed first, unlink every
  // node while the records still exist.
  std::unique_ptr<NOTE> mNotes[kNoteCount];
  LLIST mHistory;    // keys down, oldest first
  LLIST mActive;     // notes that own voices, in the order they got them
  LLIST mAvailable;  // free records
  LLIST mPerNote[128];
  uint8 mLastNoteNumber = kNoLastNote;
};
