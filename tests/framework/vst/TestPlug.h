#pragma once
// A small plug-in built on the framework's VST wrapper, used to drive the wrapper end to end (as a
// plug-in file loaded with dlopen) and in process. It renders something that shows what reached
// it: output channel c carries (c + 1) * the plain value of "Gain", plus the last note number
// played / 127 on the second channel. Its hooks count their calls for the tests.
#include <string>
#include <vector>

#include "wdl/IPlug/IPlugVST.h"

struct TestPlugConfig {
  const char* channelIO = "0-2+0";
  const char* category = "Instrument";
  bool doesMidi = true;
  bool chunks = true;
  int presets = 3;
  int uniqueID = 0x54705631;  // 'TpV1'
  int version = 0x0203;
  const char* effectName = "Test Plug";
  const char* productName = "Test Plug Product";
  const char* mfrName = "Thrummel Tests";
  bool editor = false;  // a small X11 editor (kEditorWidth x kEditorHeight)
};

class TestPlug : public IPlugVST {
 public:
  enum EParams {
    kGain = 0,    // double 0..1, step 0.01, automatable, label "x"
    kMode = 1,    // enum "Saw" / "Square" / "Noise", automatable
    kHidden = 2,  // bool, not automatable
    kNumParams = 3
  };
  // The editor: a dark blue panel titled "Test Plug", a gain bar in {20, 60, 280, 90} (track
  // grey, the value's share orange; dragging sideways sets it) and the mode's name in
  // {20, 120, 140, 150} (a click offers the modes in a menu).
  static constexpr int kEditorWidth = 300, kEditorHeight = 200;

  TestPlug(IPlugInstanceInfo info, const TestPlugConfig& config = TestPlugConfig());

  using IPlugBase::ProcessDoubleReplacing;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessMidiMsg(IMidiMsg* msg) override;
  int UnserializeState(ByteChunk* chunk, int startPos, bool withParams) override;
  bool MidiNoteName(int noteNumber, char* name) override;
  void Reset() override;
  void OnParamChange(int paramIdx) override;
  void OnActivate(bool active) override;
  void OnIdle() override { ++mIdles; }
  void ModifyCurrentPreset(const char* name = nullptr) override {
    ++mModifyCalls;
    IPlugVST::ModifyCurrentPreset(name);
  }
  void OnGUIOpen() override { ++mGUIOpens; }
  void OnGUIClose() override { ++mGUICloses; }
  // The instance mutex, for tests that check who holds it.
  bool TryLockFromOtherThread();

  // What reached the hooks.
  std::vector<int> mUnserializeStarts;
  std::vector<IMidiMsg> mMidiIn;
  std::vector<int> mParamChanges;
  int mResets = 0;
  int mIdles = 0;
  int mModifyCalls = 0;
  int mGUIOpens = 0, mGUICloses = 0;
  int mActivations = 0, mDeactivations = 0;
  int mLastNote = 0;
  int mProcessCalls = 0;
  bool mMutexHeldInProcess = false;  // another thread could not take the instance mutex
  bool mCheckMutexInProcess = false;
  bool mThrowInProcess = false;
  bool mThrowInReset = false;
  bool mRefuseState = false;  // UnserializeState answers -1
};
