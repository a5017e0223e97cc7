#include "instrument/Timer.h"

#include <cmath>

namespace {

// Seconds as a 32-bit float to loop nanoseconds, rounded to the nearest nanosecond so that 0.01
// (not exact in binary) gives exactly 10 ms. Negative or NaN: 0. Capped at about 290 years.
int64_t IntervalNs(float seconds) {
  const double s = static_cast<double>(seconds);
  if (!(s > 0.0)) return 0;
  constexpr double kMaxSeconds = 9.0e9;
  return static_cast<int64_t>(std::llround(std::fmin(s, kMaxSeconds) * 1e9));
}

}  // namespace

Timer::Timer(float interval, bool repeat, Callback callback, void* userData)
    : mInterval(interval),
      mUserData(userData),
      mCallback(callback),
      mRepeat(repeat),
      mTimerRef(mLoop.Loop(), IntervalNs(interval), repeat, &Timer::OnTimer, this) {}

Timer::Timer(float interval, bool repeat, Callback callback, void* userData, UILoop& loop)
    : mLoop(loop),
      mInterval(interval),
      mUserData(userData),
      mCallback(callback),
      mRepeat(repeat),
      mTimerRef(mLoop.Loop(), IntervalNs(interval), repeat, &Timer::OnTimer, this) {}

Timer::~Timer() = default;  // mTimerRef stops, leaves the loop and waits; then mLoop lets go

void Timer::Begin() {
  End();
  mTimerRef.Start();
}

void Timer::End() { mTimerRef.Stop(); }

void Timer::OnTimer(void* self) {
  auto* timer = static_cast<Timer*>(self);
  if (timer->mCallback) timer->mCallback(timer->mUserData);
}
