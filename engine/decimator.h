#pragma once
// DECIMATOR: takes a signal rendered at a whole multiple (the factor) of the output rate down
// to the output rate. A linear-phase low-pass FIR (a Kaiser-windowed sinc) runs on the rendered
// signal and every factor-th result is kept: flat to about 0.38 of the output rate, -80 dB from
// about 0.54 of it, so what folds back lands above 0.46 of the output rate. Delays the signal by
// about kTapsPerFactor / 2 output samples. Taps and history live in storage made with the
// decimator, for the largest factor: nothing is allocated afterwards.
//
// Threads: SetFactor and Reset while nothing runs it (the engine holds its process lock); Run on
// the audio thread.
#include <memory>

class DECIMATOR {
 public:
  static constexpr int kMaxFactor = 64;
  // Taps per unit of factor (a multiple of 8: the dot product runs in groups of eight).
  static constexpr int kTapsPerFactor = 32;
  static constexpr int kMaxTaps = kTapsPerFactor * kMaxFactor;

  DECIMATOR() : mState(std::make_unique<STATE>()) { SetFactor(1); }
  DECIMATOR(const DECIMATOR&) = delete;
  DECIMATOR& operator=(const DECIMATOR&) = delete;

  // 1 .. kMaxFactor (clamped); builds the taps and clears the state. (The engine does not run the
  // decimator at factor 1.)
  void SetFactor(int factor);
  // The state as after SetFactor: silence in the history, the next input the first of an output.
  void Reset();
  int GetFactor() const { return mFactor; }
  int GetTaps() const { return mTaps; }
  float GetTap(int i) const { return mState->tap[i]; }

  // Takes `count` rendered samples and adds each output sample completed by them into out0[k]
  // and out1[k], k from 0; answers how many it completed.
  int Run(const float* in, int count, float* out0, float* out1);

 private:
  float _Output() const;

  int mFactor = 1;
  int mTaps = kTapsPerFactor;
  int mPhase = 0;     // inputs taken since the last output
  int mPosition = 0;  // where the next input goes in the history
  int mQuiet = 0;     // trailing +0 inputs, counted up to mTaps: the history is all +0 at mTaps
  struct STATE {
    float tap[kMaxTaps] = {};
    // The last mTaps inputs, written twice (at i and i + mTaps) so that they are always in one
    // run, oldest first, from mPosition.
    float history[2 * kMaxTaps] = {};
  };
  std::unique_ptr<STATE> mState;  // built with the decimator, never on the audio thread
};
