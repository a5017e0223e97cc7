#include "platform/UILoop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <system_error>

namespace {

constexpr int64_t kStopped = -1;  // never started, or stopped
constexpr int64_t kExpired = -2;  // a one-shot timer that has fired

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return INT64_MAX;
  return sum;
}

}  // namespace

int64_t SteadyUILoopClock::NowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ManualUILoopClock::AdvanceNs(int64_t ns) {
  if (ns <= 0) return;
  int64_t now = mNowNs.load(std::memory_order_relaxed);
  while (!mNowNs.compare_exchange_weak(now, SaturatingAdd(now, ns), std::memory_order_acq_rel)) {}
}

void ManualUILoopClock::AdvanceSeconds(double seconds) {
  if (!(seconds > 0.0)) return;
  AdvanceNs(static_cast<int64_t>(std::llround(seconds * 1e9)));
}

// Deadline and arming live in atomics so that Start and Stop touch nothing else; the rest is
// fixed at construction or belongs to the loop (under its mutex).
struct UILoop::TimerRecord {
  int64_t intervalNs = 0;
  bool repeat = false;
  UILoopTimer::Callback callback = nullptr;
  void* data = nullptr;
  std::atomic<int64_t> deadline{kStopped};  // loop-clock time of the next firing, or < 0
  // Under UILoop::mMutex:
  bool running = false;
  std::thread::id runningThread;
  uint64_t round = 0;  // the dispatch pass that last fired it
};

struct UILoop::WatchRecord {
  WatchId id = 0;
  int fd = -1;
  std::function<void()> onReadable;
  std::function<bool()> queued;  // may be empty
  // Under UILoop::mMutex:
  bool running = false;
  std::thread::id runningThread;
  bool invalid = false;  // the descriptor was closed under us: no longer polled
};

UILoop::UILoop(std::shared_ptr<UILoopClock> clock)
    : mClock(clock ? std::move(clock) : std::make_shared<SteadyUILoopClock>()) {
  mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (mWakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

UILoop::~UILoop() {
  if (mWakeFd >= 0) close(mWakeFd);
}

void UILoop::Wake() {
  if (mWakePending.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t one = 1;
  // Non-blocking: a full counter (impossible in practice) already means "wake up".
  [[maybe_unused]] ssize_t n = write(mWakeFd, &one, sizeof one);
}

void UILoop::DrainWake() {
  uint64_t count;
  [[maybe_unused]] ssize_t n = read(mWakeFd, &count, sizeof count);
  // Cleared after the read: a Wake that raced with us either saw the flag still set (and its
  // change is visible to the pass that follows) or writes the eventfd again.
  mWakePending.exchange(false, std::memory_order_acq_rel);
}

void UILoop::Stop() {
  mStop.store(true, std::memory_order_release);
  Wake();
}

bool UILoop::OnLoopThread() const {
  return mDispatchThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void UILoop::Run() {
  mDispatchThread.store(std::this_thread::get_id(), std::memory_order_release);
  ++mDispatchDepth;
  while (!Stopped()) RunOnce(-1);
  --mDispatchDepth;
  mDispatchThread.store(std::thread::id(), std::memory_order_release);
  { std::lock_guard<std::mutex> lock(mMutex); }
  mChanged.notify_all();  // RunSync callers waiting for a job that will never run
}

int64_t UILoop::NextDeadlineLocked() const {
  int64_t next = -1;
  for (const auto& t : mTimers) {
    if (t->running) continue;
    const int64_t d = t->deadline.load(std::memory_order_acquire);
    if (d >= 0 && (next < 0 || d < next)) next = d;
  }
  return next;
}

void UILoop::RunOnce(int maxWaitMs) {
  const bool outer = mDispatchDepth == 0;
  if (outer) mDispatchThread.store(std::this_thread::get_id(), std::memory_order_release);
  ++mDispatchDepth;

  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  std::vector<WatchId> ready = QueuedWatches();
  int64_t next;
  bool postsPending;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    fds.push_back({mWakeFd, POLLIN, 0});
    for (const auto& w : mWatches) {
      if (w->invalid || w->running) continue;
      fds.push_back({w->fd, POLLIN, 0});
      ids.push_back(w->id);
    }
    next = NextDeadlineLocked();
    postsPending = !mPosts.empty();
  }

  int timeout = maxWaitMs < 0 ? -1 : maxWaitMs;
  if (postsPending || Stopped() || !ready.empty()) timeout = 0;
  if (next >= 0 && timeout != 0) {
    const int64_t now = mClock->NowNs();
    if (next <= now) {
      timeout = 0;
    } else if (mClock->Runs()) {
      const int64_t ms64 = std::min<int64_t>((next - now + 999999) / 1000000, INT_MAX / 2);
      const int ms = static_cast<int>(ms64);
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
  }

  const int n = poll(fds.data(), fds.size(), timeout);
  if (n > 0) {
    if (fds[0].revents) DrainWake();
    std::lock_guard<std::mutex> lock(mMutex);
    for (size_t i = 1; i < fds.size(); ++i) {
      const short ev = fds[i].revents;
      if (ev & POLLNVAL) {
        for (auto& w : mWatches)
          if (w->id == ids[i - 1]) w->invalid = true;
      } else if (ev & (POLLIN | POLLHUP | POLLERR)) {
        if (std::find(ready.begin(), ready.end(), ids[i - 1]) == ready.end()) ready.push_back(ids[i - 1]);
      }
    }
  }

  DispatchWatches(ready);
  // The posts of this pass are those queued before its timers are looked at: whoever moved a
  // clock and then posted finds every timer due by then fired before the post runs.
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    jobs.swap(mPosts);
  }
  DispatchTimers();
  DispatchPosts(jobs);

  --mDispatchDepth;
  if (outer) mDispatchThread.store(std::thread::id(), std::memory_order_release);
}

std::vector<UILoop::WatchId> UILoop::QueuedWatches() {
  const auto me = std::this_thread::get_id();
  std::vector<std::shared_ptr<WatchRecord>> asks;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& w : mWatches) {
      if (w->invalid || w->running || !w->queued) continue;
      // Marked as running while asked: an UnwatchFd on another thread waits for the answer.
      w->running = true;
      w->runningThread = me;
      asks.push_back(w);
    }
  }
  std::vector<WatchId> queued;
  for (const auto& w : asks) {
    bool has = false;
    try {
      has = w->queued();
    } catch (...) {}
    if (has) queued.push_back(w->id);
  }
  if (asks.empty()) return queued;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& w : asks) w->running = false;
  }
  mChanged.notify_all();
  return queued;
}

void UILoop::DispatchWatches(const std::vector<WatchId>& ready) {
  const auto me = std::this_thread::get_id();
  for (WatchId id : ready) {
    std::shared_ptr<WatchRecord> w;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      for (const auto& candidate : mWatches) {
        if (candidate->id == id && !candidate->running && !candidate->invalid) {
          w = candidate;
          w->running = true;
          w->runningThread = me;
          break;
        }
      }
    }
    if (!w) continue;  // unwatched meanwhile
    try {
      w->onReadable();
    } catch (...) {}
    {
      std::lock_guard<std::mutex> lock(mMutex);
      w->running = false;
    }
    mChanged.notify_all();
  }
}

void UILoop::DispatchTimers() {
  const auto me = std::this_thread::get_id();
  uint64_t round;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    round = ++mRound;
  }
  for (;;) {
    std::shared_ptr<TimerRecord> fire;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      const int64_t now = mClock->NowNs();
      for (const auto& t : mTimers) {
        if (t->running || t->round == round) continue;
        int64_t d = t->deadline.load(std::memory_order_acquire);
        bool claimed = false;
        // Claim the firing: a Start or Stop racing with us wins or loses as a whole.
        while (d >= 0 && d <= now) {
          int64_t next = kExpired;
          if (t->repeat && t->intervalNs > 0) {
            // Keep the phase; firings missed while the loop was busy are skipped, not queued.
            const int64_t periods = (now - d) / t->intervalNs + 1;
            int64_t step;
            if (__builtin_mul_overflow(periods, t->intervalNs, &step)) step = INT64_MAX;
            next = SaturatingAdd(d, step);
          }
          if (t->deadline.compare_exchange_weak(d, next, std::memory_order_acq_rel)) {
            claimed = true;
            break;
          }
        }
        if (!claimed) continue;
        t->round = round;
        t->running = true;
        t->runningThread = me;
        fire = t;
        break;
      }
    }
    if (!fire) return;
    try {
      if (fire->callback) fire->callback(fire->data);
    } catch (...) {}
    {
      std::lock_guard<std::mutex> lock(mMutex);
      fire->running = false;
    }
    mChanged.notify_all();
  }
}

void UILoop::DispatchPosts(std::deque<std::function<void()>>& jobs) {
  for (auto& job : jobs) {
    try {
      job();
    } catch (...) {}
  }
}

void UILoop::Post(std::function<void()> fn) {
  if (!fn) return;
  // Woken under the lock: the job may end the loop (the last user leaving), and the loop's
  // thread frees it only after taking this lock, so nothing here touches a freed loop.
  std::lock_guard<std::mutex> lock(mMutex);
  if (Stopped()) return;
  mPosts.push_back(std::move(fn));
  Wake();
}

bool UILoop::RunSync(const std::function<void()>& fn) {
  if (OnLoopThread()) {
    fn();
    return true;
  }
  struct Job {
    bool done = false;
  };
  auto job = std::make_shared<Job>();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (Stopped()) return false;
    mPosts.push_back([this, job, fn] {
      try {
        fn();
      } catch (...) {}
      {
        std::lock_guard<std::mutex> jobLock(mMutex);
        job->done = true;
      }
      mChanged.notify_all();
    });
    Wake();
  }
  std::unique_lock<std::mutex> lock(mMutex);
  mChanged.wait(lock,
                [&] { return job->done || (Stopped() && mDispatchThread.load() == std::thread::id()); });
  return job->done;
}

UILoop::WatchId UILoop::WatchFd(int fd, std::function<void()> onReadable, std::function<bool()> queued) {
  auto w = std::make_shared<WatchRecord>();
  w->fd = fd;
  w->onReadable = std::move(onReadable);
  w->queued = std::move(queued);
  WatchId id;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    id = mNextWatchId++;
    w->id = id;
    mWatches.push_back(std::move(w));
    Wake();  // the loop is sleeping in a poll that does not include fd yet
  }
  return id;
}

void UILoop::UnwatchFd(WatchId id) {
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mMutex);
  auto it = std::find_if(mWatches.begin(), mWatches.end(),
                         [id](const std::shared_ptr<WatchRecord>& w) { return w->id == id; });
  if (it == mWatches.end()) return;
  std::shared_ptr<WatchRecord> w = *it;
  mWatches.erase(it);
  mChanged.wait(lock, [&] { return !w->running || w->runningThread == me; });
}

void UILoop::AddTimer(const std::shared_ptr<TimerRecord>& record) {
  std::lock_guard<std::mutex> lock(mMutex);
  mTimers.push_back(record);
}

void UILoop::RemoveTimer(const std::shared_ptr<TimerRecord>& record) {
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mMutex);
  auto it = std::find(mTimers.begin(), mTimers.end(), record);
  if (it != mTimers.end()) mTimers.erase(it);
  // From inside its own callback (or a nested pass under it) the firing is ours: no wait; the
  // dispatcher's own reference keeps the record alive until the callback returns.
  mChanged.wait(lock, [&] { return !record->running || record->runningThread == me; });
}

UILoopTimer::UILoopTimer(UILoop& loop, int64_t intervalNs, bool repeat, Callback callback, void* data)
    : mLoop(loop), mRecord(std::make_shared<UILoop::TimerRecord>()) {
  mRecord->intervalNs = intervalNs > 0 ? intervalNs : 0;
  mRecord->repeat = repeat;
  mRecord->callback = callback;
  mRecord->data = data;
  mLoop.AddTimer(mRecord);
}

UILoopTimer::~UILoopTimer() {
  Stop();
  mLoop.RemoveTimer(mRecord);
}

void UILoopTimer::Start() {
  const int64_t due = SaturatingAdd(mLoop.Clock().NowNs(), mRecord->intervalNs);
  mRecord->deadline.store(due, std::memory_order_release);
  mLoop.Wake();
}

void UILoopTimer::Stop() { mRecord->deadline.store(kStopped, std::memory_order_release); }

bool UILoopTimer::Armed() const { return mRecord->deadline.load(std::memory_order_acquire) >= 0; }

// ---- the process-wide loop ----

struct ProcessLoopState {
  std::mutex mutex;
  int users = 0;
  UILoop* loop = nullptr;
  std::thread thread;
  UILoop* testLoop = nullptr;
};

namespace {
// Allocated once and never freed: no static destructor may join a thread or free a loop that a
// thread still uses when the plug-in file is unloaded.
ProcessLoopState& State() {
  static ProcessLoopState* state = new ProcessLoopState;
  return *state;
}
}  // namespace

UILoop& UILoop::Acquire() {
  ProcessLoopState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.testLoop) {
    ++s.users;
    return *s.testLoop;
  }
  if (!s.loop) {
    auto* loop = new UILoop();
    try {
      s.thread = std::thread([loop] {
        pthread_setname_np(pthread_self(), "thrummel-ui");
        loop->Run();
        bool deleteSelf;
        {
          std::lock_guard<std::mutex> guard(loop->mMutex);
          deleteSelf = loop->mDeleteWhenStopped;
        }
        if (deleteSelf) delete loop;
      });
    } catch (...) {
      delete loop;
      throw;
    }
    s.loop = loop;
  }
  ++s.users;
  return *s.loop;
}

void UILoop::Release() {
  ProcessLoopState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.users == 0) return;
  --s.users;
  if (s.testLoop || s.users > 0) return;
  UILoop* loop = s.loop;
  std::thread thread = std::move(s.thread);
  s.loop = nullptr;
  if (!loop) return;
  if (loop->OnLoopThread()) {
    // The last user went away inside a loop callback: this thread cannot join itself. It ends
    // when the callback returns and frees its loop on the way out.
    {
      std::lock_guard<std::mutex> guard(loop->mMutex);
      loop->mDeleteWhenStopped = true;
    }
    loop->Stop();
    thread.detach();
    return;
  }
  lock.unlock();  // a callback that acquires the loop while we join must not deadlock
  loop->Stop();
  thread.join();
  delete loop;
}

UILoop* UILoop::AcquireIfOnLoopThread() {
  ProcessLoopState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  UILoop* loop = s.testLoop ? s.testLoop : s.loop;
  if (!loop || !loop->OnLoopThread()) return nullptr;
  ++s.users;
  return loop;
}

int UILoop::ProcessLoopUsers() {
  ProcessLoopState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.users;
}

bool UILoop::ProcessLoopThreadRunning() {
  ProcessLoopState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.loop != nullptr;
}

void UILoop::SetProcessLoopForTesting(UILoop* loop) {
  ProcessLoopState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.testLoop = loop;
}

UILoopReference::UILoopReference() : mLoop(&UILoop::Acquire()), mCounted(true) {}

UILoopReference::~UILoopReference() {
  if (mCounted) UILoop::Release();
}
