#pragma once
// Integer noise sources. Each generator owns its state and is stepped by one thread only (the
// audio thread, inside the engine's process lock); nothing here is shared between threads.

#include <cstdint>

// An integer noise source: every Calculate() returns the next 32-bit value of its sequence.
class CNoiseGeneratorInt {
 public:
  virtual ~CNoiseGeneratorInt();
  virtual uint32_t Calculate() = 0;
};

// Linear congruential generator, state := state * 1664525 + 1013904223 (mod 2^32). Every
// generator starts from state 0, so all of them give the same sequence, beginning 1013904223.
class CNoiseGenLC1Int final : public CNoiseGeneratorInt {
 public:
  CNoiseGenLC1Int() = default;
  ~CNoiseGenLC1Int() override;

  uint32_t Calculate() override {
    mState = mState * 1664525u + 1013904223u;
    return mState;
  }

  uint32_t GetState() const { return mState; }

 private:
  uint32_t mState = 0;
};
