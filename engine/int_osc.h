#pragma once
// OSCILLATOR: one of a voice's two oscillators. Turns an integer pitch (1/128 semitone, 0 ..
// 16256) into a 32-bit phase increment, accumulates phase (one cycle = 2^32, wrapping freely)
// and reads one sample per output sample from stored band-limited sawtooth tables: a sawtooth,
// or a square/pulse wave as the difference of two sawtooth readings half a cycle (plus the
// pulse-width offset) apart. Oscillator 1 can hard-sync oscillator 2.
//
// Pitch = static part (note, octave, semitone, detune, master tune, pitch bend; recomputed by
// _CalculateStaticTuning) + dynamic part recomputed every sample (user LFO, modulation
// envelope, portamento).
//
// Calling pattern (voice): at construction SetModulationSources(user LFO, pulse-width LFO,
// modulation envelope, the voice's glide offset); SetRateTables() from the engine's
// RATE_TABLES (until then the process-wide 44.1 kHz set). The phase is never reset: Reset()
// exists for the voice start and deliberately leaves the phase running, so a new note starts
// wherever the phase stands; only sync restarts oscillator 2.
//
// Threads: Calculate() and Reset() run on the audio thread. The setters (wave type, depths,
// pulse width and its source, the tuning fields followed by _CalculateStaticTuning, sync slave)
// may run on any thread while the audio thread renders: their fields are relaxed atomics, each
// loaded once per Calculate(). SetRateTables() only while nothing renders this oscillator.

#include <cstdint>

#include "engine/dsp_inline.h"
#include "engine/fixed_point.h"
#include "engine/int_env.h"
#include "engine/int_lfo.h"
#include "engine/rate_tables.h"
#include "engine/relaxed.h"

class OSCILLATOR {
 public:
  enum WAVE_TYPE : uint8_t { kSawtooth = 0, kSquare = 1 };
  enum PWM_SOURCE : uint8_t { kPwmEnv2 = 0, kPwmManual = 1, kPwmLfo = 2 };
  static constexpr int32_t kMaxPitch = 16256;  // MIDI note 127
  static constexpr int kWaveTables = 12;
  static constexpr int kWaveLength = 2048;

  // The stored sawtooth tables, built once per process (thread-safe) and never changed: table k
  // holds a band-limited falling ramp with 2048 >> k harmonics, scaled so that table 1 peaks at
  // 1.0. NoteToSaw[n] is the table of note n's octave (n / 12), NoteToSaw2[n] the next, thinner
  // one; entries 132 .. 143 are null. RemainderTable[n] = (n mod 12) / 12.
  struct WAVE_TABLES {
    float SawTooth[kWaveTables][kWaveLength];
    const float* NoteToSaw[144];
    const float* NoteToSaw2[144];
    float RemainderTable[128];
  };
  static const WAVE_TABLES& WaveTables();

  // Fills a phase-increment table (RATE_TABLES::kPitchCount entries) for `sampleRate`.
  static void InitialiseWaveTables(uint32_t* incrementTable, float sampleRate);

  OSCILLATOR();
  OSCILLATOR(const OSCILLATOR&) = delete;
  OSCILLATOR& operator=(const OSCILLATOR&) = delete;

  void SetRateTables(const RATE_TABLES* tables) { mIncrementTable = tables->IncrementTable; }
  // The modulation sources read every sample; a null one is replaced by a source that always
  // gives 0, so the per-sample path never tests for one. `portamento` is the voice's glide
  // offset in pitch units * 65536 (audio thread only).
  void SetModulationSources(const INT_LFO* lfo1, const INT_LFO* lfo2, const INT_ENV* modEnv,
                            const int32_t* portamento);

  // One sample: advances the phase and answers the output.
  float Calculate();
  // The same with the modulation sources' current values given (lfo1 the user LFO's output, lfo2
  // the pulse-width LFO's, amount the modulation envelope's Amount()).
  float Calculate(int32_t lfo1, int32_t lfo2, uint32_t amount);
  // `n` samples (1 .. 64) into out[0..n), the same as n calls of Calculate() while the LFOs, the
  // modulation envelope and the glide offset hold still, which the caller guarantees. Bit i of
  // `restarts` restarts the phase before sample i (this oscillator's sync master wrapped there).
  // Answers bit i set where this oscillator's phase wrapped at sample i; the caller restarts the
  // sync slave, which this does not touch. Without kSync there are no restarts, and 0 answers.
  template <bool kSync>
  uint64_t Render(float* out, int n, uint64_t restarts);
  // The same with the sources' values given, as for Calculate(lfo1, lfo2, amount).
  template <bool kSync>
  uint64_t Render(float* out, int n, uint64_t restarts, int32_t lfo1, int32_t lfo2, uint32_t amount);
  // The modulation sources this oscillator's samples depend on: with a depth of 0 a source's
  // term is 0 whatever its value, and the square's offset is read by the square only. (The
  // glide is the caller's.) A depth or wave type changed meanwhile on another thread may leave
  // the rest of the caller's run reading a source's value from the run's first sample.
  enum : uint8_t { kUsesLfo1 = 1, kUsesLfo2 = 2, kUsesAmount = 4 };
  uint8_t InputsUsed() const {
    const bool square = mWaveType.Get() == kSquare;
    uint8_t used = 0;
    if (mPitchLfoDepth.Get() != 0) used |= kUsesLfo1;
    if (square && mPwmLfoDepth.Get() != 0) used |= kUsesLfo2;
    if (mPitchEnvDepth.Get() != 0 || (square && mPwmEnvDepth.Get() != 0)) used |= kUsesAmount;
    return used;
  }
  // Voice start on a silent voice. The phase keeps running (see above), so nothing changes.
  void Reset() {}
  // The running state as a new oscillator's (the engine starts its sound afresh). Audio thread.
  void Restart() {
    mDynamicPitch = 0;
    mPhase = 0;
    mIncrement = 0;
    mOutput = 0.0f;
  }

  // Tuning fields; call _CalculateStaticTuning() after writing them.
  void SetNote(uint8_t note) { mNote = note; }
  void SetOctave(int8_t octave) { mOctave = octave; }
  void SetSemitone(int8_t semitone) { mSemitone = semitone; }
  void SetDetune(int16_t cents) { mDetune = cents; }
  void SetMasterTune(int8_t cents) { mMasterTune = cents; }
  // bend value := value (wheel position - 8192); bend offset := value * range / 8192.
  void SetBend(int32_t value);
  // Bend range in pitch units (semitones * 128); recomputes the bend offset.
  void SetBendRange(int32_t range);
  void _CalculateStaticTuning();

  void SetWaveType(uint8_t type);
  void SetPitchModEnvDepth(float depth);
  void SetPitchLfo1Depth(float depth);
  void SetModWheelLfo1Depth(float depth);
  void SetAftertouchLfo1Depth(float depth);
  void SetBreathLfo1Depth(float depth);
  void _CalculateLfoModDepth();
  void SetPulseWidth(float width);       // -1 .. 1
  void SetPwmModSource(uint8_t source);  // 0 env 2, 1 manual, 2 lfo
  void SetSyncSlave(OSCILLATOR* slave) { mSyncSlave = slave; }

  uint32_t GetPhase() const { return mPhase; }
  void SetPhase(uint32_t phase) { mPhase = phase; }
  uint32_t GetIncrement() const { return mIncrement; }
  float GetOutput() const { return mOutput; }
  int32_t GetDynamicPitch() const { return mDynamicPitch; }
  float GetStaticPitch() const { return mStaticPitch.Get(); }
  int32_t GetStaticPitchInt() const { return mStaticPitchInt.Get(); }
  uint8_t GetWaveType() const { return mWaveType.Get(); }
  uint32_t GetSquareOffset() const { return mSquareOffset.Get(); }
  uint8_t GetPwmSource() const { return mPwmSource.Get(); }
  int32_t GetPwmPosition() const { return mPwmPosition.Get(); }
  int32_t GetPwmLfoDepth() const { return mPwmLfoDepth.Get(); }
  int32_t GetPwmEnvDepth() const { return mPwmEnvDepth.Get(); }
  int32_t GetPitchLfoDepth() const { return mPitchLfoDepth.Get(); }
  int32_t GetPitchEnvDepth() const { return mPitchEnvDepth.Get(); }
  int32_t GetBendOffset() const { return mBendOffset.Get(); }
  int32_t GetBendValue() const { return mBendValue.Get(); }
  int32_t GetBendRange() const { return mBendRange.Get(); }
  uint8_t GetNote() const { return mNote.Get(); }
  float GetPulseWidth() const { return mPulseWidth.Get(); }
  OSCILLATOR* GetSyncSlave() const { return mSyncSlave.Get(); }
  const uint32_t* GetIncrementTable() const { return mIncrementTable; }

 private:
  // The pitch work of a sample: the dynamic pitch from the sources, the clamped pitch and its
  // increment (stored in mDynamicPitch and mIncrement). Answers the clamped pitch.
  int64_t _UpdatePitch(int32_t lfo1, uint32_t amount);
  // The square's second reading sits this far (modulo 2^32) ahead of the first.
  uint32_t _PulseOffset(int32_t lfo2, uint32_t amount) const;

  void _CalculatePwm();

  RELAXED<uint8_t> mWaveType{kSawtooth};
  RELAXED<int8_t> mOctave{0};
  RELAXED<int8_t> mSemitone{0};
  RELAXED<int16_t> mDetune{0};
  RELAXED<int8_t> mMasterTune{0};
  RELAXED<int32_t> mBendOffset{0};
  RELAXED<int32_t> mBendValue{0};
  RELAXED<int32_t> mBendRange{256};
  RELAXED<float> mStaticPitch{0.0f};
  RELAXED<int32_t> mStaticPitchInt{0};
  int32_t mDynamicPitch = 0;  // audio thread
  uint32_t mPhase = 0;        // audio thread (also written by the sync master, same thread)
  uint32_t mIncrement = 0;    // audio thread
  RELAXED<uint32_t> mSquareOffset{0};
  RELAXED<uint8_t> mPwmSource{kPwmManual};
  RELAXED<int32_t> mPwmPosition{0};
  RELAXED<int32_t> mPwmLfoDepth{0};
  RELAXED<int32_t> mPwmEnvDepth{0};
  RELAXED<OSCILLATOR*> mSyncSlave{nullptr};
  RELAXED<uint8_t> mNote{60};
  float mOutput = 0.0f;  // audio thread
  RELAXED<int32_t> mPitchLfoDepth{0};
  RELAXED<int32_t> mPitchEnvDepth{0};
  RELAXED<float> mPulseWidth{0.0f};
  RELAXED<float> mPitchLfoContribution{0.0f};
  RELAXED<float> mModWheelContribution{0.0f};
  RELAXED<float> mAftertouchContribution{0.0f};
  RELAXED<float> mBreathContribution{0.0f};

  const WAVE_TABLES* mWaves;
  const uint32_t* mIncrementTable;
  const INT_LFO* mLfo1;
  const INT_LFO* mLfo2;
  const INT_ENV* mModEnv;
  const int32_t* mPortamento;
};

DSP_INLINE int64_t OSCILLATOR::_UpdatePitch(int32_t lfo1, uint32_t amount) {
  const int32_t portamento = *mPortamento;
  // Products keep their low 32 bits, divisions truncate toward zero.
  const int32_t dynamic = fixed_point::MulWrap(mPitchLfoDepth.Get(), lfo1) / 32768 +
                          fixed_point::MulWrap(static_cast<int32_t>(amount), mPitchEnvDepth.Get()) / 32768 +
                          portamento / 65536;
  mDynamicPitch = dynamic;
  // Clamped to the playable range (the sum taken on 64 bits).
  int64_t pitch = static_cast<int64_t>(dynamic) + mStaticPitchInt.Get();
  if (pitch < 0) pitch = 0;
  if (pitch > kMaxPitch) pitch = kMaxPitch;
  mIncrement = mIncrementTable[pitch];
  return pitch;
}

DSP_INLINE uint32_t OSCILLATOR::_PulseOffset(int32_t lfo2, uint32_t amount) const {
  // Half a cycle plus the pulse-width position and its modulation; wrapping sums.
  return mSquareOffset.Get() + static_cast<uint32_t>(mPwmPosition.Get()) +
         static_cast<uint32_t>(mPwmEnvDepth.Get()) * amount +
         (32768u + static_cast<uint32_t>(lfo2)) * static_cast<uint32_t>(mPwmLfoDepth.Get());
}

DSP_INLINE float OSCILLATOR::Calculate() {
  return Calculate(mLfo1->GetOutput(), mLfo2->GetOutput(), mModEnv->Amount());
}

DSP_INLINE float OSCILLATOR::Calculate(int32_t lfo1, int32_t lfo2, uint32_t amount) {
  // The pitch and its increment come first: they use the sources' current values.
  const int64_t pitch = _UpdatePitch(lfo1, amount);
  const uint32_t increment = mIncrement;
  // The square's second reading, ahead of the first by half a cycle and the pulse width.
  const uint32_t p1 = mPhase;
  const uint32_t p2 = p1 + _PulseOffset(lfo2, amount);
  // The phase advances after both readings' phases are taken.
  const uint32_t next = p1 + increment;
  mPhase = next;
  // Table readings without interpolation between samples.
  const int32_t note = static_cast<int32_t>(pitch) >> 7;
  const uint32_t i1 = p1 >> 21;
  const uint32_t i2 = p2 >> 21;
  const uint8_t wave = mWaveType.Get();
  if (wave == kSquare) {
    const float* saw = mWaves->NoteToSaw[note];
    const float* saw2 = mWaves->NoteToSaw2[note];
    const float a = saw[i1] - saw[i2];
    const float b = saw2[i1] - saw2[i2];
    mOutput = (b - a) * mWaves->RemainderTable[note] + a;
  } else if (wave == kSawtooth) {
    mOutput = mWaves->NoteToSaw[note][i1];
  }
  // Hard sync: the phase has just wrapped past 2^32, so the slave restarts.
  if (static_cast<int32_t>(p1) < 0 && static_cast<int32_t>(next) >= 0) {
    OSCILLATOR* slave = mSyncSlave.Get();
    if (slave != nullptr) slave->mPhase = 0;
  }
  return mOutput;
}

template <bool kSync>
DSP_INLINE uint64_t OSCILLATOR::Render(float* out, int n, uint64_t restarts) {
  return Render<kSync>(out, n, restarts, mLfo1->GetOutput(), mLfo2->GetOutput(), mModEnv->Amount());
}

template <bool kSync>
DSP_INLINE uint64_t OSCILLATOR::Render(float* out, int n, uint64_t restarts, int32_t lfo1, int32_t lfo2,
                                       uint32_t amount) {
  // The per-sample steps of Calculate() with everything that holds still over the run taken out
  // of the loop; every value is computed by the same integer and float operations.
  const int64_t pitch = _UpdatePitch(lfo1, amount);
  const uint32_t increment = mIncrement;
  const uint32_t offset = _PulseOffset(lfo2, amount);
  const int32_t note = static_cast<int32_t>(pitch) >> 7;
  const uint8_t wave = mWaveType.Get();
  uint32_t phase = mPhase;
  uint64_t wraps = 0;
  if (wave == kSquare) {
    const float* saw = mWaves->NoteToSaw[note];
    const float* saw2 = mWaves->NoteToSaw2[note];
    const float remainder = mWaves->RemainderTable[note];
    for (int i = 0; i < n; ++i) {
      if (kSync && ((restarts >> i) & 1u) != 0) phase = 0;
      const uint32_t p1 = phase;
      const uint32_t p2 = p1 + offset;
      phase = p1 + increment;
      const uint32_t i1 = p1 >> 21;
      const uint32_t i2 = p2 >> 21;
      const float a = saw[i1] - saw[i2];
      const float b = saw2[i1] - saw2[i2];
      out[i] = (b - a) * remainder + a;
      if (kSync && static_cast<int32_t>(p1) < 0 && static_cast<int32_t>(phase) >= 0)
        wraps |= uint64_t{1} << i;
    }
    mOutput = out[n - 1];
  } else {
    const float* saw = mWaves->NoteToSaw[note];
    float held = mOutput;  // an unknown wave type holds the last output
    for (int i = 0; i < n; ++i) {
      if (kSync && ((restarts >> i) & 1u) != 0) phase = 0;
      const uint32_t p1 = phase;
      phase = p1 + increment;
      if (wave == kSawtooth) held = saw[p1 >> 21];
      out[i] = held;
      if (kSync && static_cast<int32_t>(p1) < 0 && static_cast<int32_t>(phase) >= 0)
        wraps |= uint64_t{1} << i;
    }
    mOutput = held;
  }
  mPhase = phase;
  return wraps;
}
