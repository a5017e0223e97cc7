#pragma once
// The process-wide UI loop: one thread that runs every instrument timer, the editors' ticks and
// their X11 events, one after the other, so that none of them ever runs concurrently with
// another and none of them needs a lock against the others.
//
// Threads. A UILoop is dispatched by one thread at a time: the process loop's own thread, or
// (for a loop made by a test) whichever thread calls RunOnce. Everything a loop calls back
// (timers, file-descriptor watches, posted functions) runs on that dispatching thread. Every
// method below says from which threads it may be called.
//
// Locks. The loop holds its internal mutex only for short bookkeeping, never while it calls back,
// so a callback may take any lock of its own and may call every method of the loop (including
// a nested RunOnce, as a modal menu does). The only methods that wait are the ones that say so.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Monotonic time source of a loop, in nanoseconds.
class UILoopClock {
 public:
  virtual ~UILoopClock() = default;
  // Any thread, the audio thread included: never waits, never allocates. Never goes backwards
  // and is never negative.
  virtual int64_t NowNs() const = 0;
  // True when time passes by itself, so the loop may sleep until its next timer is due. A clock
  // that tests move by hand answers false: the loop then sleeps until something wakes it.
  virtual bool Runs() const { return true; }
};

// The real clock (CLOCK_MONOTONIC through std::chrono::steady_clock).
class SteadyUILoopClock final : public UILoopClock {
 public:
  int64_t NowNs() const override;
};

// A clock that only moves when told to: tests drive 10 ms, 0.5 s and 2 s behaviours exactly.
// After moving it, call the loop's RunOnce (no loop thread) or Wake/RunSync (a loop thread) so
// that the loop looks at its timers again.
class ManualUILoopClock final : public UILoopClock {
 public:
  int64_t NowNs() const override { return mNowNs.load(std::memory_order_acquire); }
  bool Runs() const override { return false; }
  // Any thread. Negative steps are ignored: the clock never goes backwards.
  void AdvanceNs(int64_t ns);
  void AdvanceSeconds(double seconds);

 private:
  std::atomic<int64_t> mNowNs{0};
};

class UILoop {
 public:
  struct TimerRecord;
  struct WatchRecord;
  using WatchId = uint64_t;

  // Any thread but the audio thread. A null clock means the steady clock. The loop does not run
  // until a thread calls Run or RunOnce. Throws std::system_error when its wake-up descriptor
  // cannot be made.
  explicit UILoop(std::shared_ptr<UILoopClock> clock = nullptr);
  // Precondition: no thread dispatches the loop any more, and no timer or watch is registered.
  ~UILoop();
  UILoop(const UILoop&) = delete;
  UILoop& operator=(const UILoop&) = delete;

  const UILoopClock& Clock() const { return *mClock; }

  // Dispatching thread: runs the loop until Stop. Exceptions thrown by callbacks are caught and
  // dropped, so one faulty callback never ends the loop.
  void Run();
  // Dispatching thread (or a test's thread standing in for it): one pass. Waits at most
  // maxWaitMs for something to do (0: do not wait; negative: until woken or a timer is due), then
  // handles readable watched descriptors (and those whose reader holds queued data), due timers
  // and posted functions, in that order. A
  // function posted after some clock time was reached runs after every timer due by then.
  void RunOnce(int maxWaitMs);
  // Any thread, the audio thread included: ends Run after its current pass. Never waits.
  void Stop();
  bool Stopped() const { return mStop.load(std::memory_order_acquire); }
  // Any thread, the audio thread included: makes the loop look at its timers and queue again.
  // Never waits, never allocates (one non-blocking write to an eventfd, skipped when a wake-up is
  // already pending).
  void Wake();

  // Any thread but the audio thread: queues fn to run on the loop's thread and returns at once;
  // never waits for fn, so it is safe while the caller holds any lock. Dropped when the loop has
  // stopped. fn may release the caller's use of the process loop, even the last one.
  void Post(std::function<void()> fn);
  // Any thread: runs fn on the loop's thread and waits until it has run (at once, inline, when
  // called on the dispatching thread). Answers false, without running fn, when the loop stops
  // first. WAITS: never call it while holding a lock that a loop callback may take. The caller
  // keeps its use of the loop for the whole call (fn must not release the last one).
  bool RunSync(const std::function<void()>& fn);

  // Any thread but the audio thread: calls onReadable on the loop's thread whenever fd is
  // readable (or hung up, or in error). The descriptor stays the caller's; it must stay open
  // until UnwatchFd. A descriptor that turns out to be closed (POLLNVAL) is no longer polled.
  // For a reader that buffers what it read (Xlib's event queue), queued, when given, is asked on
  // the loop's thread before every wait: while it answers true the loop does not sleep on fd and
  // calls onReadable in that pass, since the data already taken from fd makes it no more
  // readable. queued must not wait and must not call back into the loop.
  WatchId WatchFd(int fd, std::function<void()> onReadable, std::function<bool()> queued = nullptr);
  // Any thread but the audio thread: after it returns the callback of this watch does not start
  // again. Waits while that callback is running on another thread (never when called from the
  // callback itself). Unknown ids are ignored.
  void UnwatchFd(WatchId id);

  // True on the thread that is dispatching this loop right now.
  bool OnLoopThread() const;

  // The process-wide loop. Acquire (any thread but the audio thread) hands out the loop and
  // counts one user; the first user starts its thread. Release drops one user; the last one
  // stops the thread and joins it, except when that last release happens on the loop thread
  // itself: the thread then ends by itself after the current callback returns. Nothing joins or
  // frees it from a static destructor, since the plug-in file may be unloaded before those run.
  // Acquire throws std::system_error when no thread can be started.
  static UILoop& Acquire();
  static void Release();
  // Any thread: when this thread is dispatching the process loop right now (inside one of its
  // callbacks), counts one user as Acquire does and answers the loop; otherwise answers null and
  // counts nothing. Never starts a thread. Pair an answered loop with Release.
  static UILoop* AcquireIfOnLoopThread();
  // For tests: the number of process-loop users, and whether its thread exists.
  static int ProcessLoopUsers();
  static bool ProcessLoopThreadRunning();
  // For tests: while set, Acquire hands out this loop (users are still counted) and no thread is
  // started, so a test can dispatch it with RunOnce and a manual clock. Set and clear it only
  // while the process loop has no user. Null restores the normal process loop.
  static void SetProcessLoopForTesting(UILoop* loop);

 private:
  friend class UILoopTimer;
  void AddTimer(const std::shared_ptr<TimerRecord>& record);
  void RemoveTimer(const std::shared_ptr<TimerRecord>& record);
  int64_t NextDeadlineLocked() const;
  // The watches whose reader holds data already read from their descriptor.
  std::vector<WatchId> QueuedWatches();
  void DispatchWatches(const std::vector<WatchId>& ready);
  void DispatchTimers();
  void DispatchPosts(std::deque<std::function<void()>>& jobs);
  void DrainWake();

  std::shared_ptr<UILoopClock> mClock;
  int mWakeFd = -1;
  std::atomic<bool> mWakePending{false};
  std::atomic<bool> mStop{false};
  std::atomic<std::thread::id> mDispatchThread{};
  int mDispatchDepth = 0;  // nested RunOnce calls on the dispatching thread

  mutable std::mutex mMutex;         // guards everything below
  std::condition_variable mChanged;  // a callback finished, a RunSync job ran, the loop stopped
  std::vector<std::shared_ptr<TimerRecord>> mTimers;
  std::vector<std::shared_ptr<WatchRecord>> mWatches;
  std::deque<std::function<void()>> mPosts;
  uint64_t mRound = 0;
  WatchId mNextWatchId = 1;
  bool mDeleteWhenStopped = false;  // set on the loop thread by a release from itself
  friend struct ProcessLoopState;
};

// One timer of a loop: registered for the whole life of this object. Its record is allocated
// here, once, so starting and stopping never allocate.
class UILoopTimer {
 public:
  using Callback = void (*)(void* data);
  // Any thread but the audio thread. intervalNs below 0 counts as 0. A repeating timer with an
  // interval of 0 fires once, like a one-shot timer.
  UILoopTimer(UILoop& loop, int64_t intervalNs, bool repeat, Callback callback, void* data);
  // Any thread but the audio thread: stops the timer and leaves the loop. Waits only while the
  // callback is running on another thread; from inside its own callback it does not wait.
  ~UILoopTimer();
  UILoopTimer(const UILoopTimer&) = delete;
  UILoopTimer& operator=(const UILoopTimer&) = delete;

  // Any thread, the audio thread and the timer's own callback included; never waits, never
  // allocates. Start arms the timer to fire first at now + interval, replacing any earlier
  // arming. Stop disarms it: no firing starts after Stop returns (one already under way on the
  // loop thread finishes).
  void Start();
  void Stop();
  // Any thread: armed and not yet fired (one-shot), or armed (repeating).
  bool Armed() const;

 private:
  UILoop& mLoop;
  std::shared_ptr<UILoop::TimerRecord> mRecord;
};

// Holds one user of the process loop for its life (or, given a loop, simply refers to it).
class UILoopReference {
 public:
  // Any thread but the audio thread: UILoop::Acquire.
  UILoopReference();
  explicit UILoopReference(UILoop& loop) : mLoop(&loop), mCounted(false) {}
  // Any thread but the audio thread: UILoop::Release when it acquired.
  ~UILoopReference();
  UILoopReference(const UILoopReference&) = delete;
  UILoopReference& operator=(const UILoopReference&) = delete;
  UILoop& Loop() const { return *mLoop; }

 private:
  UILoop* mLoop;
  bool mCounted;
};
