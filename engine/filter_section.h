#pragma once
// FILTER_SECTION: one per voice. Owns the 12 dB and the 24 dB filter and runs one of them on the
// voice's oscillator mix. Turns the cutoff control, key tracking, breath and aftertouch offsets,
// the modulation envelope and the user LFO into an index into the type's cutoff-table row
// (1/128 table step, 0 .. 16256), glides the static part, interpolates a coefficient from the
// row and hands it to the running filter.
//
// Calling pattern (voice):
//   - at construction: SetModulationSources(user LFO, modulation envelope); SetRateTables() from
//     the engine's RATE_TABLES (until then the process-wide 44.1 kHz set is used);
//   - note-on: StartNote(note, wasSilent) (key offset first, then, for a silent voice, the
//     smoothed index jumps to the new static index and the running filter is reset); then, if
//     the voice sounds, UpdateCutoff();
//   - every 16th sample for a sounding voice: UpdateCutoff() (it computes the modulation itself,
//     once per update);
//   - every sample: Process(oscillator mix).
//
// Threads: Process(), UpdateCutoff(), StartNote(), _CalculateFreqMod() and Reset() run on the
// audio thread. The control setters (SetCutoff, SetResonance, SetFilterType, SetEnvelopeDepth,
// the LFO depth setters, the key/breath/aftertouch offsets with _CalculateStaticCutoff) may run
// on any thread while the audio thread renders: their fields are relaxed atomics; the running
// filter switches in one store. SetRateTables() only while nothing renders this section.

#include <cstdint>

#include "engine/filter.h"
#include "engine/int_env.h"
#include "engine/int_lfo.h"
#include "engine/rate_tables.h"
#include "engine/relaxed.h"

class FILTER_SECTION {
 public:
  enum FILTER_TYPE : int32_t { k12dB = 0, k24dB = 1 };
  static constexpr int32_t kMaxIndex = 16256;
  static constexpr float kGainCompensation12dB = 0.79375f;
  static constexpr float kGainCompensation24dB = 0.69453126f;

  FILTER_SECTION();
  FILTER_SECTION(const FILTER_SECTION&) = delete;
  FILTER_SECTION& operator=(const FILTER_SECTION&) = delete;
  ~FILTER_SECTION();

  // Fills both rows of a cutoff table for `sampleRate`.
  static void SetupCutoffTable(float (&table)[2][RATE_TABLES::kCutoffEntries], float sampleRate);
  static void _Setup12dBCutoffTable(float* row, float sampleRate);
  static void _Setup24dBCutoffTable(float* row, float sampleRate);

  void SetRateTables(const RATE_TABLES* tables) { mTables = tables; }
  void SetModulationSources(const INT_LFO* userLfo, const INT_ENV* modEnv) {
    mUserLfo = userLfo;
    mModEnv = modEnv;
  }

  void SetCutoff(float cutoff);        // 0 .. 1
  void SetResonance(float resonance);  // 0 .. 1
  void SetFilterType(FILTER_TYPE type);
  void SetEnvelopeDepth(float depth);        // -1 .. 1
  void SetLfo2ModDepth(float depth);         // the "lfo > ffreq" contribution
  void SetModWheelLfoModDepth(float depth);  // the modulation-wheel contribution

  // Offsets in table steps, stored only: call _CalculateStaticCutoff() after them.
  void SetKey(float key) { mKey = key; }
  void SetBreathOffset(float offset) { mBreathOffset = offset; }
  void SetAftertouchOffset(float offset) { mAftertouchOffset = offset; }
  void _CalculateStaticCutoff();
  void _CalculateLfoModDepth();

  // Note-on: key offset (note - 36 above note 36, else 0) and static cutoff; for a voice that
  // was silent, the smoothed index takes the new static index at once and the filter resets.
  void StartNote(uint8_t note, bool wasSilent);

  // The envelope and LFO part of the index, from the modulation sources.
  void _CalculateFreqMod();
  void _CalculateFreqMod(int32_t lfo);
  // Control-rate update: modulation, glide, interpolation, coefficient to the running filter.
  void UpdateCutoff();
  // The same with the user LFO's current output given.
  void UpdateCutoff(int32_t lfo);

  // One sample through the running filter.
  DSP_INLINE float Process(float x) {
    FILTER_BASE* running = mRunning.Get();
    if (running == &mFourPole) return mFourPole.Process(x);
    return mTwoPole.Process(x);
  }
  // `n` samples of `in` through the running filter, each as Process() gives it, passed on to
  // sink(i, y): the filter's state stays in locals for the whole run.
  template <typename SINK>
  DSP_INLINE void ProcessRun(const float* in, int n, SINK&& sink) {
    FILTER_RUN r;
    if (mRunning.Get() == &mFourPole) {
      mFourPole.Load(r);
      for (int i = 0; i < n; ++i) sink(i, FOUR_POLE_FILTER::Step(r, in[i]));
      mFourPole.Store(r);
    } else {
      mTwoPole.Load(r);
      for (int i = 0; i < n; ++i) sink(i, TWO_POLE_FILTER::Step(r, in[i]));
      mTwoPole.Store(r);
    }
  }
  // The running filter's coefficients and state for a run kept elsewhere (the voice manager's
  // lanes): answers whether it is the 24 dB filter; StoreRun puts the state back into it.
  DSP_INLINE bool LoadRun(FILTER_RUN& r) const {
    if (mRunning.Get() == &mFourPole) {
      mFourPole.Load(r);
      return true;
    }
    mTwoPole.Load(r);
    r.low2 = r.band2 = r.high2 = 0.0f;
    return false;
  }
  DSP_INLINE void StoreRun(const FILTER_RUN& r, bool fourPole) {
    if (fourPole)
      mFourPole.Store(r);
    else
      mTwoPole.Store(r);
  }
  // Resets the running filter's states.
  void Reset() { mRunning.Get()->Reset(); }
  // Both filters' states and the smoothed cutoff as a new section's (the engine starts its sound
  // afresh). Audio thread.
  void Restart() {
    mTwoPole.Reset();
    mFourPole.Reset();
    mSmoothedIndex = 0;
  }

  // The coefficient for an index into one row: the entry itself at a multiple of 128, else the
  // linear interpolation with the next entry. Never reads past the row.
  static float Interpolate(const float* row, int32_t index);

  FILTER_TYPE GetFilterType() const { return static_cast<FILTER_TYPE>(mType.Get()); }
  float GetCutoff() const { return mCutoff.Get(); }
  float GetResonanceControl() const { return mResonance.Get(); }
  float GetEnvelopeDepth() const { return mEnvelopeDepth.Get(); }
  float GetKeyTracking() const { return mKeyTracking.Get(); }
  float GetLfoDepth() const { return mLfoDepth.Get(); }
  float GetKey() const { return mKey.Get(); }
  float GetStaticCutoff() const { return mStaticCutoff.Get(); }
  int32_t GetStaticCutoffIndex() const { return mStaticCutoffIndex.Get(); }
  int32_t GetSmoothedIndex() const { return mSmoothedIndex; }
  void SetSmoothedIndex(int32_t index) { mSmoothedIndex = index; }
  int32_t GetModulationIndex() const { return mModulationIndex; }
  int32_t GetLfoDepthIndex() const { return mLfoDepthIndex.Get(); }
  int32_t GetEnvelopeDepthIndex() const { return mEnvelopeDepthIndex.Get(); }
  const FILTER_BASE& GetRunningFilter() const { return *mRunning.Get(); }
  const TWO_POLE_FILTER& GetTwoPole() const { return mTwoPole; }
  const FOUR_POLE_FILTER& GetFourPole() const { return mFourPole; }
  const RATE_TABLES* GetRateTables() const { return mTables; }

 private:
  void _CalculateEnvelopeDepthIndex();

  RELAXED<int32_t> mType{k12dB};
  RELAXED<float> mCutoff{1.0f};
  RELAXED<float> mResonance{0.02f};
  RELAXED<float> mEnvelopeDepth{0.0f};
  RELAXED<float> mKeyTracking{0.0f};
  RELAXED<float> mLfoDepth{0.0f};
  RELAXED<float> mLfoParameterDepth{0.0f};
  RELAXED<float> mLfoModWheelDepth{0.0f};
  RELAXED<float> mKey{0.0f};
  RELAXED<float> mAftertouchOffset{0.0f};
  RELAXED<float> mBreathOffset{0.0f};
  RELAXED<float> mStaticCutoff{0.0f};
  RELAXED<int32_t> mStaticCutoffIndex{0};
  int32_t mSmoothedIndex = 0;    // audio thread
  int32_t mModulationIndex = 0;  // audio thread
  RELAXED<int32_t> mLfoDepthIndex{0};
  RELAXED<int32_t> mEnvelopeDepthIndex{0};
  TWO_POLE_FILTER mTwoPole;
  FOUR_POLE_FILTER mFourPole;
  RELAXED<FILTER_BASE*> mRunning{nullptr};
  const RATE_TABLES* mTables;
  const INT_LFO* mUserLfo = nullptr;
  const INT_ENV* mModEnv = nullptr;
};
