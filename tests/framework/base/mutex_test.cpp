// The instance mutex: recursive holds, early release, and the paths that run under it.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/RecordingBasePlug.h"

namespace {
// Whether another thread could take the mutex right now (exact: try_lock does not wait).
bool FreeForOthers(std::recursive_mutex& m) {
  bool got = false;
  std::thread t([&] {
    got = m.try_lock();
    if (got) m.unlock();
  });
  t.join();
  return got;
}

class LockProbe : public RecordingBasePlug {
 public:
  std::vector<bool> heldInHook;
  void OnParamChange(int idx) override {
    RecordingBasePlug::OnParamChange(idx);
    heldInHook.push_back(!FreeForOthers(Mutex()));
  }
};

TEST(IPlugBaseMutex, RecursiveAndReleasedByTheLastHold) {
  RecordingBasePlug p;
  EXPECT_TRUE(FreeForOthers(p.Mutex()));
  {
    IPlugBase::IMutexLock outer(&p);
    {
      IPlugBase::IMutexLock inner(&p);  // the holder takes it again
      EXPECT_FALSE(FreeForOthers(p.Mutex()));
    }
    EXPECT_FALSE(FreeForOthers(p.Mutex()));
  }
  EXPECT_TRUE(FreeForOthers(p.Mutex()));
}

TEST(IPlugBaseMutex, DestroyReleasesEarlyAndNothingLater) {
  RecordingBasePlug p;
  {
    IPlugBase::IMutexLock lock(&p);
    lock.Destroy();
    EXPECT_TRUE(FreeForOthers(p.Mutex()));
    lock.Destroy();  // a cleared lock releases nothing
  }
  EXPECT_TRUE(FreeForOthers(p.Mutex()));
}

TEST(IPlugBaseMutex, ChangePathsHoldTheMutexAroundTheHook) {
  LockProbe p;
  p.GetParam(0)->InitDouble("a", 0.0, 0.0, 1.0, 0.1);
  p.SetParameterFromGUI(0, 0.5, WDL_String());
  p.SetParamValue(0, 0.25f);
  ByteChunk c;
  double v = 0.5;
  c.AppendValue(&v);
  p.UnserializeParams(&c, 0);  // three parameters: 0.5, then 0 for the two the chunk lacks
  EXPECT_EQ(p.heldInHook, (std::vector<bool>(5, true)));
  EXPECT_TRUE(FreeForOthers(p.Mutex()));
}

TEST(IPlugBaseMutex, ServerQueriesWorkWhileAnotherThreadHoldsTheMutex) {
  RecordingBasePlug p;
  p.GetParam(0)->InitInt("Octave", 1, -2, 2);
  IPlugBase::IMutexLock lock(&p);
  float answer = -1.0f;
  char text[Linkweave::kTextBufferSize] = {};
  std::thread t([&] { answer = p.GetParamValue(0, text); });  // takes no lock, so it returns
  t.join();
  EXPECT_EQ(answer, 0.75f);
  EXPECT_STREQ(text, "+1");
}
}  // namespace
