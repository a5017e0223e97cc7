// The note manager driven through the voice manager's note entry points, as the engine does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/midi.h"
#include "engine/voice.h"

namespace {
class NoteManagerTest : public ::testing::Test {
 protected:
  NoteManagerTest() { vm.SetNoteManager(&notes); }

  void Press(uint8 note, uint8 velocity = 100) { vm.NoteOn(note, velocity, 0); }
  void Release(uint8 note) { vm.NoteOff(note, 0, 0); }
  int IndexOf(const VOICE* v) const {
    for (int i = 0; i < VOICE_MANAGER::kVoiceCount; ++i)
      if (&vm.GetVoice(i) == v) return i;
    return -1;
  }

  MIDI_MANAGER notes;
  VOICE_MANAGER vm;
};

TEST_F(NoteManagerTest, StartsEmptyWithAllRecordsFree) {
  EXPECT_EQ(notes.AvailableCount(), 64);
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_EQ(notes.ActiveCount(), 0);
  EXPECT_EQ(notes.GetLastNote(), nullptr);
  EXPECT_EQ(notes.GetActiveNote(), nullptr);
  EXPECT_EQ(notes.GetLastNoteNumber(), 255);
}

TEST_F(NoteManagerTest, NoteOnTakesARecordThatStaysAvailableUntilItGetsVoices) {
  NOTE* n = notes.NoteOn(60, 99);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetNoteNumber(), 60);
  EXPECT_EQ(n->GetVelocity(), 99);
  EXPECT_EQ(notes.GetLastNote(), n);
  EXPECT_EQ(notes.HeldCount(60), 1);
  EXPECT_EQ(notes.AvailableCount(), 64);  // taken, but still in the available list
  EXPECT_EQ(notes.GetLastNoteNumber(), 60);
  VOICE* v = &vm.GetVoice(3);
  notes.AllocateVoices(n, 1, &v);
  EXPECT_EQ(notes.AvailableCount(), 63);
  EXPECT_EQ(notes.ActiveCount(), 1);
  EXPECT_EQ(notes.GetActiveNote(), n);
  EXPECT_EQ(v->GetNote(), n);
  EXPECT_EQ(n->GetVoiceCount(), 1);
}

// A key sequence and what sounds after it: +n presses n, -n releases it.
struct PriorityCase {
  const char* name;
  std::vector<int> keys;
  int soundingNote;  // note number of the voice that played first
  bool released;     // that voice's key is up
  int held;          // keys down
  int available;     // free records
};

class NotePriorityTest : public NoteManagerTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(NotePriorityTest, LastNotePriority) {
  for (int k : GetParam().keys) {
    if (k > 0)
      Press(static_cast<uint8>(k));
    else
      Release(static_cast<uint8>(-k));
  }
  const VOICE& v = vm.GetVoice(0);
  EXPECT_EQ(v.GetNoteNumber(), GetParam().soundingNote);
  EXPECT_EQ(v.IsReleased(), GetParam().released);
  EXPECT_EQ(notes.HistoryCount(), GetParam().held);
  EXPECT_EQ(notes.AvailableCount(), GetParam().available);
  EXPECT_EQ(vm.UsedVoiceCount(), 1);  // legato never allocates a second voice
  EXPECT_EQ(vm.FreeVoiceCount(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NotePriorityTest,
    ::testing::Values(PriorityCase{"ThreeKeysNewestSounds", {60, 64, 67}, 67, false, 3, 61},
                      PriorityCase{"ReleaseNewestReturnsToMiddle", {60, 64, 67, -67}, 64, false, 2, 62},
                      PriorityCase{"ThenReturnsToFirst", {60, 64, 67, -67, -64}, 60, false, 1, 63},
                      PriorityCase{"LastKeyUpReleases", {60, 64, 67, -67, -64, -60}, 60, true, 0, 63},
                      PriorityCase{"OlderKeyUpChangesNothing", {60, 64, -60}, 64, false, 1, 63},
                      PriorityCase{"ThenNewestUpReleases", {60, 64, -60, -64}, 64, true, 0, 63},
                      PriorityCase{"MiddleKeyUpKeepsNewest", {60, 64, 67, -64}, 67, false, 2, 62},
                      PriorityCase{"ThenNewestUpReturnsToFirst", {60, 64, 67, -64, -67}, 60, false, 1, 63},
                      PriorityCase{"SameNoteTwiceFirstUpIsOlder", {60, 60, -60}, 60, false, 1, 63},
                      PriorityCase{"SameNoteTwiceSecondUpReleases", {60, 60, -60, -60}, 60, true, 0, 63},
                      PriorityCase{"KeyNotDownIsIgnored", {60, -61}, 60, false, 1, 63}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(NoteManagerTest, DetachedNotesTakeVoicesRoundRobinAndFreeTheOldRecords) {
  // Eight detached notes use voices 0..7 in order; the ninth reuses voice 0.
  for (int i = 0; i < 9; ++i) {
    Press(static_cast<uint8>(40 + i));
    Release(static_cast<uint8>(40 + i));
    const NOTE* active = notes.GetActiveNote();
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->GetVoiceCount(), 1);
    EXPECT_EQ(IndexOf(active->GetVoice(0)), i % 8) << "note " << i;
  }
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 48);
  EXPECT_EQ(vm.GetVoice(1).GetNoteNumber(), 41);
  // Released notes keep their records while their voices sound: 8 are in use, the first note's
  // record came back when its voice was reused.
  EXPECT_EQ(notes.ActiveCount(), 8);
  EXPECT_EQ(notes.AvailableCount(), 56);
  EXPECT_EQ(vm.UsedVoiceCount(), 8);
  EXPECT_EQ(vm.FreeVoiceCount(), 0);
  // The used list is in allocation order, oldest first: voice 1 is next to be reused.
  EXPECT_EQ(vm.UsedVoiceAt(0), &vm.GetVoice(1));
  EXPECT_EQ(vm.UsedVoiceAt(7), &vm.GetVoice(0));
}

TEST_F(NoteManagerTest, SixtyFifthHeldNoteIsIgnoredButSetsTheLastNoteNumber) {
  for (int i = 0; i < 64; ++i) Press(static_cast<uint8>(i));
  EXPECT_EQ(notes.HistoryCount(), 64);
  EXPECT_EQ(notes.AvailableCount(), 0);
  Press(100);
  EXPECT_EQ(notes.HistoryCount(), 64);
  EXPECT_EQ(notes.HeldCount(100), 0);
  EXPECT_EQ(notes.GetLastNoteNumber(), 100);
  EXPECT_EQ(notes.GetLastNote()->GetNoteNumber(), 63);
  EXPECT_EQ(vm.GetVoice(0).GetNoteNumber(), 63);  // the ignored note did not take the voice
  Release(100);                                   // its note off finds no held record
  EXPECT_EQ(notes.HistoryCount(), 64);
}

TEST_F(NoteManagerTest, RetriggerSetsLastNoteNumberToTheNoteReturnedTo) {
  Press(60);
  Press(64);
  EXPECT_EQ(notes.GetLastNoteNumber(), 64);
  Release(64);
  EXPECT_EQ(notes.GetLastNoteNumber(), 60);
  Release(60);
  EXPECT_EQ(notes.GetLastNoteNumber(), 60);
}

TEST_F(NoteManagerTest, AllNotesOffReleasesHeldKeysOnly) {
  Press(50);
  Release(50);  // voice 0: released, its record still owns the voice
  Press(60);    // voice 1
  Press(64);    // legato on voice 1
  vm.AllNotesOff();
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_TRUE(vm.GetVoice(1).IsReleased());
  EXPECT_EQ(vm.GetVoice(1).GetNoteNumber(), 64);
  // Both released notes still own their voices until reused.
  EXPECT_EQ(notes.ActiveCount(), 2);
  EXPECT_EQ(notes.AvailableCount(), 62);
}

TEST_F(NoteManagerTest, AllSoundsOffEmptiesTheHistoryWithoutMarkingKeysUp) {
  Press(60);
  Press(64);
  vm.AllSoundsOff();
  EXPECT_EQ(notes.HistoryCount(), 0);
  EXPECT_EQ(notes.HeldCount(60), 0);
  EXPECT_EQ(notes.HeldCount(64), 0);
  EXPECT_FALSE(vm.GetVoice(0).IsReleased());  // fast release leaves the released flag alone
  // The next note is detached: it takes the next voice.
  Press(67);
  EXPECT_EQ(vm.GetVoice(1).GetNoteNumber(), 67);
}

TEST_F(NoteManagerTest, NoteNumbersAreMaskedToSevenBits) {
  NOTE* n = notes.NoteOn(200, 1);  // 200 & 0x7F = 72
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetNoteNumber(), 72);
  EXPECT_EQ(notes.HeldCount(72), 1);
  EXPECT_EQ(notes.GetLastNoteNumber(), 72);
  notes.Retrigger(200, 0);
  EXPECT_EQ(notes.HeldCount(72), 0);
  notes.NoteOff(255, 0, true);  // 127: nothing held, nothing happens
  EXPECT_EQ(notes.HistoryCount(), 0);
}

TEST_F(NoteManagerTest, SetVoiceInactiveOfAVoiceTheNoteDoesNotOwnChangesNothing) {
  Press(60);
  NOTE* n = notes.GetActiveNote();
  ASSERT_NE(n, nullptr);
  n->SetVoiceInactive(&vm.GetVoice(5));
  EXPECT_EQ(n->GetVoiceCount(), 1);
  EXPECT_EQ(n->GetVoice(0), &vm.GetVoice(0));
  EXPECT_EQ(notes.ActiveCount(), 1);
  n->SetVoiceInactive(&vm.GetVoice(0));
  EXPECT_EQ(n->GetVoiceCount(), 0);
  EXPECT_EQ(vm.GetVoice(0).GetNote(), nullptr);
  EXPECT_EQ(notes.ActiveCount(), 0);
  EXPECT_EQ(notes.AvailableCount(), 64 - 1);  // its key is still down: not free yet
  Release(60);
  EXPECT_EQ(notes.AvailableCount(), 64);
}

TEST_F(NoteManagerTest, ReallocateVoicesMovesThemInOrder) {
  NOTE* from = notes.NoteOn(60, 10);
  VOICE* voices[2] = {&vm.GetVoice(2), &vm.GetVoice(6)};
  notes.AllocateVoices(from, 2, voices);
  NOTE* to = notes.NoteOn(62, 20);
  notes.ReallocateVoices(from, to);
  EXPECT_EQ(from->GetVoiceCount(), 0);
  ASSERT_EQ(to->GetVoiceCount(), 2);
  EXPECT_EQ(to->GetVoice(0), &vm.GetVoice(2));
  EXPECT_EQ(to->GetVoice(1), &vm.GetVoice(6));
  EXPECT_EQ(vm.GetVoice(6).GetNote(), to);
  EXPECT_EQ(notes.GetActiveNote(), to);
  EXPECT_EQ(notes.ActiveCount(), 1);
}
}  // namespace
