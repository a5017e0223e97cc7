// The instrument's knob in both drag modes ("Pot Control" rotary and linear), with the display
// callback; the wheels and their spring back to the default.
#include <cmath>

#include "instrument/Knob.h"
#include "instrument/Wheels.h"
#include "tests/instrument/controls/controls_fixture.h"

namespace {
// One frame is 40 high, and the linear drags below are measured against that size.
IBitmap kKnobArt(nullptr, 40, 40 * 64, 64, false);  // 64 frames of 40 x 40

// The rotary switch is a static member shared by all knobs. It is reset in the destructor, which
// runs even when a test stops at a fatal check, so one test cannot change the drag mode of the
// next.
class KnobFixture : public ControlsFixture {
 protected:
  ~KnobFixture() override { StupidKnob::mRotary = false; }
  StupidKnob* Make(EDirection direction = kVertical, double gearing = 2.0) {
    auto* k = Attach(
        new StupidKnob(&plug, 100, 100, ParamBinding(&plug, 14), &kKnobArt, direction, gearing, false));
    k->SetDisplayCallback(&ControlsFixture::Show, &shown);
    return k;
  }
};
}  // namespace

// The scale covers 270 degrees, from the lower left clockwise over the top to the lower right, so
// a value is 0.5 + angle / 270 with the angle taken from straight up. Straight right is 0.5 + 90 /
// 270 = 5/6. Straight below counts as -180 degrees and gives -1/6, so the caller has to clamp.
TEST_F(KnobFixture, RotaryValueOfAPoint) {
  StupidKnob* k = Make();  // centre (120, 120)
  struct Case {
    const char* where;
    int x, y;
    double value;
  } cases[] = {
      {"straight above", 120, 100, 0.5},
      {"straight right", 140, 120, 5.0 / 6},
      {"straight below", 120, 139, -1.0 / 6},
      {"straight left", 101, 120, 1.0 / 6},
      {"lower left at 45 degrees", 110, 130, 0.0},
      {"lower right at 45 degrees", 130, 130, 1.0},
      {"upper left at 45 degrees", 110, 110, 1.0 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_NEAR(k->PointToDouble(c.x, c.y), c.value, 1e-10);
  }
  // The centre has no angle, so callers must check for NaN before they use the result.
  EXPECT_TRUE(std::isnan(k->PointToDouble(120, 120)));
}

TEST_F(KnobFixture, RotaryPressAndDragFollowThePointer) {
  StupidKnob* k = Make();
  StupidKnob::mRotary = true;
  editor->OnMouseDown(120, 100, &left);
  editor->OnMouseDrag(140, 120, &left);
  editor->OnMouseDrag(120, 139, &left);
  const std::vector<double> pushed = Pushed();
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_NEAR(pushed[0], 0.5, 1e-10);
  EXPECT_NEAR(pushed[1], 5.0 / 6, 1e-10);
  EXPECT_EQ(pushed[2], 0.0);  // -1/6 is pushed as 0
  // Dragged exactly over the centre: the value stays (no NaN reaches the plug-in).
  k->GetBinding().SetValue(0, 0.3);
  editor->OnMouseDrag(120, 120, &left);
  editor->OnMouseUp(120, 120);
  // The drag and the release both send the kept value.
  EXPECT_EQ(Pushed(), (std::vector<double>{0.3, 0.3}));
  EXPECT_EQ(k->GetBinding().GetValue(0), 0.3);
  k->OnMouseDown(120, 120, &left);
  EXPECT_EQ(Pushed(), std::vector<double>{0.3});
  // Six touches, three in the first run, two around the centre and the last press, show the
  // parameter once each.
  EXPECT_EQ(shown, std::vector<std::string>(6, "shown:14"));
}

// The change is the distance over the knob's size and gearing, so 20 pixels give 20 / 40 / 2 =
// 0.25. The right button makes it a quarter of that, 0.0625, hence 0.3125. Only movement along the
// knob's direction counts, and the result is clamped to 0 to 1.
TEST_F(KnobFixture, LinearDragsByGearingAndFineness) {
  struct Case {
    const char* what;
    EDirection direction;
    double start;
    int dX, dY;
    bool fine;
    double value;
  } cases[] = {
      {"20 up", kVertical, 0.25, 0, -20, false, 0.5},
      {"20 up, right button", kVertical, 0.25, 0, -20, true, 0.3125},
      {"20 down", kVertical, 0.25, 0, 20, false, 0.0},
      {"sideways on a vertical knob", kVertical, 0.25, 30, 0, false, 0.25},
      {"20 right", kHorizontal, 0.25, 20, 0, false, 0.5},
      {"10 left, right button", kHorizontal, 0.25, -10, 0, true, 0.21875},
      {"far up is clamped", kVertical, 0.9, 0, -40, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StupidKnob* k = Make(c.direction);
    k->GetBinding().SetValue(0, c.start);
    IMouseMod mod(true, c.fine);
    k->OnMouseDrag(0, 0, c.dX, c.dY, &mod);
    EXPECT_DOUBLE_EQ(k->GetBinding().GetValue(0), c.value);
    // back() needs an entry, so even the sideways drag, which changes nothing, must push its
    // value.
    EXPECT_DOUBLE_EQ(Pushed().back(), c.value);
  }
}

TEST_F(KnobFixture, DiscreteFlagPlaysNoPart) {
  plug.GetParam(15)->InitInt("steps", 0, 0, 10);
  auto* k = Attach(new StupidKnob(&plug, 0, 0, ParamBinding(&plug, 15), &kKnobArt, kVertical, 8.0, true));
  k->GetBinding().SetValue(0, 0.5);
  // The parameter has steps of 0.1 and the knob is built with its discrete flag set, yet a change
  // of 0.0125 is kept unrounded.
  k->OnMouseDrag(0, 0, 0, -4, &left);  // continuous: 4 / 40 / 8
  EXPECT_DOUBLE_EQ(k->GetBinding().GetValue(0), 0.5125);
}

TEST_F(KnobFixture, OptionClickReturnsToTheDefaultAndEveryTouchShowsTheParameter) {
  plug.GetParam(14)->InitDouble("cutoff", 0.75, 0.0, 1.0, 0.01);
  StupidKnob* k = Make();
  k->GetBinding().SetValue(0, 0.1);
  // The fifth flag is the Option key.
  IMouseMod option(true, false, false, false, true);
  editor->OnMouseDown(110, 110, &option);
  EXPECT_EQ(k->GetBinding().GetValue(0), 0.75);
  editor->OnMouseUp(110, 110);
  const std::vector<double> pushed = Pushed();
  EXPECT_FALSE(pushed.empty());
  // The number of pushes is left open, but none may carry the old 0.1 or a value between.
  for (double v : pushed) EXPECT_EQ(v, 0.75);
  editor->OnMouseDown(110, 110, &left);  // a plain press sets nothing
  EXPECT_EQ(k->GetBinding().GetValue(0), 0.75);
  editor->OnMouseUp(110, 110);
  editor->SetTrackMouseOver(true);
  editor->OnMouseOver(111, 111, nullptr);
  // Five touches: two presses, two releases and the hover.
  EXPECT_EQ(shown, std::vector<std::string>(5, "shown:14"));
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:14", "end:14", "begin:14", "end:14"}));
}

TEST_F(KnobFixture, DrawsTheFrameChosenByValue) {
  StupidKnob* k = Make();
  struct Case {
    double value;
    // The frame is 1 plus the value times 63, rounded: 0.5 gives 31.5, which rounds to 32 and
    // makes frame 33. Negative values draw the first frame.
    int frame;
  } cases[] = {{0.0, 1}, {0.5, 33}, {1.0, 64}, {-0.2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    k->GetBinding().SetValue(0, c.value);
    EXPECT_EQ(DrawnFrames(k), std::vector<int>{c.frame});
  }
}

TEST_F(ControlsFixture, WheelSpringsBackToItsDefaultOnlyWithAutoReturn) {
  // The default 0 of a range from -1 to 1 is 0.5 when normalized, and that is where the wheel must
  // return.
  plug.GetParam(16)->InitDouble("pitch wheel", 0.0, -1.0, 1.0, 0.001);  // default in the middle
  IBitmap art(nullptr, 20, 60 * 32, 32, false);
  struct Case {
    bool autoReturn;
    std::vector<double> pushed;  // by press, drag and release
    double after;
  } cases[] = {
      {true, {0.5, 1.0, 0.5}, 0.5},
      {false, {0.5, 1.0}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoReturn);
    // The case before may have left the parameter at its top, so both the parameter and the wheel
    // are put back to the middle.
    plug.GetParam(16)->Set(0.0);
    auto* w =
        Attach(new ModWheel(&plug, 0, 0, ParamBinding(&plug, 16), &art, kVertical, 1.0, false, c.autoReturn));
    w->SetValueFromPlug(0.5, 0);
    editor->OnMouseDown(10, 30, &left);
    editor->OnMouseDrag(10, 0, &left);  // 30 up on a height of 60 with gearing 1: the top
    editor->OnMouseUp(10, 0);
    // The press pushes nothing (the knob's press only acts with Option).
    std::vector<double> expected(c.pushed.begin() + 1, c.pushed.end());
    // With auto-return the release sends one more value, 0.5. Without it the drag's 1.0 is the
    // last.
    EXPECT_EQ(Pushed(), expected);
    EXPECT_EQ(w->GetBinding().GetValue(0), c.after);
    // The spring back must reach the parameter as well as the picture. Normalized 0.5 is 0.5 * 2 -
    // 1 = 0, and 1.0 is 1.
    EXPECT_EQ(plug.GetParam(16)->Value(), c.after * 2 - 1);
  }
}
