#pragma once
// A fixed-size queue of MIDI messages from the editor's thread to the audio thread: the notes
// that clicks on the on-screen keyboard play.
//
// Threads. Push: any thread but the audio thread; pushers take a mutex among themselves only.
// Pop: one consumer at a time (the audio call, which holds the instance mutex); it never waits,
// never allocates and takes no lock. The ring's indexes are the only shared state: the pusher
// publishes a slot with a release store of the write index, the consumer frees it with a release
// store of the read index.
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "wdl/IPlug/IPlugStructs.h"

class NoteQueue {
 public:
  // Messages held at most; more than any run of clicks between two audio blocks.
  static constexpr size_t kCapacity = 256;

  // Appends a copy; false (the message is dropped) when the queue is full, which happens only
  // while no audio block runs to empty it.
  bool Push(const IMidiMsg& msg) {
    std::lock_guard<std::mutex> lock(mPushMutex);
    const size_t w = mWrite.load(std::memory_order_relaxed);
    if (w - mRead.load(std::memory_order_acquire) >= kCapacity) return false;
    mSlots[w % kCapacity] = msg;
    mWrite.store(w + 1, std::memory_order_release);
    return true;
  }

  // The oldest message into msg; false when the queue is empty.
  bool Pop(IMidiMsg& msg) {
    const size_t r = mRead.load(std::memory_order_relaxed);
    if (r == mWrite.load(std::memory_order_acquire)) return false;
    msg = mSlots[r % kCapacity];
    mRead.store(r + 1, std::memory_order_release);
    return true;
  }

  // Messages waiting (a snapshot).
  size_t Size() const {
    return mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire);
  }
  bool Empty() const { return Size() == 0; }

 private:
  std::array<IMidiMsg, kCapacity> mSlots{};
  std::atomic<size_t> mWrite{0};  // messages ever pushed
  std::atomic<size_t> mRead{0};   // messages ever popped
  std::mutex mPushMutex;
};
