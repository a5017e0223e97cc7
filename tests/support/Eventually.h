#pragma once
// Waits for a condition that another thread makes true. The bound (about 20 s) only keeps a broken
// build from hanging; it is not a timing requirement.
#include <chrono>
#include <thread>

template <typename Condition>
bool EventuallyTrue(Condition condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}
