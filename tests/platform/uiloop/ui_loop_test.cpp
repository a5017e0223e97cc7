// The UI loop: dispatch order, posts, descriptor watches, timers at loop level, and the
// process-wide loop thread with its reference count.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/UILoop.h"
#include "tests/support/Eventually.h"

namespace {

// The loop has no thread here: work runs on the thread that calls RunOnce, and time moves only
// through AdvanceNs, so the results do not depend on scheduling.
class ManualLoop : public ::testing::Test {
 protected:
  // Declared before the loop, because members are initialised in this order and the loop is built
  // from the clock.
  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};
};

// ---- posts ----

TEST_F(ManualLoop, PostsRunInOrderOnTheDispatchingThreadOnly) {
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 1; i <= 3; ++i)
    loop.Post([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  EXPECT_TRUE(order.empty());  // nothing runs until the loop is dispatched
  std::thread dispatcher([&] { loop.RunOnce(0); });
  // The id is taken before join, since a joined thread object no longer has one.
  const auto dispatcherId = dispatcher.get_id();
  dispatcher.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(threads.size(), 3u);
  for (const auto& id : threads) EXPECT_EQ(id, dispatcherId);
}

TEST_F(ManualLoop, PostWhileHoldingALockTheJobNeedsDoesNotWait) {
  std::mutex instance;
  int ran = 0;
  {
    std::lock_guard<std::mutex> hold(instance);
    // If Post ran the job itself, the job would try to lock a mutex that this thread already
    // holds, and the test would hang.
    loop.Post([&] {
      std::lock_guard<std::mutex> take(instance);
      ++ran;
    });
    EXPECT_EQ(ran, 0);  // Post returned with the job still queued
  }
  loop.RunOnce(0);
  EXPECT_EQ(ran, 1);
}

// The exception must stay within its own job: if it left RunOnce, the second job would not run and
// the test would fail.
TEST_F(ManualLoop, AThrowingCallbackDoesNotStopTheOthers) {
  int ran = 0;
  loop.Post([] { throw std::runtime_error("x"); });
  loop.Post([&] { ++ran; });
  loop.RunOnce(0);
  EXPECT_EQ(ran, 1);
}

// A pass runs only the jobs that were queued when it began, so a job that keeps posting itself
// cannot hold a pass open for ever.
TEST_F(ManualLoop, APostMadeByAPostRunsInTheNextPass) {
  std::vector<int> order;
  loop.Post([&] {
    order.push_back(1);
    loop.Post([&] { order.push_back(2); });
  });
  loop.RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1}));
  loop.RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ManualLoop, AStoppedLoopDropsPostsAndRunSyncAnswersFalse) {
  loop.Stop();
  int ran = 0;
  loop.Post([&] { ++ran; });
  loop.RunOnce(0);
  EXPECT_EQ(ran, 0);
  // Nobody will run the job any more, so RunSync has to give up and say so rather than wait.
  EXPECT_FALSE(loop.RunSync([&] { ++ran; }));
  EXPECT_EQ(ran, 0);
}

// ---- descriptor watches ----

struct Pipe {
  // The value -1 marks an end that is not open. A test that closes an end itself sets it to -1, or
  // the destructor would close a number that may belong to another descriptor by then.
  int read = -1, write = -1;
  Pipe() {
    // Non-blocking ends let a callback read until nothing is left without getting stuck. If the
    // call fails, both ends stay at -1.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

TEST_F(ManualLoop, WatchCallsBackOncePerReadableStateAndStopsAfterUnwatch) {
  Pipe p;
  ASSERT_GE(p.read, 0);
  std::string received;
  // The callback takes the bytes out of the pipe; left there, they would keep the descriptor
  // readable and bring another call in the next pass.
  const auto id = loop.WatchFd(p.read, [&] {
    char buffer[16];
    const ssize_t n = ::read(p.read, buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<size_t>(n));
  });
  loop.RunOnce(0);
  EXPECT_EQ(received, "");  // nothing to read: no call
  ASSERT_EQ(::write(p.write, "ab", 2), 2);
  loop.RunOnce(0);
  EXPECT_EQ(received, "ab");
  loop.UnwatchFd(id);
  ASSERT_EQ(::write(p.write, "c", 1), 1);
  loop.RunOnce(0);
  EXPECT_EQ(received, "ab");
  loop.UnwatchFd(id);  // unknown by now: ignored
}

// A reader that buffers (Xlib) takes everything from the descriptor at once and hands it out
// piece by piece: what it still holds is delivered before the loop sleeps on the descriptor.
TEST_F(ManualLoop, WhatAWatchsReaderStillHoldsIsDeliveredWithoutTheDescriptorBeingReadable) {
  Pipe p;
  ASSERT_GE(p.read, 0);
  std::string buffered, delivered;
  const auto id = loop.WatchFd(
      p.read,
      [&] {
        char bytes[16];
        const ssize_t n = ::read(p.read, bytes, sizeof bytes);
        if (n > 0) buffered.append(bytes, static_cast<size_t>(n));
        if (!buffered.empty()) {  // one piece per call
          delivered.push_back(buffered.front());
          buffered.erase(0, 1);
        }
      },
      [&] { return !buffered.empty(); });
  ASSERT_EQ(::write(p.write, "abc", 3), 3);
  loop.RunOnce(0);
  EXPECT_EQ(delivered, "a");
  // The pipe is empty now; the loop neither waits on it nor leaves the rest behind.
  loop.RunOnce(0);
  EXPECT_EQ(delivered, "ab");
  loop.RunOnce(0);
  EXPECT_EQ(delivered, "abc");
  loop.RunOnce(0);
  EXPECT_EQ(delivered, "abc");
  loop.UnwatchFd(id);
}

TEST_F(ManualLoop, HangUpCountsAsReadableAndAClosedDescriptorIsDropped) {
  Pipe p;
  int calls = 0;
  const auto id = loop.WatchFd(p.read, [&] { ++calls; });
  // Closing the only write end leaves the reader at end of file, with no data to read.
  close(p.write);
  p.write = -1;
  loop.RunOnce(0);
  EXPECT_EQ(calls, 1);  // end of file: the owner must hear of it
  loop.UnwatchFd(id);

  Pipe q;
  const int fd = q.read;
  int closedCalls = 0;
  const auto closedId = loop.WatchFd(fd, [&] { ++closedCalls; });
  close(q.read);
  q.read = -1;
  // The number now refers to nothing open. Several passes show that the loop neither calls back
  // for it nor fails, and the later unwatch is still allowed.
  for (int i = 0; i < 3; ++i) loop.RunOnce(0);
  EXPECT_EQ(closedCalls, 0);
  loop.UnwatchFd(closedId);
}

TEST_F(ManualLoop, AWatchMayUnwatchItselfFromItsCallback) {
  Pipe p;
  int calls = 0;
  // Declared first because the callback captures it by reference. It is assigned in time, since
  // callbacks run only inside RunOnce on this same thread.
  UILoop::WatchId id = 0;
  id = loop.WatchFd(p.read, [&] {
    ++calls;
    loop.UnwatchFd(id);  // must not wait for itself
  });
  ASSERT_EQ(::write(p.write, "x", 1), 1);
  loop.RunOnce(0);
  // The byte was not read, so the pipe is still readable. Only the unwatch keeps this second pass
  // from calling again.
  loop.RunOnce(0);
  EXPECT_EQ(calls, 1);
}

// ---- timers at loop level ----

void Count(void* data) { ++*static_cast<int*>(data); }

TEST_F(ManualLoop, NestedPassesFireOtherTimersButNeverTheRunningOne) {
  int inner = 0;
  // A timer callback is a plain function with one data pointer, so everything it needs travels in
  // this struct.
  struct Outer {
    UILoop* loop;
    ManualUILoopClock* clock;
    int calls = 0;
  } outer{&loop, clock.get()};
  // After the loop come the interval in nanoseconds and whether the timer repeats: this one is due
  // every 10 ms, the outer one once.
  UILoopTimer innerTimer(loop, 10'000'000, true, &Count, &inner);
  UILoopTimer outerTimer(
      loop, 10'000'000, false,
      [](void* data) {
        auto* o = static_cast<Outer*>(data);
        ++o->calls;
        // A modal menu keeps the loop ticking from inside a callback.
        for (int i = 0; i < 3; ++i) {
          o->clock->AdvanceNs(10'000'000);
          o->loop->RunOnce(0);
        }
      },
      &outer);
  innerTimer.Start();
  outerTimer.Start();
  clock->AdvanceNs(10'000'000);
  loop.RunOnce(0);
  EXPECT_EQ(outer.calls, 1);
  EXPECT_EQ(inner, 4);  // once in the outer pass (10 ms) and at 20, 30 and 40 ms inside
}

TEST_F(ManualLoop, ATimerFiresOnlyWhenItsDeadlineIsReached) {
  int fired = 0;
  UILoopTimer timer(loop, 500'000'000, false, &Count, &fired);
  timer.Start();
  EXPECT_TRUE(timer.Armed());
  // This stops one nanosecond short of the 500 ms deadline; the next step lands exactly on it,
  // which is enough to fire. A timer that does not repeat disarms itself when it fires.
  clock->AdvanceNs(499'999'999);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 0);
  clock->AdvanceNs(1);
  loop.RunOnce(0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.Armed());
}

TEST_F(ManualLoop, RunOnceWithNothingToDoReturnsWithoutWaiting) {
  int fired = 0;
  UILoopTimer timer(loop, 2'000'000'000, false, &Count, &fired);
  timer.Start();
  loop.RunOnce(0);  // the manual clock never reaches 2 s by itself
  EXPECT_EQ(fired, 0);
}

// ---- a loop on a thread of its own ----

TEST(UILoopThread, RunSyncWaitsForTheJobAndRunsInlineOnTheLoopThread) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop loop(clock);
  std::thread thread([&] { loop.Run(); });
  std::thread::id ranOn;
  bool inlineRan = false;
  EXPECT_TRUE(loop.RunSync([&] {
    ranOn = std::this_thread::get_id();
    EXPECT_TRUE(loop.OnLoopThread());
    // A job that waited for its own thread would never finish, so the nested call has to run on
    // the spot.
    EXPECT_TRUE(loop.RunSync([&] { inlineRan = true; }));  // no deadlock on itself
  }));
  EXPECT_EQ(ranOn, thread.get_id());
  EXPECT_TRUE(inlineRan);
  EXPECT_FALSE(loop.OnLoopThread());

  // Advancing a manual clock and passing a barrier fires exactly what is due.
  int fired = 0;
  {
    UILoopTimer timer(loop, 10'000'000, true, &Count, &fired);
    timer.Start();
    for (int step = 1; step <= 5; ++step) {
      clock->AdvanceNs(10'000'000);
      // The empty job is a barrier: when RunSync returns, the loop thread has dealt with the timer
      // that the step made due. That also makes it sound to read fired, a plain int, from here.
      ASSERT_TRUE(loop.RunSync([] {}));
      EXPECT_EQ(fired, step);
    }
  }
  // Run returns only after Stop, so the join would hang without it.
  loop.Stop();
  thread.join();
}

TEST(UILoopThread, AWatchedDescriptorWakesASleepingLoop) {
  UILoop loop;
  std::thread thread([&] { loop.Run(); });
  Pipe p;
  // Counts bytes, not calls, because one call may find all three. It is atomic since the loop
  // thread writes it while this thread polls it.
  std::atomic<int> calls{0};
  const auto id = loop.WatchFd(p.read, [&] {
    char c;
    while (::read(p.read, &c, 1) == 1) ++calls;
  });
  ASSERT_EQ(::write(p.write, "xyz", 3), 3);
  EXPECT_TRUE(EventuallyTrue([&] { return calls.load() == 3; }));
  loop.UnwatchFd(id);
  loop.Stop();
  thread.join();
  EXPECT_EQ(calls.load(), 3);
}

TEST(UILoopThread, UnwatchFromAnotherThreadWaitsForARunningCallback) {
  UILoop loop;
  std::thread thread([&] { loop.Run(); });
  Pipe p;
  std::atomic<bool> entered{false}, release{false};
  // Hands out order numbers: the callback takes one as it finishes and the unwatching thread takes
  // one after UnwatchFd returns. An early return would swap the 1 and the 2.
  std::atomic<int> sequence{0};
  int callbackDone = 0, unwatchDone = 0;
  const auto id = loop.WatchFd(p.read, [&] {
    char c;
    while (::read(p.read, &c, 1) == 1) {}
    entered = true;
    while (!release) std::this_thread::yield();
    callbackDone = ++sequence;
  });
  ASSERT_EQ(::write(p.write, "x", 1), 1);
  // Unwatching has to wait until the callback is inside its loop, otherwise the callback might
  // never run and there would be nothing to wait for.
  ASSERT_TRUE(EventuallyTrue([&] { return entered.load(); }));
  std::thread unwatcher([&] {
    loop.UnwatchFd(id);
    unwatchDone = ++sequence;
  });
  release = true;
  unwatcher.join();
  EXPECT_EQ(callbackDone, 1);
  EXPECT_EQ(unwatchDone, 2);  // UnwatchFd returned only after the callback had finished
  loop.Stop();
  thread.join();
}

// ---- the process-wide loop ----

// Set when the loop thread's thread-local storage is destroyed, that is when the thread ends.
std::atomic<int> gThreadsEnded{0};
struct EndMarker {
  // Set only on the loop thread under test, so the end of any other thread is not counted.
  bool armed = false;
  ~EndMarker() {
    if (armed) ++gThreadsEnded;
  }
};
// Each thread has its own copy, so it has to be armed by a job that runs on the loop thread
// itself.
thread_local EndMarker tEndMarker;

TEST(ProcessLoop, StartsWithTheFirstUserAndIsJoinedWhenTheLastOneGoes) {
  ASSERT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
  // The counter covers the whole test process and is not reset, so the tests compare with its
  // value at their start.
  const int endedBefore = gThreadsEnded.load();

  UILoop& first = UILoop::Acquire();
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);
  EXPECT_TRUE(UILoop::ProcessLoopThreadRunning());
  UILoop& second = UILoop::Acquire();
  EXPECT_EQ(&first, &second);  // one loop per process
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 2);

  std::thread::id loopThread;
  ASSERT_TRUE(first.RunSync([&] {
    loopThread = std::this_thread::get_id();
    tEndMarker.armed = true;
  }));
  EXPECT_NE(loopThread, std::this_thread::get_id());

  UILoop::Release();
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);
  EXPECT_TRUE(UILoop::ProcessLoopThreadRunning());
  EXPECT_EQ(gThreadsEnded.load(), endedBefore);

  // The count goes from 1 to 0, so this call joins the thread. Its thread-local storage is gone by
  // then, and the counter can be checked without polling.
  UILoop::Release();
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
  EXPECT_EQ(gThreadsEnded.load(), endedBefore + 1);  // joined: the thread has ended

  UILoop::Release();  // one too many: ignored
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);

  // A later first user gets a new loop thread.
  {
    // The reference acquires the loop when constructed and releases it at the end of the block,
    // which takes the count from 0 to 1 and back.
    UILoopReference again;
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);
    bool ran = false;
    EXPECT_TRUE(again.Loop().RunSync([&] { ran = true; }));
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
}

TEST(ProcessLoop, TheLastReleaseMayComeFromALoopCallback) {
  ASSERT_EQ(UILoop::ProcessLoopUsers(), 0);
  const int endedBefore = gThreadsEnded.load();
  UILoop& loop = UILoop::Acquire();
  loop.Post([] {
    tEndMarker.armed = true;
    UILoop::Release();  // cannot join itself: the thread ends on its own
  });
  // No one joins the thread in this case, so its end can only be awaited by polling.
  EXPECT_TRUE(EventuallyTrue([&] { return gThreadsEnded.load() == endedBefore + 1; }));
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
}

TEST(ProcessLoop, ATestLoopStandsInWithoutAThread) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop testLoop(clock);
  UILoop::SetProcessLoopForTesting(&testLoop);
  {
    UILoopReference ref;
    EXPECT_EQ(&ref.Loop(), &testLoop);
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 1);
    EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
  }
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  // The test loop is a local object, so it has to be withdrawn before it goes out of scope.
  UILoop::SetProcessLoopForTesting(nullptr);
}

// Only a thread inside the process loop's dispatch gets it (and counts as a user); any other
// thread gets nothing, and no loop thread is started for it.
TEST(ProcessLoop, AcquiringFromTheLoopThreadAloneAnswersTheLoop) {
  EXPECT_EQ(UILoop::AcquireIfOnLoopThread(), nullptr);  // no process loop at all
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);

  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop testLoop(clock);
  UILoop::SetProcessLoopForTesting(&testLoop);
  EXPECT_EQ(UILoop::AcquireIfOnLoopThread(), nullptr);  // not dispatching it
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  UILoop* inside = nullptr;
  int usersInside = -1;
  testLoop.Post([&] {
    inside = UILoop::AcquireIfOnLoopThread();
    usersInside = UILoop::ProcessLoopUsers();
  });
  testLoop.RunOnce(0);
  EXPECT_EQ(inside, &testLoop);
  EXPECT_EQ(usersInside, 1);
  if (inside) UILoop::Release();
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  UILoop::SetProcessLoopForTesting(nullptr);

  // The real process loop, from one of its callbacks and from another thread.
  UILoop* fromCallback = nullptr;
  {
    UILoopReference ref;
    ref.Loop().RunSync([&] { fromCallback = UILoop::AcquireIfOnLoopThread(); });
    EXPECT_EQ(fromCallback, &ref.Loop());
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 2);
    EXPECT_EQ(UILoop::AcquireIfOnLoopThread(), nullptr);
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 2);
    if (fromCallback) UILoop::Release();
  }
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  EXPECT_FALSE(UILoop::ProcessLoopThreadRunning());
}

}  // namespace
