/*
 * Checks the lock across two threads and the denormal guard across its scope.
 */
#include <thread>

#include <gtest/gtest.h>

#include "synth/os.h"

namespace {
TEST(CriticalRegionTest, IsRecursiveOnOneThreadAndExclusiveAcrossThreads) {
  CRITICAL_REGION region;
  region.Enter();
  EXPECT_TRUE(region.TryEnter());  // same thread re-enters
  bool otherGotIt = true;
  // The attempt needs a second thread, since the owner would simply re-enter.
  std::thread other([&] { otherGotIt = region.TryEnter(); });
  other.join();
  EXPECT_FALSE(otherGotIt);
  // One Leave for each successful Enter or TryEnter.
  region.Leave();
  region.Leave();
  std::thread again([&] {
    otherGotIt = region.TryEnter();
    if (otherGotIt) region.Leave();
  });
  again.join();
  EXPECT_TRUE(otherGotIt);
}

TEST(DenormalGuardTest, FlushesInsideAndRestoresAfter) {
  const bool before = DENORMAL_GUARD::FlushingDenormals();
  {
    DENORMAL_GUARD guard;
    EXPECT_TRUE(DENORMAL_GUARD::FlushingDenormals());
    // volatile makes the multiplication happen at run time, under the mode the guard set.
    volatile float tiny = 1e-30f;
    volatile float product = tiny * 1e-10f;  // 1e-40 is a denormal: flushed to 0
    EXPECT_EQ(product, 0.0f);
  }
  EXPECT_EQ(DENORMAL_GUARD::FlushingDenormals(), before);
  volatile float tiny = 1e-30f;
  volatile float product = tiny * 1e-10f;
  // Holds when the thread was not flushing before the guard.
  EXPECT_NE(product, 0.0f);
}
}  // namespace
