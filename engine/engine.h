// Thrummel: the synth engine's public face. One object per plug-in instance; it owns the voice
// manager, the note manager, the MIDI event queue, the engine parameters and the preset manager,
// renders audio in chunks of at most 64 samples, dispatches MIDI, selects programs, reports two
// status indicators and calls back into the plug-in through its virtual operations.
//
// The engine renders a mono signal and adds it into both caller-supplied buffers (the caller
// clears them first).
//
// Locks (each a recursive critical region, waited on without time-out), always taken in the
// order process, preset, voice: the process lock (Process, audio thread), the preset lock
// (SetPreset, any thread) and the voice manager's voice lock.
#pragma once

#include <atomic>
#include <memory>

#include "engine/decimator.h"
#include "engine/midi.h"
#include "engine/midi_queue.h"
#include "engine/parameter.h"
#include "engine/parameters.h"
#include "engine/rate_tables.h"
#include "engine/voice.h"
#include "synth/os.h"
#include "synth/type.h"

class PRESET_MANAGER;

// One-pole low-pass with its -3 dB point at 14 kHz, after the DC blocker.
struct HF_DAMP_FILTER {
  float mSampleRate = 44100.0f;
  float mState = 0.0f;
  float mB = 0.21713454f;
  float mOneMinusB = 0.78286546f;

  void SetSampleRate(float rate);
};

class Thrummel {
 public:
  static constexpr int kChunkSize = 64;
  static constexpr int kPresetCount = 100;
  static constexpr int kMaxParameterId = kParameterCount - 1;
  // The lowest rate the engine renders at, in Hz: below it the engine renders at the smallest
  // whole multiple of the host's rate that reaches it, and decimates.
  static constexpr float kMinRenderRate = 22050.0f;
  // The largest multiple: below kMinRenderRate / kMaxOversampling (about 345 Hz) the engine
  // renders at this multiple, under kMinRenderRate (its filters' cutoff tables and the damping
  // filter stay those of kMinRenderRate there). A host sample never costs more than this many.
  static constexpr int kMaxOversampling = DECIMATOR::kMaxFactor;

  Thrummel();
  Thrummel(const Thrummel&) = delete;
  Thrummel& operator=(const Thrummel&) = delete;

  // Audio thread. Renders a whole host block of `frames` samples, adding the engine signal into
  // out[0] and out[1], and dispatches the queued events whose offsets fall in each chunk at that
  // chunk's end; an offset at or beyond `frames` counts as the block's end, a negative one as 0,
  // so the queue is empty when the block ends (but for events queued meanwhile). A block of 0
  // frames (or fewer) renders nothing and applies every queued event at once, as at its end.
  // `in` is not read. Allocates nothing.
  virtual void Process(float** in, float** out, int frames);
  // Audio thread. Renders frames start .. start + frames of a host block of `blockFrames` frames
  // into out[0] and out[1] (which hold this piece only), the pieces of a block in order. Event
  // offsets are measured from the block's first frame: a piece dispatches the events inside it,
  // and the block's last piece every event still queued. A `blockFrames` too small for the
  // piece counts as start + frames. A piece of 0 frames renders nothing; at or beyond the
  // block's end (a block of 0 frames) it applies every queued event, else none.
  void ProcessPiece(float** out, int start, int frames, int blockFrames);
  // Not while a block renders (the plug-in serialises the two). A rate that is not finite or not
  // positive is ignored. Below kMinRenderRate the engine renders at a whole multiple of the rate
  // (GetOversampling) and decimates, so pitches and times stay those of any other rate. Every
  // rate change starts the sound afresh, as a new instance at that rate. Every setting then acts
  // in seconds at the new rate as it does in a new instance; the controllers (wheel, bend,
  // breath, aftertouch, sustain pedal) stay. The rate the engine already has changes nothing.
  virtual void SetSampleRate(float rate);
  // Rendering does not depend on the host block size.
  virtual void SetBlockSize(int blockSize);

  // Callbacks the plug-in overrides.
  // A parameter changed inside the engine (program change, compare, import, status indicators).
  virtual void OnParamChange(int id, float value);
  // Plug-in's status timer: reports kLfoPhaseIndicator and kMidiIndicator (MIDI activity).
  virtual void UpdateStatusIndicators();
  virtual void OnImportPreset(const char* status);
  virtual void OnExportPreset(bool ok);
  virtual bool AlwaysWriteToMemory();
  virtual double GetTempoFromHost() = 0;
  virtual double GetBeatPosition() = 0;
  virtual bool IsHostPlaying() = 0;

  // Any thread. Appends a copy at the end of the event queue; no event is ever dropped (always
  // true), and the events take effect in queue order. An event that finds the queue full makes
  // room: the caller takes the process lock (waiting for a block being rendered) and coalesces
  // the queue (in each run of controllers outside the hardware controller map, but sustain,
  // all-sound-off and all-notes-off, and of channel pressure, only each one's last value is kept,
  // at its place); when that frees less than a quarter of the queue, the oldest events are
  // applied at once, in order, ahead of the next chunk, until a quarter is free. Allocates
  // nothing.
  bool AddMidiEvent(const MidiEvent& event);

  // Any thread. Identifiers above kMaxParameterId are ignored; nothing happens while no preset manager exists.
  void SetParameter(int id, float value);
  // Any thread; takes the preset lock, then the voice lock. Index 100 or more selects 0, below 0
  // selects 99. The second and third arguments are not used.
  void SetPreset(int index, bool unused1 = false, bool unused2 = false, bool noSave = false);
  // The current program's name; empty while no preset manager exists.
  const char* GetPresetName();
  void SetPresetName(const char* name);

  // Tempo of the LFO sync (kMidiClockSource selects the source). Tempos at or below 10 are ignored.
  void SetTempoExtSource(bool external);
  void SetInternalTempo(float bpm);
  void SetExternalTempo(float bpm);
  float GetSelectedTempo() const;

  // kMasterLevel: the target of the smoothed output gain (the square of the parameter value).
  void SetTargetGain(float gain) { mTargetGain.store(gain, std::memory_order_relaxed); }
  float GetTargetGain() const { return mTargetGain.load(std::memory_order_relaxed); }

  // Read by the plug-in.
  int GetPresetCount() const { return mPresetCount; }
  int GetCurrentPreset() const { return mCurrentPreset.load(std::memory_order_relaxed); }
  uint8 GetMidiActivity() const { return mMidiActivity.load(std::memory_order_relaxed); }
  float GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  // How many samples the engine renders per host sample (1 from kMinRenderRate up).
  int GetOversampling() const { return mDecimator.GetFactor(); }
  PRESET_MANAGER* GetPresetManager() const { return mPresetManager; }
  const RATE_TABLES* GetRateTables() const { return mRateTables.get(); }

  // The managers (for the parameter objects, the preset manager and tests).
  VOICE_MANAGER& GetVoiceManager() { return mVoiceManager; }
  PARAMETER_MANAGER& GetParameterManager() { return mParameterManager; }
  MIDI_MANAGER& GetNoteManager() { return mNoteManager; }
  std::size_t QueuedEventCount() const { return mQueue.Size(); }

  // Output-stage state, for tests.
  float GetGain() const { return mGain; }
  const HF_DAMP_FILTER& GetDampingFilter() const { return mDamp; }

 protected:
  // Not deleted through a pointer to the engine: the plug-in destroys the engine as its base.
  virtual ~Thrummel();

 private:
  void _ProcessNoFx(float* out0, float* out1, int frames);
  // `frames` host samples rendered at the oversampled rate and decimated, added into out0 and out1.
  void _ProcessOversampled(float* out0, float* out1, int frames);
  // Process lock held: silences every voice and puts the output stage back to its start.
  void _ResetSound();
  // Whether a chunk of silence would leave the output stage's state unchanged and add +0.
  bool _OutputStageAtRest(float gain, float target) const;
  void ProcessMidi(const MidiEvent& event, long relativeOffset);
  // The coalescing key of an event whose effect is to set values from its own data alone, so
  // that in a run of such events only the last of each key matters: a controller below 128 but
  // 64, 120, 123 and those of the hardware controller map (its number), channel pressure below
  // 128 (128); -1 for any other event.
  static int _CoalesceKey(const MidiEvent& event);
  // Full queue (any producer thread), under the process lock: coalesces the queue, then applies
  // its oldest events until a quarter of it is free.
  void _MakeRoom();
  // Process lock held: applies every queued event at once.
  void _DispatchAll();
  void _ProcessController(uint8 controller, uint8 value);

  // Steps that need the engine parameters and the preset manager. Each does nothing while the
  // preset manager does not exist.
  void _InstallParameterSystem();
  void _RemoveParameterSystem();
  void _CreatePresetManager();
  void _DestroyPresetManager();
  void _PresetSetParameter(int id, float value, bool notify);
  void _PresetProgramChange(uint8 program);
  void _PresetProcessController(uint8 controller, uint8 value);
  void _PresetSaveCurrent();
  void _PresetSelect(int index);
  int _PresetCurrentIndex() const;
  const char* _PresetCurrentName() const;
  void _PresetSetCurrentName(const char* name, bool store);
  void _ScanUnregistered();

  uint8 mLfoIndicatorSign = 0;          // status timer thread only
  std::atomic<uint8> mMidiActivity{0};  // Process and the status timer; a lost update only delays
  int32 mPresetCount = kPresetCount;
  std::atomic<int32> mCurrentPreset{0};
  std::atomic<float> mSampleRate{44100.0f};
  CRITICAL_REGION mPresetLock;
  VOICE_MANAGER mVoiceManager;
  PARAMETER_MANAGER mParameterManager{kParameterCount};
  PRESET_MANAGER* mPresetManager = nullptr;
  MIDI_MANAGER mNoteManager;
  ENGINE_PARAMETERS mParameterObjects;  // the 51 parameter objects, installed by group
  CRITICAL_REGION mProcessLock;
  MIDI_EVENT_QUEUE mQueue;
  std::atomic<double> mInternalTempo{120.0};
  std::atomic<double> mExternalTempo{120.0};
  std::atomic<bool> mTempoExternal{true};
  std::atomic<float> mTargetGain{1.0f};
  float mGain = 1.0f;      // audio thread
  float mDcOutput = 0.0f;  // previous DC-blocker output
  float mDcInput = 0.0f;   // previous gain-scaled sample
  HF_DAMP_FILTER mDamp;
  // The rate-dependent tables (increment and cutoff tables) of this instance's rate, shared with
  // every instance at that rate. Replaced whole on a rate change; the voices point into it.
  std::shared_ptr<const RATE_TABLES> mRateTables;
  char mNameBuffer[20] = {};
  DECIMATOR mDecimator;  // audio thread; its factor is set with the rate
};
