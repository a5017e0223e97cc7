// The instrument's fader: rectangles half a handle beyond the travel, snapping to the mouse,
// the handle's place, hovering.
#include "instrument/Fader.h"
#include "tests/instrument/controls/controls_fixture.h"

namespace {
// Half the handle is 10 along a vertical fader and 15 along a horizontal one, and the expected
// rectangles follow from these two numbers.
IBitmap kHandle(nullptr, 30, 20, 1, false);  // 30 x 20
}

// The travel is the path of the handle's centre, and the control reaches half a handle further at
// both ends so that the handle fits there. Vertically the travel 100 to 200 becomes 90 to 210,
// horizontally 50 to 150 becomes 35 to 165.
TEST_F(ControlsFixture, FaderRectanglesReachHalfAHandleBeyondTheTravel) {
  Fader v(&plug, ParamBinding(&plug, 13), 50, 100, 100, &kHandle, kVertical);
  EXPECT_EQ(v.mTravelRECT, IRECT(50, 100, 80, 200));
  EXPECT_EQ(v.mRECT, IRECT(50, 90, 80, 210));
  EXPECT_EQ(v.mTargetRECT, IRECT(50, 90, 80, 210));
  Fader h(&plug, ParamBinding(&plug, 13), 50, 100, 100, &kHandle, kHorizontal);
  EXPECT_EQ(h.mTravelRECT, IRECT(50, 100, 150, 120));
  EXPECT_EQ(h.mRECT, IRECT(35, 100, 165, 120));
  IBitmap odd(nullptr, 7, 7, 1, false);
  Fader o(&plug, ParamBinding(&plug, 13), 10, 10, 50, &odd, kVertical);
  EXPECT_EQ(o.mRECT, IRECT(10, 6, 17, 63));  // trunc(10 - 3.5), trunc(60 + 3.5)
}

TEST_F(ControlsFixture, FaderSnapsToTheMouse) {
  // The stored value is the raw position, (200 - y) / 100 vertically and (x - 50) / 100
  // horizontally. It may leave 0 to 1 in the margins: y = 90 gives 1.1. The pushed value is the
  // same one clamped, here 1.0.
  struct Case {
    EDirection direction;
    int x, y;
    double stored, pushed;
  } cases[] = {
      {kVertical, 60, 150, 0.5, 0.5},     {kVertical, 60, 90, 1.1, 1.0},
      {kVertical, 60, 200, 0.0, 0.0},     {kVertical, 60, 209, -0.09, 0.0},
      {kVertical, 60, 125, 0.75, 0.75},   {kHorizontal, 100, 110, 0.5, 0.5},
      {kHorizontal, 35, 110, -0.15, 0.0}, {kHorizontal, 164, 110, 1.14, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    // No case ends at 0.25, so a press that did nothing could not pass.
    plug.GetParam(13)->Set(0.25);
    auto* f = Attach(new Fader(&plug, ParamBinding(&plug, 13), 50, 100, 100, &kHandle, c.direction));
    f->SetDisplayCallback(&ControlsFixture::Show, &shown);
    editor->OnMouseDown(c.x, c.y, &left);
    // at() throws on an empty list, where [] would read past its end.
    EXPECT_NEAR(Pushed().at(0), c.pushed, 1e-12);
    // The echo brings the clamped value back.
    EXPECT_NEAR(f->GetBinding().GetValue(0), c.pushed, 1e-12);
    editor->OnMouseUp(c.x, c.y);
    EXPECT_TRUE(Pushed().empty());  // the release is not the fader's
    EXPECT_TRUE(shown.empty());     // a press does not show the parameter
  }
  // The stored values, through a fader the plug-in does not echo to (bound elsewhere).
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " stored");
    // With no plug-in there is no echo to overwrite the value, so the unclamped number can be read
    // from the binding.
    Fader f(nullptr, ParamBinding(nullptr, 13), 50, 100, 100, &kHandle, c.direction);
    f.OnMouseDown(c.x, c.y, &left);
    EXPECT_NEAR(f.GetBinding().GetValue(0), c.stored, 1e-12);
  }
}

TEST_F(ControlsFixture, FaderDragsHoversAndDraws) {
  auto* f = Attach(new Fader(&plug, ParamBinding(&plug, 13), 50, 100, 100, &kHandle, kVertical));
  f->SetDisplayCallback(&ControlsFixture::Show, &shown);
  editor->OnMouseDown(60, 150, &left);
  editor->OnMouseDrag(60, 120, &left);
  // y = 80 lies beyond the top of the travel: (200 - 80) / 100 = 1.2, which is pushed as 1.0.
  editor->OnMouseDrag(60, 80, &left);
  editor->OnMouseUp(60, 80);
  EXPECT_EQ(Pushed(), (std::vector<double>{0.5, 0.8, 1.0}));
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:13", "end:13"}));
  editor->SetTrackMouseOver(true);
  editor->OnMouseOver(60, 150, nullptr);
  // A single entry also proves that the press, the drags and the release before it showed nothing.
  EXPECT_EQ(shown, std::vector<std::string>{"shown:13"});
  struct Case {
    EDirection direction;
    double value;
    IRECT handle;
  } cases[] = {
      {kVertical, 0.5, {50, 140, 80, 160}},    {kVertical, 1.0, {50, 90, 80, 110}},
      {kVertical, 0.0, {50, 190, 80, 210}},    {kVertical, 1.7, {50, 90, 80, 110}},
      {kVertical, 0.333, {50, 156, 80, 176}},  {kHorizontal, 0.5, {85, 100, 115, 120}},
      {kHorizontal, -1.0, {35, 100, 65, 120}},
  };
  // The handle's top is 190 - 100 * value and its left edge 50 + 100 * value - 15. The result is
  // truncated, so 0.333 gives 156.7 and then 156. Values outside 0 to 1 are drawn at the nearer
  // end, as 1.7 is at 90.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.value));
    Fader g(&plug, ParamBinding(&plug, 13), 50, 100, 100, &kHandle, c.direction);
    g.GetBinding().SetValue(0, c.value);
    editor->drawn.clear();
    EXPECT_TRUE(g.Draw(editor));
    ASSERT_EQ(editor->drawn.size(), 1u);
    EXPECT_EQ(editor->drawn[0].dest, c.handle);
    EXPECT_EQ(editor->drawn[0].srcY, 0);
  }
}

// With a travel of 0 the position would be divided by zero, and here it would be 0 / 0. The press
// must leave the value exactly as it was.
TEST_F(ControlsFixture, FaderWithoutTravelKeepsItsValue) {
  Fader f(nullptr, ParamBinding(nullptr, 13), 0, 0, 0, &kHandle, kVertical);
  f.GetBinding().SetValue(0, 0.4);
  f.OnMouseDown(5, 0, &left);
  EXPECT_EQ(f.GetBinding().GetValue(0), 0.4);
}
