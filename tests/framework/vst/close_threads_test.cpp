// effClose while other host threads are inside the effect record's entries: a call admitted
// before it finishes on the living object before the object is deleted, and a call that arrives
// once closing has begun is refused at once. (Run under TSan and ASan.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/FakeHost.h"
#include "framework/vst/TestPlug.h"
#include "tests/support/Eventually.h"
#include "tests/support/graphics_fakes.h"

namespace {
IPlugInstanceInfo Info() {
  IPlugInstanceInfo info;
  info.mVSTHostCallback = &FakeHost::Callback;
  return info;
}

// Process-wide, so that nothing is read from the object once it may be gone.
std::atomic<bool> gDestroyed{false};
std::atomic<bool> gRanOnDestroyed{false};
std::atomic<bool> gHolding{false};
std::atomic<bool> gRelease{false};
std::atomic<int> gGainChanges{0};

// A plug-in whose "Hidden" parameter change holds the instance mutex until released, and whose
// every parameter change notes whether the object was already destroyed.
class ClosingPlug : public TestPlug {
 public:
  ClosingPlug() : TestPlug(Info()) {}
  ~ClosingPlug() override { gDestroyed.store(true); }
  void OnParamChange(int idx) override {
    if (gDestroyed.load()) gRanOnDestroyed.store(true);
    if (idx == kHidden) {
      gHolding.store(true);
      while (!gRelease.load()) std::this_thread::yield();
    }
    if (idx == kGain) gGainChanges.fetch_add(1);
    TestPlug::OnParamChange(idx);
  }
};

void ResetFlags() {
  gDestroyed = false;
  gRanOnDestroyed = false;
  gHolding = false;
  gRelease = false;
  gGainChanges = 0;
}
}  // namespace

// An editor whose first window close (the host's effEditClose, which runs without the instance
// mutex) waits until released and then notes whether its plug-in was destroyed meanwhile.
std::atomic<int> gCloseWindows{0};
class SlowClosingEditor : public TestEditor {
 public:
  explicit SlowClosingEditor(IPlugBase* plug) : TestEditor(plug, 64, 64) {}
  void CloseWindow() override {
    if (gCloseWindows.fetch_add(1) != 0) return;
    gHolding.store(true);
    while (!gRelease.load()) std::this_thread::yield();
    if (gDestroyed.load()) gRanOnDestroyed.store(true);
  }
};

// effClose arrives while an admitted call is still running (an editor close waiting for its
// window): the object goes only after that call has left.
TEST(VSTClose, TheObjectGoesOnlyAfterEveryAdmittedCallHasLeft) {
  FakeHost host;
  ResetFlags();
  gCloseWindows = 0;
  auto* plug = new ClosingPlug;
  plug->AttachGraphics(new SlowClosingEditor(plug));
  AEffect* e = plug->GetAEffect();
  std::thread editorClose([e] { e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f); });
  ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
  std::atomic<bool> closed{false};
  std::thread closer([e, &closed] {
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    closed = true;
  });
  // The close has taken its own editor's window away and now waits for the editor close (or,
  // were it not to wait, has deleted the object).
  ASSERT_TRUE(EventuallyTrue(
      [plug] { return gDestroyed.load() || (gCloseWindows.load() >= 2 && plug->EntriesForTesting() == 2); }));
  EXPECT_FALSE(closed.load());
  gRelease = true;
  editorClose.join();
  closer.join();
  EXPECT_FALSE(gRanOnDestroyed.load());
  EXPECT_TRUE(gDestroyed.load());
}

// Once effClose has begun (here: it waits for the mutex a holder keeps), a further call neither
// waits for the mutex nor runs: it answers at once, and the object goes when the holder leaves.
TEST(VSTClose, ACallArrivingOnceClosingHasBegunIsRefusedAtOnce) {
  FakeHost host;
  ResetFlags();
  auto* plug = new ClosingPlug;
  AEffect* e = plug->GetAEffect();
  plug->GetParam(TestPlug::kGain)->Set(0.5);
  std::thread holder([e] { e->setParameter(e, TestPlug::kHidden, 1.0f); });
  ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
  std::thread closer([e] { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); });
  ASSERT_TRUE(EventuallyTrue([plug] { return plug->ClosingForTesting(); }));
  std::atomic<bool> answered{false};
  float got = -1.0f;
  std::thread late([&] {
    e->setParameter(e, TestPlug::kGain, 0.75f);
    got = e->getParameter(e, TestPlug::kGain);
    answered = true;
  });
  const bool refusedAtOnce = EventuallyTrue([&] { return answered.load(); });
  gRelease = true;
  late.join();
  holder.join();
  closer.join();
  EXPECT_TRUE(refusedAtOnce);
  EXPECT_EQ(got, 0.0f);
  EXPECT_EQ(gGainChanges.load(), 0);
  EXPECT_FALSE(gRanOnDestroyed.load());
  EXPECT_TRUE(gDestroyed.load());
}
