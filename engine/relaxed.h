#pragma once
// A single machine word that one thread writes while another reads it, with no ordering
// against other fields. Parameter setters run on host, editor or MIDI threads while the audio
// thread renders; every field they share with the audio thread is a RELAXED<T>. On x86-64 a
// relaxed load or store is a plain move, so hot paths pay nothing for it, but each read is a
// real read: hot loops load a RELAXED once into a local and work on the local.

#include <atomic>

template <typename T>
class RELAXED {
 public:
  static_assert(std::atomic<T>::is_always_lock_free, "a shared field must be one lock-free word");

  constexpr RELAXED(T value = T()) noexcept : mValue(value) {}
  RELAXED(const RELAXED&) = delete;
  RELAXED& operator=(const RELAXED&) = delete;

  T Get() const noexcept { return mValue.load(std::memory_order_relaxed); }
  void Set(T value) noexcept { mValue.store(value, std::memory_order_relaxed); }

  // Replaces the value only if it still is `expected`; answers whether it did. Used where a
  // transition made by one thread must not overwrite a newer value set by another.
  bool CompareExchange(T expected, T desired) noexcept {
    return mValue.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
  }

  operator T() const noexcept { return Get(); }
  RELAXED& operator=(T value) noexcept {
    Set(value);
    return *this;
  }

 private:
  std::atomic<T> mValue;
};
