// The on-screen keyboard: layout, hit test and velocity, the notes of clicks and drags, keys lit
// by the host's notes, the octave parameter, the last keys shared by keyboards of different
// sizes, note-offs after an octave change, and drawing.
#include "tests/instrument/keyboard/keyboard_fixture.h"

using Notes = std::vector<std::string>;

// The white count is keys * 7 / 12 + 1 in whole numbers: 25 keys give 14 + 1 = 15 and leave 10
// black ones. With 0 keys there is still one white key.
TEST_F(KeyboardFixture, LayoutOfWhiteAndBlackKeys) {
  struct Case {
    int keys, white, black;
  } cases[] = {{25, 15, 10}, {37, 22, 15}, {49, 29, 20}, {61, 36, 25}, {13, 8, 5}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Keyboard* kb = Make(c.keys);
    EXPECT_EQ(kb->WhiteKeys().size(), size_t(c.white));
    EXPECT_EQ(kb->BlackKeys().size(), size_t(c.black));
    EXPECT_EQ(kb->WhiteKeys().back().rect,
              IRECT(kLeft + 24 * (c.white - 1), kTop, kLeft + 24 * c.white, kTop + 100));
  }
  Keyboard* kb = Make(25);
  // Row 5 is row 0 one octave up: 7 * 24 = 168 pixels to the right and 12 semitones higher.
  struct Key {
    int index;
    IRECT rect;
    int offset;
  } black[] = {
      {0, {23, 50, 37, 110}, 1},   {1, {52, 50, 66, 110}, 3},    {2, {95, 50, 109, 110}, 6},
      {3, {121, 50, 135, 110}, 8}, {4, {148, 50, 162, 110}, 10}, {5, {191, 50, 205, 110}, 13},
  };
  for (const Key& k : black) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(kb->BlackKeys()[size_t(k.index)].rect, k.rect);
    EXPECT_EQ(kb->BlackKeys()[size_t(k.index)].noteOffset, k.offset);
  }
  const int whiteOffsets[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kb->WhiteKeys()[size_t(i)].noteOffset, whiteOffsets[i]);
    EXPECT_EQ(kb->WhiteKeys()[size_t(i)].rect, IRECT(kLeft + 24 * i, kTop, kLeft + 24 * i + 24, kTop + 100));
  }
}

// Rectangles hold their left and top edges but not the right and bottom ones, so x 36 is C sharp
// and x 37 is D. Velocity is the depth of the click inside the key, scaled to 127 and cut to a
// whole number: row 149 of a white key gives 99 * 127 / 100 = 125, and row 109 of a black key 59 *
// 127 / 60 = 124.
TEST_F(KeyboardFixture, HitTestAndVelocity) {
  Keyboard* kb = Make(25);
  struct Case {
    int x, y;
    int key;
    bool black;
    int velocity;
  } cases[] = {
      {10, 50, 0, false, 0},     // top-left corner of the lowest C
      {22, 149, 0, false, 125},  // its last row
      {23, 50, 0, true, 0},      // black keys lie over the white ones
      {36, 109, 0, true, 124},   // last row of C sharp
      {36, 110, 1, false, 76},   // just below it: D
      {37, 60, 1, false, 12},    // right of C sharp
      {369, 60, 14, false, 12},  // the top C
      {370, 60, -1, false, 0},   // beyond the keys
      {9, 60, -1, false, 0},    {20, 150, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // Starts as the wrong answer, so the hit test has to write the flag itself.
    bool black = !c.black;
    EXPECT_EQ(kb->GetKeyForMousePosition(c.x, c.y, black), c.key);
    if (c.key < 0) continue;
    EXPECT_EQ(black, c.black);
    EXPECT_EQ(kb->GetVelocity(c.y, black), c.velocity);
  }
}

// The octave is 1 + 4 * value, held to 1..5, and the lowest C is note 12 * octave: 0.75 gives
// octave 4 and note 48, with the top C at 48 + 24 = 72. The low key is hit 80 rows down for
// velocity 101, the top one on its first row for velocity 0, which Drain still lists as a note-on
// because it goes by the status.
TEST_F(KeyboardFixture, ClicksPlayTheNotesOfTheOctave) {
  struct Case {
    double octaveValue;
    int octave, lowC, topC;
  } cases[] = {
      {0.0, 1, 12, 36}, {0.25, 2, 24, 48}, {0.5, 3, 36, 60},  {0.75, 4, 48, 72},
      {1.0, 5, 60, 84}, {1.5, 5, 60, 84},  {-1.0, 1, 12, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.octaveValue);
    plug.GetParam(kOctaveParam)->Set(0.5);  // the earlier cases' clicks pushed their octaves
    Keyboard* kb = Make(25);
    EXPECT_EQ(kb->Octave(), 3);
    kb->SetValueFromPlug(c.octaveValue, 0);
    EXPECT_EQ(kb->Octave(), c.octave);
    editor->OnMouseDown(WhiteX(0), kWhiteY, &left);
    editor->OnMouseUp(WhiteX(0), kWhiteY);
    editor->OnMouseDown(WhiteX(14), kTop, &left);
    editor->OnMouseUp(WhiteX(14), kTop);
    const std::string low = std::to_string(c.lowC), top = std::to_string(c.topC);
    EXPECT_EQ(Drain(kb), (Notes{"on " + low + " v101", "off " + low, "on " + top + " v0", "off " + top}));
  }
}

TEST_F(KeyboardFixture, RightClickPlaysNothing) {
  Keyboard* kb = Make(25);
  IMouseMod right(false, true);
  editor->OnMouseDown(WhiteX(3), kWhiteY, &right);
  EXPECT_TRUE(Drain(kb).empty());
  EXPECT_FALSE(kb->WhiteKeys()[3].pressed);
}

// No release follows, so the note-on stands alone and the key stays down. White key 2 is E, 4
// semitones above 36.
TEST_F(KeyboardFixture, DoubleClickArrivesAsAClick) {
  Keyboard* kb = Make(25);
  editor->OnMouseDblClick(WhiteX(2), kWhiteY, &left);
  EXPECT_EQ(Drain(kb), (Notes{"on 40 v101"}));
  EXPECT_TRUE(kb->WhiteKeys()[2].pressed);
}

// Entering a new key queues its note-on before the old key's note-off, so the notes overlap. The
// two-pixel move inside C queues nothing. A black key's velocity is measured on its own height: 30
// of 60 rows give 63.
TEST_F(KeyboardFixture, DraggingAcrossKeysPlaysLegato) {
  Keyboard* kb = Make(25);
  editor->OnMouseDown(WhiteX(0), kWhiteY, &left);  // C
  editor->OnMouseDrag(WhiteX(0) + 2, kWhiteY, &left);
  editor->OnMouseDrag(BlackX(kb, 0), kBlackY, &left);  // C sharp
  editor->OnMouseDrag(WhiteX(1), kWhiteY, &left);      // D
  editor->OnMouseDrag(WhiteX(1), kTop + 150, &left);   // off the keyboard: nothing
  editor->OnMouseUp(WhiteX(1), kTop + 150);
  EXPECT_EQ(Drain(kb), (Notes{"on 36 v101", "on 37 v63", "off 36", "on 38 v101", "off 37", "off 38"}));
  for (const KeyRect& k : kb->WhiteKeys()) EXPECT_FALSE(k.pressed);
  for (const KeyRect& k : kb->BlackKeys()) EXPECT_FALSE(k.pressed);
  // The drags and the release pushed the bound octave parameter, each with a begin/end pair.
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:20", "end:20"}));
  EXPECT_EQ(plug.fromGUI.size(), 5u);
}

// At octave 3 the 25 keys cover notes 36 to 60, so 35 and 61 fall just outside and light nothing.
// Note 58 is 22 semitones up, which is black key 9.
TEST_F(KeyboardFixture, HostNotesLightKeysAndQueueNothing) {
  Keyboard* kb = Make(25);
  struct Case {
    int note;
    bool black;
    int index;  // -1: no key changes
  } cases[] = {
      {35, false, -1}, {36, false, 0},  {37, true, 0}, {40, false, 2},  {42, true, 2},   {46, true, 4},
      {47, false, 6},  {59, false, 13}, {58, true, 9}, {60, false, 14}, {61, false, -1}, {0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    kb->SetValueFromPlug(0.5, 0);  // every key up
    kb->PressKeyFromHost(c.note, true);
    std::vector<std::string> lit;
    for (size_t i = 0; i < kb->WhiteKeys().size(); ++i)
      if (kb->WhiteKeys()[i].pressed) lit.push_back("white " + std::to_string(i));
    for (size_t i = 0; i < kb->BlackKeys().size(); ++i)
      if (kb->BlackKeys()[i].pressed) lit.push_back("black " + std::to_string(i));
    if (c.index < 0)
      EXPECT_TRUE(lit.empty());
    else
      EXPECT_EQ(lit, (std::vector<std::string>{(c.black ? "black " : "white ") + std::to_string(c.index)}));
    kb->PressKeyFromHost(c.note, false);
    for (const KeyRect& k : kb->WhiteKeys()) EXPECT_FALSE(k.pressed);
  }
  EXPECT_TRUE(Drain(kb).empty());
  EXPECT_TRUE(plug.fromGUI.empty());
}

TEST_F(KeyboardFixture, OctaveChangeUnlightsEveryKeyAndQueuesNothing) {
  Keyboard* kb = Make(25);
  kb->PressKeyFromHost(36, true);
  kb->PressKeyFromHost(37, true);
  editor->OnMouseDown(WhiteX(5), kWhiteY, &left);
  // Removes the click's own note-on, so that the last check sees just what the octave change
  // queues.
  Drain(kb);
  kb->SetValueFromPlug(0.75, 0);
  for (const KeyRect& k : kb->WhiteKeys()) EXPECT_FALSE(k.pressed);
  for (const KeyRect& k : kb->BlackKeys()) EXPECT_FALSE(k.pressed);
  EXPECT_TRUE(Drain(kb).empty());
  EXPECT_TRUE(kb->IsDirty());
}

// A held key keeps the note it started. Working out the note-off from the octave at release would
// send 60 here and leave 36 sounding.
TEST_F(KeyboardFixture, NoteOffSendsTheNoteItsNoteOnSent) {
  Keyboard* kb = Make(25);
  editor->OnMouseDown(WhiteX(0), kWhiteY, &left);  // octave 3: 36
  kb->SetValueFromPlug(1.0, 0);                    // octave 5 while the key is held
  editor->OnMouseUp(WhiteX(0), kWhiteY);
  editor->OnMouseDown(WhiteX(0), kWhiteY, &left);  // now 60
  editor->OnMouseUp(WhiteX(0), kWhiteY);
  EXPECT_EQ(Drain(kb), (Notes{"on 36 v101", "off 36", "on 60 v101", "off 60"}));
}

// The last keys are static, so the small keyboard finds indices 35 and 24 that lie outside its own
// keys and must check them before use. Indices 15, 10 and -1 lie just past its ends, and those
// presses queue nothing.
TEST_F(KeyboardFixture, LastKeysFromALargerKeyboardAreIgnored) {
  Keyboard* large = Make(61);
  Keyboard* small = Make(25);
  large->PressKey(35, false, 100, true);  // its top C, beyond the small one's 15 white keys
  large->PressKey(24, true, 100, true);
  EXPECT_EQ(Keyboard::mLastWhiteKey, 35);
  EXPECT_EQ(Keyboard::mLastBlackKey, 24);
  small->OnMouseUp(0, 0);
  small->PressKey(15, false, 100, true);
  small->PressKey(10, true, 100, false);
  small->PressKey(-1, true, 100, true);
  EXPECT_TRUE(Drain(small).empty());
  // White key 35 is five octaves up, 36 + 60 = 96; black key 24 is the last one of the fifth
  // octave, 36 + 48 + 10 = 94.
  EXPECT_EQ(Drain(large), (Notes{"on 96 v100", "on 94 v100"}));
  // Dragging on the small keyboard after that releases only what exists there.
  small->PressKey(0, false, 90, true);
  // Sent straight to the small keyboard: both lie at the same place on the editor, and the result
  // must not depend on which one the editor picks.
  small->OnMouseDrag(BlackX(small, 0), kBlackY, 0, 0, &left);
  EXPECT_EQ(Drain(small), (Notes{"on 36 v90", "on 37 v63", "off 36"}));
}

// Step 1 releases a key that was not pressed and still queues a note-off, for note 38 of the
// current octave. The front of the queue is checked because the five messages beyond the capacity
// must be refused, not written over the oldest ones.
TEST_F(KeyboardFixture, QueueKeepsOrderAndRefusesWhenFull) {
  Keyboard* kb = Make(25);
  for (size_t i = 0; i < NoteQueue::kCapacity + 5; ++i) kb->PressKey(int(i % 15), false, 64, i % 2 == 0);
  EXPECT_EQ(kb->Notes().Size(), NoteQueue::kCapacity);
  const Notes notes = Drain(kb);
  ASSERT_EQ(notes.size(), NoteQueue::kCapacity);
  EXPECT_EQ(notes[0], "on 36 v64");
  EXPECT_EQ(notes[1], "off 38");
  EXPECT_EQ(notes[2], "on 40 v64");
  EXPECT_TRUE(kb->Notes().Empty());
  kb->PressKey(0, false, 1, true);
  EXPECT_EQ(Drain(kb), (Notes{"on 36 v1"}));
}

TEST_F(KeyboardFixture, DrawsKeysOverlaysAndShadows) {
  Keyboard* kb = Make(13);         // 8 white keys, 5 black ones
  kb->PressKeyFromHost(38, true);  // D
  kb->PressKeyFromHost(40, true);  // E
  kb->PressKeyFromHost(42, true);  // F sharp
  kb->PressKeyFromHost(48, true);  // top C
  editor->drawn.clear();
  EXPECT_TRUE(kb->Draw(editor));
  std::vector<std::string> got;
  for (const DrawnBitmap& d : editor->drawn) {
    int index = -1;
    for (size_t i = 0; i < kb->Bitmaps().size(); ++i)
      if (d.bitmap == &kb->Bitmaps()[i]) index = int(i);
    // Frames are stacked down and counted from 1, so source row 100 in a white bitmap with 100-row
    // frames is frame 2, the pressed one.
    const int frame = d.bitmap->N > 1 ? d.srcY / d.bitmap->FrameHeight() + 1 : 1;
    got.push_back(std::to_string(index) + "/" + std::to_string(frame) + " " + std::to_string(d.dest.L) + "," +
                  std::to_string(d.dest.T) + "," + std::to_string(d.dest.R) + "," + std::to_string(d.dest.B));
    EXPECT_FALSE(d.hasBlend);
  }
  // White keys come first so that the black ones cover them. Overlay 9 follows a pressed white key
  // whose left neighbour is up. A black key is drawn over its shadow, which is chosen by its own
  // state and that of the white key on its right: 11 when it is down and that key up, 12 for the
  // reverse, 13 when both are up.
  const std::vector<std::string> expected = {
      "0/1 10,50,34,150",    "1/2 34,50,58,150",   "9/1 34,50,58,150",  // D pressed, C up: overlay
      "2/2 58,50,82,150",                                               // E pressed beside D: none
      "3/1 82,50,106,150",   "4/1 106,50,130,150", "5/1 130,50,154,150",  "6/1 154,50,178,150",
      "7/2 178,50,202,150",  "9/1 178,50,202,150",  // the top C
      "12/1 23,50,44,116",   "8/1 23,50,37,110",    // C sharp up, D pressed
      "12/1 52,50,73,116",   "8/1 52,50,66,110",    // D sharp up, E pressed
      "11/1 95,50,116,116",  "8/2 95,50,109,110",   // F sharp pressed, G up
      "13/1 121,50,142,116", "8/1 121,50,135,110", "13/1 148,50,169,116", "8/1 148,50,162,110",
  };
  EXPECT_EQ(got, expected);
}
