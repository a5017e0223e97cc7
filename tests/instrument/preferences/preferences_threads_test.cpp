// Preferences across threads: broadcasts from two threads while instances come and go and the
// audio thread reads a preference. Run under TSan.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "instrument/Preferences.h"
#include "tests/support/TempFolder.h"

namespace {

class CountingReceiver : public PreferenceReceiver {
 public:
  void OnParamChange(int id, float value) override {
    if (!CCPreferenceManager::GlobalListLockedByThisThread()) ++unlocked;
    if (id == 55) ++calls55;
    if (id == 56) ++calls56;
    if (value != 0.0f && value != 1.0f) ++strange;
  }
  std::atomic<int> calls55{0}, calls56{0}, unlocked{0}, strange{0};
};

struct Instance {
  explicit Instance(std::shared_ptr<PreferenceStore> store)
      : prefs(PreferenceLocation, engine, std::move(store)) {}
  CountingReceiver engine;
  Preferences prefs;
};

TEST(PreferencesThreads, BroadcastsWhileInstancesComeAndGoAndTheAudioThreadReads) {
  TempFolder folder;
  auto store = std::make_shared<PreferenceStore>(folder.Path(), PreferenceLocation);
  Instance a(store), b(store);
  a.prefs.CreatePrefs();
  b.prefs.CreatePrefs();
  for (Instance* i : {&a, &b}) {
    i->engine.calls55 = 0;
    i->engine.calls56 = 0;
    i->engine.unlocked = 0;
  }

  constexpr int kChanges = 300;
  std::mutex instanceMutexOfA;  // an editor change arrives under its instance mutex
  std::atomic<bool> editorsDone{false};
  std::atomic<int> badReads{0};
  std::atomic<long> reads{0};

  std::thread editorA([&] {
    for (int i = 0; i < kChanges; ++i) {
      std::lock_guard<std::mutex> hold(instanceMutexOfA);
      a.prefs.SetValue(Preferences::kAlwaysWriteToMemory, i & 1, i % 50 == 0);
    }
  });
  std::thread editorB([&] {
    for (int i = 0; i < kChanges; ++i) b.prefs.SetValue(Preferences::kPotControl, i & 1, false);
  });
  std::thread host([&] {
    // Instances created and closed meanwhile (without their start-up, which would broadcast
    // the stored values too).
    for (int i = 0; i < 200; ++i) Instance passing(store);
  });
  std::thread audio([&] {
    while (!editorsDone) {
      const int v = b.prefs.GetIntValue(Preferences::kAlwaysWriteToMemory);
      if (v != 0 && v != 1) ++badReads;
      ++reads;
    }
  });
  editorA.join();
  editorB.join();
  editorsDone = true;
  host.join();
  audio.join();

  EXPECT_EQ(badReads.load(), 0);
  for (Instance* i : {&a, &b}) {
    EXPECT_EQ(i->engine.calls56.load(), kChanges);
    EXPECT_EQ(i->engine.calls55.load(), kChanges);
    EXPECT_EQ(i->engine.unlocked.load(), 0);
    EXPECT_EQ(i->engine.strange.load(), 0);
    EXPECT_EQ(i->prefs.GetIntValue(56), 1);  // the last change, 299 & 1
    EXPECT_EQ(i->prefs.GetIntValue(55), 1);
  }
  EXPECT_EQ(PreferenceStore(folder.Path(), PreferenceLocation).CopyData("Always write to Memeory"),
            "0");  // last stored at i = 250
}

}  // namespace
