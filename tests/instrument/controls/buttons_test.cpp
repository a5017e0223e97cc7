// The instrument's buttons: toggles that switch on release, push-radio rows that light the button
// whose on-range holds the parameter, triggers that send 1 at every press and never 0, and the
// program step button's repeat while held.
#include "instrument/Buttons.h"
#include "instrument/PresetButton.h"
#include "tests/instrument/controls/controls_fixture.h"

namespace {
// Three frames of 20 x 10 stacked down: 1 off, 2 pushed, 3 on.
IBitmap kButtonArt(nullptr, 20, 30, 3, false);
// Frames count from 1, as DrawnFrames does when it turns a source offset into offset / size + 1.
// With frames 10 high, an offset of 20 is frame 3.
constexpr int kOff = 1, kPush = 2, kOn = 3;
}  // namespace

// Runs the same script on both button classes, since a SoloButton must behave as a ToggleButton
// here. The explicit template argument gives both arms of the conditional the same pointer type.
TEST_F(ControlsFixture, ToggleShowsPushWhileHeldAndTogglesOnRelease) {
  for (bool solo : {false, true}) {
    SCOPED_TRACE(solo ? "SoloButton" : "ToggleButton");
    ToggleButton* t =
        solo ? Attach<ToggleButton>(
                   new SoloButton(&plug, 10, 10, ParamBinding(&plug, 4), &kButtonArt, kOff, kPush, kOn))
             : Attach(new ToggleButton(&plug, 10, 10, ParamBinding(&plug, 4), &kButtonArt, kOff, kPush, kOn));
    // The rectangle takes the size of one frame, 20 x 10, and not that of the whole stacked
    // bitmap, which is 30 high.
    EXPECT_EQ(t->mRECT, IRECT(10, 10, 30, 20));
    EXPECT_EQ(t->Frame(), kOff);  // until the first value arrives
    // 0.3 counts as off, so the release below sends 1.0. The toggle switches between the two ends
    // and does not mirror the value, which would have given 0.7.
    t->SetValueFromPlug(0.3, 0);
    EXPECT_EQ(t->Frame(), kOff);
    editor->OnMouseDown(15, 15, &left);
    EXPECT_EQ(t->Frame(), kPush);
    EXPECT_EQ(DrawnFrames(t), std::vector<int>{kPush});
    EXPECT_TRUE(Pushed().empty());
    editor->OnMouseUp(15, 15);
    EXPECT_EQ(Pushed(), std::vector<double>{1.0});
    EXPECT_EQ(t->Frame(), kOn);
    EXPECT_EQ(t->GetBinding().GetValue(0), 1.0);
    editor->OnMouseDown(15, 15, &left);
    editor->OnMouseUp(15, 15);
    EXPECT_EQ(Pushed(), std::vector<double>{0.0});
    EXPECT_EQ(t->Frame(), kOff);
    // Each press and release is one bracketed edit for the host. Reading the calls also empties
    // the record, so the second round starts from nothing.
    EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:4", "end:4", "begin:4", "end:4"}));
    editor->OnMouseDblClick(15, 15, &left);  // no reset to the default
    EXPECT_TRUE(Pushed().empty());
  }
}

TEST_F(ControlsFixture, ToggleFrameFollowsThePlugIn) {
  auto* t = Attach(new ToggleButton(&plug, 0, 0, ParamBinding(&plug, 4), &kButtonArt, kOff, kPush, kOn));
  auto* p = Attach(new PushButton(&plug, 0, 40, ParamBinding(&plug, 5), &kButtonArt, kOff, kPush));
  struct Case {
    double value;
    // The two thresholds differ. The toggle is on strictly above 0.5, so 0.5 itself is off, while
    // the push button shows pushed for anything above 0, even 0.01.
    int toggleFrame, pushFrame;
  } cases[] = {
      {0.51, kOn, kPush}, {0.5, kOff, kPush}, {1.0, kOn, kPush}, {0.01, kOff, kPush}, {0.0, kOff, kOff}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    t->SetValueFromPlug(c.value, 0);
    p->SetValueFromPlug(c.value, 0);
    EXPECT_EQ(t->Frame(), c.toggleFrame);
    EXPECT_EQ(p->Frame(), c.pushFrame);
  }
  // Values that come from the plug-in must not be sent back to it.
  EXPECT_TRUE(Pushed().empty());
}

TEST_F(ControlsFixture, PushButtonSendsOneAtEveryPressAndIgnoresTheWheel) {
  auto* p = Attach(new PushButton(&plug, 0, 0, ParamBinding(&plug, 6), &kButtonArt, kOff, kPush));
  for (int press = 0; press < 2; ++press) {
    editor->OnMouseDown(5, 5, &left);
    EXPECT_EQ(p->Frame(), kPush);
    editor->OnMouseUp(5, 5);
    EXPECT_EQ(p->Frame(), kOff);
    EXPECT_EQ(p->GetBinding().GetValue(0), 0.0);
  }
  // The button's own value falls back to 0 on release, yet no 0 is sent: two presses leave exactly
  // two ones.
  EXPECT_EQ(Pushed(), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:6", "end:6", "begin:6", "end:6"}));
  // Wheel ticks over the button change and send nothing (over "store" they would overwrite a
  // program); a double click resets nothing.
  for (int d : {1, -1, 5}) editor->OnMouseWheel(5, 5, nullptr, d);
  editor->OnMouseDblClick(5, 5, &left);
  EXPECT_EQ(Pushed(), std::vector<double>{});
  EXPECT_EQ(p->GetBinding().GetValue(0), 0.0);
}

TEST_F(ControlsFixture, PushRadioRowLightsTheButtonWhoseRangeHoldsTheParameter) {
  plug.GetParam(7)->InitInt("mode", 0, 0, 3);
  std::vector<PushRadioButton*> row;
  // Each button has a range a third wide, starting at one of the four normalized values of a 0 to
  // 3 parameter. A range includes its start but not its end: 2/3 ends the second range and starts
  // the third, and lights the third alone.
  const double starts[] = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
  for (int i = 0; i < 4; ++i)
    row.push_back(Attach(new PushRadioButton(&plug, 30 * i, 0, ParamBinding(&plug, 7, starts[i], 1.0 / 3),
                                             &kButtonArt, kOff, kPush, kOn)));
  struct Case {
    double value;
    std::vector<int> frames;
  } cases[] = {
      {2.0 / 3, {kOff, kOff, kOn, kOff}},
      {0.0, {kOn, kOff, kOff, kOff}},
      {1.0 / 3, {kOff, kOn, kOff, kOff}},
      {1.0, {kOff, kOff, kOff, kOn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Setting the value through the editor reaches all four buttons bound to parameter 7. It
    // leaves no entry in the plug-in's record, which is why the press below finds just its own
    // value there.
    editor->SetParameterFromGUI(7, c.value);
    std::vector<int> frames;
    for (auto* b : row) frames.push_back(b->Frame());
    EXPECT_EQ(frames, c.frames);
  }
  editor->OnMouseDown(5, 5, &left);
  EXPECT_EQ(row[0]->Frame(), kPush);
  editor->OnMouseUp(5, 5);
  EXPECT_EQ(Pushed(), std::vector<double>{0.0});
  std::vector<int> frames;
  for (auto* b : row) frames.push_back(b->Frame());
  EXPECT_EQ(frames, (std::vector<int>{kOn, kOff, kOff, kOff}));  // the echo lit the first alone
  // The buttons are 20 wide and 30 apart, so x = 65 lies in the third, at 60 to 80. It sends the
  // start of its range.
  editor->OnMouseDown(65, 5, &left);
  editor->OnMouseUp(65, 5);
  EXPECT_EQ(Pushed(), std::vector<double>{2.0 / 3});
  // Neither the wheel nor a double click moves a radio button.
  editor->OnMouseWheel(65, 5, nullptr, 1);
  editor->OnMouseDblClick(65, 5, &left);
  EXPECT_TRUE(Pushed().empty());
}

class PresetButtonFixture : public ControlsFixture {
 protected:
  // The button's timer runs on the fixture's loop and manual clock, so time passes only when a
  // test calls At.
  PresetButton* Make() {
    // Two frames: a click steps 0 -> 1 -> 0.
    return Attach(new PresetButton(&plug, 0, 0, 8, &art, &loop));
  }
  IBitmap art{nullptr, 20, 20, 2, false};
};

TEST_F(PresetButtonFixture, RepeatsHalfEveryHalfSecondWhileHeld) {
  PresetButton* b = Make();
  editor->OnMouseDown(5, 5, &left);
  EXPECT_EQ(Pushed(), std::vector<double>{1.0});
  At(499);
  EXPECT_TRUE(Pushed().empty());
  // The press was at 0, so repeats fall due at 500 and 1000, and 1200 adds none. The codes differ
  // by cause: 1.0 for the press, 0.5 for each repeat, 0.0 for the release.
  At(500);
  At(1000);
  At(1200);
  EXPECT_EQ(Pushed(), (std::vector<double>{0.5, 0.5}));
  editor->OnMouseUp(5, 5);
  EXPECT_EQ(Pushed(), std::vector<double>{0.0});
  EXPECT_FALSE(b->RepeatTimer().IsRunning());
  At(5000);
  EXPECT_TRUE(Pushed().empty());
  // The repeats belong to the same edit as the press: one begin and one end, however long the
  // button is held.
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin:8", "end:8"}));
}

TEST_F(PresetButtonFixture, PressesWithoutAReleaseDoNotRepeat) {
  PresetButton* b = Make();
  struct Case {
    const char* what;
    IMouseMod mod;
    bool repeats;
  } cases[] = {
      {"left", IMouseMod(true), true},
      {"right alone", IMouseMod(false, true), false},
      {"left with Command", IMouseMod(true, true), true},
  };
  // At takes absolute times, so the count runs on through the cases. Each case gets 600 ms after
  // its press, enough for one repeat at 500 and too short for a second.
  int64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The handler takes a non-const pointer, so it gets a copy and the table stays as written.
    IMouseMod mod = c.mod;
    b->OnMouseDown(5, 5, &mod);
    EXPECT_EQ(b->RepeatTimer().IsRunning(), c.repeats);
    // Drops what the press itself sent, so that the size checked below counts repeats alone.
    Pushed();
    At(t += 600);
    EXPECT_EQ(Pushed().size(), c.repeats ? 1u : 0u);
    b->OnMouseUp(5, 5);
    Pushed();
  }
  // The right press prompted for a value (no steps for ever).
  EXPECT_EQ(editor->textPrompts.size(), 2u);
}

TEST_F(PresetButtonFixture, WheelDoesNothingAndDoubleClickIsAClick) {
  PresetButton* b = Make();
  for (int d : {1, -1}) editor->OnMouseWheel(5, 5, nullptr, d);
  EXPECT_TRUE(Pushed().empty());
  EXPECT_FALSE(b->RepeatTimer().IsRunning());
  editor->OnMouseDblClick(5, 5, &left);
  EXPECT_EQ(Pushed(), std::vector<double>{1.0});
  // The double click starts the repeat just as a press does, so it needs the release below to stop
  // it.
  EXPECT_TRUE(b->RepeatTimer().IsRunning());
  editor->OnMouseUp(5, 5);
  EXPECT_EQ(Pushed(), std::vector<double>{0.0});
}
