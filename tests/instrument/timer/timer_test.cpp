// The instrument's timer: intervals of the instrument's timers driven by a manual clock, restart,
// stop, callbacks that restart or stop their own timer, other threads, and destruction.

#include "instrument/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/Eventually.h"

namespace {

// Owner of a timer as the instrument's callbacks see it: counts its firings and records the
// clock time of each.
struct Owner {
  explicit Owner(ManualUILoopClock* c) : clock(c) {}
  ManualUILoopClock* clock;
  std::vector<int64_t> firedAtMs;
  Timer* timer = nullptr;
  bool endFromCallback = false;
  bool beginFromCallback = false;
  bool deleteFromCallback = false;
  std::unique_ptr<Timer> owned;
};

void OwnerCallback(void* data) {
  auto* owner = static_cast<Owner*>(data);
  if (!owner) return;  // like every instrument callback: nothing for null data
  owner->firedAtMs.push_back(owner->clock->NowNs() / 1'000'000);
  if (owner->endFromCallback) owner->timer->End();
  if (owner->beginFromCallback) owner->timer->Begin();
  if (owner->deleteFromCallback) owner->owned.reset();
}

class TimerOnManualLoop : public ::testing::Test {
 protected:
  // Moves the clock to an absolute time and lets the loop handle what is due.
  void At(int64_t ms) {
    clock->AdvanceNs(ms * 1'000'000 - clock->NowNs());
    loop.RunOnce(0);
  }
  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};
  Owner owner{clock.get()};
};

struct Case {
  const char* what;
  float interval;
  bool repeat;
  std::vector<int64_t> visitMs;    // clock times at which the loop runs, in order
  std::vector<int64_t> firedAtMs;  // expected firings (clock time of each)
};

TEST_F(TimerOnManualLoop, FiresAtExactlyTheIntervalOnceOrEveryInterval) {
  const Case cases[] = {
      {"status refresh, 10 ms repeating", 0.01f, true, {9, 10, 19, 20, 30}, {10, 20, 30}},
      {"missed periods are skipped, phase kept", 0.01f, true, {35, 39, 40, 1000}, {35, 40, 1000}},
      {"start-up, 0.5 s once", 0.5f, false, {499, 500, 1000, 5000}, {500}},
      {"keypad, 2 s once", 2.0f, false, {1999, 2000, 4000}, {2000}},
      {"program button, 0.5 s once", 0.5f, false, {250, 500, 750, 1000}, {500}},
      {"interval 0 once", 0.0f, false, {0, 1, 2}, {0}},
      {"repeating with interval 0 fires once", 0.0f, true, {0, 1, 2}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto localClock = std::make_shared<ManualUILoopClock>();
    UILoop localLoop(localClock);
    Owner local{localClock.get()};
    Timer timer(c.interval, c.repeat, &OwnerCallback, &local, localLoop);
    local.timer = &timer;
    EXPECT_EQ(timer.Interval(), c.interval);
    EXPECT_EQ(timer.Repeats(), c.repeat);
    EXPECT_EQ(timer.UserData(), &local);
    timer.Begin();
    for (int64_t ms : c.visitMs) {
      localClock->AdvanceNs(ms * 1'000'000 - localClock->NowNs());
      localLoop.RunOnce(0);
    }
    EXPECT_EQ(local.firedAtMs, c.firedAtMs);
    EXPECT_EQ(timer.IsRunning(), c.repeat && c.interval > 0.0f);
  }
}

TEST_F(TimerOnManualLoop, BeginOnARunningTimerRestartsTheFullInterval) {
  Timer keypad(2.0f, false, &OwnerCallback, &owner, loop);
  keypad.Begin();  // first digit at 0
  At(1500);
  keypad.Begin();  // next digit at 1.5 s
  At(2000);
  At(3499);
  EXPECT_TRUE(owner.firedAtMs.empty());
  At(3500);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{3500}));

  // An expired one-shot timer starts again too.
  keypad.Begin();
  At(5499);
  At(5500);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{3500, 5500}));
}

TEST_F(TimerOnManualLoop, EndStopsAndDoesNothingOnIdleOrExpiredTimers) {
  Timer never(0.5f, false, &OwnerCallback, &owner, loop);
  never.End();  // never started
  EXPECT_FALSE(never.IsRunning());

  Timer status(0.01f, true, &OwnerCallback, &owner, loop);
  status.Begin();
  At(10);
  At(20);
  status.End();
  EXPECT_FALSE(status.IsRunning());
  At(30);
  At(1000);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{10, 20}));

  Timer once(0.5f, false, &OwnerCallback, &owner, loop);
  once.Begin();  // at 1000
  At(1500);
  EXPECT_FALSE(once.IsRunning());
  once.End();  // expired: nothing
  At(3000);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{10, 20, 1500}));
}

TEST_F(TimerOnManualLoop, ACallbackMayEndOrRestartOrDestroyItsOwnTimer) {
  {
    Owner o{clock.get()};
    Timer t(0.01f, true, &OwnerCallback, &o, loop);
    o.timer = &t;
    o.endFromCallback = true;
    t.Begin();
    At(10);
    At(20);
    At(30);
    EXPECT_EQ(o.firedAtMs, (std::vector<int64_t>{10}));
  }
  {
    // The program button: a one-shot timer that its callback starts again while held.
    Owner o{clock.get()};
    Timer t(0.5f, false, &OwnerCallback, &o, loop);
    o.timer = &t;
    o.beginFromCallback = true;
    t.Begin();  // at 30
    At(530);
    At(1030);
    At(1530);
    o.beginFromCallback = false;
    At(2030);
    At(2530);
    EXPECT_EQ(o.firedAtMs, (std::vector<int64_t>{530, 1030, 1530, 2030}));
    EXPECT_FALSE(t.IsRunning());
  }
  {
    Owner o{clock.get()};
    o.owned = std::make_unique<Timer>(0.01f, true, &OwnerCallback, &o, loop);
    o.timer = o.owned.get();
    o.deleteFromCallback = true;
    o.timer->Begin();  // at 2530
    At(2540);
    EXPECT_EQ(o.owned, nullptr);
    At(2550);
    At(2560);
    EXPECT_EQ(o.firedAtMs, (std::vector<int64_t>{2540}));
  }
}

struct Seen {
  static void Callback(void* data) { last = data, ++calls; }
  static inline void* last = reinterpret_cast<void*>(1);
  static inline int calls = 0;
};

TEST_F(TimerOnManualLoop, UserDataIsPassedThroughUntouchedNullIncluded) {
  Timer nullData(0.01f, false, &Seen::Callback, nullptr, loop);
  nullData.Begin();
  At(10);
  EXPECT_EQ(Seen::calls, 1);
  EXPECT_EQ(Seen::last, nullptr);

  Timer noCallback(0.01f, false, nullptr, &owner, loop);
  noCallback.Begin();
  At(20);  // a timer without a callback fires into nothing
  EXPECT_TRUE(owner.firedAtMs.empty());
}

TEST_F(TimerOnManualLoop, BeginAndEndFromOtherThreadsUseTheClockOfTheCall) {
  Timer t(0.5f, false, &OwnerCallback, &owner, loop);
  At(100);
  std::thread([&] { t.Begin(); }).join();  // e.g. the audio thread
  At(599);
  EXPECT_TRUE(owner.firedAtMs.empty());
  At(600);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{600}));

  t.Begin();  // at 600
  std::thread([&] { t.End(); }).join();
  At(2000);
  EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{600}));
}

// ---- on the real process loop ----

struct LiveOwner {
  std::atomic<int> fired{0};
  std::atomic<bool> destroyed{false};
  std::atomic<int> afterDestruction{0};
};

void LiveCallback(void* data) {
  auto* o = static_cast<LiveOwner*>(data);
  if (!o) return;
  if (o->destroyed) ++o->afterDestruction;
  ++o->fired;
}

TEST(TimerOnProcessLoop, DestroyingARunningTimerStopsItForGood) {
  ASSERT_EQ(UILoop::ProcessLoopUsers(), 0);
  LiveOwner owner;
  {
    auto timer = std::make_unique<Timer>(0.001f, true, &LiveCallback, &owner);
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);  // a timer keeps the loop alive
    timer->Begin();
    ASSERT_TRUE(EventuallyTrue([&] { return owner.fired.load() >= 3; }));
    timer.reset();
    owner.destroyed = true;
  }
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
  EXPECT_EQ(owner.afterDestruction.load(), 0);
}

TEST(TimerOnProcessLoop, TheDestructorWaitsForACallbackRunningOnTheLoop) {
  struct Blocking {
    std::atomic<bool> entered{false}, release{false};
    std::atomic<int> sequence{0};
    int callbackDone = 0, destructorDone = 0;
    static void Callback(void* data) {
      auto* b = static_cast<Blocking*>(data);
      b->entered = true;
      while (!b->release) std::this_thread::yield();
      b->callbackDone = ++b->sequence;
    }
  } b;
  UILoopReference keepLoop;  // so the timer's destruction is not the last release
  auto timer = std::make_unique<Timer>(0.0f, false, &Blocking::Callback, &b);
  timer->Begin();
  ASSERT_TRUE(EventuallyTrue([&] { return b.entered.load(); }));
  std::thread destroyer([&] {
    timer.reset();
    b.destructorDone = ++b.sequence;
  });
  b.release = true;
  destroyer.join();
  EXPECT_EQ(b.callbackDone, 1);
  EXPECT_EQ(b.destructorDone, 2);
}

TEST(TimerOnProcessLoop, BeginAndEndRaceTheLoopWithoutLosingTheLastWord) {
  LiveOwner owner;
  Timer timer(0.0001f, true, &LiveCallback, &owner);
  std::thread audio([&] {
    for (int i = 0; i < 20000; ++i) {
      timer.Begin();
      if (i % 3 == 0) timer.End();
    }
    timer.End();
  });
  audio.join();
  EXPECT_FALSE(timer.IsRunning());
  // After End and a pass of the loop nothing fires any more.
  UILoopReference ref;
  ASSERT_TRUE(ref.Loop().RunSync([] {}));
  const int settled = owner.fired.load();
  ASSERT_TRUE(ref.Loop().RunSync([] {}));
  EXPECT_EQ(owner.fired.load(), settled);
}

}  // namespace

namespace {

// The seam for tests of the timers' owners: with a test loop standing in for the process loop,
// timers built the ordinary way fire when the test dispatches that loop.
TEST(TimerOnTestLoop, OrdinaryTimersFireOnAStandInProcessLoop) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop loop(clock);
  UILoop::SetProcessLoopForTesting(&loop);
  {
    Owner owner(clock.get());
    Timer startUp(0.5f, false, &OwnerCallback, &owner);
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);
    EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
    startUp.Begin();
    clock->AdvanceSeconds(0.5);
    loop.RunOnce(0);
    EXPECT_EQ(owner.firedAtMs, (std::vector<int64_t>{500}));
  }
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  UILoop::SetProcessLoopForTesting(nullptr);
}

}  // namespace
