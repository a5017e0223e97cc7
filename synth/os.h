// Operating-system services the engine stands on: its critical regions and a scoped guard that
// flushes denormals on the audio thread.
#pragma once

#include <mutex>

// A recursive critical region, waited on without time-out. The engine owns three of them and
// always takes them in the order process, preset, voice; any thread may enter.
class CRITICAL_REGION {
 public:
  CRITICAL_REGION() = default;
  CRITICAL_REGION(const CRITICAL_REGION&) = delete;
  CRITICAL_REGION& operator=(const CRITICAL_REGION&) = delete;

  void Enter() { mMutex.lock(); }
  void Leave() { mMutex.unlock(); }
  bool TryEnter() { return mMutex.try_lock(); }

  // For std::lock_guard / std::unique_lock.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mMutex;
};

// Holds a critical region for the lifetime of the guard.
class CRITICAL_REGION_GUARD {
 public:
  explicit CRITICAL_REGION_GUARD(CRITICAL_REGION& region) : mRegion(region) { mRegion.Enter(); }
  ~CRITICAL_REGION_GUARD() { mRegion.Leave(); }
  CRITICAL_REGION_GUARD(const CRITICAL_REGION_GUARD&) = delete;
  CRITICAL_REGION_GUARD& operator=(const CRITICAL_REGION_GUARD&) = delete;

 private:
  CRITICAL_REGION& mRegion;
};

// Sets flush-to-zero and denormals-are-zero for the calling thread while it lives and restores
// the caller's floating-point control word afterwards. Used by the audio thread around a block,
// so the host's own settings are left as they were.
class DENORMAL_GUARD {
 public:
  DENORMAL_GUARD();
  ~DENORMAL_GUARD();
  DENORMAL_GUARD(const DENORMAL_GUARD&) = delete;
  DENORMAL_GUARD& operator=(const DENORMAL_GUARD&) = delete;

  // True when the running thread flushes denormals now (for tests).
  static bool FlushingDenormals();

 private:
  unsigned mSaved = 0;
};
