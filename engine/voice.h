// The voice manager and its voices: the engine's sound generator. Eight voices of two
// oscillators and a filter section each, sixteen LFOs and amplitude envelopes and eight
// modulation envelopes; note handling with legato takeover, portamento and round-robin release
// tails; controller routing; one mono sample per CalculateOutput.
//
// Threads:
//  - CalculateOutput, the MIDI entry points (NoteOn, NoteOff, ProcessControlChange,
//    ProcessAftertouch, SetPitchBend) and SetSampleRate: the audio thread (SetSampleRate while no
//    block renders), inside the engine's process lock.
//  - AllNotesOff / AllSoundsOff: also program selection on any thread; they take the voice lock,
//    always the last of the engine's three locks.
//  - Parameter setters (Set...): any thread, no lock. Every field they write is a relaxed atomic;
//    a sample computed from a mix of old and new fields is acceptable.
#pragma once

#include <atomic>
#include <bit>
#include <type_traits>

#include "engine/dsp_inline.h"
#include "engine/envelope.h"
#include "engine/filter_section.h"
#include "engine/int_env.h"
#include "engine/int_lfo.h"
#include "engine/int_osc.h"
#include "engine/rate_tables.h"
#include "engine/relaxed.h"
#include "synth/llist.h"
#include "synth/os.h"
#include "synth/type.h"

class MIDI_MANAGER;

// The voices' control-rate schedule, in samples. After every sample one LFO and one amplitude
// envelope take their turn, round robin over the sixteen of each, so each ticks once per
// kControlTickPeriod samples; one modulation envelope ticks after every sample, round robin over
// the eight, so each ticks once per kModEnvTickPeriod. A sounding voice's cutoff follows its
// modulation once per kCutoffUpdatePeriod samples.
constexpr int kControlTickPeriod = 16;
constexpr int kModEnvTickPeriod = 8;
constexpr int kCutoffUpdatePeriod = 16;
static_assert((kControlTickPeriod & (kControlTickPeriod - 1)) == 0, "steps wrap by masking");
static_assert((kModEnvTickPeriod & (kModEnvTickPeriod - 1)) == 0, "steps wrap by masking");
static_assert(kControlTickPeriod % kModEnvTickPeriod == 0, "one step counter serves both");
static_assert(kCutoffUpdatePeriod == kControlTickPeriod, "one counter serves both");
class NOTE;
class VOICE_MANAGER;

class VOICE : public LIST_ITEM {
 public:
  // Glide offsets are in 2^-23 semitone.
  static constexpr int32 kGlideUnitsPerSemitone = 1 << 23;

  VOICE();
  ~VOICE() override = default;
  VOICE(const VOICE&) = delete;
  VOICE& operator=(const VOICE&) = delete;

  // Under the voice lock (note on, note off, all notes off, all sounds off).
  void NoteOn(uint8 note, uint8 velocity);
  void NoteOff(uint8 note);
  void NoteOffImmediate();
  // Silent, its running state as a new voice's; no note (the engine starts its sound afresh).
  // The sustain pedal's state is kept. Audio thread, under the voice lock.
  void Restart();
  void Retrigger(uint8 note, uint8 velocity);
  // Audio thread (MIDI dispatch).
  void SetSustain(bool on);
  void SetPitchBend(int16 bend);
  // Audio thread, once per sample while the voice sounds.
  void UpdatePortamento();

  // Note manager's hooks (under the voice lock).
  void SetNote(NOTE* note) { mNote = note; }
  NOTE* GetNote() const { return mNote; }
  void SetupPortamento(int32 startOffset, int32 increment);
  void SetupEnvelopeTriggers(bool amplitude, bool modulation);

  bool IsSilent() const;
  uint8 GetNoteNumber() const { return mNoteNumber; }
  bool IsReleased() const { return mReleased.load(std::memory_order_relaxed); }
  bool IsSustained() const { return mSustained.load(std::memory_order_relaxed); }
  // Pitch offset of the glide in 2^-23 semitone (= 1/128 semitone x 65536), heading to 0.
  int32 GetPortamentoOffset() const { return mGlideCurrent; }
  int32 GetGlideIncrement() const { return mGlideIncrement; }
  int32 GetGlideStart() const { return mGlideStart; }
  bool GetAmpTrigger() const { return mAmpTrigger; }
  bool GetModTrigger() const { return mModTrigger; }

  OSCILLATOR& GetOscillator(uint8 osc) { return osc == 0 ? mOsc1 : mOsc2; }
  const OSCILLATOR& GetOscillator(uint8 osc) const { return osc == 0 ? mOsc1 : mOsc2; }
  FILTER_SECTION& GetFilterSection() { return mFilter; }
  const FILTER_SECTION& GetFilterSection() const { return mFilter; }
  ENVELOPE& GetAmpEnvelope() { return *mAmpEnv; }
  const ENVELOPE& GetAmpEnvelope() const { return *mAmpEnv; }
  INT_ENV& GetModEnvelope() { return *mModEnv; }
  const INT_ENV& GetModEnvelope() const { return *mModEnv; }
  INT_LFO& GetLfoSlot(uint8 slot) { return (slot & 1) == 0 ? *mLfo1 : *mLfo2; }
  const INT_LFO& GetLfo1() const { return *mLfo1; }
  const INT_LFO& GetLfo2() const { return *mLfo2; }
  float GetOscillatorLevel(uint8 osc) const { return osc == 0 ? mOsc1Level.Get() : mOsc2Level.Get(); }

  // One sample of this voice (the caller skips silent voices): both oscillators, the filter,
  // the amplitude smoothing and the glide.
  DSP_INLINE float Calculate() {
    if (mRecalculate.load(std::memory_order_relaxed) != 0) _Recalculate();
    const float o1 = mOsc1.Calculate();  // oscillator 1 first: it restarts its sync slave
    const float o2 = mOsc2.Calculate();
    const float y = mFilter.Process(o1 * mOsc1Level.Get() + o2 * mOsc2Level.Get());
    const float s = mAmpEnv->Smooth();
    UpdatePortamento();
    return y * s;
  }

  // The same with the LFO slots' current outputs given.
  DSP_INLINE float Calculate(int32 lfo1, int32 lfo2) {
    if (mRecalculate.load(std::memory_order_relaxed) != 0) _Recalculate();
    const uint32 amount = mModEnv->Amount();
    const float o1 = mOsc1.Calculate(lfo1, lfo2, amount);  // oscillator 1 first: it restarts its sync slave
    const float o2 = mOsc2.Calculate(lfo1, lfo2, amount);
    const float y = mFilter.Process(o1 * mOsc1Level.Get() + o2 * mOsc2Level.Get());
    const float s = mAmpEnv->Smooth();
    UpdatePortamento();
    return y * s;
  }

  // A piece of samples between two cutoff updates, prepared for its filter loop: the oscillator
  // mix, and the amplitude envelope's output before and after its tick.
  struct PIECE {
    int n;
    int ampTick;  // the tick comes after this sample (n or more: none in the piece)
    float before, after;
    float mix[kCutoffUpdatePeriod];
  };

  // A piece of `n` samples (1 .. kMaxRun), each the same as Calculate() would give, when the
  // voice may render runs (CanRenderRun) and no cutoff update falls inside. lfo1[i] and lfo2[i]
  // are the LFO slots' outputs at sample i; bit i of changes1 (changes2) is set where lfo1[i]
  // (lfo2[i]) differs from sample i - 1 (bit 0 need not be). The modulation envelope ticks after
  // sample modTick and every kModEnvTickPeriod samples after it, the amplitude envelope after
  // sample ampTick. PreparePiece renders each oscillator in runs between the changes of the
  // inputs it uses, puts the oscillator mix of sample i at mix[i * stride] (the piece's own mix,
  // or the voice manager's lanes) and takes the envelope ticks; FinishPiece (or the lanes) runs
  // filter, smoothing and sum through the whole piece in one loop with their state in
  // registers, adding into out[0..n).
  DSP_INLINE void PreparePiece(PIECE& piece, int n, const int32* lfo1, const int32* lfo2, uint64 changes1,
                               uint64 changes2, int modTick, int ampTick, float* mix, int stride) {
    if (mRecalculate.load(std::memory_order_relaxed) != 0) _Recalculate();
    // The modulation envelope's amount before its first tick in the piece and after each tick.
    // Nothing in the piece reads the envelope but the oscillators, which are given the amount,
    // so its ticks may all come first.
    static_assert(kMaxRun <= 2 * kModEnvTickPeriod, "at most two ticks a piece");
    uint32 amounts[3];
    amounts[0] = mModEnv->Amount();
    uint32 afterTicks = 0;  // bit i: sample i is the first after a tick that changed the amount
    for (int t = modTick, j = 1; t < n; t += kModEnvTickPeriod, ++j) {
      mModEnv->Calculate();
      amounts[j] = mModEnv->Amount();
      if (amounts[j] != amounts[j - 1]) afterTicks |= 1u << (t + 1);
    }
    const uint32 inPiece = (2u << (n - 1)) - 1;
    const auto startsOf = [&](const OSCILLATOR& osc) {
      const uint8 used = osc.InputsUsed();
      uint32 starts = 1u;
      if ((used & OSCILLATOR::kUsesLfo1) != 0) starts |= static_cast<uint32>(changes1);
      if ((used & OSCILLATOR::kUsesLfo2) != 0) starts |= static_cast<uint32>(changes2);
      if ((used & OSCILLATOR::kUsesAmount) != 0) starts |= afterTicks;
      return starts & inPiece;
    };
    // One oscillator in runs from each start to the next; the amount of a run is the one after
    // the ticks before its first sample.
    const auto render = [&](auto sync, OSCILLATOR& osc, float* out, uint64 restarts) {
      uint64 wraps = 0;
      for (uint32 rest = startsOf(osc); rest != 0;) {
        const int p = std::countr_zero(rest);
        rest &= rest - 1;
        const int q = rest != 0 ? std::countr_zero(rest) : n;
        const uint32 amount = amounts[(p > modTick ? 1 : 0) + (p > modTick + kModEnvTickPeriod ? 1 : 0)];
        wraps |= osc.Render<decltype(sync)::value>(out + p, q - p, restarts >> p, lfo1[p], lfo2[p], amount)
                 << p;
      }
      return wraps;
    };
    float o1[kMaxRun];
    float o2[kMaxRun];
    if (mOsc1.GetSyncSlave() != nullptr) {
      // Oscillator 1's wraps restart oscillator 2 (CanRenderRun) at the same samples.
      render(std::true_type{}, mOsc2, o2, render(std::true_type{}, mOsc1, o1, 0));
    } else {
      render(std::false_type{}, mOsc1, o1, 0);
      render(std::false_type{}, mOsc2, o2, 0);
    }
    const float level1 = mOsc1Level.Get();
    const float level2 = mOsc2Level.Get();
    for (int i = 0; i < n; ++i) mix[i * stride] = o1[i] * level1 + o2[i] * level2;
    // The amplitude envelope's tick reads nothing the samples change: its output before and
    // after are known before the loop.
    ENVELOPE& env = *mAmpEnv;
    piece.n = n;
    piece.ampTick = ampTick;
    piece.before = env.GetOutput();
    if (ampTick < n) env.Calculate();
    piece.after = env.GetOutput();
  }
  DSP_INLINE void FinishPiece(const PIECE& piece, float* out) {
    ENVELOPE& env = *mAmpEnv;
    float s = env.GetSmoothedOutput();
    mFilter.ProcessRun(piece.mix, piece.n, [&](int i, float y) {
      s = ENVELOPE::SmoothStep(s, i <= piece.ampTick ? piece.before : piece.after);
      out[i] += y * s;  // the glide stands at 0: its step would change nothing
    });
    env.SetSmoothedOutput(s);
  }
  DSP_INLINE void RenderPiece(float* out, int n, const int32* lfo1, const int32* lfo2, uint64 changes1,
                              uint64 changes2, int modTick, int ampTick) {
    PIECE piece;
    PreparePiece(piece, n, lfo1, lfo2, changes1, changes2, modTick, ampTick, piece.mix, 1);
    FinishPiece(piece, out);
  }

  // Whether the next samples may be rendered as one piece (RenderPiece): no glide in progress, the
  // amplitude envelope not idle (so the voice cannot fall silent between its ticks) and the
  // only sync the one from oscillator 1 to oscillator 2.
  bool CanRenderRun() const {
    if (mGlideCurrent != 0 || mAmpEnv->GetStage() == ENVELOPE::kIdle || mOsc2.GetSyncSlave() != nullptr)
      return false;
    const OSCILLATOR* slave = mOsc1.GetSyncSlave();
    return slave == nullptr || slave == &mOsc2;
  }
  // The longest piece: no piece crosses a cutoff update.
  static constexpr int kMaxRun = kCutoffUpdatePeriod;

  // Any thread, after changing a tuning input (kRetune) or the cutoff (kRecut): the audio thread
  // recomputes the static pitch of both oscillators, or the static cutoff, before its next
  // sample. A setter computes them on its own thread too, but it may have read an input (the
  // note, a bend, a key offset) that the audio thread changed meanwhile; the recomputation makes
  // the latest inputs win instead of leaving a stale pitch or cutoff until the next change.
  enum : uint8 { kRetune = 1, kRecut = 2 };
  void RequestRecalculation(uint8 what) { mRecalculate.fetch_or(what, std::memory_order_release); }

 private:
  friend class VOICE_MANAGER;

  void _Recalculate();
  void Wire(VOICE_MANAGER* owner, ENVELOPE* ampEnv, INT_ENV* modEnv, INT_LFO* lfo1, INT_LFO* lfo2);

  VOICE_MANAGER* mOwner = nullptr;
  NOTE* mNote = nullptr;
  uint8 mNoteNumber = 60;
  std::atomic<bool> mSustained{false};
  std::atomic<bool> mReleased{false};
  int32 mGlideStart = 0;
  int32 mGlideCurrent = 0;  // read by both oscillators every sample (audio thread)
  int32 mGlideIncrement = 0;
  bool mAmpTrigger = true;
  bool mModTrigger = true;
  OSCILLATOR mOsc1;
  OSCILLATOR mOsc2;
  FILTER_SECTION mFilter;
  ENVELOPE* mAmpEnv = nullptr;
  INT_ENV* mModEnv = nullptr;
  RELAXED<float> mOsc1Level{1.0f};  // equal-power mix
  RELAXED<float> mOsc2Level{0.0f};
  INT_LFO* mLfo1 = nullptr;
  INT_LFO* mLfo2 = nullptr;
  std::atomic<uint8> mRecalculate{0};

 public:
  LIST_NODE mNode;  // place in the voice manager's free or used list
};

class VOICE_MANAGER {
 public:
  static constexpr int kVoiceCount = 8;
  static constexpr int kLfoCount = kControlTickPeriod;
  static constexpr int kAmpEnvCount = kControlTickPeriod;
  static constexpr int kModEnvCount = kModEnvTickPeriod;

  explicit VOICE_MANAGER(MIDI_MANAGER* noteManager = nullptr);
  ~VOICE_MANAGER();
  VOICE_MANAGER(const VOICE_MANAGER&) = delete;
  VOICE_MANAGER& operator=(const VOICE_MANAGER&) = delete;

  // Set-up by the engine after construction.
  void SetNoteManager(MIDI_MANAGER* noteManager) { mNoteManager = noteManager; }
  void SetSampleRate(float rate);
  // The tempo the synced LFOs follow, in beats per minute (120 until set): the engine passes on
  // every change of its selected tempo. Any thread.
  void SetTempo(float bpm);
  float GetTempo() const { return mTempo.load(std::memory_order_relaxed); }
  // Points every oscillator and filter section at a rate-table set (owned by the engine). Only
  // while no block renders.
  void SetRateTables(const RATE_TABLES* tables);
  // Gives voice k its LFO slots: slot 0 (the shared user LFO 0), slot 1 (the shared LFO 1).
  void SetLfoCommon(uint8 voice, uint8 slot, uint8 lfo);

  // Notes (audio thread, from the MIDI dispatch). The long is the event's offset in its chunk and
  // plays no part in the sound.
  void NoteOn(uint8 note, uint8 velocity, long offset);
  void NoteOff(uint8 note, uint8 velocity, long offset);
  void AllNotesOff();
  void AllSoundsOff();
  // Every voice silent at once and every running state (phases, filters, envelopes, LFOs, the
  // voice order and the control-rate schedule) as a new voice manager's, no key held; the
  // settings and controller values stay. Audio thread while no block renders (the engine's
  // process lock held); takes the voice lock.
  void RestartSound();
  void SetVoiceInactive(VOICE* voice);

  // Controllers (audio thread, from the MIDI dispatch).
  void ProcessControlChange(uint8 controller, uint8 value);
  void ProcessAftertouch(uint8 pressure);
  void SetPitchBend(uint16 value);  // 0..16383, 8192 at rest

  // Parameter setters (any thread). "osc" is 0 or 1, "slot" the LFO slot (0 = the shared user
  // LFO, 1 = the pulse-width LFO).
  void SetOscillatorWaveform(uint8 osc, uint8 type);
  void SetOscillatorModEnvDepth(uint8 osc, float depth);
  void SetOscillatorLfo1Depth(uint8 osc, float depth);
  void SetOscillatorPwmModSource(uint8 osc, uint8 source);
  void SetOscillatorPulseWidth(uint8 osc, float width);
  void SetOscillatorOctave(uint8 osc, int8 octave);
  void SetOscillatorSemitone(uint8 osc, int8 semitone);
  void SetOscillatorCents(uint8 osc, int16 cents);
  void SetOscillatorResync(bool on);
  void SetOscillatorLevel(uint8 unused, float mix);
  void SetOscillatorPitchBendRange(uint8 osc, int8 semitones);
  void SetMasterTune(int8 cents);
  void SetFilterCutoff(float cutoff);
  void SetFilterResonance(float resonance);
  void SetFilterSlope(float slope);
  void SetFilterEnvelopeDepth(float depth);
  void SetFilterLFO2Mod(float depth);
  void SetModEnvAttackRate(float seconds);
  void SetModEnvDecayRate(float seconds);
  void SetModEnvSustainLevel(float level);
  void SetModEnvReleaseRate(float seconds);
  void SetAmpEnvAttackRate(float seconds);
  void SetAmpEnvDecayRate(float seconds);
  void SetAmpEnvSustainLevel(float level);
  void SetAmpEnvReleaseRate(float seconds);
  void SetLfoWaveType(uint8 slot, uint8 type);
  void SetLfoSpeed(uint8 slot, float hz);
  void SetLfoDelay(uint8 slot, float seconds);
  void SetLfoSyncRate(uint8 slot, float beatsPerCycle);
  void SetPortamentoTime(float seconds);

  // Members that parameters write directly (kOscVoiceMode, the two velocity depths, the wheel,
  // breath and aftertouch depths). The two wheel depths then call _SetModwheel so that the new
  // depth applies at once.
  void SetLegatoGlide(bool legatoOnly);         // kOscVoiceMode: auto-glide
  void SetAmpRetriggerMode(uint8 mode);         // kOscVoiceMode: 1 = restart on every note
  void SetModRetriggerMode(uint8 mode);         // kOscVoiceMode
  void SetModVelocityDepth(float depth);        // kModEnvVelocity
  void SetAmpVelocityDepth(float depth);        // kAmpEnvVelocity
  void SetModwheelFilterDepth(float depth);     // kFilterModwheelDepth
  void SetModwheelPitchDepth(float depth);      // kPitchModwheelDepth
  void SetBreathEnvelopeBias(float depth);      // kEnvBiasBreath
  void SetAftertouchEnvelopeBias(float depth);  // kEnvBiasAftertouch
  void SetBreathPitchDepth(float depth);        // kPitchBreathDepth
  void SetAftertouchPitchDepth(float depth);    // kPitchAftertouchDepth
  void SetBreathFilterDepth(float depth);       // kFilterBreathDepth
  void SetAftertouchFilterDepth(float depth);   // kFilterAftertouchDepth
  // Applies the modulation wheel and its two depths to every voice.
  void _SetModwheel();

  // One mono sample (audio thread).
  float CalculateOutput();
  // Audio thread: `frames` consecutive CalculateOutput samples written to out[0..frames). The
  // samples are the same, bit for bit; one call per chunk keeps the per-sample state in registers.
  // False when no voice sounded, so every sample written is +0.
  bool Render(float* out, int frames);

  // Read access for the engine's status indicators and for tests.
  VOICE& GetVoice(int i) { return mVoices[i & 7]; }
  INT_LFO& GetLfo(int i) { return mLfos[i & 15]; }
  const INT_LFO& GetLfo(int i) const { return mLfos[i & 15]; }
  const ENVELOPE& GetAmpEnvelope(int i) const { return mAmpEnvs[i & 15]; }
  const INT_ENV& GetModEnvelope(int i) const { return mModEnvs[i & 7]; }
  const VOICE& GetVoice(int i) const { return mVoices[i & 7]; }
  int32 GetPortamentoTime() const { return mPortamentoTime.load(std::memory_order_relaxed); }
  int32 GetGlideTableEntry(int i) const { return mGlideTable[i & 127].load(std::memory_order_relaxed); }
  float GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  float GetModWheel() const { return mModWheel.load(std::memory_order_relaxed); }
  float GetBreath() const { return mBreath.load(std::memory_order_relaxed); }
  float GetAftertouch() const { return mAftertouch.load(std::memory_order_relaxed); }
  float GetLfoSpeed(uint8 slot) const { return mLfoSpeed[slot & 1].load(std::memory_order_relaxed); }
  float GetLfoSyncRate(uint8 slot) const { return mLfoSyncRate[slot & 1].load(std::memory_order_relaxed); }
  bool GetLegatoGlide() const { return mLegatoGlide.load(std::memory_order_relaxed) != 0; }
  uint8 GetAmpRetriggerMode() const { return mAmpRetrigger.load(std::memory_order_relaxed); }
  uint8 GetModRetriggerMode() const { return mModRetrigger.load(std::memory_order_relaxed); }
  // Position of a voice in the free (true) or used list; for tests of the round robin.
  int FreeVoiceCount() const { return mFreeVoices.mCount; }
  int UsedVoiceCount() const { return mUsedVoices.mCount; }
  const VOICE* UsedVoiceAt(int position) const;

 private:
  friend class VOICE;

  // The longest chunk rendered in one pass (longer calls go in passes).
  static constexpr int kMaxChunk = 64;
  bool _RenderChunk(float* out, int frames);
  // The voices' pieces whose filter loops run side by side in one chunk (voice_render.cpp).
  struct LANES;
  // Voice k's samples [from, to) of a chunk (no cutoff update inside) added into out, with its
  // envelope turns; lfo1[i] and lfo2[i] are its LFO slots' outputs at sample i (bit i of
  // changes[0] and changes[1] set where they change), and the chunk started at the given
  // counters. `on` is false once the voice fell silent (its later turns are taken too). A whole
  // piece whose filter loop can go into a lane is prepared and left to the lanes (when given).
  void _RenderVoice(int k, float* out, int from, int to, uint8 filterCounter, uint8 envStep,
                    const int32* lfo1, const int32* lfo2, const uint64* changes, bool& on, LANES* lanes);
  void _MarkSounding(const VOICE* voice) {
    mMaybeSounding = static_cast<uint8>(mMaybeSounding | (1u << IndexOf(voice)));
  }
  void _NoteOn(uint8 note, uint8 velocity, long offset);
  void _NoteOff(uint8 note, uint8 velocity, long offset);
  void _CalculatePortamento(uint8 note);
  void _SetupPortamentoTable();
  // The glide's sample count and table from its time in seconds at the current rate.
  void _ApplyPortamentoTime();
  void _AllocateVoices(uint8 count, VOICE** out);
  void _SetBreathControl(uint8 value);
  void _SetSustain(bool on);
  void _UpdateLfoTempos(float bpm);
  int IndexOf(const VOICE* voice) const { return static_cast<int>(voice - mVoices); }

  std::atomic<float> mTempo{120.0f};
  uint8 mVoicesPerNote = 1;
  // The glide time as set, in seconds; the sample count follows it at every rate.
  std::atomic<float> mPortamentoSeconds{0.0f};
  std::atomic<int32> mPortamentoTime{0};  // samples at the current rate; 0 means no glide
  int32 mGlideStartOffset = 0;            // audio thread, under the voice lock
  int32 mGlideIncrement = 0;
  std::atomic<float> mModWheel{0.0f};
  std::atomic<float> mWheelPitchDepth{0.0f};
  std::atomic<float> mWheelFilterDepth{0.0f};
  std::atomic<float> mBreath{0.0f};
  std::atomic<float> mBreathPitchDepth{0.0f};
  std::atomic<float> mBreathFilterDepth{0.0f};
  std::atomic<float> mBreathEnvelopeBias{0.0f};
  std::atomic<float> mAftertouch{0.0f};
  std::atomic<float> mAftertouchPitchDepth{0.0f};
  std::atomic<float> mAftertouchFilterDepth{0.0f};
  std::atomic<float> mAftertouchEnvelopeBias{0.0f};
  VOICE mVoices[kVoiceCount];
  INT_LFO mLfos[kLfoCount];
  ENVELOPE mAmpEnvs[kAmpEnvCount];  // voice k uses number 2k
  INT_ENV mModEnvs[kModEnvCount];   // voice k uses number k
  std::atomic<uint8> mLegatoGlide{0};
  std::atomic<float> mSampleRate{44100.0f};
  MIDI_MANAGER* mNoteManager = nullptr;
  std::atomic<float> mAmpVelocityDepth{0.0f};
  std::atomic<uint8> mAmpRetrigger{1};
  std::atomic<float> mModVelocityDepth{0.0f};
  std::atomic<uint8> mModRetrigger{1};
  uint8 mLfoStep = 0;        // next LFO to tick, below kControlTickPeriod (audio thread)
  uint8 mEnvStep = 0;        // next amplitude envelope to tick, below kControlTickPeriod (audio thread)
  uint8 mFilterCounter = 0;  // samples modulo kCutoffUpdatePeriod (audio thread)
  // Voices that may be sounding (bit k = voice k). A silent voice stays silent until a voice
  // start, which sets its bit; the output loop clears the bits of voices it finds silent, so it
  // never has to look at voices known to be silent. Audio thread (voice starts run there too).
  uint8 mMaybeSounding = 0;
  std::atomic<float> mLfoSyncRate[2] = {0.0f, 0.0f};
  std::atomic<float> mLfoSpeed[2] = {0.0f, 0.0f};
  std::atomic<int32> mGlideTable[128] = {};
  // The lists come after the voices so they are destroyed (unlinking the voices' nodes) first.
  LLIST mFreeVoices;  // in voice order at first
  LLIST mUsedVoices;  // in order of allocation, oldest first
  CRITICAL_REGION mVoiceLock;
};
