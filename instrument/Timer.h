#pragma once
// The instrument's timer: calls a plain function with its owner as untyped user data after an
// interval, once or every interval, on the process-wide UI loop (platform/UILoop.h).
//
// Threads. Construction and destruction: any thread but the audio thread. Begin and End: any
// thread, the audio thread and the timer's own callback included; they never wait and never
// allocate. The callback always runs on the UI loop's thread, never on the caller's.

#include "platform/UILoop.h"

class Timer {
 public:
  // The callbacks that owners hand to timers do nothing when their user data is null; the timer
  // passes the user data through untouched.
  using Callback = void (*)(void* userData);

  // Fires on the process UI loop, which this timer keeps alive (one user) for its whole life.
  // interval: seconds (0 fires at the next loop pass). A repeating timer of interval 0 fires once.
  Timer(float interval, bool repeat, Callback callback, void* userData);
  // Fires on the given loop instead (tests with a manual clock; the loop must outlive the timer).
  Timer(float interval, bool repeat, Callback callback, void* userData, UILoop& loop);
  // Stops the timer and leaves the loop: its callback never runs afterwards. Waits only while the
  // callback is running on another thread; from inside its own callback it does not wait. So
  // never destroy a timer while holding a lock that its callback takes (the instance mutex).
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // (Re)start: a running timer is stopped first, so Begin always waits the full interval from
  // now (the keypad time-out counts from the last digit).
  void Begin();
  // Stop. No firing starts after End returns. Nothing happens for a timer that never started or
  // that has fired once and expired.
  void End();
  // Armed and not yet expired.
  bool IsRunning() const { return mTimerRef.Armed(); }

  float Interval() const { return mInterval; }
  bool Repeats() const { return mRepeat; }
  void* UserData() const { return mUserData; }

 private:
  // UI loop thread: the platform timer fired.
  static void OnTimer(void* self);

  UILoopReference mLoop;  // first, so the loop outlives the timer record
  float mInterval;
  void* mUserData;
  Callback mCallback;
  bool mRepeat;
  UILoopTimer mTimerRef;
};
