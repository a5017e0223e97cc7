// The engine's MIDI event queue: fixed capacity, first in first out, safe for any number of
// producer threads (host MIDI, wheel parameters, the on-screen keyboard on the audio path) and
// one consumer, the audio thread inside Thrummel::Process.
//
// Lock-free: each slot carries a sequence number (a bounded queue in the style of Vyukov's).
// Producers claim a slot with one compare-and-swap; the consumer never waits for a producer and
// never allocates. A slot claimed but not yet written counts as "not yet queued", so the events
// behind it wait for the next look. When the queue is full the new event is refused (the engine
// then makes room, see Thrummel::AddMidiEvent, by coalescing and by taking the oldest events).
#pragma once

#include <atomic>
#include <cstddef>

#include "synth/type.h"

// One queued MIDI event. The plug-in builds it from its framework MIDI message.
struct MidiEvent {
  uint8 mStatus = 0;  // full status byte, channel included
  uint8 mData1 = 0;
  uint8 mData2 = 0;
  int32 mOffset = 0;  // frame offset within the host block
};

class MIDI_EVENT_QUEUE {
 public:
  // Events waiting for the audio thread: hosts send at most a few hundred in a block, and the
  // queue is drained every block. A power of two; 16 bytes a slot.
  static constexpr std::size_t kCapacity = 1024;

  MIDI_EVENT_QUEUE();
  MIDI_EVENT_QUEUE(const MIDI_EVENT_QUEUE&) = delete;
  MIDI_EVENT_QUEUE& operator=(const MIDI_EVENT_QUEUE&) = delete;

  // Any thread. Appends a copy at the end; false (and nothing queued) when the queue is full.
  bool Push(const MidiEvent& event);
  // Consumer thread only. Copies the first event without removing it; false when empty.
  bool Peek(MidiEvent& event) const;
  // Consumer thread only. Removes the first event (after a successful Peek).
  void Pop();
  // Consumer thread only: events ready to be taken (approximate while producers append).
  std::size_t Size() const;
  // Any thread: slots claimed and not yet freed (approximate while others push or pop).
  std::size_t Fill() const;

  // Keys of Coalesce: 0 .. kKeys - 1, or -1 for an event that is never coalesced.
  static constexpr int kKeys = 256;
  using KEY = int (*)(const MidiEvent& event);
  // Consumer thread only. Among the events ready to be taken, every run of events that `key`
  // gives a key (with no event between them that it gives -1) keeps only the last event of each
  // key; the events kept stay in their order, and the slots freed are at the front. Returns the
  // number of events removed. Events queued meanwhile are not looked at. Allocates nothing.
  std::size_t Coalesce(KEY key);

 private:
  struct alignas(16) SLOT {
    std::atomic<uint64> mSequence;
    MidiEvent mEvent;
  };
  static constexpr uint64 kMask = kCapacity - 1;
  static_assert((kCapacity & kMask) == 0, "capacity must be a power of two");

  SLOT mSlots[kCapacity];
  alignas(64) std::atomic<uint64> mEnqueuePos{0};
  alignas(64) std::atomic<uint64> mDequeuePos{0};
};
