// Closing instances while their deferred start-up and status tick fire on the UI loop's own
// thread; audio blocks while a preference write waits for the store's file lock; MIDI program
// changes graying a knob out on the audio thread while the editor's thread hit-tests it. Which
// thread gets the instance mutex first varies from run to run; under the sanitizer builds a
// callback that used a member already destroyed, or a race, would be reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "tests/instrument/plugin/plugin_fixture.h"
#include "tests/support/Eventually.h"
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphics.h"

using PlugCloseRaceTest = PlugFixture;

TEST_F(PlugCloseRaceTest, ClosingWhileTheStartUpIsDueLeavesNothingRunning) {
  component::Write(tmp.Path(), "ThrummelStereo");
  std::atomic<bool> stop{false};
  std::thread loopThread([&] {
    while (!stop.load()) loop.RunOnce(1);
  });
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    Thrumplug* p = MakeOnly();
    AEffect* e = p->GetAEffect();
    plug = nullptr;
    effect = nullptr;
    // Due now: the loop thread fires the start-up and the status tick while we close.
    clock->AdvanceNs(600'000'000);
    loop.Wake();
    if (i % 2) std::this_thread::yield();
    CloseEffect(e);
  }
  stop.store(true);
  loop.Wake();
  loopThread.join();
}

namespace {
// The inode of a file, as /proc/locks shows it (after the device).
std::string InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? std::to_string(st.st_ino) : std::string("?");
}

// Someone waits for a flock on the file with this inode (a "->" line of /proc/locks).
bool SomeoneWaitsForLock(const std::string& inode) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") == std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    if (line.find(":" + inode + " ") != std::string::npos) return true;
  }
  return false;
}
}  // namespace

using PlugPreferenceWriteTest = PlugFixture;

// Another process holds the preference store's file lock, so a preference write waits for it.
// A host changes a preference parameter meanwhile: the change takes effect at once, audio blocks
// keep rendering while the write waits (on the UI loop, not under the instance mutex), and the
// file follows once the lock is free.
TEST_F(PlugPreferenceWriteTest, AudioRendersWhileAPreferenceWriteWaitsForTheStoreLock) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the write wait";
  Make();
  Initialise();
  loop.RunOnce(0);  // the start-up's defaults reach the store
  const std::string domainFile = tmp / ("config/" + std::string(PreferenceLocation) + ".prefs");
  auto stored = [&] {
    return PreferenceStore(tmp / "config", PreferenceLocation)
        .CopyData("Always write to Memeory")
        .value_or("");
  };
  ASSERT_EQ(stored(), "0");
  const int other = open((domainFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  const std::string inode = InodeOf(domainFile + ".lock");

  std::atomic<bool> stopLoop{false};
  std::thread uiLoop([&] {
    while (!stopLoop.load()) loop.RunOnce(1);
  });
  std::atomic<bool> changed{false};
  std::thread host([&] {
    SetParam(Thrumplug::kAlwaysWriteToMemory, 1.0f);
    changed = true;
  });
  // The write now waits for the lock (on whichever thread it runs).
  const bool waiting = EventuallyTrue([&] { return SomeoneWaitsForLock(inode); });
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    for (int i = 0; i < 8; ++i) {
      Render(64);
      blocks.fetch_add(1);
    }
  });
  const bool rendered = EventuallyTrue([&] { return blocks.load() == 8; });
  const bool tookEffect = changed.load() && plug->AlwaysWriteToMemory();
  const std::string whileLocked = stored();

  close(other);  // the lock is free: everything goes on
  audio.join();
  host.join();
  EXPECT_TRUE(EventuallyTrue([&] { return stored() == "1"; }));
  stopLoop = true;
  loop.Wake();
  uiLoop.join();

  EXPECT_TRUE(waiting);
  EXPECT_TRUE(rendered);
  EXPECT_TRUE(tookEffect);
  EXPECT_EQ(whileLocked, "0");
}

using LFOSpeedGreyThreadsTest = PlugFixture;

// MIDI program changes gray the LFO speed knob out and back from the audio thread (program 85 runs
// in time with the host, 84 does not) while the editor's thread hit-tests the knob and looks for
// dirty controls: under the thread sanitizer a graying that did more than store would be
// reported. The last program decides.
TEST_F(LFOSpeedGreyThreadsTest, MidiProgramChangesGrayTheKnobWhileTheEditorHitTests) {
  SkipFirstUseDialog();
  Make(WithKnob(Thrumplug::kLFOSpeed));
  Initialise();
  IGraphics* g = plug->GetGUI();
  const int knob = g->GetMouseControlIdx(112, 145);
  ASSERT_EQ(g->GetControl(knob)->mBinding.GetParamIdx(0), Thrumplug::kLFOSpeed);
  auto programChange = [&](uint8_t program) {
    {
      IPlugBase::IMutexLock lock(plug);
      Midi(0xC0, program, 0);
    }
    Render(64);
  };
  std::atomic<bool> running{true};
  std::atomic<int> hitsOnKnob{0};
  std::thread editor([&] {
    IRECT dirty;
    while (running.load()) {
      const int idx = g->GetMouseControlIdx(112, 145);
      if (idx == knob) hitsOnKnob.fetch_add(1);
      g->IsDirty(&dirty);
    }
  });
  std::thread audio([&] {
    for (int i = 0; i < 400; ++i) programChange(i % 2 ? 85 : 84);
    running.store(false);
  });
  audio.join();
  editor.join();
  EXPECT_NE(g->GetMouseControlIdx(112, 145), knob);  // last on 85
  programChange(84);
  EXPECT_EQ(g->GetMouseControlIdx(112, 145), knob);
}
