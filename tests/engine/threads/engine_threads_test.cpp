// Thread-crossing paths of the engine, for the thread sanitizer: MIDI producers and parameter
// setters on their own threads while the audio thread renders.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/parameter.h"
#include "tests/support/TestEngine.h"

namespace {
// Each event carries its producer in mStatus and its sequence number in mOffset, so the consumer
// can check order per producer. Order between different producers is left open.
TEST(MidiQueueThreadsTest, SeveralProducersOneConsumerKeepEachProducersOrder) {
  MIDI_EVENT_QUEUE queue;
  constexpr int kProducers = 4;
  constexpr int kEach = 20000;  // well beyond the capacity: producers meet a full queue
  std::atomic<int> refused{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // The data bytes repeat the low 14 bits of i in 7-bit halves; an event mixed from two
        // pushes would show up as mData1 disagreeing with mOffset.
        const MidiEvent ev{static_cast<uint8>(p), static_cast<uint8>(i & 0x7F),
                           static_cast<uint8>((i >> 7) & 0x7F), i};
        // Push returns false on a full queue. Retrying the same event before moving on keeps the
        // sequence free of gaps.
        while (!queue.Push(ev)) {
          refused.fetch_add(1, std::memory_order_relaxed);
          std::this_thread::yield();
        }
      }
    });
  int next[kProducers] = {};
  int received = 0;
  while (received < kProducers * kEach) {
    MidiEvent ev;
    // Peek copies the front event and leaves it queued; Pop then removes it. The pair relies on
    // this thread being the only consumer.
    if (!queue.Peek(ev)) {
      std::this_thread::yield();
      continue;
    }
    queue.Pop();
    // Checked first because mStatus indexes next below.
    ASSERT_LT(ev.mStatus, kProducers);
    ASSERT_EQ(ev.mOffset, next[ev.mStatus]) << "producer " << int(ev.mStatus);
    ASSERT_EQ(ev.mData1, ev.mOffset & 0x7F);
    ++next[ev.mStatus];
    ++received;
  }
  // Joining must wait until everything is received: producers facing a full queue spin until the
  // consumer makes room.
  for (std::thread& t : producers) t.join();
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kEach);
  EXPECT_EQ(queue.Size(), 0u);
  MidiEvent ev;
  EXPECT_FALSE(queue.Peek(ev));
}

TEST(EngineThreadsTest, ProducersSettersAndStatusRaceTheAudioThread) {
  TestEngine engine;
  engine.record = false;  // several threads call back at once
  VOICE_MANAGER& vm = engine.GetVoiceManager();
  vm.SetAmpEnvAttackRate(0.002f);
  vm.SetAmpEnvDecayRate(0.3f);
  vm.SetAmpEnvSustainLevel(0.8f);
  vm.SetAmpEnvReleaseRate(0.1f);

  std::atomic<bool> producing{true};
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    std::vector<float> l(256), r(256);
    float* out[2] = {l.data(), r.data()};
    while (!stop.load() || engine.QueuedEventCount() > 0) {
      engine.Process(nullptr, out, 256);
      blocks.fetch_add(1);
    }
  });

  constexpr int kProducers = 3;
  constexpr int kPairs = 300;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPairs; ++i) {
        const uint8 note = static_cast<uint8>(40 + 10 * p + i % 8);
        const int32 offset = (i * 37) % 256;
        for (const MidiEvent ev : {MidiEvent{0x90, note, 100, offset}, MidiEvent{0x80, note, 0, offset}}) {
          while (!engine.AddMidiEvent(ev)) std::this_thread::yield();
          accepted.fetch_add(1);
        }
        if (i % 16 == 0)  // the modulation wheel
        {
          while (!engine.AddMidiEvent(MidiEvent{0xB0, 1, static_cast<uint8>(i & 0x7F), 0}))
            std::this_thread::yield();
          accepted.fetch_add(1);
        }
      }
    });

  std::thread setters([&] {
    int i = 0;
    while (producing.load()) {
      const float v = static_cast<float>(i % 100) / 100.0f;
      vm.SetFilterCutoff(v);
      vm.SetFilterResonance(1.0f - v);
      vm.SetFilterSlope(v);
      vm.SetOscillatorOctave(1, static_cast<int8>(i % 4 - 1));
      vm.SetOscillatorPulseWidth(1, v * 2.0f - 1.0f);
      vm.SetOscillatorLevel(0, v);
      vm.SetLfoSpeed(0, 1.0f + v);
      vm.SetLfoSyncRate(0, i % 3 == 0 ? 0.5f : 0.0f);
      vm.SetPortamentoTime(v * 0.1f);
      vm.SetModwheelPitchDepth(v);
      vm._SetModwheel();
      vm.SetAmpEnvReleaseRate(0.05f + v);
      engine.SetTargetGain(v);
      if (i % 50 == 0) engine.SetPreset(i / 50);
      ++i;
      std::this_thread::yield();
    }
  });

  std::thread status([&] {
    while (producing.load()) {
      engine.UpdateStatusIndicators();
      std::this_thread::yield();
    }
  });

  for (std::thread& t : producers) t.join();
  producing.store(false);
  setters.join();
  status.join();
  stop.store(true);
  audio.join();

  EXPECT_EQ(accepted.load(), kProducers * (kPairs * 2 + 19));
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  // Every key that went down came up again (or was released by a program change).
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 0);
  EXPECT_EQ(engine.GetNoteManager().AvailableCount() + engine.GetNoteManager().ActiveCount(), 64);
  EXPECT_GT(blocks.load(), 0);
}

// The audio thread of a flood: renders blocks of 512 frames until stopped, then one more, which
// takes what the last producer queued.
class FloodAudio {
 public:
  explicit FloodAudio(Thrummel& engine)
      : mThread([this, &engine] {
          std::vector<float> l(512), r(512);
          float* out[2] = {l.data(), r.data()};
          while (!mStop.load()) engine.Process(nullptr, out, 512);
          engine.Process(nullptr, out, 512);
        }) {}
  void Stop() {
    mStop.store(true);
    mThread.join();
  }

 private:
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// Producers send far more than the queue holds while the audio thread renders: a full queue makes
// the producer apply its oldest events itself, controllers are coalesced, and no note is lost.
TEST(EngineThreadsTest, FloodingProducersLoseNoNote) {
  TestEngine engine;
  engine.record = false;
  FloodAudio audio(engine);
  constexpr int kProducers = 3;
  constexpr int kPairs = 10000;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPairs; ++i) {
        const uint8 note = static_cast<uint8>(30 + 20 * p + i % 16);
        const int32 offset = (i * 37) % 600;  // some beyond the block
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0x90, note, 100, offset}));
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0xB0, static_cast<uint8>(2 + i % 60), 64, offset}));
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0x80, note, 0, offset}));
      }
      EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0x90, static_cast<uint8>(100 + p), 100, 0}));  // held
    });
  for (std::thread& t : producers) t.join();
  audio.Stop();
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), kProducers);
  for (int p = 0; p < kProducers; ++p)
    EXPECT_EQ(engine.GetNoteManager().HeldCount(static_cast<uint8>(100 + p)), 1);
}

// Producers flood the queue with runs of controllers, each producer's own runs writing one
// parameter through two controllers, while the audio thread renders and the producers make room:
// coalescing under their pushes keeps each producer's order, so each parameter ends at the value
// its producer sent last.
TEST(EngineThreadsTest, FloodingProducersKeepTheirOwnOrderOfControllers) {
  TestEngine engine;
  engine.record = false;
  FloodAudio audio(engine);
  // Per producer: two controllers of one parameter, the value the first sets, the second's.
  struct PAIR {
    uint8 first, second, firstValue, secondValue;
    int id;
    float expected;
  };
  const PAIR pairs[] = {{31, 15, 1, 0, kOsc2Waveform, 0.0f},
                        {30, 22, 127, 0, kOsc1PulseWidth, 0.0f},
                        {36, 27, 0, 127, kOsc2PulseWidth, 1.0f}};
  constexpr int kRounds = 4000;
  std::vector<std::thread> producers;
  for (const PAIR& pair : pairs)
    producers.emplace_back([&engine, pair] {
      for (int i = 0; i < kRounds; ++i) {
        const int32 offset = (i * 37) % 600;
        const uint8 note = static_cast<uint8>(30 + i % 16);
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0xB0, pair.first, pair.firstValue, offset}));
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0xB0, 1, static_cast<uint8>(i % 128), offset}));
        EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0xB0, pair.second, pair.secondValue, offset}));
        if (i % 8 == 0) {
          EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0x90, note, 100, offset}));
          EXPECT_TRUE(engine.AddMidiEvent(MidiEvent{0x80, note, 0, offset}));
        }
      }
    });
  for (std::thread& t : producers) t.join();
  audio.Stop();
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  for (const PAIR& pair : pairs) {
    SCOPED_TRACE(pair.id);
    EXPECT_EQ(engine.GetParameterManager().Get(pair.id)->GetValue(), pair.expected);
  }
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 0);
}
}  // namespace
