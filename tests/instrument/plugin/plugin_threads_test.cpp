// Closing instances while their deferred start-up and status tick fire on the UI loop's own
// thread. Which of the two gets the instance mutex first varies from run to run; under the
// sanitizer builds a callback that used a member already destroyed would be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/instrument/plugin/plugin_fixture.h"

using PlugCloseRaceTest = PlugFixture;

TEST_F(PlugCloseRaceTest, ClosingWhileTheStartUpIsDueLeavesNothingRunning) {
  component::Write(tmp.Path(), "ThrummelStereo");
  std::atomic<bool> stop{false};
  std::thread loopThread([&] {
    while (!stop.load()) loop.RunOnce(1);
  });
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    Thrumplug* p = MakeOnly();
    AEffect* e = p->GetAEffect();
    plug = nullptr;
    effect = nullptr;
    // Due now: the loop thread fires the start-up and the status tick while we close.
    clock->AdvanceNs(600'000'000);
    loop.Wake();
    if (i % 2) std::this_thread::yield();
    CloseEffect(e);
  }
  stop.store(true);
  loop.Wake();
  loopThread.join();
}
