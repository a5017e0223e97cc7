#pragma once
// The instrument plug-in: the VST 2.4 wrapper joined with the synth engine. It builds the editor
// from the description, passes parameter changes to the engine (only after the deferred start-up
// and not while comparing), acts on the instrument's own parameters (52 and above), renders the
// audio, answers the host's program list and state, drives the two-line display, the program
// buttons, write mode and keypad entry, and renumbers the keyboard controller's controllers in
// the mapping mode.
//
// Threads and locks.
// - Host requests and audio blocks arrive under the instance mutex (the wrapper takes it).
// - The status tick (every 10 ms), the deferred start-up (0.5 s after construction) and the keypad
//   time-out fire on the UI loop and take the instance mutex themselves.
// - The engine's reports (OnParamChange(int, float)) come from whichever thread made the engine
//   report: under the instance mutex, except preference broadcasts, which hold the process-wide
//   list of preference managers instead and so must never take the instance mutex.
// - Flags read by several threads are atomics.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "instrument/Preferences.h"
#include "instrument/ThrumplugBuild.h"
#include "instrument/Timer.h"
#include "wdl/IPlug/IPlugVST.h"

class LCDText;
class Keyboard;
class ModWheel;
class BitmapOverlayDialogChecked;

class Thrumplug : public IPlugVST, public Thrummel, public PreferenceReceiver {
 public:
  // Parameter identifiers of the instrument's own parameters and of the engine's that it acts on
  // under names of its own (the keyboard octave and the MIDI indicator keep the engine's names).
  enum : int {
    kLFOSpeed = 32,
    kLFOSyncRate = 34,
    kLFOIndicator = 50,
    kRestore = 52,
    kPotControl = 55,
    kAlwaysWriteToMemory = 56,
    kAlwaysKeypadEntry = 57,
    kModWheel = 58,
    kPitchWheel = 59,
    kProgramUp = 60,
    kProgramDown = 61,
    kOctaveUp = 62,
    kOctaveDown = 63,
    kCompare = 64,
    kWriteMode = 65,
    kStore = 66,
    kMappingSelect = 67,
  };
  // Touch countdown of a parameter the keyboard controller moved, in status ticks (10 ms): the
  // host's edit gesture ends 5 s after the last touch.
  static constexpr int kTouchCountdown = 500;
  static constexpr float kStatusInterval = 0.01f;
  static constexpr float kInitialiseInterval = 0.5f;
  static constexpr float kKeypadInterval = 2.0f;
  static constexpr float kPreferenceWriteInterval = 0.0f;  // the next pass of the UI loop
  // Largest output sample magnitude handed to the host: just under +12 dBFS.
  static constexpr float kOutputCeiling = 3.98f;
  static constexpr char kFirstUsePrefName[] = "FirstUseDialogShow";

  // Throws std::runtime_error when the description or an image cannot be loaded (after showing
  // the error in a message box).
  Thrumplug(IPlugInstanceInfo instanceInfo, const IPlugResources* resources, const ThrumplugBuild& build);
  ~Thrumplug() override;

  // --- IPlugBase and IPlugVST hooks ---
  void OnParamChange(int id) override;
  using IPlugBase::ProcessDoubleReplacing;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessMidiMsg(IMidiMsg* msg) override;
  // The editor's road: only through here does the restore trigger (52) restore.
  void SetParameterFromGUI(int paramIdx, double normalizedValue, const WDL_String& text) override;
  bool SerializeState(ByteChunk* chunk, bool withParams) override;
  int UnserializeState(ByteChunk* chunk, int startPos, bool withParams) override;
  void OnSampleRateChanged() override;
  void OnBlockSizeChanged() override;
  bool OnKeyDown(char key, IMouseMod* mod) override;
  int NPresets() override;
  int GetCurrentPresetIdx() override;
  using IPlugBase::RestorePreset;
  bool RestorePreset(int idx) override;
  // A host's rename (effSetProgramName) renames the engine's current program; without a name the
  // framework's own behaviour.
  void ModifyCurrentPreset(const char* name = nullptr) override;
  const char* GetPresetName(int idx) override;

  // --- engine callbacks (and preference broadcasts) ---
  void OnParamChange(int id, float value) override;
  void UpdateStatusIndicators() override;
  // Shows the program (id -1) or parameter id on the display.
  virtual void UpdatePresetDisplay(int id);
  void OnImportPreset(const char* text) override;
  void OnExportPreset(bool ok) override;
  double GetTempoFromHost() override;
  double GetBeatPosition() override;
  bool IsHostPlaying() override;
  bool AlwaysWriteToMemory() override;

  // --- display, keypad, mapping mode ---
  // Line 0 the name line, 1 the number line; other lines and missing lines do nothing.
  // Allocates nothing: program changes from MIDI show their name from the audio thread.
  void UpdateLCDText(int line, std::string_view text, bool persistent);
  void UpdateKeyedPatchNumber(char digit);
  // Renumbers a control change of the keyboard controller in place (mapping mode only).
  void ProcessTapperlineMsg(IMidiMsg* msg);
  void ProcessTapperlinePatchChangeMsg(IMidiMsg* msg, bool up);
  // Opens (or prolongs) the host's edit gesture for parameter id.
  using Linkweave::Client::TouchParam;
  void TouchParam(int id);
  // The first-use dialog's mapping buttons (editor's thread).
  void UseTapperlineMapping(bool on);

  // --- timer and control callbacks; each does nothing for null user data ---
  static void FromLoop(void* plug, void (*call)(void* plug));
  static void StatusTimerCallback(void* plug);
  static void InitialiseTimerCallback(void* plug);
  static void KeyedPatchNumberTimerCallback(void* plug);
  // UI loop: the preference writes asked for since the last run.
  static void PreferenceWriteTimerCallback(void* plug);
  static void UpdateDisplayCallback(void* plug, int paramIdx);

  // The deferred start-up.
  void OnInitialise();

  // --- read access (tests, the editor) ---
  const ThrumplugBuild& Build() const { return mBuild; }
  bool IsInitialised() const { return mInitialised.load(std::memory_order_acquire); }
  bool IsStateRestored() const { return mStateRestored.load(std::memory_order_acquire); }
  bool IsTapperlineMapping() const { return mTapperlineMapping.load(std::memory_order_relaxed); }
  int WriteTarget() const { return mWriteTarget.load(std::memory_order_relaxed); }
  bool OverwriteArmed() const { return mOverwriteArmed.load(std::memory_order_relaxed); }
  LCDText* PresetNameLCD() const { return mPresetNameLCD; }
  LCDText* PresetNumberLCD() const { return mPresetNumberLCD; }
  Keyboard* GetKeyboard() const { return mKeyboard; }
  ModWheel* GetModWheel() const { return mModWheel; }
  ModWheel* GetPitchWheel() const { return mPitchWheel; }
  BitmapOverlayDialogChecked* FirstUseDialog() const { return mFirstUseDialog; }
  int TouchCountdown(int id) const;

 private:
  // Passes parameter id to the engine when it exists and can be automated.
  void UpdateSynthParameter(int id);
  // Grays the LFO speed controls (32) out while the LFO runs in time with the host, 34 not 0,
  // from the value parameter 34 holds now. Every road that changes 34 ends here: the host's, the
  // editor's and the mapping server's through OnParamChange (int); program changes, state
  // restores, imports, restores, compare and the deferred start-up through the engine's
  // OnParamChange (int, float). Any thread, the audio thread too (a MIDI program change):
  // graying only stores a flag and marks the controls dirty.
  void FollowLFOSync();
  void ProgramStep(int id);
  void WriteModeChanged();
  void StorePressed();
  void OctaveStep(int delta);
  // Stores and broadcasts an instrument preference from its parameter (after start-up only).
  void PreferenceFromParam(int id);
  // Status tick under the instance mutex: indicators, then the touch countdowns.
  void OnStatusTick();
  void EndAllTouches();
  void SizeScratch();

  const ThrumplugBuild& mBuild;
  // Not owned: the editor owns every attached control. Null when the description has none.
  LCDText* mPresetNameLCD = nullptr;
  LCDText* mPresetNumberLCD = nullptr;
  Keyboard* mKeyboard = nullptr;
  ModWheel* mModWheel = nullptr;
  ModWheel* mPitchWheel = nullptr;

  // Read by preference broadcasts from other instances as soon as mPreferences joins the
  // process-wide list, so they come first.
  std::atomic<bool> mInitialised{false};
  std::atomic<bool> mStateRestored{false};
  std::atomic<bool> mTapperlineMapping{false};
  std::atomic<int> mWriteTarget{0};
  std::atomic<bool> mOverwriteArmed{false};
  std::atomic<bool> mComparing{false};  // the compare state last applied to the engine
  std::atomic<bool> mClosing{false};    // the destructor has begun: timer callbacks do nothing
  std::string mKeyedPatchNumber;        // under the instance mutex
  bool mRestoreFromEditor = false;      // SetParameterFromGUI of 52 in progress; instance mutex
  // Touch countdowns by parameter identifier (0: no open edit gesture); under the instance mutex.
  std::array<int, 256> mTouchTimers{};
  // Audio thread scratch, sized to the block size outside the audio thread.
  std::array<std::unique_ptr<float[]>, 2> mScratch;
  int mScratchSize = 0;

  BitmapOverlayDialogChecked* mFirstUseDialog = nullptr;  // owned by the editor once attached
  std::unique_ptr<BitmapOverlayDialogChecked> mUnattachedDialog;

  // After every member that OnParamChange(int, float) touches: it joins the process-wide list of
  // managers, whose broadcasts reach that receiver from other threads.
  Preferences mPreferences;
  // Last, so that they are destroyed first: a timer's destructor waits for a callback in
  // progress, which may still use every other member.
  Timer mStatusTimer;
  Timer mInitialiseTimer;
  Timer mKeyedPatchNumberTimer;
  // Writes the preferences to their store on the UI loop, without the instance mutex: a change of
  // a preference parameter (any host thread, the audio thread too) only starts it.
  Timer mPreferenceWriteTimer;
};
