// Faders, knobs and the meter: handle geometry and drawing, snapping, drag arithmetic for
// continuous and discrete knobs, defaults, and what each knob hands to the drawing layer.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/framework/controls/control_classes_fixture.h"
#include "wdl/IPlug/IKnobControls.h"

namespace {
using Pushes = std::vector<std::pair<int, double>>;
using Calls = std::vector<std::string>;
constexpr double kPi = 3.141592653589793;

struct KnobControlsTest : ControlClassFixture {};

// A knob that draws nothing: the drag rules alone.
class PlainKnob : public IKnobControl {
 public:
  using IKnobControl::IKnobControl;
  // Draws nothing and still returns true, so these knobs need no bitmap or colour and can be built
  // on the stack for a single drag.
  bool Draw(IGraphics*) override { return true; }
};
}  // namespace

// The bitmap fixes the size across the track and the length argument the size along it: a 10 x 20
// handle with length 100 makes a 10 x 100 vertical fader and a 100 x 20 horizontal one. The
// headroom is the handle's extent along the track, so the travel is 100 - 20 = 80 pixels or 100 -
// 10 = 90. None of this geometry needs a plug.
TEST(FaderRects, FollowTheDirectionAndTheHandle) {
  FrameStrip handle(10, 20, 1);
  IFaderControl v(nullptr, 5, 7, 100, 1, handle.Get(), kVertical);
  IFaderControl h(nullptr, 5, 7, 100, 1, handle.Get(), kHorizontal);
  EXPECT_EQ(v.mHandleHeadroom, 20);
  EXPECT_EQ(v.mRECT, IRECT(5, 7, 15, 107));
  EXPECT_EQ(v.mTargetRECT, v.mRECT);
  EXPECT_EQ(h.mHandleHeadroom, 10);
  EXPECT_EQ(h.mRECT, IRECT(5, 7, 105, 27));
  EXPECT_EQ(v.GetBlend().mMethod, IChannelBlend::kBlendNone);

  struct Case {
    const IFaderControl* fader;
    double u;
    IRECT handle;
  } cases[] = {
      {&v, 1.0, IRECT(5, 7, 15, 27)},   {&v, 0.0, IRECT(5, 87, 15, 107)}, {&v, 0.5, IRECT(5, 47, 15, 67)},
      {&v, 0.33, IRECT(5, 60, 15, 80)}, {&h, 0.0, IRECT(5, 7, 15, 27)},   {&h, 1.0, IRECT(95, 7, 105, 27)},
      {&h, 0.25, IRECT(27, 7, 37, 27)},
  };
  // The vertical handle sits (1 - u) * 80 pixels below the top and the horizontal one u * 90
  // pixels from the left, with the fraction dropped: u = 0.33 gives 53.6, so the top is 7 + 53 =
  // 60, and u = 0.25 gives 22.5, so the left is 5 + 22 = 27.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(c.fader->GetHandleRECT(c.u), c.handle);
  }
}

TEST_F(KnobControlsTest, FaderDrawsItsHandleAtTheValue) {
  FrameStrip handle(10, 20, 2);  // frame 1 is the handle; frame 2 must never show
  // Uses the strip's pixels but declares a single 10 x 20 frame, so a draw that took too many rows
  // would bring up the colour of frame 2.
  IBitmap oneFrame(handle.Get()->mData, 10, 20, 1, false);
  IFaderControl* f = Add(new IFaderControl(&plug, 0, 0, 100, 1, &oneFrame));
  f->mBinding.SetValue(0, 0.5);
  DrawAll();
  // Half of the 80 pixels of travel puts the handle on rows 40 to 59; the rows just outside must
  // keep the background.
  EXPECT_EQ(Px(5, 39), kBackground);
  EXPECT_EQ(Px(5, 40), FrameStrip::FrameColour(1));
  EXPECT_EQ(Px(5, 59), FrameStrip::FrameColour(1));
  EXPECT_EQ(Px(5, 60), kBackground);
}

// A press puts the handle's centre under the mouse, so the value is 1 - (y - 10) / 80 for the
// vertical fader and (x - 5) / 90 for the horizontal one. At y = 30 that is 1 - 20 / 80 = 0.75,
// and at x = 50 it is 45 / 90 = 0.5. The other coordinate plays no part.
TEST_F(KnobControlsTest, FaderPressesAndDragsSnapTheHandleUnderTheMouse) {
  FrameStrip handle(10, 20, 1);
  IFaderControl* v = Add(new IFaderControl(&plug, 0, 0, 100, 1, handle.Get(), kVertical));
  IFaderControl* h = Add(new IFaderControl(&plug, 0, 110, 100, 2, handle.Get(), kHorizontal));
  struct Case {
    IFaderControl* fader;
    int x, y;
    double v;
  } cases[] = {
      {v, 5, 10, 1.0},  {v, 5, 90, 0.0},   {v, 5, 50, 0.5},   {v, 5, 30, 0.75},
      {h, 5, 115, 0.0}, {h, 95, 115, 1.0}, {h, 50, 119, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // Both logs are emptied so that the exact comparisons below see this click alone: one push for
    // the press and none for the release.
    TakePushes();
    TakeCalls();
    Click(c.x, c.y);
    EXPECT_DOUBLE_EQ(c.fader->mBinding.GetValue(0), c.v);
    const int p = c.fader == v ? 1 : 2;
    EXPECT_EQ(TakePushes(), (Pushes{{p, c.v}}));
    EXPECT_EQ(TakeCalls(), (Calls{"begin:" + std::to_string(p), "end:" + std::to_string(p)}));
  }

  // Drags follow the position rule of the press, not the distance moved: y = 70 gives 1 - 60 / 80
  // = 0.25 whatever came before, and the sideways pixel is ignored.
  Press(5, 50);
  DragTo(5, 30);
  DragTo(6, 70);
  EXPECT_DOUBLE_EQ(v->mBinding.GetValue(0), 0.25);
  Release(6, 70);
  EXPECT_EQ(TakePushes(), (Pushes{{1, 0.5}, {1, 0.75}, {1, 0.25}}));

  Click(5, 10, IMouseMod(false, true));  // right: only the prompt
  EXPECT_EQ(editor->prompts, (Calls{"param"}));
  EXPECT_TRUE(TakePushes().empty());
}

// A press at y = 0 lies 10 pixels above the highest handle centre, so the position rule gives 1 -
// (0 - 10) / 80 = 1.125. The control keeps that number and the plug receives 1.0, so code that
// reads the binding at this point cannot count on a range of 0 to 1.
TEST(FaderSnap, StoresTheUnclampedValueAndPushesTheClampedOne) {
  RecordingPlug plug(4);  // no editor: nothing echoes the pushed value back
  FrameStrip handle(10, 20, 1);
  IFaderControl f(&plug, 0, 0, 100, 1, handle.Get());
  IMouseMod left(true);
  f.OnMouseDown(5, 0, &left);
  EXPECT_DOUBLE_EQ(f.mBinding.GetValue(0), 1.125);
  EXPECT_EQ(plug.fromGUI, (std::vector<std::pair<int, double>>{{1, 1.0}}));
}

// Lengths 20, 10 and 0 leave a 20-pixel handle 0, -10 and -20 pixels of travel, where the position
// rule would divide by zero or run backwards. The value has to stay at 0.4 instead. The press and
// the drag still push it once each, and the handle keeps its full size at the start of the track,
// even where it is longer than the track.
TEST_F(KnobControlsTest, FaderWithoutTravelKeepsItsValueAndItsHandleAtTheStart) {
  FrameStrip handle(10, 20, 1);
  for (int len : {20, 10, 0}) {
    SCOPED_TRACE(len);
    IFaderControl f(&plug, 0, 0, len, 3, handle.Get());
    f.mBinding.SetValue(0, 0.4);
    TakePushes();
    IMouseMod left(true);
    f.OnMouseDown(5, 3, &left);
    f.OnMouseDrag(5, 9, 0, 6, &left);
    EXPECT_EQ(f.mBinding.GetValue(0), 0.4);
    EXPECT_EQ(TakePushes(), (Pushes{{3, 0.4}, {3, 0.4}}));
    EXPECT_EQ(f.GetHandleRECT(), IRECT(0, 0, 10, 20));
  }
}

// The change is the drag distance over the rectangle's size in that direction, divided by the
// gearing and, with the right button, by another 4. Up and right raise the value. On a height of
// 50, 25 pixels up add 0.5, or 0.125 with the right button; on a width of 40 with gearing 2, 20
// pixels right add 0.25.
TEST_F(KnobControlsTest, ContinuousKnobsMoveBySpanGearingAndFineness) {
  struct Case {
    const char* name;
    EDirection direction;
    IRECT rect;
    double gearing;
    bool right;
    int dX, dY;  // one drag event
    double start, end;
  } cases[] = {
      {"vertical 25 up", kVertical, IRECT(0, 0, 20, 50), 1.0, false, 0, -25, 0.25, 0.75},
      {"vertical 25 up, right button", kVertical, IRECT(0, 0, 20, 50), 1.0, true, 0, -25, 0.25, 0.375},
      {"vertical down", kVertical, IRECT(0, 0, 20, 50), 1.0, false, 0, 10, 0.25, 0.05},
      {"vertical ignores x", kVertical, IRECT(0, 0, 20, 50), 1.0, false, 30, 0, 0.25, 0.25},
      {"vertical geared 4", kVertical, IRECT(0, 0, 20, 50), 4.0, false, 0, -20, 0.25, 0.35},
      {"clamped at 1", kVertical, IRECT(0, 0, 20, 50), 1.0, false, 0, -60, 0.5, 1.0},
      {"clamped at 0", kVertical, IRECT(0, 0, 20, 50), 1.0, false, 0, 60, 0.5, 0.0},
      {"horizontal right", kHorizontal, IRECT(0, 0, 40, 10), 2.0, false, 20, 0, 0.25, 0.5},
      {"horizontal left, right button", kHorizontal, IRECT(0, 0, 40, 10), 1.0, true, -16, 0, 0.25, 0.15},
      {"horizontal ignores y", kHorizontal, IRECT(0, 0, 40, 10), 1.0, false, 0, -16, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IRECT r = c.rect;
    PlainKnob k(&plug, &r, ParamBinding(&plug, 5), c.direction, c.gearing, false);
    k.mBinding.SetValue(0, c.start);
    TakePushes();
    IMouseMod mod(!c.right, c.right);
    k.OnMouseDrag(5, 5, c.dX, c.dY, &mod);
    EXPECT_DOUBLE_EQ(k.mBinding.GetValue(0), c.end);
    // This includes the moves across the knob's direction, which leave the value as it was.
    EXPECT_EQ(TakePushes().size(), 1u);  // every drag pushes
  }
}

// A discrete knob reads its gearing as pixels per step: 8 here, or 32 for a vertical drag with the
// right button. Moves add up until that distance is reached, then all of it is spent, fraction
// included. Three moves of 3 pixels change nothing twice, then 9 / 8 of a 0.1 step leads to
// 0.6125.
TEST_F(KnobControlsTest, DiscreteKnobsMoveByWholeParameterSteps) {
  struct Case {
    const char* name;
    EDirection direction;
    double min, max;
    bool right;
    std::vector<int> moves;      // successive drag deltas along the direction
    std::vector<double> values;  // value after each
  } cases[] = {
      {"8 px up steps 0.1 each", kVertical, 0, 10, false, {-8, -8, -8}, {0.6, 0.7, 0.8}},
      {"10 px up in one event: 0.125", kVertical, 0, 10, false, {-10}, {0.625}},
      {"smaller moves accumulate", kVertical, 0, 10, false, {-3, -3, -3}, {0.5, 0.5, 0.6125}},
      {"down", kVertical, 0, 10, false, {8, 8}, {0.4, 0.3}},
      {"right button takes 32 px", kVertical, 0, 10, true, {-8, -8, -8, -8}, {0.5, 0.5, 0.5, 0.6}},
      {"linear in steps whatever the minimum", kVertical, 5, 15, false, {-8}, {0.6}},
      {"clamped", kVertical, 0, 10, false, {-80}, {1.0}},
      {"horizontal 8 px right", kHorizontal, 0, 10, false, {8, 8}, {0.6, 0.7}},
      {"horizontal left", kHorizontal, 0, 10, false, {-16}, {0.3}},
      // The horizontal step goes through the parameter's law and is not divided by the
      // fineness: 32 px with the right button move four steps.
      {"horizontal right button", kHorizontal, 0, 10, true, {16, 16}, {0.5, 0.9}},
      // ...and the law clamps the plain amount to the range: with a minimum above one step the
      // horizontal knob does not move.
      {"horizontal with a raised minimum", kHorizontal, 5, 15, false, {8, 8}, {0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ranges span 10 with a step of 1, so a step is 0.1 of the normalized value whether the
    // minimum is 0 or 5.
    plug.GetParam(6)->InitDouble("d", c.min, c.min, c.max, 1.0);
    IRECT r(0, 0, 50, 50);
    // One knob serves all the moves of a case, because the pixels not yet spent have to survive
    // from one drag event to the next.
    PlainKnob k(&plug, &r, ParamBinding(&plug, 6), c.direction, 8.0, true);
    k.mBinding.SetValue(0, 0.5);
    IMouseMod mod(!c.right, c.right);
    for (size_t i = 0; i < c.moves.size(); ++i) {
      SCOPED_TRACE(i);
      if (c.direction == kVertical)
        k.OnMouseDrag(5, 5, 0, c.moves[i], &mod);
      else
        k.OnMouseDrag(5, 5, c.moves[i], 0, &mod);
      // Repeated steps of 0.1 gather rounding error, hence the tolerance.
      EXPECT_NEAR(k.mBinding.GetValue(0), c.values[i], 1e-12);
    }
  }
}

// The rectangle is the divisor of a continuous drag but has no part in a discrete one, so even an
// empty rectangle must not hold the knob still. With gearing 3, two pixels do nothing and the
// third completes the step.
TEST_F(KnobControlsTest, ADiscreteKnobStepsWhateverTheSizeOfItsRectangle) {
  plug.GetParam(6)->InitDouble("d", 0.0, 0.0, 10.0, 1.0);
  for (IRECT r : {IRECT(0, 0, 0, 0), IRECT(0, 0, 3, 7), IRECT(0, 0, 500, 500)}) {
    SCOPED_TRACE(r.W());
    PlainKnob k(&plug, &r, ParamBinding(&plug, 6), kVertical, 3.0, true);
    k.mBinding.SetValue(0, 0.5);
    IMouseMod left(true);
    k.OnMouseDrag(5, 5, 0, -2, &left);
    EXPECT_EQ(k.mBinding.GetValue(0), 0.5);
    k.OnMouseDrag(5, 5, 0, -1, &left);  // 3 pixels: one step
    EXPECT_NEAR(k.mBinding.GetValue(0), 0.6, 1e-12);
  }
}

// Index -1 names no parameter, so there is no step size to move by and the drag falls back to the
// continuous rule: 5 pixels up on a height of 50 add 0.1.
TEST_F(KnobControlsTest, AnUnboundDiscreteKnobDragsContinuously) {
  IRECT r(0, 0, 50, 50);
  PlainKnob k(&plug, &r, ParamBinding(&plug, -1), kVertical, 1.0, true);
  k.mBinding.SetValue(0, 0.25);
  IMouseMod left(true);
  k.OnMouseDrag(5, 5, 0, -5, &left);
  EXPECT_DOUBLE_EQ(k.mBinding.GetValue(0), 0.35);
}

// A zero span or gearing would mean a division by zero, so the drag must leave the value alone
// while still pushing it. NaN has its own case because it compares false with every number: a
// guard written as gearing <= 0 would let it through.
TEST_F(KnobControlsTest, KnobsWithoutSpanOrGearingStayPut) {
  struct Case {
    const char* name;
    IRECT rect;
    double gearing;
    bool discrete;
  } cases[] = {
      {"zero height", IRECT(0, 0, 10, 0), 1.0, false},
      {"zero width, horizontal", IRECT(0, 0, 0, 10), 1.0, false},
      {"gearing 0", IRECT(0, 0, 10, 10), 0.0, false},
      {"negative gearing, discrete", IRECT(0, 0, 10, 10), -2.0, true},
      {"gearing 0, discrete", IRECT(0, 0, 10, 10), 0.0, true},
      {"NaN gearing", IRECT(0, 0, 10, 10), std::nan(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IRECT r = c.rect;
    // The zero-width case has to be dragged sideways, or its empty span would not be the divisor.
    const EDirection d = c.rect.W() == 0 ? kHorizontal : kVertical;
    PlainKnob k(&plug, &r, ParamBinding(&plug, 7), d, c.gearing, c.discrete);
    k.mBinding.SetValue(0, 0.5);
    TakePushes();
    IMouseMod left(true);
    k.OnMouseDrag(5, 5, 7, -7, &left);
    // A drag of no distance over a zero span would be 0 / 0, which is NaN rather than infinity, so
    // clamping alone could not be relied on to catch it.
    k.OnMouseDrag(5, 5, 0, 0, &left);
    EXPECT_EQ(k.mBinding.GetValue(0), 0.5);
    EXPECT_EQ(TakePushes(), (Pushes{{7, 0.5}, {7, 0.5}}));
  }
}

// The default of 3 on a range of 0 to 10 is 0.3 normalized. The Option flag is the fifth argument
// of IMouseMod. A press without it is still wrapped in begin and end calls, although nothing is
// pushed between them.
TEST_F(KnobControlsTest, OptionClickReturnsToTheDefault) {
  plug.GetParam(8)->InitDouble("g", 3.0, 0.0, 10.0, 0.5);
  IRECT r(0, 0, 20, 20);
  PlainKnob* k = Add(new PlainKnob(&plug, &r, ParamBinding(&plug, 8), kVertical, 1.0, false));
  k->mBinding.SetValue(0, 0.9);
  TakePushes();
  TakeCalls();
  Click(5, 5, IMouseMod(true));  // a plain press changes nothing
  EXPECT_EQ(k->mBinding.GetValue(0), 0.9);
  Click(5, 5, IMouseMod(true, false, false, false, true));
  EXPECT_DOUBLE_EQ(k->mBinding.GetValue(0), 0.3);
  EXPECT_EQ(TakePushes().size(), 1u);
  EXPECT_EQ(TakeCalls(), (Calls{"begin:8", "end:8", "begin:8", "end:8"}));

  PlainKnob unbound(&plug, &r, ParamBinding(&plug, -1), kVertical, 1.0, false);
  unbound.mBinding.SetValue(0, 0.9);
  IMouseMod option(true, false, false, false, true);
  unbound.OnMouseDown(5, 5, &option);
  EXPECT_EQ(unbound.mBinding.GetValue(0), 0.9);  // no default to return to
}

// The editor turns mouse positions into distances from the previous event: 30 to 20 is 10 of 40
// pixels, or 0.25, and 20 to 16 is another 0.1, so the value goes from 0.25 to 0.6. The two drags
// push once each, yet one begin and one end enclose the whole gesture.
TEST_F(KnobControlsTest, DragsThroughTheEditorPushBetweenBeginAndEnd) {
  IRECT r(0, 0, 20, 40);
  PlainKnob* k = Add(new PlainKnob(&plug, &r, ParamBinding(&plug, 9), kVertical, 1.0, false));
  k->mBinding.SetValue(0, 0.25);
  TakePushes();
  TakeCalls();
  Press(10, 30);
  DragTo(10, 20);
  DragTo(10, 16);
  Release(10, 16);
  EXPECT_DOUBLE_EQ(k->mBinding.GetValue(0), 0.6);
  EXPECT_EQ(TakePushes().size(), 2u);
  EXPECT_EQ(TakeCalls(), (Calls{"begin:9", "end:9"}));
  // The pushes must reach the parameter itself, not just the control's own value.
  EXPECT_DOUBLE_EQ(Normalized(9), 0.6);
}

TEST_F(KnobControlsTest, LineKnobAtHalfDrawsStraightUpFromTheCentre) {
  const IColor white(255, 255, 255, 255);
  IRECT r(10, 10, 50, 50);  // centre (30, 30)
  IKnobLineControl* k = Add(
      new IKnobLineControl(&plug, &r, 1, &white, 0.0, 15.0, -0.75 * kPi, 0.75 * kPi, kVertical, 1.0, false));
  EXPECT_EQ(k->GetBlend().mMethod, IChannelBlend::kBlendClobber);
  // Half way from -0.75 pi to 0.75 pi is angle 0, which points up. With inner radius 0 and outer
  // radius 15 the line covers about y = 15 to y = 30.
  k->mBinding.SetValue(0, 0.5);
  DrawAll();
  const LICE_pixel on = LICE_RGBA(255, 255, 255, 255);
  // Rows 17 to 29 keep clear of both ends of the line, and the columns 3 pixels to either side
  // show that it is thin and upright.
  for (int y = 17; y <= 29; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Px(30, y), on);
    EXPECT_EQ(Px(27, y), kBackground);
    EXPECT_EQ(Px(33, y), kBackground);
  }
  EXPECT_EQ(Px(30, 12), kBackground);  // beyond the outer radius
  EXPECT_EQ(Px(30, 33), kBackground);  // nothing below the centre
}

// An outer radius of 0 asks for half the width, 40 / 2 = 20. Half the height would give 10, so the
// oblong rectangle tells the two apart.
TEST_F(KnobControlsTest, LineKnobOuterRadiusZeroIsHalfTheWidth) {
  const IColor c(255, 1, 2, 3);
  IRECT r(0, 0, 40, 20);
  IKnobLineControl k(&plug, &r, 1, &c, 2.0, 0.0, -1.0, 1.0, kVertical, 1.0, false);
  EXPECT_EQ(k.mOuterRadius, 20.0f);
  EXPECT_EQ(k.mInnerRadius, 2.0f);
  EXPECT_EQ(k.mMinAngle, -1.0f);
  EXPECT_EQ(k.mColor, c);
}

// Both angles are min + v * (max - min): at 0.25 the rotater passes on -2 + 0.25 * 4 = -1 and the
// mask -135 + 0.25 * 270 = -67.5. The rotater is placed by its centre, 10 + 21 / 2 = 20 in whole
// pixels, and the mask by its top left corner.
TEST_F(KnobControlsTest, RotatingKnobsHandTheirAnglesToTheDrawingLayer) {
  FrameStrip knob(21, 21, 1);
  IKnobRotaterControl* rot =
      Add(new IKnobRotaterControl(&plug, 10, 10, 1, knob.Get(), -2.0, 2.0, 3, kVertical, 1.0, true));
  IKnobRotatingMaskControl* mask = Add(new IKnobRotatingMaskControl(
      &plug, 50, 10, 2, knob.Get(), knob.Get(), knob.Get(), -135.0, 135.0, kVertical, 1.0, false));
  EXPECT_EQ(rot->mRECT, IRECT(10, 10, 31, 31));
  EXPECT_EQ(mask->mRECT, IRECT(50, 10, 71, 31));
  // This holds although the last constructor argument above is true.
  EXPECT_FALSE(rot->mDiscrete);  // always drags continuously
  struct Case {
    double v;
    std::vector<std::string> calls;
  } cases[] = {
      {0.25, {"bitmap 20,20 -1 3", "mask 50,10 -67.5"}},
      {0.5, {"bitmap 20,20 0 3", "mask 50,10 0"}},
      {1.0, {"bitmap 20,20 2 3", "mask 50,10 135"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    rot->mBinding.SetValue(0, c.v);
    mask->mBinding.SetValue(0, c.v);
    // Draws append to this record in the order the controls were added, so it is emptied first and
    // the bitmap entry comes before the mask entry.
    editor->rotations.clear();
    DrawAll();
    EXPECT_EQ(editor->rotations, c.calls);
  }
}

// The frame is 1 plus v * 4 rounded to the nearest whole number: 0.62 gives 2.48 and so frame 3,
// while 0.63 gives 2.52 and so frame 4. Values beyond 0 and 1 end at the first or last frame
// instead of running off the strip.
TEST_F(KnobControlsTest, FrameKnobsAndTheMeterDrawTheFrameChosenByValue) {
  FrameStrip strip(10, 10, 5);
  IRECT overlayRect(40, 0, 50, 10);
  IKnobMultiControl* multi = Add(new IKnobMultiControl(&plug, 0, 0, ParamBinding(&plug, 1), strip.Get()));
  IKnobOverlayControl* overlay =
      Add(new IKnobOverlayControl(&plug, &overlayRect, ParamBinding(&plug, 2), strip.Get()));
  // The meter takes its parameter index before x and y, whereas the multi knob takes its binding
  // after them.
  IMeterControl* meter = Add(new IMeterControl(&plug, 3, 20, 0, strip.Get()));
  EXPECT_EQ(multi->mRECT, IRECT(0, 0, 10, 10));
  EXPECT_EQ(meter->mRECT, IRECT(20, 0, 30, 10));
  struct Case {
    double v;
    int frame;
  } cases[] = {{0.0, 1}, {0.5, 3}, {0.62, 3}, {0.63, 4}, {1.0, 5}, {3.0, 5}, {-1.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    for (IControl* k :
         {static_cast<IControl*>(multi), static_cast<IControl*>(overlay), static_cast<IControl*>(meter)})
      k->mBinding.SetValue(0, c.v);
    DrawAll();
    EXPECT_EQ(Px(5, 5), FrameStrip::FrameColour(c.frame));
    EXPECT_EQ(Px(45, 5), FrameStrip::FrameColour(c.frame));
    EXPECT_EQ(Px(25, 5), FrameStrip::FrameColour(c.frame));
  }
}

TEST_F(KnobControlsTest, MeterIgnoresTheMouseAndIsAlwaysDirty) {
  FrameStrip strip(10, 10, 3);
  IMeterControl* meter = Add(new IMeterControl(&plug, 4, 0, 0, strip.Get()));
  EXPECT_EQ(meter->mDirection, kVertical);
  EXPECT_EQ(meter->mGearing, 4.0);
  EXPECT_FALSE(meter->mDiscrete);
  meter->mBinding.SetValue(0, 0.5);
  TakePushes();
  Press(5, 5, IMouseMod(true, false, false, false, true));  // Option too: still nothing
  DragTo(5, 1);
  Release(5, 1);
  EXPECT_EQ(meter->mBinding.GetValue(0), 0.5);
  EXPECT_TRUE(TakePushes().empty());

  meter->SetValue(0.8);
  meter->SetPeak(0.9);
  EXPECT_EQ(meter->mLevel, 0.8);
  EXPECT_EQ(meter->mPeak, 0.9);
  EXPECT_EQ(meter->mBinding.GetValue(0), 0.5);  // levels are only stored
  // Cleaning has no lasting effect on a meter, so the editor also reports an area to redraw.
  meter->SetClean();
  EXPECT_TRUE(meter->IsDirty());
  IRECT dirty;
  EXPECT_TRUE(editor->IsDirty(&dirty));

  // Ten wheel units add 0.1, so only presses and drags are switched off, and the wheel can still
  // change the bound value.
  Wheel(5, 5, 10);  // the base wheel stays
  EXPECT_DOUBLE_EQ(meter->mBinding.GetValue(0), 0.6);
}
