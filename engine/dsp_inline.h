#pragma once
// DSP_INLINE marks the per-sample functions of the DSP blocks (oscillator, filter, envelope
// smoothing, LFO and envelope ticks). They are called once per sample per voice from the voice
// loop in another translation unit; forcing them inline there lets the compiler keep the
// voice's work in registers and interleave it, at no change to the arithmetic.
#if defined(__GNUC__) || defined(__clang__)
#define DSP_INLINE [[gnu::always_inline]] inline
#else
#define DSP_INLINE inline
#endif
