#pragma once
// What the effClose tests share: a plug-in whose hooks note in process-wide flags (readable once
// the object may be gone) what ran and whether the object was already destroyed, an editor that
// logs its window calls, and an entry hook that holds one marked host thread at one step of its
// entry pass until released.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/vst/TestPlug.h"
#include "tests/support/FakeHost.h"
#include "tests/support/graphics_fakes.h"

namespace closing {
inline std::atomic<bool> gDestroyed{false};
inline std::atomic<bool> gRanOnDestroyed{false};
inline std::atomic<bool> gHolding{false};
inline std::atomic<bool> gRelease{false};
inline std::atomic<int> gGainChanges{0};
inline std::atomic<int> gParamChanges{0};

// The editor's window calls and its end, in order, from every thread.
inline std::mutex gEditorLogMutex;
inline std::vector<std::string> gEditorLog;

inline void LogEditor(const std::string& what) {
  std::lock_guard<std::mutex> lock(gEditorLogMutex);
  gEditorLog.push_back(what);
}

inline std::vector<std::string> EditorLog() {
  std::lock_guard<std::mutex> lock(gEditorLogMutex);
  return gEditorLog;
}

inline IPlugInstanceInfo Info(audioMasterCallback callback = &FakeHost::Callback) {
  IPlugInstanceInfo info;
  info.mVSTHostCallback = callback;
  return info;
}

// A plug-in whose "Hidden" parameter change holds the instance mutex until released, and whose
// every parameter change notes whether the object was already destroyed.
class ClosingPlug : public TestPlug {
 public:
  explicit ClosingPlug(audioMasterCallback callback = &FakeHost::Callback) : TestPlug(Info(callback)) {}
  ~ClosingPlug() override { gDestroyed.store(true); }
  void OnParamChange(int idx) override {
    if (gDestroyed.load()) gRanOnDestroyed.store(true);
    if (idx == kHidden) {
      gHolding.store(true);
      while (!gRelease.load()) std::this_thread::yield();
    }
    if (idx == kGain) gGainChanges.fetch_add(1);
    gParamChanges.fetch_add(1);
    TestPlug::OnParamChange(idx);
  }
  // Tells the host, as an editor opening may: a callback from inside effEditOpen.
  void OnGUIOpen() override {
    if (gDestroyed.load()) gRanOnDestroyed.store(true);
    TestPlug::OnGUIOpen();
    InformHostOfProgramChange();
  }
};

// An editor that opens a (pretend) window and logs "open", "close" and, from its destructor,
// "gone".
class LoggingEditor : public TestEditor {
 public:
  explicit LoggingEditor(IPlugBase* plug) : TestEditor(plug, 64, 64) {}
  ~LoggingEditor() override { LogEditor("gone"); }
  using TestEditor::OpenWindow;
  void* OpenWindow(void*) override {
    LogEditor("open");
    return this;
  }
  void CloseWindow() override { LogEditor("close"); }
};

// The entry hook: holds the first pass of the thread marked with tHeldThread that reaches
// gHoldStep, until gRelease; notes in gCloseWaiting that a closing thread is about to wait.
inline thread_local bool tHeldThread = false;
inline std::atomic<IPlugVST::EntryStep> gHoldStep{IPlugVST::EntryStep::kBeforeCountIn};
inline std::atomic<bool> gHeldOnce{false};
inline std::atomic<bool> gCloseWaiting{false};

inline void HoldingHook(IPlugVST::EntryStep step, const AEffect*) {
  if (step == IPlugVST::EntryStep::kCloseWaiting) gCloseWaiting.store(true);
  if (!tHeldThread || step != gHoldStep.load() || gHeldOnce.exchange(true)) return;
  gHolding.store(true);
  while (!gRelease.load()) std::this_thread::yield();
}

// A number as the tests write it ("%g").
inline std::string Text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

// One block of 16 frames through a process entry, into buffers that hold 0.25 before the call:
// the first frame of both output channels, or "frames differ" when a channel's frames are not
// all alike.
template <typename Sample, typename Entry>
std::string Process(AEffect* e, Entry entry) {
  constexpr int kFrames = 16;
  constexpr Sample kUntouched = 0.25;
  std::vector<Sample> l(kFrames, kUntouched), r(kFrames, kUntouched);
  Sample* outs[2] = {l.data(), r.data()};
  entry(e, nullptr, outs, kFrames);
  for (int i = 1; i < kFrames; ++i)
    if (l[i] != l[0] || r[i] != r[0]) return "frames differ";
  return Text(l[0]) + " " + Text(r[0]);
}

inline void ResetFlags() {
  gDestroyed = false;
  gRanOnDestroyed = false;
  gHolding = false;
  gRelease = false;
  gGainChanges = 0;
  gParamChanges = 0;
  gHeldOnce = false;
  gCloseWaiting = false;
  std::lock_guard<std::mutex> lock(gEditorLogMutex);
  gEditorLog.clear();
}

// Installs the holding hook for one test.
class HookScope {
 public:
  HookScope() {
    ResetFlags();
    IPlugVST::SetEntryHookForTesting(&HoldingHook);
  }
  ~HookScope() { IPlugVST::SetEntryHookForTesting(nullptr); }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};
}  // namespace closing
