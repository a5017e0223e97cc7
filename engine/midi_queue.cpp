#include "engine/midi_queue.h"

#include <algorithm>
#include <bitset>

MIDI_EVENT_QUEUE::MIDI_EVENT_QUEUE() {
  for (uint64 i = 0; i < kCapacity; ++i) mSlots[i].mSequence.store(i, std::memory_order_relaxed);
}

bool MIDI_EVENT_QUEUE::Push(const MidiEvent& event) {
  uint64 pos = mEnqueuePos.load(std::memory_order_relaxed);
  for (;;) {
    SLOT& slot = mSlots[pos & kMask];
    const uint64 seq = slot.mSequence.load(std::memory_order_acquire);
    // With positions 0 to 1023 written and none popped, position 1024 finds sequence 1 in slot 0;
    // the difference is -1023 and the push is refused.
    const int64 diff = static_cast<int64>(seq) - static_cast<int64>(pos);
    if (diff == 0) {
      if (mEnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        slot.mEvent = event;
        slot.mSequence.store(pos + 1, std::memory_order_release);
        return true;
      }
      // pos was reloaded by the failed exchange
    } else if (diff < 0) {
      return false;  // full: the consumer has not freed this slot yet
    } else {
      pos = mEnqueuePos.load(std::memory_order_relaxed);
    }
  }
}

bool MIDI_EVENT_QUEUE::Peek(MidiEvent& event) const {
  const uint64 pos = mDequeuePos.load(std::memory_order_relaxed);
  const SLOT& slot = mSlots[pos & kMask];
  if (slot.mSequence.load(std::memory_order_acquire) != pos + 1) return false;
  event = slot.mEvent;
  return true;
}

void MIDI_EVENT_QUEUE::Pop() {
  const uint64 pos = mDequeuePos.load(std::memory_order_relaxed);
  SLOT& slot = mSlots[pos & kMask];
  if (slot.mSequence.load(std::memory_order_acquire) != pos + 1) return;
  // The release store lets a producer reuse the slot only after the consumer's copy in Peek is
  // complete.
  slot.mSequence.store(pos + kCapacity, std::memory_order_release);
  mDequeuePos.store(pos + 1, std::memory_order_relaxed);
}

std::size_t MIDI_EVENT_QUEUE::Size() const {
  const uint64 head = mDequeuePos.load(std::memory_order_relaxed);
  uint64 n = 0;
  // Counting stops at the first slot not yet written, even if later ones are ready.
  while (n < kCapacity &&
         mSlots[(head + n) & kMask].mSequence.load(std::memory_order_acquire) == head + n + 1)
    ++n;
  return static_cast<std::size_t>(n);
}

std::size_t MIDI_EVENT_QUEUE::Fill() const {
  const uint64 tail = mEnqueuePos.load(std::memory_order_relaxed);
  const uint64 head = mDequeuePos.load(std::memory_order_relaxed);
  return tail > head ? static_cast<std::size_t>(std::min<uint64>(tail - head, kCapacity)) : 0;
}

std::size_t MIDI_EVENT_QUEUE::Coalesce(KEY key) {
  // The slots head .. head + ready belong to the consumer until it frees them: producers write
  // only slots they have claimed. Walking from the newest event back, an event is kept when it
  // bars coalescing or when no later event of its run has its key; kept events move up towards
  // the newest end, so the removed ones leave free slots at the front.
  const uint64 head = mDequeuePos.load(std::memory_order_relaxed);
  const uint64 end = head + Size();
  std::bitset<kKeys> seen;
  uint64 write = end;
  for (uint64 read = end; read > head;) {
    --read;
    const MidiEvent event = mSlots[read & kMask].mEvent;
    const int k = key(event);
    if (k < 0 || k >= kKeys) {
      seen.reset();
    } else {
      if (seen.test(static_cast<std::size_t>(k))) continue;
      seen.set(static_cast<std::size_t>(k));
    }
    --write;
    if (write != read) mSlots[write & kMask].mEvent = event;
  }
  for (uint64 pos = head; pos < write; ++pos)
    mSlots[pos & kMask].mSequence.store(pos + kCapacity, std::memory_order_release);
  mDequeuePos.store(write, std::memory_order_relaxed);
  return static_cast<std::size_t>(write - head);
}
