// The character display: padded texts and where their characters are drawn, the font's frames,
// temporary texts and their 2 s revert, the text entry on a double click, renaming the program
// through the engine, lines without a bound state and lines bound to a parameter.
#include "tests/instrument/display/display_fixture.h"

#include "engine/engine.h"
#include "tests/support/TestEngine.h"

using Cells = std::vector<std::string>;

// A text is cut to the cell count or filled up with NULs, and only then are the alignment's spaces
// added around it. "AB" centred in 8 cells gets (8 - 2) / 2 = 3 spaces on both sides of its 8
// characters, so 14 are stored. Far alignment adds 6 in front only. Spaces and NULs draw nothing.
TEST_F(DisplayFixture, AlignmentPlacesTheVisibleCharacters) {
  struct Case {
    IText::EAlign align;
    const char* text;
    Cells cells;
    std::string stored;
  } cases[] = {
      {IText::kAlignNear, "AB", {"0:34", "1:35"}, std::string("AB\0\0\0\0\0\0", 8)},
      {IText::kAlignCenter, "AB", {"3:34", "4:35"}, std::string("   AB\0\0\0\0\0\0   ", 14)},
      {IText::kAlignFar, "AB", {"6:34", "7:35"}, std::string("      AB\0\0\0\0\0\0", 14)},
      {IText::kAlignCenter, "ABC", {"2:34", "3:35", "4:36"}, std::string("  ABC\0\0\0\0\0  ", 12)},
      {IText::kAlignNear,
       "ABCDEFGHIJ",
       {"0:34", "1:35", "2:36", "3:37", "4:38", "5:39", "6:40", "7:41"},
       "ABCDEFGH"},
      {IText::kAlignFar,
       "ABCDEFGHIJ",
       {"0:34", "1:35", "2:36", "3:37", "4:38", "5:39", "6:40", "7:41"},
       "ABCDEFGH"},
      {IText::kAlignNear, "A B", {"0:34", "2:35"}, std::string("A B\0\0\0\0\0", 8)},
  };
  // Each case attaches one more line at the same place. DrawnCells draws only the line it is
  // given, so the earlier ones don't show up in the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " align " + std::to_string(c.align));
    LCDText* line = MakeLine(c.align);
    line->SetText(c.text, true);
    // The comparison covers embedded NULs, which is why the expected strings are built with an
    // explicit length.
    EXPECT_EQ(line->GetShownText(), c.stored);
    EXPECT_EQ(line->GetPersistentText(), c.stored);
    EXPECT_EQ(DrawnCells(line), c.cells);
  }
}

// The frame is the character code minus 31, so 'A' gives 65 - 31 = 34, but a space gives 0 instead
// of 1. Char 200 gives -87 because a signed char holds it as -56. Results of 0 or less lie outside
// the font's frames 1 to 96.
TEST_F(DisplayFixture, CharactersToFontFrames) {
  struct Case {
    char c;
    int frame;
  } cases[] = {
      {' ', 0}, {'\0', -31}, {char(30), -1}, {char(31), 0}, {'!', 2}, {'A', 34}, {'~', 95}, {char(200), -87},
  };
  LCDText* line = MakeLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(line->GetStackFromChar(c.c), c.frame);
  }
  // Characters outside the font draw nothing; '!' and 'A' draw their frames.
  line->SetText(std::string("\x1e!\x01"
                            "A\xc8",
                            5),
                true);
  // The five characters give frames -1, 2, -30, 34 and -87, so only cells 1 and 3 are drawn; an
  // undrawable character still takes up its cell. The literal above is split because "\x01A" would
  // be read as a single escape.
  EXPECT_EQ(DrawnCells(line), (Cells{"1:2", "3:34"}));
}

TEST_F(DisplayFixture, EmptyLineDrawsNothing) {
  LCDText* line = MakeLine();
  EXPECT_TRUE(DrawnCells(line).empty());
  // Draw reports success even when it had no character to draw.
  EXPECT_TRUE(line->Draw(editor));
}

TEST_F(DisplayFixture, TemporaryTextRevertsTwoSecondsAfterTheLastChange) {
  LCDText* line = MakeLine();
  line->SetText("PROG", true);
  At(500);
  line->SetText("TEMP", false);  // at 0.5 s
  At(2400);
  EXPECT_EQ(DrawnCells(line), (Cells{"0:53", "1:38", "2:46", "3:49"}));  // T E M P
  line->SetText("TWO", false);  // at 2.4 s: the revert now waits until 4.4 s
  // TEMP alone would have reverted at 2.5 s. Passing that moment and then stopping at 4.3 s shows
  // that the second text moved the revert instead of adding another.
  At(2600);
  At(4300);
  EXPECT_EQ(line->GetShownText().substr(0, 3), "TWO");
  EXPECT_TRUE(line->IsBusy());
  At(4400);
  EXPECT_EQ(line->GetShownText(), std::string("PROG\0\0\0\0", 8));
  EXPECT_FALSE(line->IsBusy());
  // The revert has to mark the line dirty, or the old text would stay on screen.
  EXPECT_TRUE(line->IsDirty());
}

TEST_F(DisplayFixture, TextEqualToTheShownPaddedTextIsIgnored) {
  LCDText* line = MakeLine(IText::kAlignCenter);
  line->SetText("AB", false);
  At(1500);
  // The raw text differs from the padded one: it restarts the revert.
  line->SetText("AB", false);
  At(3000);
  EXPECT_TRUE(line->RevertTimer().IsRunning());
  // The padded form is taken as unchanged: the revert keeps its time (3.5 s).
  line->SetText(line->GetShownText(), false);
  // Had the padded text restarted the timer at 3.0 s, it would still be running now and due at 5.0
  // s.
  At(3500);
  EXPECT_FALSE(line->RevertTimer().IsRunning());
  EXPECT_EQ(line->GetShownText(), "");  // no persistent text yet
}

TEST_F(DisplayFixture, VersionLabelKeepsItsText) {
  LCDText* line = MakeLine(IText::kAlignNear, ParamBinding(&plug));
  line->SetText("2.3.1", true);
  // The times lie before, on and after the 2 s revert of a text set at 0, so a persistent text
  // must survive its own revert.
  for (int64_t t : {1000, 2000, 2500, 10000}) {
    At(t);
    EXPECT_EQ(line->GetShownText(), std::string("2.3.1\0\0\0", 8));
  }
  EXPECT_EQ(DrawnCells(line), (Cells{"0:19", "1:15", "2:20", "3:15", "4:18"}));
}

TEST_F(DisplayFixture, LineWithoutStatesWritesNoState) {
  LCDText* line = MakeLine(IText::kAlignNear, ParamBinding(&plug));
  // A binding made without a parameter index has no state at all, unlike one made with index -1,
  // which has one unbound state.
  ASSERT_EQ(line->GetBinding().NStates(), 0);
  line->SetText("LABEL", true);
  line->SetText("OTHER", false);
  EXPECT_EQ(line->GetBinding().NStates(), 0);
  EXPECT_EQ(line->GetShownText(), std::string("OTHER\0\0\0", 8));
  // State 0 doesn't exist here, so the value must neither replace the text nor be used as an index
  // into the binding.
  line->SetValueFromPlug(0.5, 0);
  EXPECT_EQ(line->GetShownText(), std::string("OTHER\0\0\0", 8));
  EXPECT_FALSE(line->IsBusy());
  EXPECT_TRUE(plug.fromGUI.empty());
}

TEST_F(DisplayFixture, StateTextIsThePersistentText) {
  LCDText* line = MakeLine(IText::kAlignFar);
  line->SetText("NAME", true);
  // The state's string is compared up to its first NUL, so the leading spaces of the alignment
  // show but the filling behind the name doesn't.
  EXPECT_STREQ(line->GetBinding().GetStringValue(0).Get(), "    NAME");
  line->SetText("TEMP", false);
  EXPECT_STREQ(line->GetBinding().GetStringValue(0).Get(), "    NAME");
  EXPECT_TRUE(plug.fromGUI.empty());  // a text change is drawn, never sent
}

// A value from the plug-in is turned into the parameter's display text, or its number where no
// display text is set, and then padded like any other text. It becomes the persistent text, so no
// revert is left pending.
TEST_F(DisplayFixture, BoundParameterShowsItsDisplayText) {
  plug.GetParam(3)->InitEnum("wave", 0, 2);
  plug.GetParam(3)->SetDisplayText(0, "saw");
  plug.GetParam(3)->SetDisplayText(1, "square");
  plug.GetParam(3)->SetDisplayText(2, "triangle");
  plug.GetParam(4)->InitInt("level", 0, 0, 127);
  struct Case {
    int param;
    double plain;
    IText::EAlign align;
    std::string shown;
  } cases[] = {
      {3, 1, IText::kAlignNear, std::string("square\0\0", 8)},
      {3, 2, IText::kAlignCenter, "triangle"},
      {3, 0, IText::kAlignFar, std::string("     saw\0\0\0\0\0", 13)},
      {4, 64, IText::kAlignCenter, std::string("   64\0\0\0\0\0\0   ", 14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    LCDText* line = MakeLine(c.align, ParamBinding(&plug, c.param));
    // The parameter is set first so that its own value and the normalized one passed to the line
    // agree.
    plug.GetParam(c.param)->Set(c.plain);
    line->SetValueFromPlug(plug.GetParam(c.param)->GetNormalized(), 0);
    EXPECT_EQ(line->GetShownText(), c.shown);
    EXPECT_EQ(line->GetPersistentText(), c.shown);
    EXPECT_FALSE(line->IsBusy());
  }
}

// A persistent text also keeps the line busy for 2 s: the double click at 1 s is ignored and the
// one at 3 s opens the entry.
TEST_F(DisplayFixture, DoubleClickOpensTheEntryOnlyWhenNoTextChangedWithinTwoSeconds) {
  LCDText* line = MakeLine();
  line->SetText("NAME", true);
  At(1000);
  editor->OnMouseDblClick(kLeft + 5, kTop + 5, nullptr);
  EXPECT_TRUE(editor->textPrompts.empty());
  At(3000);
  // Cleaning the line first makes sure that the pending redraw checked below comes from the double
  // click and not from SetText.
  line->SetClean();
  editor->OnMouseDblClick(kLeft + 5, kTop + 5, nullptr);
  ASSERT_EQ(editor->textPrompts.size(), 1u);
  EXPECT_EQ(editor->textPrompts[0].control, line);
  // The prompt carries no parameter although the line is bound to one, because the entry is for
  // text and not for a value.
  EXPECT_EQ(editor->textPrompts[0].param, nullptr);
  EXPECT_TRUE(line->RedrawPending());
  EXPECT_TRUE(plug.fromGUI.empty());  // no reset to a default, unlike other controls
}

class RenameFixture : public DisplayFixture {
 protected:
  TestEngine engine;
};

// The engine keeps at most 19 characters of a name, and the line then shows the name as kept, not
// as typed. An empty entry changes nothing and sends the host no notice.
TEST_F(RenameFixture, EnteredNameRenamesTheCurrentProgram) {
  struct Case {
    const char* entered;
    const char* name;  // the engine's name afterwards
    int notices;
  } cases[] = {
      {"Deep Thud", "Deep Thud", 1},
      {"A Name Much Longer Than Nineteen", "A Name Much Longer ", 1},
      {"", "Brax Bass", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    // A new engine for each case starts again with the name "Brax Bass", which the empty entry
    // must leave in place.
    TestEngine e;
    plug.programChanges = 0;
    LCDText* line = MakeLine(IText::kAlignNear, ParamBinding(&plug), 20);
    line->SetEngine(&e);
    line->SetText("Brax Bass", true);
    line->SetValueFromUserInput(WDL_String(c.entered), 0);
    EXPECT_STREQ(e.GetPresetName(), c.name);
    std::string expected(c.name);
    // The line has 20 cells and near alignment, so the shown text is the name filled with NULs to
    // 20.
    expected.resize(20, '\0');
    EXPECT_EQ(line->GetShownText(), expected);
    EXPECT_EQ(line->GetPersistentText(), expected);
    EXPECT_EQ(plug.programChanges, c.notices);
    EXPECT_FALSE(line->IsBusy());
  }
}

TEST_F(RenameFixture, DoubleClickThenEntryThroughTheEditor) {
  // The name line's one state is unbound: it only carries the entry's text.
  LCDText* line = MakeLine(IText::kAlignNear, ParamBinding(&plug, -1), 20);
  line->SetEngine(&engine);
  line->SetText(engine.GetPresetName(), true);
  // The name set at time 0 keeps the line busy until exactly 2 s, the first moment a double click
  // is accepted.
  At(2000);
  editor->OnMouseDblClick(kLeft + 1, kTop + 1, nullptr);
  ASSERT_EQ(editor->textPrompts.size(), 1u);
  EXPECT_STREQ(line->GetBinding().GetStringValue(0).Get(), "Brax Bass");  // the entry's start
  line->SetValueFromUserInput(WDL_String("Wobble"), 0);
  EXPECT_STREQ(engine.GetPresetName(), "Wobble");
  // The entry cleared the busy flag: a second double click opens the entry again at once.
  editor->OnMouseDblClick(kLeft + 1, kTop + 1, nullptr);
  EXPECT_EQ(editor->textPrompts.size(), 2u);
}

TEST_F(DisplayFixture, EntryWithoutEngineIsDropped) {
  LCDText* line = MakeLine();
  line->SetText("NUMBER", true);
  line->SetValueFromUserInput(WDL_String("12"), 0);
  EXPECT_EQ(line->GetShownText(), std::string("NUMBER\0\0", 8));
  // The clock hasn't moved since SetText, so it is the dropped entry itself that ends the busy
  // time.
  EXPECT_FALSE(line->IsBusy());
  EXPECT_TRUE(plug.fromGUI.empty());
}

// The line is bound to parameter 3, so a value sent by one of these gestures would show up in
// plug.fromGUI.
TEST_F(DisplayFixture, WheelDragAndClicksDoNothing) {
  LCDText* line = MakeLine();
  line->SetText("X", true);
  IMouseMod left(true);
  editor->OnMouseDown(kLeft + 1, kTop + 1, &left);
  editor->OnMouseDrag(kLeft + 20, kTop + 1, &left);
  editor->OnMouseUp(kLeft + 20, kTop + 1);
  editor->OnMouseWheel(kLeft + 1, kTop + 1, nullptr, 3);
  EXPECT_TRUE(plug.fromGUI.empty());
  EXPECT_EQ(line->GetShownText(), std::string("X\0\0\0\0\0\0\0", 8));
}
