// Block processing: 64-sample chunks, and the sample at which a queued event takes effect.
//
// With the plain patch a note applied at the end of a chunk (sample E) is heard from the sample
// after the first tick of its amplitude envelope, which ticks on samples that are multiples of
// 16: the first sound is at the first multiple of 16 at or after E, plus 1.
#include <cmath>
#include <string>

#include "engine_fixture.h"

namespace {
// Below this the output is the DC blocker's tail of a silent voice.
constexpr float kSilence = 1e-6f;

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

// An offset at or beyond the block's frame count counts as the block's end: the event is applied
// after the last chunk, and nothing waits behind it for a later block.
struct LateCase {
  const char* name;
  int32 offset;
};

class LateEventTest : public EngineFixture, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateEventTest, EventBeyondTheBlockIsAppliedAtItsEnd) {
  Queue(0x90, 60, 100, GetParam().offset);
  Render(512);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  Render(64);
  EXPECT_EQ(FirstSound(), 513);  // applied at 512, heard from the next envelope tick
  // The instance still plays: a note-off releases it and a later note sounds at its own offset.
  Queue(0x80, 60, 0, 0);
  Render(20000);
  EXPECT_LT(std::fabs(mOut.back()), kSilence);
  const std::size_t before = mOut.size();
  Queue(0x90, 62, 100, 100);
  Render(256);
  std::size_t onset = before;
  while (onset < mOut.size() && std::fabs(mOut[onset]) < kSilence) ++onset;
  EXPECT_GT(onset - before, 128u);  // applied at 128, heard within the next chunk
  EXPECT_LE(onset - before, 192u);
}

INSTANTIATE_TEST_SUITE_P(Offsets, LateEventTest,
                         ::testing::Values(LateCase{"JustBeyond", 513}, LateCase{"Far", 700},
                                           LateCase{"Largest", 2147483647}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A held note, then a controller far beyond the block with the stopping message behind it: the
// message arrives in the same block and the note falls silent.
TEST_F(EngineFixture, MessagesBehindALateControllerArriveInTheSameBlock) {
  struct CASE {
    const char* name;
    uint8 status, data1;
  };
  const CASE cases[] = {{"note off", 0x80, 60}, {"all notes off", 0xB0, 123}, {"all sound off", 0xB0, 120}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine e;
    SetPlainPatch(e.GetVoiceManager());
    std::vector<float> l(512), r(512);
    float* out[2] = {l.data(), r.data()};
    e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
    e.Process(nullptr, out, 512);
    ASSERT_NE(l[511], 0.0f);
    e.AddMidiEvent(MidiEvent{0xB0, 74, 10, 700});
    e.AddMidiEvent(MidiEvent{c.status, c.data1, 0, 5});
    e.Process(nullptr, out, 512);
    EXPECT_EQ(e.QueuedEventCount(), 0u);
    EXPECT_EQ(e.GetNoteManager().HistoryCount(), 0);
    for (int block = 0; block < 40; ++block) {
      std::fill(l.begin(), l.end(), 0.0f);
      e.Process(nullptr, out, 512);
    }
    EXPECT_LT(std::fabs(l[511]), kSilence);
  }
}

TEST_F(EngineFixture, EventsAreTakenStrictlyInQueueOrder) {
  Queue(0xF8, 0, 0, 150);    // a clock message (ignored) with a large offset
  Queue(0x90, 60, 100, 10);  // waits behind it
  Render(256);
  EXPECT_EQ(FirstSound(), 193);
}

TEST_F(EngineFixture, EveryEventBehindALateOneWaitsForItsChunk) {
  Queue(0xF8, 0, 0, 300);
  Queue(0x90, 60, 100, 0);
  Render(512);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(FirstSound(), 321);  // both applied at the end of the chunk 256..320
}

// A block of 0 frames (or fewer) renders nothing and applies what is queued then, as at its end.
TEST_F(EngineFixture, ZeroFramesRendersNothingAndAppliesTheQueuedEvents) {
  for (const int frames : {0, -16}) {
    SCOPED_TRACE(frames);
    TestEngine e;
    e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
    e.AddMidiEvent(MidiEvent{0xB0, 1, 64, 100000});
    float left = 0.5f, right = -0.5f;
    float* out[2] = {&left, &right};
    e.Process(nullptr, out, frames);
    EXPECT_EQ(e.QueuedEventCount(), 0u);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, -0.5f);
    EXPECT_EQ(e.GetMidiActivity(), 6);
    EXPECT_EQ(e.GetNoteManager().HistoryCount(), 1);
    EXPECT_EQ(e.GetVoiceManager().GetModWheel(), 64.0f / 127.0f);
  }
}

// A host delivers events with a block of 0 frames: they take effect then, so the events of the
// next block are measured against its own start and nothing waits behind a late offset. The note
// at offset 0 of the next block sounds as it does alone, at 65 (applied after the first chunk).
TEST_F(EngineFixture, EventsOfAZeroFrameBlockDoNotWaitIntoTheNextBlock) {
  struct CASE {
    const char* name;
    int32 offset;  // of the controller the 0-frame block carries
    bool piece;    // through ProcessPiece (a block of 0 frames as a piece) instead of Process
  };
  const CASE cases[] = {{"offset 500", 500, false},
                        {"offset 0", 0, false},
                        {"far", 100000, false},
                        {"offset 500, piece", 500, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine e;
    SetPlainPatch(e.GetVoiceManager());
    e.AddMidiEvent(MidiEvent{0xB0, 3, 90, c.offset});  // a controller that changes nothing heard
    float none = 0.0f;
    float* empty[2] = {&none, &none};
    if (c.piece)
      e.ProcessPiece(empty, 0, 0, 0);
    else
      e.Process(nullptr, empty, 0);
    EXPECT_EQ(e.QueuedEventCount(), 0u);
    e.AddMidiEvent(MidiEvent{0x90, 60, 100, 0});
    std::vector<float> l(1024, 0.0f), r(1024, 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 1024);
    int first = -1;
    for (int i = 0; i < 1024 && first < 0; ++i)
      if (l[static_cast<std::size_t>(i)] != 0.0f) first = i;
    EXPECT_EQ(first, 65);
  }
}

// A piece of 0 frames inside a longer block applies nothing: the block's later pieces do.
TEST_F(EngineFixture, AZeroFramePieceInsideABlockAppliesNothing) {
  Queue(0x90, 60, 100, 0);
  float none = 0.0f;
  float* empty[2] = {&none, &none};
  engine.ProcessPiece(empty, 0, 0, 512);
  engine.ProcessPiece(empty, 256, 0, 512);
  EXPECT_EQ(engine.QueuedEventCount(), 1u);
  EXPECT_EQ(engine.GetMidiActivity(), 0);
}

// More events than the queue holds, all before one block: none of the messages that change what
// sounds is lost. A run of controllers keeps each one's latest value only.
TEST_F(EngineFixture, ANoteOffBehindTenThousandControllersReleasesTheNote) {
  ASSERT_TRUE(Queue(0x90, 60, 100, 0));
  for (int i = 0; i < 9998; ++i) {
    const uint8 controller = static_cast<uint8>(i % 2 == 0 ? 74 : 1);
    ASSERT_TRUE(Queue(0xB0, controller, static_cast<uint8>(i % 128), i * 511 / 9998));
  }
  ASSERT_TRUE(Queue(0x80, 60, 0, 511));
  Render(512);
  EXPECT_NE(FirstSound(), -1);
  EXPECT_EQ(FirstSound(), 65);  // the note-on kept its place
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 0);
  EXPECT_EQ(vm.GetModWheel(), 13.0f / 127.0f);  // the last modulation wheel value, 9997 % 128
  Render(20000);
  EXPECT_LT(std::fabs(mOut.back()), kSilence);
}

TEST_F(EngineFixture, TheLastNoteAfterTenThousandNotesSounds) {
  for (int i = 0; i < 10000; ++i) {
    const uint8 note = static_cast<uint8>(30 + (i / 2) % 40);
    ASSERT_TRUE(Queue(i % 2 == 0 ? 0x90 : 0x80, note, 100, i * 500 / 10000));
  }
  ASSERT_TRUE(Queue(0x90, 72, 100, 510));
  Render(512);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetNoteManager().HistoryCount(), 1);
  ASSERT_NE(engine.GetNoteManager().GetLastNote(), nullptr);
  EXPECT_EQ(engine.GetNoteManager().GetLastNote()->GetNoteNumber(), 72);
  Render(20000);
  EXPECT_GT(std::fabs(mOut.back()), kSilence);  // still held
}

// Behind a flood of notes and controllers, each kind of message that must not be lost arrives.
TEST_F(EngineFixture, EveryMessageThatChangesTheSoundArrivesBehindAFlood) {
  for (int i = 0; i < 6000; ++i) {
    if (i % 3 == 0)
      Queue(0xB0, static_cast<uint8>(i % 100 + 2), 5, 10);
    else
      Queue(i % 3 == 1 ? 0x90 : 0x80, static_cast<uint8>(40 + i % 30), 90, 10);
  }
  Queue(0xB0, 123, 0, 20);   // all notes off
  Queue(0x90, 50, 100, 30);  // held through the sustain pedal
  Queue(0xB0, 64, 127, 40);  // sustain on
  Queue(0x80, 50, 0, 50);    // key up
  Queue(0xE0, 0, 0x60, 60);  // pitch bend
  Queue(0xC0, 7, 0, 70);     // program 7
  Render(512);
  EXPECT_EQ(engine.QueuedEventCount(), 0u);
  EXPECT_EQ(engine.GetCurrentPreset(), 7);
  EXPECT_EQ(engine.GetNoteManager().GetLastNoteNumber(), 50);
}

TEST_F(EngineFixture, ProcessRestoresTheCallersFloatingPointMode) {
  const bool before = DENORMAL_GUARD::FlushingDenormals();
  Render(64);
  EXPECT_EQ(DENORMAL_GUARD::FlushingDenormals(), before);
}
}  // namespace
