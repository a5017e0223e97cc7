// Block processing: 64-sample chunks, and the sample at which a queued event takes effect.
//
// With the plain patch a note applied at the end of a chunk (sample E) is heard from the sample
// after the first tick of its amplitude envelope, which ticks on samples that are multiples of
// 16: the first sound is at the first multiple of 16 at or after E, plus 1.
#include <string>

#include "engine_fixture.h"

namespace {
struct OffsetCase {
  const char* name;
  int32 offset;
  int firstSound;
};

class EventOffsetTest : public EngineFixture, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(EventOffsetTest, EventTakesEffectAtTheEndOfItsChunk) {
  ASSERT_TRUE(Queue(0x90, 60, 100, GetParam().offset));
  Render(200);  // chunks of 64, 64, 64 and 8
  Render(56);
  EXPECT_EQ(FirstSound(), GetParam().firstSound);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, EventOffsetTest,
    ::testing::Values(OffsetCase{"Zero", 0, 65}, OffsetCase{"Negative", -5, 65},
                      OffsetCase{"InFirstChunk", 63, 65}, OffsetCase{"EndOfFirstChunk", 64, 65},
                      OffsetCase{"StartOfSecond", 65, 129}, OffsetCase{"EndOfSecond", 128, 129},
                      OffsetCase{"InThird", 129, 193}, OffsetCase{"InLastShortChunk", 199, 209},
                      OffsetCase{"EqualToFrames", 200, 209}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(EngineFixture, EventBeyondTheBlockWaitsAndIsMeasuredFromTheNextBlock) {
  Queue(0x90, 60, 100, 230);
  Render(200);
  EXPECT_EQ(engine.QueuedEventCount(), 1u);
  EXPECT_EQ(FirstSound(), -1);
  Render(256);  // offset 230 of this block: in its last chunk (192..256), applied at 200 + 256
  Render(64);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(FirstSound(), 465);  // 456 -> next tick at 464
}

TEST_F(EngineFixture, EventsAreTakenStrictlyInQueueOrder) {
  Queue(0xF8, 0, 0, 150);    // a clock message (ignored) with a large offset
  Queue(0x90, 60, 100, 10);  // waits behind it
  Render(256);
  EXPECT_EQ(FirstSound(), 193);
}

TEST_F(EngineFixture, EveryEventBehindALateOneWaits) {
  Queue(0xF8, 0, 0, 500);
  Queue(0x90, 60, 100, 0);
  Render(256);
  EXPECT_EQ(engine.QueuedEventCount(), 2u);
  EXPECT_EQ(FirstSound(), -1);
}

TEST_F(EngineFixture, ZeroFramesRendersAndDispatchesNothing) {
  Queue(0x90, 60, 100, 0);
  float left = 0.5f, right = -0.5f;
  float* out[2] = {&left, &right};
  engine.Process(nullptr, out, 0);
  engine.Process(nullptr, out, -16);
  EXPECT_EQ(engine.QueuedEventCount(), 1u);
  EXPECT_EQ(left, 0.5f);
  EXPECT_EQ(right, -0.5f);
  EXPECT_EQ(engine.GetMidiActivity(), 0);
}

TEST_F(EngineFixture, QueueRefusesEventsWhenFullAndTakesThemAgainOnceDrained) {
  for (std::size_t i = 0; i < MIDI_EVENT_QUEUE::kCapacity; ++i) ASSERT_TRUE(Queue(0xF8, 0, 0, 0)) << i;
  EXPECT_FALSE(Queue(0x90, 60, 100, 0));  // full: the new event is dropped
  EXPECT_EQ(engine.QueuedEventCount(), MIDI_EVENT_QUEUE::kCapacity);
  Render(64);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 0);  // the dropped note never arrived
  EXPECT_TRUE(Queue(0x90, 60, 100, 0));
  Render(64);
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 1);
}

TEST_F(EngineFixture, ProcessRestoresTheCallersFloatingPointMode) {
  const bool before = DENORMAL_GUARD::FlushingDenormals();
  Render(64);
  EXPECT_EQ(DENORMAL_GUARD::FlushingDenormals(), before);
}
}  // namespace
