// The keyboard's note queue between the editor's thread (clicks) and the audio thread (the block
// that drains it), with the host lighting keys and changing the octave from a third thread.
#include <atomic>
#include <thread>

#include "tests/instrument/keyboard/keyboard_fixture.h"

TEST(NoteQueueThreads, EveryMessageArrivesOnceInOrder) {
  NoteQueue queue;
  constexpr int kMessages = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kMessages; ++i) {
      IMidiMsg m;
      m.MakeNoteOnMsg(i % 128, (i / 128) % 128, 0);
      while (!queue.Push(m)) std::this_thread::yield();
    }
  });
  int next = 0;
  IMidiMsg m;
  while (next < kMessages) {
    if (!queue.Pop(m)) continue;
    ASSERT_EQ(m.mData1, next % 128);
    ASSERT_EQ(m.mData2, (next / 128) % 128);
    ++next;
  }
  producer.join();
  EXPECT_FALSE(queue.Pop(m));
}

TEST_F(KeyboardFixture, ClicksOnTheEditorThreadReachTheAudioThreadInOrder) {
  Keyboard* kb = Make(25);
  constexpr int kPresses = 5000;
  std::atomic<bool> done{false};
  std::thread editorThread([&] {
    for (int i = 0; i < kPresses; ++i) {
      // Waits while the queue is nearly full, as no click is ever that fast.
      while (kb->Notes().Size() + 2 > NoteQueue::kCapacity) std::this_thread::yield();
      kb->PressKey(i % 15, false, 1 + i % 100, true);
      kb->PressKey(i % 15, false, 127, false);
      if (i % 50 == 0) kb->Draw(editor);
    }
    done = true;
  });
  // The host lights keys and moves the octave between 2 and 3 meanwhile.
  std::thread hostThread([&] {
    for (int i = 0; !done; ++i) {
      kb->PressKeyFromHost(36 + i % 25, i % 2 == 0);
      if (i % 64 == 0) kb->SetValueFromPlug(i % 128 == 0 ? 0.25 : 0.5, 0);
    }
  });
  const int offsets[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
  int received = 0, lastOn = -1;
  IMidiMsg m;
  while (received < 2 * kPresses) {
    if (!kb->TakeNote(m)) continue;
    const int i = received / 2;
    if (received % 2 == 0) {
      ASSERT_EQ(m.StatusMsg(), IMidiMsg::kNoteOn);
      ASSERT_EQ(m.mData2, 1 + i % 100);
      ASSERT_TRUE(m.mData1 == 24 + offsets[i % 15] || m.mData1 == 36 + offsets[i % 15]) << int(m.mData1);
      lastOn = m.mData1;
    } else {
      // Whatever the octave became meanwhile, the note-off is the note-on's note.
      ASSERT_EQ(m.StatusMsg(), IMidiMsg::kNoteOff);
      ASSERT_EQ(m.mData1, lastOn);
    }
    ++received;
  }
  editorThread.join();
  hostThread.join();
  EXPECT_FALSE(kb->TakeNote(m));
}
