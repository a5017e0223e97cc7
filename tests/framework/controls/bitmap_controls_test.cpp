// Bitmap-based controls: switches and contacts, the masked bar, the bitmap menu, the overlay,
// the invisible switch and tooltip area, and radio buttons; driven through the editor.
#include <gtest/gtest.h>

#include "tests/framework/controls/control_classes_fixture.h"
#include "wdl/IPlug/IBitmapControls.h"

namespace {
using Pushes = std::vector<std::pair<int, double>>;
using Calls = std::vector<std::string>;

// Adds nothing to the shared fixture but a suite name of its own. TakePushes and TakeCalls empty
// the logs they return, so tests call them first to throw away what the setup caused.
struct BitmapControlsTest : ControlClassFixture {};
}  // namespace

// Each click adds 1 / (frames - 1) and wraps to 0 past the top: three frames step by 0.5, five by
// 0.25. With a single frame that divisor would be 0, so it behaves like two and toggles.
TEST_F(BitmapControlsTest, SwitchClicksStepThroughTheFramesAndWrap) {
  struct Case {
    int frames;
    std::vector<double> afterClicks;
  } cases[] = {
      {3, {0.5, 1.0, 0.0, 0.5}},
      {2, {1.0, 0.0, 1.0}},
      {1, {1.0, 0.0, 1.0}},
      {5, {0.25, 0.5, 0.75, 1.0, 0.0}},
  };
  int param = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    FrameStrip strip(10, 10, c.frames);
    ++param;
    ISwitchControl* s = Add(new ISwitchControl(&plug, param * 10, 0, param, strip.Get()));
    s->mBinding.SetValue(0, 0.0);
    TakePushes();
    TakeCalls();
    Pushes expected;
    for (double v : c.afterClicks) {
      Click(param * 10 + 5, 5);
      EXPECT_DOUBLE_EQ(s->mBinding.GetValue(0), v);
      expected.emplace_back(param, v);
    }
    EXPECT_EQ(TakePushes(), expected);
    const std::string b = "begin:" + std::to_string(param), e = "end:" + std::to_string(param);
    Calls pairs;
    for (size_t i = 0; i < c.afterClicks.size(); ++i) pairs.insert(pairs.end(), {b, e});
    EXPECT_EQ(TakeCalls(), pairs);
    s->Hide(true);  // out of the next case's way
  }
}

TEST_F(BitmapControlsTest, SwitchRightClickPromptsOrDoesNothingAtAll) {
  FrameStrip strip(10, 10, 3);
  ISwitchControl* s = Add(new ISwitchControl(&plug, 0, 0, 4, strip.Get()));
  s->mBinding.SetValue(0, 0.5);
  TakePushes();
  // IMouseMod takes left, right, Shift and Control in that order.
  IMouseMod right(false, true);
  Click(5, 5, right);
  EXPECT_EQ(editor->prompts, (Calls{"param"}));
  EXPECT_EQ(TakePushes(), (Pushes{{4, 0.5}}));  // unchanged, pushed
  EXPECT_EQ(s->mBinding.GetValue(0), 0.5);

  s->mDisablePrompt = true;
  // Leaves the control clean, so that the last check can tell that the disabled click did not even
  // mark it dirty.
  s->SetClean();
  s->SetClean();  // the prompt asked for one more pass
  Click(5, 5, right);
  EXPECT_EQ(editor->prompts.size(), 1u);
  EXPECT_TRUE(TakePushes().empty());
  EXPECT_EQ(s->mBinding.GetValue(0), 0.5);
  EXPECT_FALSE(s->IsDirty());
}

TEST_F(BitmapControlsTest, SwitchFamilyTakesADoubleClickAsAClick) {
  FrameStrip strip(10, 10, 2);
  IContactControl* contact = Add(new IContactControl(&plug, 0, 0, 1, strip.Get()));
  IMaskedVerticalBitmapControl* masked = Add(new IMaskedVerticalBitmapControl(&plug, 20, 0, 2, strip.Get()));
  ISwitchControl* sw = Add(new ISwitchControl(&plug, 40, 0, 3, strip.Get()));
  for (IControl* c :
       {static_cast<IControl*>(contact), static_cast<IControl*>(masked), static_cast<IControl*>(sw)})
    EXPECT_TRUE(c->mDblAsSingleClick);
  // With two frames one step leads from 0 to 1, so a single push of 1.0 shows that the double
  // click acted as one click and did not fall back to the default value.
  sw->mBinding.SetValue(0, 0.0);
  TakePushes();
  IMouseMod left(true);
  EXPECT_TRUE(editor->OnMouseDblClick(45, 5, &left));
  EXPECT_EQ(TakePushes(), (Pushes{{3, 1.0}}));
}

TEST_F(BitmapControlsTest, ContactIsOnOnlyWhilePressed) {
  FrameStrip strip(10, 10, 2);
  IContactControl* c = Add(new IContactControl(&plug, 0, 0, 6, strip.Get()));
  c->mBinding.SetValue(0, 0.0);
  TakePushes();
  TakeCalls();
  // Pressed and released apart, to look at the value in between. The two pushes share one begin
  // and end pair, which spans the whole hold.
  Press(5, 5);
  EXPECT_EQ(c->mBinding.GetValue(0), 1.0);
  Release(5, 5);
  EXPECT_EQ(c->mBinding.GetValue(0), 0.0);
  EXPECT_EQ(TakePushes(), (Pushes{{6, 1.0}, {6, 0.0}}));
  EXPECT_EQ(TakeCalls(), (Calls{"begin:6", "end:6"}));
}

TEST_F(BitmapControlsTest, WheelOnAnyBitmapControlSetsTwoThirdsOrOneThird) {
  FrameStrip strip(10, 10, 3);
  IControl* controls[] = {
      Add(new ISwitchControl(&plug, 0, 0, 1, strip.Get())),
      Add(new IContactControl(&plug, 10, 0, 2, strip.Get())),
      Add(new IMaskedVerticalBitmapControl(&plug, 20, 0, 3, strip.Get())),
      Add(new IBitmapMenuControl(&plug, 30, 0, 4, strip.Get())),
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int x = i * 10 + 5;
    controls[i]->mBinding.SetValue(0, 0.9);
    // Only the sign counts: 3 and 1 both give 2/3, -1 gives 1/3, and 0 leaves the 0.9 alone.
    Wheel(x, 5, 0);
    EXPECT_EQ(controls[i]->mBinding.GetValue(0), 0.9);
    Wheel(x, 5, 3);
    EXPECT_EQ(controls[i]->mBinding.GetValue(0), 2.0 / 3.0);
    Wheel(x, 5, -1);
    EXPECT_EQ(controls[i]->mBinding.GetValue(0), 1.0 / 3.0);
    Wheel(x, 5, 1);
    EXPECT_EQ(controls[i]->mBinding.GetValue(0), 2.0 / 3.0);  // absolute, not a step
  }
}

TEST_F(BitmapControlsTest, MaskedBarShowsTheBitmapsTopRowsGrowingUpward) {
  // One 10 x 20 frame: rows 0-9 one colour (a), rows 10-19 another (b).
  FrameStrip bands(10, 10, 2);
  // A second IBitmap over the strip's pixels, read as one frame of 20 rows instead of two of 10.
  IBitmap whole(bands.Get()->mData, 10, 20, 1, false);
  const LICE_pixel a = FrameStrip::FrameColour(1), b = FrameStrip::FrameColour(2);
  // The bar ends at row 30 and starts at 10 + (1 - v) * 20 with the fraction dropped: 0.25 gives
  // 25, and 0.26 gives 24.8, so 24, which shows one row more.
  struct Case {
    double v;
    int firstRow;  // first row drawn; rows above keep the background
  } cases[] = {{1.0, 10}, {0.5, 20}, {0.25, 25}, {0.26, 24}, {0.0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    Clear();
    IMaskedVerticalBitmapControl m(&plug, 10, 10, 1, &whole);
    m.mBinding.SetValue(0, c.v);
    editor->SetClip(IRECT(0, 0, kW, kH));
    EXPECT_TRUE(m.Draw(editor));
    for (int y = 9; y < 31; ++y) {
      SCOPED_TRACE(y);
      LICE_pixel want = kBackground;
      // Source rows count from the top of the bar, not from a fixed place on screen: at 0.5 the
      // ten visible rows are all colour a, the bitmap's upper half.
      if (y >= c.firstRow && y < 30) want = y - c.firstRow < 10 ? a : b;
      EXPECT_EQ(Px(15, y), want);
    }
  }
}

TEST_F(BitmapControlsTest, MaskedBarPressSetsOneForTheRightButtonElseZero) {
  FrameStrip strip(10, 10, 1);
  IMaskedVerticalBitmapControl* m = Add(new IMaskedVerticalBitmapControl(&plug, 0, 0, 3, strip.Get()));
  struct Case {
    const char* name;
    IMouseMod mod;
    double v;
  } cases[] = {
      {"left", IMouseMod(true), 0.0},
      {"right", IMouseMod(false, true), 1.0},
      {"left with Control", IMouseMod(true, false, false, true), 1.0},
      {"left with Shift", IMouseMod(true, false, true), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->mBinding.SetValue(0, 0.5);
    TakePushes();
    Click(5, 5, c.mod);
    EXPECT_EQ(m->mBinding.GetValue(0), c.v);
    EXPECT_EQ(TakePushes(), (Pushes{{3, c.v}}));
  }
  EXPECT_TRUE(editor->prompts.empty());
}

TEST_F(BitmapControlsTest, BitmapMenuPromptsOnLeftOrRightPressOnly) {
  FrameStrip strip(10, 10, 2);
  IBitmapMenuControl* m = Add(new IBitmapMenuControl(&plug, 0, 0, 2, strip.Get()));
  m->mBinding.SetValue(0, 0.4);
  TakePushes();
  Click(5, 5, IMouseMod(true));
  Click(5, 5, IMouseMod(false, true));
  Click(5, 5, IMouseMod(false, false, true));  // Shift alone: no button
  EXPECT_EQ(editor->prompts, (Calls{"param", "param"}));
  // Opening the prompt pushes nothing by itself, unlike the switch, which also pushes its
  // unchanged value on a right click.
  EXPECT_TRUE(TakePushes().empty());
  EXPECT_EQ(m->mBinding.GetValue(0), 0.4);
}

TEST_F(BitmapControlsTest, OverlayIsDrawnAndHitWhollyOnlyWhileOn) {
  FrameStrip strip(20, 20, 2);
  IRECT target(0, 0, 5, 5);
  IBitmapOverlayControl* o =
      Add(new IBitmapOverlayControl(&plug, 0, 0, 7, strip.Get(), IChannelBlend::kBlendNone, &target));
  EXPECT_EQ(o->mTargetArea, target);

  o->mBinding.SetValue(0, 0.0);
  DrawAll();
  EXPECT_EQ(Px(10, 10), kBackground);
  EXPECT_EQ(o->mTargetRECT, target);
  // While off, the control reacts only inside the target area; -1 means that no control was hit at
  // the point.
  EXPECT_EQ(editor->GetMouseControlIdx(10, 10), -1);
  EXPECT_EQ(editor->GetMouseControlIdx(2, 2), 0);

  Click(2, 2);  // a click in the target area switches it on
  EXPECT_EQ(o->mBinding.GetValue(0), 1.0);
  DrawAll();
  EXPECT_EQ(Px(10, 10), FrameStrip::FrameColour(2));
  EXPECT_EQ(o->mTargetRECT, IRECT(0, 0, 20, 20));
  EXPECT_EQ(editor->GetMouseControlIdx(15, 15), 0);
}

TEST_F(BitmapControlsTest, InvisibleSwitchTogglesAndDrawsNothing) {
  IRECT r(10, 10, 30, 30);
  IInvisibleSwitchControl* s = Add(new IInvisibleSwitchControl(&plug, &r, 8));
  EXPECT_TRUE(s->mDisablePrompt);
  EXPECT_EQ(s->GetBlend().mMethod, IChannelBlend::kBlendClobber);
  // 0.49 is below the middle and counts as off, so the first click goes to 1.0 and not to 0.0.
  s->mBinding.SetValue(0, 0.49);
  TakePushes();
  Click(15, 15);
  Click(15, 15);
  Click(15, 15, IMouseMod(false, true));  // any press toggles; there is no prompt
  EXPECT_EQ(TakePushes(), (Pushes{{8, 1.0}, {8, 0.0}, {8, 1.0}}));
  EXPECT_TRUE(editor->prompts.empty());
  DrawAll();
  EXPECT_EQ(Px(15, 15), kBackground);

  ITooltipControl tip(&plug, &r, 8);
  EXPECT_TRUE(tip.mDisablePrompt);
  EXPECT_TRUE(tip.Draw(editor));
  EXPECT_EQ(Px(15, 15), kBackground);
}

// Needs no plug-in or editor: the rectangles are fixed in the constructor. Each button has the
// size of one frame, 10 x 8, laid from the top left corner, so vertical button 2 starts at 10 + 2
// * 8 = 26. The 50 x 50 area is not divided between the buttons and stays the control's own
// rectangle.
TEST(RadioButtonRects, FollowTheDirectionAtTheBitmapsSize) {
  FrameStrip strip(10, 8, 2);  // 10 x 16, two frames of 8 rows
  IRECT r(20, 10, 70, 60);
  IRadioButtonsControl vertical(nullptr, &r, 1, 3, strip.Get(), kVertical);
  IRadioButtonsControl horizontal(nullptr, &r, 1, 3, strip.Get(), kHorizontal);
  EXPECT_EQ(vertical.NButtons(), 3);
  EXPECT_EQ(vertical.mRECTs.Get()[0], IRECT(20, 10, 30, 18));
  EXPECT_EQ(vertical.mRECTs.Get()[2], IRECT(20, 26, 30, 34));
  EXPECT_EQ(horizontal.mRECTs.Get()[1], IRECT(30, 10, 40, 18));
  EXPECT_EQ(horizontal.mRECTs.Get()[2], IRECT(40, 10, 50, 18));
  EXPECT_EQ(vertical.mRECT, r);
  EXPECT_EQ(vertical.mTargetRECT, r);
  EXPECT_EQ(vertical.GetBlend().mMethod, IChannelBlend::kBlendNone);

  IRadioButtonsControl none(nullptr, &r, 1, 0, strip.Get());
  IRadioButtonsControl negative(nullptr, &r, 1, -3, strip.Get());
  EXPECT_EQ(none.NButtons(), 0);
  EXPECT_EQ(negative.NButtons(), 0);
}

TEST_F(BitmapControlsTest, RadioButtonsDrawTheActiveOneInFrameTwo) {
  FrameStrip strip(10, 8, 2);
  IRECT r(20, 10, 70, 60);
  IRadioButtonsControl* radio = Add(new IRadioButtonsControl(&plug, &r, 1, 4, strip.Get()));
  // The value is clamped to 0..1 and rounded to the nearest of four buttons: 0.16 * 3 = 0.48 gives
  // 0, 0.17 * 3 = 0.51 gives 1, and 0.5 * 3 = 1.5 goes up to 2.
  struct Case {
    double v;
    int active;
  } cases[] = {{0.5, 2}, {0.0, 0}, {1.0, 3}, {0.16, 0}, {0.17, 1}, {-2.0, 0}, {7.0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(radio->ActiveButton(c.v), c.active);
    Clear();
    radio->mBinding.SetValue(0, c.v);
    DrawAll();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Px(25, 10 + 8 * i + 4), FrameStrip::FrameColour(i == c.active ? 2 : 1)) << "button " << i;
    EXPECT_EQ(Px(35, 14), kBackground);
  }
}

TEST_F(BitmapControlsTest, RadioButtonClicksSetTheButtonsValue) {
  FrameStrip strip(10, 8, 2);
  IRECT r(20, 10, 70, 60);
  IRadioButtonsControl* radio = Add(new IRadioButtonsControl(&plug, &r, 1, 4, strip.Get()));
  radio->mBinding.SetValue(0, 0.5);
  TakePushes();
  TakeCalls();
  // Button i stands for i / 3. Top and left edges belong to a button, bottom and right ones do
  // not: y = 18 is already button 1, y = 17 still button 0. A click beside the buttons is still a
  // full gesture that pushes the current value.
  struct Case {
    int x, y;
    double v;
  } cases[] = {
      {25, 35, 1.0},      // button 3
      {20, 18, 1.0 / 3},  // button 1's top-left pixel
      {29, 17, 0.0},      // button 0's bottom-right pixel
      {35, 20, 0.0},      // beside the buttons: unchanged, pushed
      {25, 45, 0.0},      // below them
  };
  Pushes expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    Click(c.x, c.y);
    EXPECT_DOUBLE_EQ(radio->mBinding.GetValue(0), c.v);
    expected.emplace_back(1, c.v);
  }
  EXPECT_EQ(TakePushes(), expected);
  EXPECT_EQ(TakeCalls().size(), 2 * expected.size());

  Click(25, 35, IMouseMod(false, true));  // right: only the prompt
  EXPECT_EQ(editor->prompts, (Calls{"param"}));
  EXPECT_TRUE(TakePushes().empty());
  EXPECT_EQ(radio->mBinding.GetValue(0), 0.0);
}

TEST_F(BitmapControlsTest, RadioButtonsWithOneButtonOrNoneNeverDivideByZero) {
  FrameStrip strip(10, 8, 2);
  IRECT r(20, 10, 70, 60);
  // With one button the divisor, the count less one, is 0; a click gives 0.0 instead, and a value
  // of 0.9 still selects that button.
  IRadioButtonsControl* one = Add(new IRadioButtonsControl(&plug, &r, 1, 1, strip.Get()));
  one->mBinding.SetValue(0, 0.7);
  Click(25, 12);
  EXPECT_EQ(one->mBinding.GetValue(0), 0.0);
  EXPECT_EQ(one->ActiveButton(0.9), 0);
  DrawAll();
  EXPECT_EQ(Px(25, 12), FrameStrip::FrameColour(2));

  one->Hide(true);
  IRadioButtonsControl* none = Add(new IRadioButtonsControl(&plug, &r, 2, 0, strip.Get()));
  none->mBinding.SetValue(0, 0.3);
  TakePushes();
  Click(25, 12);
  EXPECT_EQ(TakePushes(), (Pushes{{2, 0.3}}));
  // -1 means no active button, so Draw has nothing to mark and still reports success.
  EXPECT_EQ(none->ActiveButton(0.3), -1);
  Clear();
  EXPECT_TRUE(none->Draw(editor));
  EXPECT_EQ(Px(25, 12), kBackground);
}

TEST_F(BitmapControlsTest, RadioButtonsKeepTheBaseWheelAndDoubleClick) {
  FrameStrip strip(10, 8, 2);
  IRECT r(20, 10, 70, 60);
  IRadioButtonsControl* radio = Add(new IRadioButtonsControl(&plug, &r, 1, 4, strip.Get()));
  EXPECT_FALSE(radio->mDblAsSingleClick);
  radio->mBinding.SetValue(0, 0.5);
  Wheel(25, 12, 2);
  // Two wheel steps add 0.01 each, a relative change, unlike the fixed thirds of the bitmap
  // controls.
  EXPECT_DOUBLE_EQ(radio->mBinding.GetValue(0), 0.52);
  IMouseMod left(true);
  // False tells that the double click was not turned into a press; the control goes to the
  // default, not to button 0's value of 0.0.
  EXPECT_FALSE(editor->OnMouseDblClick(25, 12, &left));
  EXPECT_DOUBLE_EQ(radio->mBinding.GetValue(0), 0.25);  // the parameter's default
}
