// effClose while other host threads are inside the effect record's entries: a call admitted
// before it finishes on the living object before the object is deleted, and a call that arrives
// once closing has begun is refused at once. (Run under TSan and ASan.)
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "framework/vst/ClosingPlug.h"
#include "tests/support/Eventually.h"

using namespace closing;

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
  // The close has begun and waits for the editor close (or, were it not to wait, has deleted the
  // object); it leaves the editor alone until then.
  ASSERT_TRUE(EventuallyTrue(
      [plug] { return gDestroyed.load() || (plug->ClosingForTesting() && plug->EntriesForTesting() == 2); }));
  EXPECT_FALSE(closed.load());
  EXPECT_EQ(gCloseWindows.load(), 1);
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

// --- each step of an entry pass against effClose ---------------------------------------------

namespace {
VstIntPtr QuietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// One kind of host call and what it gives when it runs (gain 0.5: outputs 0.5 and 1.0) and when
// it is refused (its fallback). The call goes through the host's copy of the record's entry
// points, taken while the instance lived: the record itself goes with the instance.
struct EntryCase {
  const char* name;
  std::string (*call)(AEffect* e, const AEffect& entry);
  const char* admitted;
  const char* refused;
};

const EntryCase kEntries[] = {
    {"dispatcher",
     [](AEffect* e, const AEffect& entry) {
       return std::to_string(entry.dispatcher(e, effGetVendorVersion, 0, 0, nullptr, 0));
     },
     "2300", "0"},
    {"getParameter",
     [](AEffect* e, const AEffect& entry) { return Text(entry.getParameter(e, TestPlug::kGain)); }, "0.5",
     "0"},
    {"setParameter",
     [](AEffect* e, const AEffect& entry) {
       entry.setParameter(e, TestPlug::kGain, 0.5f);  // the gain it has: the outputs stay as they are
       return "changes " + std::to_string(gGainChanges.load());
     },
     "changes 1", "changes 0"},
    {"processReplacing",
     [](AEffect* e, const AEffect& entry) { return Process<float>(e, entry.processReplacing); }, "0.5 1",
     "0.25 0.25"},
    {"process", [](AEffect* e, const AEffect& entry) { return Process<float>(e, entry.process); },
     "0.75 1.25", "0.25 0.25"},
    {"processDoubleReplacing",
     [](AEffect* e, const AEffect& entry) { return Process<double>(e, entry.processDoubleReplacing); },
     "0.5 1", "0.25 0.25"},
    {"effEditOpen",
     [](AEffect* e, const AEffect& entry) {
       return std::to_string(entry.dispatcher(e, effEditOpen, 0, 0, nullptr, 0));
     },
     "1", "0"},
};

int Closes(const std::vector<std::string>& log) {
  int n = 0;
  for (const std::string& s : log) n += s == "close";
  return n;
}

// A host thread is held at `step` of its call while another closes the plug-in; then it goes on.
// A call held before counting itself in is refused once effClose has returned (and touches no
// freed memory); one held later keeps the object alive until it has left, and effClose leaves
// the editor alone until then.
void HoldAtStepWhileClosing(IPlugVST::EntryStep step) {
  const bool countedIn = step != IPlugVST::EntryStep::kBeforeCountIn;
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.name);
    HookScope hooks;
    gHoldStep = step;
    auto* plug = new ClosingPlug(&QuietHost);
    plug->AttachGraphics(new LoggingEditor(plug));
    AEffect* e = plug->GetAEffect();
    const AEffect entry = *e;
    std::string outcome;
    std::thread caller([&] {
      tHeldThread = true;
      outcome = c.call(e, entry);
    });
    ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
    std::thread closer([e] { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); });
    if (countedIn) {
      ASSERT_TRUE(EventuallyTrue([] { return gCloseWaiting.load(); }));
      EXPECT_FALSE(gDestroyed.load());
      EXPECT_EQ(Closes(EditorLog()), 0);
    } else {
      // effClose does not wait for a call that has not counted itself in.
      closer.join();
      EXPECT_TRUE(gDestroyed.load());
    }
    gRelease = true;
    caller.join();
    if (closer.joinable()) closer.join();
    EXPECT_EQ(outcome, countedIn ? c.admitted : c.refused);
    EXPECT_TRUE(gDestroyed.load());
    EXPECT_FALSE(gRanOnDestroyed.load());
    const bool opened = countedIn && std::string(c.name) == "effEditOpen";
    EXPECT_EQ(EditorLog(), opened ? std::vector<std::string>({"open", "close", "gone"})
                                  : std::vector<std::string>({"close", "gone"}));
  }
}
}  // namespace

TEST(VSTCloseSteps, ACallHeldBeforeCountingInIsRefusedOnceEffCloseHasReturned) {
  HoldAtStepWhileClosing(IPlugVST::EntryStep::kBeforeCountIn);
}

TEST(VSTCloseSteps, ACallHeldJustAfterCountingInRunsBeforeTheObjectGoes) {
  HoldAtStepWhileClosing(IPlugVST::EntryStep::kCountedIn);
}

TEST(VSTCloseSteps, ACallHeldBeforeLeavingKeepsTheObjectUntilItHasLeft) {
  HoldAtStepWhileClosing(IPlugVST::EntryStep::kBeforeLeave);
}

// While effClose waits for an admitted call, every kind of call is refused at once with its
// fallback, effEditOpen included (the editor is never opened).
TEST(VSTCloseSteps, EveryEntryIsRefusedWhileEffCloseWaits) {
  HookScope hooks;
  gHoldStep = IPlugVST::EntryStep::kCountedIn;
  auto* plug = new ClosingPlug(&QuietHost);
  plug->AttachGraphics(new LoggingEditor(plug));
  AEffect* e = plug->GetAEffect();
  float held = -1.0f;
  std::thread holder([&] {
    tHeldThread = true;
    held = e->getParameter(e, TestPlug::kGain);
  });
  ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
  std::thread closer([e] { e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f); });
  ASSERT_TRUE(EventuallyTrue([] { return gCloseWaiting.load(); }));
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(e, *e), c.refused);
  }
  EXPECT_FALSE(gDestroyed.load());
  gRelease = true;
  holder.join();
  closer.join();
  EXPECT_EQ(held, 0.5f);
  EXPECT_TRUE(gDestroyed.load());
  EXPECT_EQ(EditorLog(), std::vector<std::string>({"close", "gone"}));
}

// Free-running: host threads call every kind of entry until effClose has returned on another
// thread. Each call answers either as admitted or with its fallback, nothing runs on a destroyed
// object, and effClose returns only once the object is gone. (ASan and TSan read the rest.)
TEST(VSTCloseSteps, CallsRacingEffCloseAnswerAsAdmittedOrRefused) {
  constexpr int kRounds = 50;
  constexpr int kCallers = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ResetFlags();
    gRelease = true;
    auto* plug = new ClosingPlug(&QuietHost);
    plug->AttachGraphics(new LoggingEditor(plug));
    AEffect* e = plug->GetAEffect();
    const AEffect entry = *e;
    std::atomic<bool> closed{false};
    std::atomic<int> started{0};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t)
      callers.emplace_back([&, t] {
        for (int i = t; !closed.load(); ++i) {
          const EntryCase& c = kEntries[i % std::size(kEntries)];
          const std::string outcome = c.call(e, entry);
          // setParameter's answer counts every caller's changes.
          if (std::string(c.name) != "setParameter" && outcome != c.admitted && outcome != c.refused)
            unexpected.fetch_add(1);
          if (i == t) started.fetch_add(1);
        }
      });
    ASSERT_TRUE(EventuallyTrue([&] { return started.load() == kCallers; }));
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(gDestroyed.load());
    closed = true;
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_FALSE(gRanOnDestroyed.load());
  }
}
