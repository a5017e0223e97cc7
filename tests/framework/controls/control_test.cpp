// The control base: pushing to the plug-in, values from the plug-in, flags, mouse defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/graphics_fakes.h"

namespace {
// A control whose only added behaviour is drawing nothing.
class PlainControl : public IControl {
 public:
  using IControl::IControl;
  bool Draw(IGraphics*) override { return true; }
};

// Holds a plug-in with 30 parameters and no editor until a test calls Attach, so most tests here
// run controls without one. Make returns a control that nobody owns yet: the test either wraps it
// in a unique_ptr or gives it to the editor with AttachControl.
struct ControlFixture : ::testing::Test {
  RecordingPlug plug{30};
  TestEditor* editor = nullptr;  // owned by the plug-in once attached

  void Attach() {
    editor = new TestEditor(&plug, 100, 100);
    plug.AttachGraphics(editor);
  }
  PlainControl* Make(int param, IChannelBlend blend = IChannelBlend()) {
    IRECT r(0, 0, 10, 10);
    return new PlainControl(&plug, &r, param, blend);
  }
  PlainControl* Make(ParamBinding b) {
    IRECT r(0, 0, 10, 10);
    return new PlainControl(&plug, &r, std::move(b));
  }
};
}  // namespace

// The binding has four states: state 0 is parameter 3, state 1 is parameter 4 but read-only, state
// 2 is unbound and state 3 is parameter 5. SetDirty(true) walks all of them, and only states 0 and
// 3 may reach the plug-in.
TEST_F(ControlFixture, PushClampsSkipsAndCarriesTheText) {
  ParamBinding b(&plug, 3);
  b.AddBinding(4, 0.0, 1.0, -1, 1, true);  // read-only
  b.AddBinding(-1);                        // unbound
  b.AddBinding(5);
  std::unique_ptr<PlainControl> c(Make(b));
  // State 3 gets a narrower range than 0 to 1, so 0.1 must arrive as 0.2 and, further down, 0.95
  // as 0.8.
  c->mBinding.GetState(3)->mClampLo = 0.2;
  c->mBinding.GetState(3)->mClampHi = 0.8;
  c->mBinding.SetValue(0, 1.125);
  c->mBinding.SetValue(0, WDL_String("typed"));
  c->mBinding.SetValue(3, 0.1);
  c->SetDirty(true);
  EXPECT_EQ(plug.fromGUI, (std::vector<std::pair<int, double>>{{3, 1.0}, {5, 0.2}}));
  EXPECT_EQ(plug.fromGUITexts, (std::vector<std::string>{"typed", ""}));
  EXPECT_STREQ(plug.GetParam(3)->GetText(), "typed");
  c->mBinding.SetValue(3, 0.95);
  // The argument is a state index, not a parameter number: state 3 is the one bound to parameter
  // 5.
  c->PushParameterToPlugin(3);
  EXPECT_EQ(plug.fromGUI.back(), std::make_pair(5, 0.8));
  EXPECT_EQ(c->mBinding.GetValue(0), 1.125);  // the stored value is not clamped

  IRECT r(0, 0, 1, 1);
  PlainControl orphan(nullptr, &r, 3);
  orphan.SetDirty(true);  // no plug-in: nothing
  // Two pushes came from SetDirty and one from PushParameterToPlugin; the control without a
  // plug-in added none.
  EXPECT_EQ(plug.fromGUI.size(), 3u);
}

// Unlike the test before, an editor is attached here, so the pushed value finds its way back to
// the control: 1.125 goes out limited to 1.0, and that 1.0 overwrites what was stored.
TEST_F(ControlFixture, TheEchoReplacesTheStoredValueWithTheClampedOne) {
  Attach();
  PlainControl* c = Make(3);
  editor->AttachControl(c);
  c->mBinding.SetValue(0, 1.125);
  c->SetDirty(true);
  EXPECT_EQ(c->mBinding.GetValue(0), 1.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(3)->GetNormalized(), 1.0);
}

TEST_F(ControlFixture, ValuesFromThePlugInStoreAndMarkWithoutPushing) {
  std::unique_ptr<PlainControl> c(Make(3));
  c->SetClean();
  c->mBinding.SetValue(0, 0.5);
  c->SetValueFromPlug(0.5, 0);  // same value: nothing, not even dirty
  EXPECT_FALSE(c->IsDirty());
  c->SetValueFromPlug(0.6, 0);
  EXPECT_EQ(c->mBinding.GetValue(0), 0.6);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_TRUE(c->RedrawPending());
  // After a change the control stays dirty through one SetClean and becomes clean at the second,
  // so code that waits for a clean control has to count two passes.
  c->SetClean();
  EXPECT_TRUE(c->IsDirty());  // one more pass
  c->SetClean();
  EXPECT_FALSE(c->IsDirty());
  EXPECT_TRUE(plug.fromGUI.empty());

  std::unique_ptr<PlainControl> u(Make(-1));
  u->SetClean();
  u->SetValueFromPlug(0.4, 0);  // no parameter: stored anyway
  EXPECT_EQ(u->mBinding.GetValue(0), 0.4);
  EXPECT_TRUE(u->IsDirty());
  u->SetValueFromPlug(WDL_String("text"), 0);
  EXPECT_STREQ(u->mBinding.GetStringValue(0).Get(), "text");

  WDL_String tip("tip");
  u->SetTooltipFromPlug(tip, 0);  // kept without an editor
  EXPECT_STREQ(u->GetTooltip().Get(), "tip");
}

// The two offsets lie on either side of the tolerance: 1e-14 is dropped without a store or a push,
// while 1e-12 is stored and sent unrounded. Text input is sent as typed.
TEST_F(ControlFixture, UserInputWithinATenthOfAPicoChangesNothing) {
  std::unique_ptr<PlainControl> c(Make(3));
  c->mBinding.SetValue(0, 0.3);
  c->SetValueFromUserInput(0.3 + 1e-14, 0);
  EXPECT_TRUE(plug.fromGUI.empty());
  EXPECT_EQ(c->mBinding.GetValue(0), 0.3);
  c->SetValueFromUserInput(0.3 + 1e-12, 0);
  ASSERT_EQ(plug.fromGUI.size(), 1u);
  EXPECT_EQ(plug.fromGUI[0].second, 0.3 + 1e-12);
  c->SetValueFromUserInput(WDL_String("7"), 0);
  EXPECT_EQ(plug.fromGUITexts.back(), "7");
}

// One wheel notch moves the value by 0.01, or by 0.001 with shift or ctrl held, times the signed
// delta: ctrl with -3 gives 0.5 - 0.003 = 0.497.
TEST_F(ControlFixture, WheelSteps) {
  struct Case {
    IMouseMod mod;
    int delta;
    double expected;
  } cases[] = {
      {IMouseMod(), 1, 0.5 + 0.01},
      {IMouseMod(false, false, true), 2, 0.5 + 0.002},
      {IMouseMod(false, false, false, true), -3, 0.5 - 0.003},
      {IMouseMod(), -2, 0.5 - 0.02},
  };
  for (auto c : cases) {
    std::unique_ptr<PlainControl> k(Make(3));
    k->mBinding.SetValue(0, 0.5);
    k->OnMouseWheel(0, 0, &c.mod, c.delta);
    EXPECT_EQ(k->mBinding.GetValue(0), 0.5 + (c.expected - 0.5)) << c.delta;
    EXPECT_DOUBLE_EQ(plug.fromGUI.back().second, c.expected);
  }
  const size_t pushes = plug.fromGUI.size();
  std::unique_ptr<PlainControl> u(Make(-1));
  u->mBinding.SetValue(0, 1.0);
  IMouseMod none;
  u->OnMouseWheel(0, 0, &none, 1);
  // Without a parameter the step is still stored, and nothing limits it to 1.0 or sends it on.
  EXPECT_EQ(u->mBinding.GetValue(0), 1.0 + 0.01);
  EXPECT_EQ(plug.fromGUI.size(), pushes);
}

TEST_F(ControlFixture, DoubleClickResetsEveryStateWithAParameter) {
  plug.GetParam(3)->InitDouble("a", 0.2, 0.0, 1.0, 0.01);
  // The default is compared in normalized form: 8.0 in the range 0 to 10 becomes 0.8.
  plug.GetParam(4)->InitDouble("b", 8.0, 0.0, 10.0, 1.0);
  ParamBinding b(&plug, 3);
  b.AddBinding(4);
  b.AddBinding(-1);
  std::unique_ptr<PlainControl> c(Make(b));
  c->mBinding.SetValue(0, 0.9);
  c->mBinding.SetValue(1, 0.1);
  c->mBinding.SetValue(2, 0.7);
  IMouseMod none;
  c->OnMouseDblClick(0, 0, &none);
  EXPECT_DOUBLE_EQ(c->mBinding.GetValue(0), 0.2);
  EXPECT_DOUBLE_EQ(c->mBinding.GetValue(1), 0.8);
  EXPECT_EQ(c->mBinding.GetValue(2), 0.7);  // unbound: left alone
  EXPECT_EQ(plug.fromGUI.size(), 4u);       // each reset pushes both bound states
}

TEST_F(ControlFixture, FlagsGrayOutHideAndHits) {
  std::unique_ptr<PlainControl> c(Make(3, IChannelBlend(IChannelBlend::kBlendAdd, 0.6f)));
  c->GrayOut(true);
  EXPECT_EQ(c->GetBlend().mWeight, 0.25f);
  c->GrayOut(false);
  // Ending the gray state sets full weight; it does not bring back the 0.6 given at construction.
  // The blend method survives both changes.
  EXPECT_EQ(c->GetBlend().mWeight, 1.0f);
  EXPECT_EQ(c->GetBlend().mMethod, IChannelBlend::kBlendAdd);
  c->SetClean();
  c->Hide(true);
  c->SetClean();
  EXPECT_TRUE(c->IsDirty());
  c->SetClean();
  EXPECT_FALSE(c->IsDirty());
  EXPECT_TRUE(c->IsHit(0, 0));
  EXPECT_TRUE(c->IsHit(9, 9));
  // The right and bottom edges are exclusive: a rectangle from 0 to 10 is hit at 9 but not at 10.
  // An empty rectangle is hit nowhere.
  EXPECT_FALSE(c->IsHit(10, 5));
  IRECT none;
  PlainControl empty(&plug, &none, 3);
  EXPECT_FALSE(empty.IsHit(0, 0));
}

// State 0 adds the selector, parameter 10, to its base of 20, so it stands for parameter 22 and
// then 23. The target is worked out anew at each notice, which is why a selector moved during a
// press ends the edit on another parameter than it began on.
TEST_F(ControlFixture, EditNoticesGoToWhatStateZeroResolvesToAtEachNotice) {
  plug.GetParam(10)->InitInt("selector", 0, 0, 8);
  std::unique_ptr<PlainControl> c(Make(ParamBinding(&plug, 20, 0.0, 1.0, 10, 1)));
  IMouseMod left(true);
  plug.GetParam(10)->Set(2);
  c->HandleMouseDown(0, 0, &left);
  plug.GetParam(10)->Set(3);
  c->HandleMouseUp(0, 0);
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:22", "end:23"}));

  // A binding may have no states, so each handler that would use state 0 has to cope with its
  // absence and leave the plug-in untouched.
  std::unique_ptr<PlainControl> none(Make(ParamBinding(&plug)));  // no states at all
  none->HandleMouseDown(0, 0, &left);
  none->HandleMouseUp(0, 0);
  none->OnMouseWheel(0, 0, &left, 1);
  none->OnMouseDblClick(0, 0, &left);
  none->SetDirty(true);
  none->PromptUserInput();
  EXPECT_EQ(plug.calls.size(), 2u);
  EXPECT_TRUE(plug.fromGUI.empty());
}

TEST_F(ControlFixture, PromptOnlyForABoundStateWithPromptingOn) {
  Attach();
  std::unique_ptr<PlainControl> c(Make(3));
  c->PromptUserInput();
  std::unique_ptr<PlainControl> off(Make(3));
  off->mDisablePrompt = true;
  off->PromptUserInput();
  std::unique_ptr<PlainControl> unbound(Make(-1));
  unbound->PromptUserInput();
  EXPECT_EQ(editor->prompts, (std::vector<std::string>{"param"}));
  EXPECT_TRUE(c->RedrawPending());
}

TEST_F(ControlFixture, BitmapControlFramesWheelAndPress) {
  // Frames count from 1 and the value is rounded to the nearest: with five frames 0.124 * 4 =
  // 0.496 stays on frame 1, while 0.125 * 4 = 0.5 rounds up to frame 2. Values outside 0 to 1 take
  // the first or last frame, and NaN or a strip without frames gives frame 1.
  struct Case {
    int n;
    double v;
    int frame;
  } cases[] = {
      {5, 0.0, 1}, {5, 0.5, 3},  {5, 1.0, 5}, {5, 0.124, 1}, {5, 0.125, 2},
      {5, 7.0, 5}, {5, -3.0, 1}, {1, 0.9, 1}, {0, 0.5, 1},   {3, NAN, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IBitmapControl::FrameForValue(IBitmap(nullptr, 10, 50, c.n), c.v), c.frame)
        << c.n << " " << c.v;

  // The three frames lie side by side, so one is 90 / 3 = 30 wide and the control covers 30 x 30
  // from its corner at 5, 6.
  IBitmap strip(nullptr, 90, 30, 3, true);
  IBitmapControl b(&plug, 5, 6, &strip, IChannelBlend::kBlendAdd);
  EXPECT_EQ(b.mRECT, IRECT(5, 6, 35, 36));
  EXPECT_EQ(b.mTargetRECT, IRECT(5, 6, 35, 36));
  EXPECT_EQ(b.GetBlend().mMethod, IChannelBlend::kBlendAdd);
  EXPECT_EQ(b.mBinding.GetParamIdx(0), -1);
  IMouseMod none;
  b.OnMouseWheel(0, 0, &none, 3);
  EXPECT_EQ(b.mBinding.GetValue(0), 2.0 / 3.0);
  b.OnMouseWheel(0, 0, &none, -1);
  EXPECT_EQ(b.mBinding.GetValue(0), 1.0 / 3.0);
  b.OnMouseWheel(0, 0, &none, 0);
  EXPECT_EQ(b.mBinding.GetValue(0), 1.0 / 3.0);
  // The presses share one control without a reset, so each starts from what the last one left:
  // 1/3, then 1.0, 0.0 and 1.0.
  IMouseMod right(false, true), ctrlLeft(true, false, false, true), left(true);
  b.OnMouseDown(0, 0, &right);
  EXPECT_EQ(b.mBinding.GetValue(0), 1.0);
  b.OnMouseDown(0, 0, &left);
  EXPECT_EQ(b.mBinding.GetValue(0), 0.0);
  b.OnMouseDown(0, 0, &ctrlLeft);
  EXPECT_EQ(b.mBinding.GetValue(0), 1.0);
}
