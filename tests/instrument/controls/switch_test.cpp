// The positional switch (the click's place along its axis) and rows of LED radio buttons (press
// on one, release on another).
#include "instrument/LEDRadioButton.h"
#include "instrument/Switch.h"
#include "tests/instrument/controls/controls_fixture.h"

// Checks two clickable controls through mouse events sent to the editor. A Switch turns the place
// of the click along its axis into a value, while an LEDRadioButton row turns the button under the
// release into index / (buttons - 1). Both push on the press and again on the release, so a test
// reads Pushed() after each gesture to keep one case's values out of the next. Frame sizes come
// from the bitmap's size and frame count, and the expected rectangles follow from them.
TEST_F(ControlsFixture, SwitchTakesTheClickPositionWithinItsTrimmedHitRectangle) {
  IBitmap art(nullptr, 30, 120, 3, false);  // frames of 30 x 40
  // The value is the offset over the trimmed length. Vertically, y = 127 gives 27 / 36 = 0.75;
  // horizontally, x = 63 gives 13 / 26 = 0.5. The last pixel inside gives 35 / 36, so a click
  // stays below 1.
  struct Case {
    bool vertical;
    int x, y;
    double value;
  } cases[] = {
      {true, 60, 118, 0.5},  {true, 60, 100, 0.0},  {true, 60, 135, 35.0 / 36},  {true, 60, 127, 0.75},
      {false, 63, 110, 0.5}, {false, 50, 110, 0.0}, {false, 75, 135, 25.0 / 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertical) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    auto* s = Attach(new Switch(&plug, 50, 100, ParamBinding(&plug, 9), &art, c.vertical));
    EXPECT_EQ(s->mRECT, IRECT(50, 100, 80, 140));
    // The hit rectangle loses 4 pixels at the right and the bottom, which leaves 26 x 36 of the 30
    // x 40 frame.
    EXPECT_EQ(s->mTargetRECT, IRECT(50, 100, 76, 136));
    s->SetDisplayCallback(&ControlsFixture::Show, &shown);
    editor->OnMouseDown(c.x, c.y, &left);
    EXPECT_DOUBLE_EQ(s->GetBinding().GetValue(0), c.value);
    editor->OnMouseUp(c.x, c.y);
    const std::vector<double> pushed = Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_DOUBLE_EQ(pushed[0], c.value);
    EXPECT_DOUBLE_EQ(pushed[1], c.value);
    EXPECT_EQ(shown, (std::vector<std::string>{"shown:9", "shown:9"}));
    // Press and release form a single gesture for the host, although each pushes a value.
    EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:9", "end:9"}));
    // The callback appends to this list, so leftovers would add to the next case's count.
    shown.clear();
  }
}

TEST_F(ControlsFixture, SwitchShowsItsParameterWhenHoveredAndOnlyWithUserData) {
  IBitmap art(nullptr, 30, 40, 1, false);
  auto* s = Attach(new Switch(&plug, 0, 0, ParamBinding(&plug, 11), &art, true));
  // Hovering is reported to controls only with tracking switched on.
  editor->SetTrackMouseOver(true);
  editor->OnMouseOver(5, 5, nullptr);
  s->SetDisplayCallback(&ControlsFixture::Show, nullptr);  // no data: never called
  editor->OnMouseOver(6, 5, nullptr);
  editor->OnMouseDown(5, 5, &left);
  editor->OnMouseUp(5, 5);
  // Covers the hover without a callback, then the hover, press and release with a callback but
  // null data.
  EXPECT_TRUE(shown.empty());
  s->SetDisplayCallback(&ControlsFixture::Show, &shown);
  editor->OnMouseOver(7, 5, nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"shown:11"});
  // A double click does nothing; the wheel is the bitmap control's.
  Pushed();
  editor->OnMouseDblClick(5, 5, &left);
  EXPECT_TRUE(Pushed().empty());
  editor->OnMouseWheel(5, 5, nullptr, 1);
  EXPECT_EQ(Pushed(), std::vector<double>{2.0 / 3});
}

TEST_F(ControlsFixture, SwitchBitmapsThatLeaveNothingToClickAreRefused) {
  // One frame must be larger than the 4 pixels trimmed in both directions: 40 x 15 in 3 stacked
  // frames is 5 high and fits, 40 x 12 is 4 high and does not. The last bitmap argument set to
  // true splits the width instead.
  struct Case {
    IBitmap art;
    bool fits;
  } cases[] = {
      {IBitmap(nullptr, 5, 5, 1, false), true},   {IBitmap(nullptr, 4, 40, 1, false), false},
      {IBitmap(nullptr, 40, 4, 1, false), false}, {IBitmap(nullptr, 40, 12, 3, false), false},
      {IBitmap(nullptr, 40, 15, 3, false), true}, {IBitmap(nullptr, 15, 40, 3, true), true},
      {IBitmap(nullptr, 12, 40, 3, true), false}, {IBitmap(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.art.W) + "x" + std::to_string(c.art.H) + "/" + std::to_string(c.art.N));
    EXPECT_EQ(Switch::FitsBitmap(c.art), c.fits);
  }
}

TEST_F(ControlsFixture, LEDRowLayout) {
  IBitmap art(nullptr, 10, 30, 3, false);  // frames of 10 x 10
  // Buttons follow each other at frame size plus spacing, 10 + 2 = 12, so horizontal button 2
  // starts at 5 + 2 * 12 = 29.
  struct Case {
    EDirection direction;
    std::vector<IRECT> buttons;
  } cases[] = {
      {kHorizontal, {{5, 7, 15, 17}, {17, 7, 27, 17}, {29, 7, 39, 17}, {41, 7, 51, 17}}},
      {kVertical, {{5, 7, 15, 17}, {5, 19, 15, 29}, {5, 31, 15, 41}, {5, 43, 15, 53}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    IRECT area(5, 7, 51, 54);
    LEDRadioButton row(&plug, &area, 12, 4, &art, 2, 1, 2, 3, c.direction);
    ASSERT_EQ(row.NButtons(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.mRECTs.Get()[i], c.buttons[size_t(i)]);
    // The row keeps the area it was given, even where the buttons fill less of it.
    EXPECT_EQ(row.mRECT, area);
    EXPECT_EQ(row.mPressed, -1);
  }
}

TEST_F(ControlsFixture, LEDRowSelectsTheButtonOfTheRelease) {
  IBitmap art(nullptr, 10, 30, 3, false);
  IRECT area(0, 0, 46, 10);
  auto* row = Attach(new LEDRadioButton(&plug, &area, 12, 4, &art, 2, 1, 2, 3, kHorizontal));
  row->SetValueFromPlug(0.0, 0);
  Pushed();
  // The buttons span 0-10, 12-22, 24-34 and 36-46, so x = 11 lies in a gap.
  struct Case {
    int downX, upX;
    double value;
    int pressed;  // during the press
  } cases[] = {
      {15, 40, 1.0, 1},       // press on 1, release on 3
      {5, 5, 0.0, 0},         // 0
      {27, 27, 2.0 / 3, 2},   // 2
      {5, 11, 2.0 / 3, 0},    // released in the gap: unchanged, still pushed
      {11, 30, 2.0 / 3, -1},  // pressed in the gap, released on 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.downX) + " -> " + std::to_string(c.upX));
    // A press in a gap must leave mPressed as it was.
    const int before = row->mPressed;
    editor->OnMouseDown(c.downX, 5, &left);
    EXPECT_EQ(row->mPressed, c.pressed < 0 ? before : c.pressed);
    editor->OnMouseUp(c.upX, 5);
    EXPECT_EQ(row->mPressed, -1);
    const std::vector<double> pushed = Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    // Only the second push, from the release, carries the selected value that is checked here.
    EXPECT_DOUBLE_EQ(pushed[1], c.value);
    EXPECT_DOUBLE_EQ(row->GetBinding().GetValue(0), c.value);
  }
  editor->OnMouseWheel(5, 5, nullptr, 1);
  editor->OnMouseDblClick(5, 5, &left);
  EXPECT_TRUE(Pushed().empty());
}

TEST_F(ControlsFixture, LEDRowDrawsPushedActiveAndOffFrames) {
  IBitmap art(nullptr, 10, 30, 3, false);
  IRECT area(0, 0, 46, 10);
  auto* row = Attach(new LEDRadioButton(&plug, &area, 12, 4, &art, 2, 1, 2, 3, kHorizontal));
  // Frame 1 is off, 2 pushed and 3 active. Pushed wins when the active button is also the pressed
  // one, and a value of 7.0 lights the last button.
  struct Case {
    double value;
    int pressed;
    std::vector<int> frames;
  } cases[] = {
      {0.5, -1, {1, 1, 3, 1}},  // trunc(1.5 + 0.5) = 2
      {0.0, -1, {3, 1, 1, 1}}, {1.0, 1, {1, 2, 1, 3}}, {0.0, 0, {2, 1, 1, 1}}, {7.0, -1, {1, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    row->GetBinding().SetValue(0, c.value);
    // Set directly, so that drawing is tested without a mouse press.
    row->mPressed = c.pressed;
    EXPECT_EQ(DrawnFrames(row), c.frames);
  }
}
