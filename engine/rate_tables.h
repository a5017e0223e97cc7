#pragma once
// RATE_TABLES: every table that depends on the sample rate, as one immutable set.
//
// A set is built whole by Create(rate) before anyone can see it and never changes afterwards.
// Engine instances at the same rate share one set (Shared): a process-wide registry hands out
// reference-counted sets, built once and published under its lock, and frees a set when its
// last instance lets go of it. Each engine hands a pointer into its set to its voices
// (OSCILLATOR::SetRateTables, FILTER_SECTION::SetRateTables). On a rate change the engine takes
// the new set first (off the audio path), swaps the pointers while no block renders (under its
// process lock), and only then lets go of the old set. So two instances at different rates never
// retune each other, and no instance ever reads a half-built table.
//
// Tables that do not depend on the rate (the sawtooth wave tables, the amplitude-sustain table)
// are built once per process instead (OSCILLATOR::WaveTables, AMP_ENV_SUSTAIN).

#include <cstdint>
#include <memory>

struct RATE_TABLES {
  static constexpr int kPitchCount = 16257;  // pitches 0 .. 16256 (MIDI note 127) in 1/128 semitone
  static constexpr int kCutoffEntries = 128;

  float sampleRate = 0.0f;
  // Phase increment per pitch: f * 2^32 / rate for the frequency f of the pitch.
  uint32_t IncrementTable[kPitchCount] = {};
  // Filter frequency coefficients 2 sin(pi F / (2 rate)), the rate no lower than 22.05 kHz; row 0
  // the 12 dB type, row 1 the 24 dB.
  float CutoffTable[2][kCutoffEntries] = {};

  // Builds a complete set for `sampleRate` (positive and finite). Any thread; allocates.
  static std::unique_ptr<const RATE_TABLES> Create(float sampleRate);
  // The set for `sampleRate` that every holder at that rate shares, built on first request.
  // Any thread (not the audio thread: it may allocate and takes the registry's lock).
  static std::shared_ptr<const RATE_TABLES> Shared(float sampleRate);
  // A process-wide set for 44100 Hz, built once on first use (thread-safe). Oscillators and
  // filter sections point at it until their engine gives them its own.
  static const RATE_TABLES& Default();
};
