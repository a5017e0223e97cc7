// The editor's control list, drawing cycle, mouse dispatch and parameter fan-out.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "tests/support/graphics_fakes.h"

namespace {
using Log = std::vector<std::string>;

// Member order matters: the editor is declared last, so it is destroyed first, while the plug-in
// and the log its controls point to still exist. With the log declared after the editor, each
// control's "deleted" entry would be written into a dead vector.
struct EditorFixture : ::testing::Test {
  RecordingPlug plug;
  Log log;
  std::unique_ptr<TestEditor> editor = std::make_unique<TestEditor>(&plug, 200, 100);

  // Ownership passes to the editor with AttachControl, so the returned pointer is borrowed: tests
  // may change the control through it but must not delete it or use it once the editor is gone.
  LogControl* Add(IRECT r, int param, const std::string& name) {
    auto* c = new LogControl(&plug, r, param, &log, name);
    editor->AttachControl(c);
    return c;
  }
  // One pass over the whole 200 x 100 editor leaves the attached controls clean. Clearing the log
  // afterwards drops the draw entries, so a test then sees just the events it causes itself.
  void CleanAll() {
    IRECT all(0, 0, 200, 100);
    editor->Draw(&all);
    log.clear();
  }
};

// Records the source offsets of the frame form of DrawBitmap.
class OffsetEditor : public TestEditor {
 public:
  using IGraphics::DrawBitmap;
  using TestEditor::TestEditor;
  std::vector<std::pair<int, int>> offsets;
  // This override alone would hide the base class's frame overload by name, hence the using
  // declaration for IGraphics::DrawBitmap. The frame form works out the offset and ends up here,
  // where the bitmap is left untouched, so the tests can pass bitmaps with null pixel data.
  bool DrawBitmap(IBitmap*, IRECT*, int srcX, int srcY, const IChannelBlend*) override {
    offsets.emplace_back(srcX, srcY);
    return true;
  }
};
}  // namespace

TEST_F(EditorFixture, AttachAnswersIndexesAndDestructionGoesFromLastToFirst) {
  EXPECT_EQ(editor->AttachControl(new LogControl(&plug, IRECT(0, 0, 1, 1), -1, &log, "a")), 0);
  EXPECT_EQ(editor->AttachControl(new LogControl(&plug, IRECT(0, 0, 1, 1), -1, &log, "b")), 1);
  EXPECT_EQ(editor->AttachControl(new LogControl(&plug, IRECT(0, 0, 1, 1), -1, &log, "c")), 2);
  // The log belongs to the fixture and not to the editor, so it can still be read after the reset.
  editor.reset();
  EXPECT_EQ(log, (Log{"c.deleted", "b.deleted", "a.deleted"}));
}

TEST_F(EditorFixture, DirtyRectangleUnitesDirtyControls) {
  Add(IRECT(10, 10, 20, 20), -1, "a");
  Add(IRECT(30, 5, 40, 15), -1, "b");
  LogControl* empty = Add(IRECT(), -1, "e");
  LogControl* hidden = Add(IRECT(50, 50, 60, 60), -1, "h");
  IRECT r;
  EXPECT_TRUE(editor->IsDirty(&r));  // new controls are dirty
  // (10,10,20,20) with (30,5,40,15) gives (10,5,40,20), and (50,50,60,60) stretches that to
  // (10,5,60,60). The empty control is dirty too but must not pull the union towards the origin.
  EXPECT_EQ(r, IRECT(10, 5, 60, 60));
  CleanAll();
  // Each query gets a fresh rectangle, so no result can carry over from an earlier one.
  IRECT none;
  EXPECT_FALSE(editor->IsDirty(&none));

  empty->SetDirty(false);
  IRECT r2;
  EXPECT_TRUE(editor->IsDirty(&r2));  // counts, adds nothing
  EXPECT_EQ(r2, IRECT());
  CleanAll();

  hidden->Hide(true);  // hiding redraws the area it covered
  IRECT r3;
  EXPECT_TRUE(editor->IsDirty(&r3));
  EXPECT_EQ(r3, IRECT(50, 50, 60, 60));
}

// A quiet tick is one IsDirty call that finds nothing to redraw. Twenty of them pass silently; the
// next one hands out the idle calls and sets the counter back to zero.
TEST_F(EditorFixture, IdleCallsComeOnTheTwentyFirstQuietTick) {
  LogControl* c = Add(IRECT(0, 0, 5, 5), -1, "c");
  Add(IRECT(5, 0, 9, 5), -1, "d")->Hide(true);  // hidden controls get idle calls too
  CleanAll();
  CleanAll();  // the hidden one asked for one more pass
  IRECT r;
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(editor->IsDirty(&r));
  EXPECT_TRUE(log.empty());
  // Twenty quiet ticks have gone by, so one more would be the idle tick. The dirty answer discards
  // them, and another full twenty must stay silent.
  c->SetDirty(false);
  EXPECT_TRUE(editor->IsDirty(&r));  // restarts the count
  CleanAll();
  for (int i = 0; i < 20; ++i) editor->IsDirty(&r);
  EXPECT_TRUE(log.empty());
  // Tick 21 since the dirty answer: the idle calls go out in the order of attachment.
  editor->IsDirty(&r);
  EXPECT_EQ(log, (Log{"c.idle", "d.idle"}));
  EXPECT_EQ(editor->GetQuietTicks(), 0);
}

TEST_F(EditorFixture, DrawingPassSelectsTouchingControlsDrawsOverlaysLastAndCleansAll) {
  LogControl* right = Add(IRECT(50, 0, 60, 10), -1, "right");    // touches the right edge: drawn
  LogControl* bottom = Add(IRECT(0, 50, 10, 60), -1, "bottom");  // touches the bottom edge: drawn
  LogControl* beyond = Add(IRECT(51, 0, 60, 10), -1, "beyond");
  LogControl* overlay = Add(IRECT(1, 1, 5, 5), -1, "overlay");  // index 3
  LogControl* left = Add(IRECT(-10, 0, 0, 10), -1, "left");     // touches the left edge: not drawn
  Add(IRECT(2, 2, 4, 4), -1, "hidden")->Hide(true);
  Add(IRECT(3, 3, 6, 6), -1, "normal");  // index 6
  overlay->mOverlay = true;
  IRECT rect(0, 0, 50, 50);
  EXPECT_TRUE(editor->Draw(&rect));
  // Controls 0, 1 and 6 are drawn in the order of attachment. Overlay 3 follows them although it
  // was attached before 6, which puts it on top of "normal" where the two overlap.
  EXPECT_EQ(log, (Log{"right.draw", "bottom.draw", "normal.draw", "overlay.draw"}));
  EXPECT_EQ(editor->screens, 1);
  EXPECT_EQ(editor->GetClipRECT(), rect);
  EXPECT_FALSE(right->IsDirty());
  EXPECT_FALSE(bottom->IsDirty());
  // A pass clears the dirty flag of controls outside its rectangle as well. Draw should therefore
  // be given the rectangle that IsDirty answered; with a smaller one, the redraw a control outside
  // it had asked for is lost.
  EXPECT_FALSE(beyond->IsDirty());  // cleaned without being drawn
  EXPECT_FALSE(left->IsDirty());
  // No object stands behind this pointer. It just has to be non-null and pick the overload with a
  // context, so that form must not dereference it here.
  EXPECT_FALSE(editor->Draw(&rect, reinterpret_cast<void*>(1)));  // the context form's answer
}

TEST_F(EditorFixture, NoControlsDrawsNothingAndEveryTickIsQuiet) {
  IRECT r(0, 0, 10, 10);
  // With an empty list the pass still answers true, but no screen is begun or ended.
  EXPECT_TRUE(editor->Draw(&r));
  EXPECT_EQ(editor->screens, 0);
  IRECT d;
  // The 21st call is the idle tick. It has no control to notify, yet it still sets the counter
  // back to zero.
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(editor->IsDirty(&d));
  EXPECT_EQ(editor->GetQuietTicks(), 0);
}

TEST_F(EditorFixture, HitTestFromTheTopSkippingHiddenGrayedAndNonOverlaysWhileModal) {
  Add(IRECT(0, 0, 100, 100), -1, "bg");
  LogControl* a = Add(IRECT(10, 10, 30, 30), -1, "a");
  LogControl* b = Add(IRECT(20, 20, 40, 40), -1, "b");
  // Both a and b contain (25,25). The search starts at the highest index, so the control attached
  // last wins, which matches what the user sees on top.
  EXPECT_EQ(editor->GetMouseControlIdx(25, 25), 2);
  EXPECT_EQ(editor->GetMouseControlIdx(15, 15), 1);
  EXPECT_EQ(editor->GetMouseControlIdx(90, 90), 0);
  EXPECT_EQ(editor->GetMouseControlIdx(150, 50), -1);
  b->Hide(true);
  EXPECT_EQ(editor->GetMouseControlIdx(25, 25), 1);
  a->GrayOut(true);
  EXPECT_EQ(editor->GetMouseControlIdx(25, 25), 0);
  editor->SetModal(true);
  // Hiding b and graying a let the hit fall through to the background. Modal mode removes that
  // too, because the background is not an overlay, and the press below then finds no target.
  EXPECT_EQ(editor->GetMouseControlIdx(25, 25), -1);
  IMouseMod left(true);
  editor->OnMouseDown(25, 25, &left);
  EXPECT_TRUE(log.empty());
  b->Hide(false);
  // The overlay flag is what keeps a control reachable while the editor is modal; showing b again
  // would not be enough.
  b->mOverlay = true;
  EXPECT_EQ(editor->GetMouseControlIdx(25, 25), 2);
}

// Six controls stand side by side, 10 wide, and control i is bound to parameter i + 1. The press
// at x = 55 therefore captures index 5, and the edit notices name parameter 6.
TEST_F(EditorFixture, CapturedControlGetsDragsAndReleaseAndEditNotices) {
  // The name is appended rather than built as "c" + string: gcc 12 -O3 warns falsely on that form.
  for (int i = 0; i < 6; ++i)
    Add(IRECT(i * 10, 0, i * 10 + 10, 10), i + 1, std::string("c").append(std::to_string(i)));
  IMouseMod left(true);
  editor->OnMouseDown(55, 5, &left);
  EXPECT_EQ(editor->GetCaptureIdx(), 5);
  // The pointer is now over control 2, but the capture keeps the drag with control 5. Deltas count
  // from the last position handled: 25 - 55 = -30 here, then 26 - 25 = 1 and 7 - 5 = 2 for the
  // third call.
  editor->OnMouseDrag(25, 5, &left);
  editor->OnMouseDrag(25, 5, &left);  // same position: nothing
  editor->OnMouseDrag(26, 7, &left);
  // The release goes to the captured control as well, wherever the pointer is, then ends the edit
  // and clears the capture.
  editor->OnMouseUp(25, 5);
  EXPECT_EQ(log, (Log{"c5.down 55,5", "c5.drag 25,5 -30,0", "c5.drag 26,7 1,2", "c5.up 25,5"}));
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:6", "end:6"}));
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  log.clear();
  editor->OnMouseDrag(30, 5, &left);  // no capture: nothing
  EXPECT_TRUE(log.empty());
}

TEST_F(EditorFixture, ReleaseWithoutPressStillReachesTheControlUnderThePointer) {
  Add(IRECT(0, 0, 10, 10), 3, "a");
  // With nothing captured the release is hit-tested like a press, so a control's release handler
  // can run without its press handler having run before.
  editor->OnMouseUp(5, 5);
  EXPECT_EQ(log, (Log{"a.up 5,5"}));
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"end:3"}));  // an end-edit without a begin-edit
}

TEST_F(EditorFixture, DoubleClicksAndTheUndeliveredModifierPress) {
  LogControl* single = Add(IRECT(0, 0, 10, 10), 1, "s");
  single->mDblAsSingleClick = true;
  Add(IRECT(10, 0, 20, 10), 2, "d");
  IMouseMod left(true);
  // An ordinary control receives the double click itself. It is not captured and the answer is
  // false, so a following drag goes nowhere.
  EXPECT_FALSE(editor->OnMouseDblClick(15, 5, &left));
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  editor->OnMouseDrag(16, 5, &left);  // nothing captured: nothing
  // With mDblAsSingleClick the double click becomes a normal press: it is delivered as one,
  // captures the control and answers true.
  EXPECT_TRUE(editor->OnMouseDblClick(5, 5, &left));
  EXPECT_EQ(editor->GetCaptureIdx(), 0);
  EXPECT_FALSE(editor->OnMouseDblClick(50, 50, &left));
  EXPECT_EQ(log, (Log{"d.dbl", "s.down 5,5"}));
  log.clear();

  IMouseMod chord(true, true, false, true, true);  // Command, Control and Option with the left button
  // The capture still held by control 0 moves to control 1. The press itself is not delivered, so
  // the log gets no "d.down", but the later release reaches the control even though (80,80) is
  // over nothing.
  editor->OnMouseDown(15, 5, &chord);
  EXPECT_EQ(editor->GetCaptureIdx(), 1);
  editor->OnMouseUp(80, 80);
  EXPECT_EQ(log, (Log{"d.up 80,80"}));
}

// The edit begun by a right press is remembered apart from the capture. That lets the right
// release end the edit of the pressed control without looking at what lies under the pointer and
// without touching the capture.
TEST_F(EditorFixture, RightButtonReleaseEndsTheEditItsPressBegan) {
  Add(IRECT(0, 0, 10, 10), 4, "a");
  Add(IRECT(10, 0, 20, 10), 7, "b");
  IMouseMod right(false, true);
  editor->OnMouseDown(5, 5, &right);
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:4"}));
  editor->OnRightMouseUp(15, 5);  // released over another control: still the pressed one's edit
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:4", "end:4"}));
  EXPECT_EQ(log, (Log{"a.down 5,5"}));    // no release delivered
  EXPECT_EQ(editor->GetCaptureIdx(), 0);  // capture unchanged
  editor->OnRightMouseUp(15, 5);          // a second release ends nothing
  EXPECT_EQ(plug.calls.size(), 2u);

  // A left press never waits for a right release; an unbound control sends no notices.
  IMouseMod left(true);
  // The left press opens an edit on parameter 7. The right release must leave it open, since it
  // ends just what a right press began.
  editor->OnMouseDown(15, 5, &left);
  editor->OnRightMouseUp(15, 5);
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:4", "end:4", "begin:7"}));
  Add(IRECT(20, 0, 30, 10), -1, "u");
  // Parameter index -1 means unbound, so neither the press nor the release adds to the three
  // notices so far.
  editor->OnMouseDown(25, 5, &right);
  editor->OnRightMouseUp(25, 5);
  EXPECT_EQ(plug.calls.size(), 3u);
}

TEST_F(EditorFixture, WheelGoesToTheBackgroundWhenAsked) {
  Add(IRECT(0, 0, 100, 100), -1, "bg");
  Add(IRECT(10, 10, 20, 20), -1, "k");
  IMouseMod none;
  editor->OnMouseWheel(15, 15, &none, 3);
  editor->OnMouseWheel(150, 150, &none, 1);  // over nothing: nothing
  editor->SetWheelToBackground(true);
  // The pointer is over k, but with the flag set the wheel goes to control 0 without regard to
  // what lies on top.
  editor->OnMouseWheel(15, 15, &none, -2);
  EXPECT_EQ(log, (Log{"k.wheel 3", "bg.wheel -2"}));
}

TEST_F(EditorFixture, MouseOverAndOut) {
  Add(IRECT(0, 0, 10, 10), -1, "a");
  Add(IRECT(10, 0, 20, 10), -1, "b");
  IMouseMod none;
  // While tracking is off the call answers false and no control hears of the move.
  EXPECT_FALSE(editor->OnMouseOver(5, 5, &none));
  EXPECT_TRUE(log.empty());
  editor->SetTrackMouseOver(true);
  EXPECT_TRUE(editor->OnMouseOver(5, 5, &none));
  editor->OnMouseOver(6, 5, &none);
  editor->OnMouseOver(15, 5, &none);
  editor->OnMouseOver(50, 50, &none);
  editor->OnMouseOver(51, 50, &none);
  // Moving from a to b tells the new control first and the old one afterwards. Over empty space
  // the out notice is repeated on each move, because the control last entered stays remembered, so
  // an out handler must stand being called more than once in a row.
  EXPECT_EQ(log, (Log{"a.over", "a.over", "b.over", "a.out", "b.out", "b.out"}));
}

TEST_F(EditorFixture, KeysGoToThePlugIn) {
  IMouseMod none;
  // The key is passed on in both cases. The editor's answer is simply the plug-in's, which tells
  // the caller whether the key was used.
  EXPECT_FALSE(editor->OnKeyDown('7', &none));
  plug.keyAnswer = true;
  EXPECT_TRUE(editor->OnKeyDown('x', &none));
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"key:7", "key:x"}));
}

TEST_F(EditorFixture, ResizeReleasesTheMouseAndTellsThePlugIn) {
  Add(IRECT(0, 0, 10, 10), -1, "a");
  IMouseMod left(true);
  editor->OnMouseDown(5, 5, &left);
  // The press above left control 0 captured, and the resize has to drop that capture before the
  // next drag arrives.
  editor->Resize(300, 150);
  EXPECT_EQ(editor->GetCaptureIdx(), -1);
  EXPECT_EQ(editor->Width(), 300);
  EXPECT_EQ(plug.resizes, (std::vector<std::pair<int, int>>{{300, 150}}));
}

TEST_F(EditorFixture, FanOutReachesEveryBoundStateAndGrayOutLooksAtStateZeroOnly) {
  // The binding has two states: state 0 holds parameter 5 and state 1 holds parameter 8. The
  // checks below depend on which state a parameter sits in.
  ParamBinding two(&plug, 5);
  two.AddBinding(8);
  LogControl* both = new LogControl(&plug, IRECT(0, 0, 1, 1), two, &log, "both");
  editor->AttachControl(both);
  LogControl* five = Add(IRECT(0, 0, 1, 1), 5, "five");
  LogControl* other = Add(IRECT(0, 0, 1, 1), 6, "other");
  CleanAll();
  // Parameter 8 matches just state 1 of "both". State 0 keeps its 0.0 and "five" is not even
  // marked dirty.
  editor->SetParameterFromGUI(8, 0.75);
  EXPECT_EQ(both->mBinding.GetValue(1), 0.75);
  EXPECT_EQ(both->mBinding.GetValue(0), 0.0);
  EXPECT_FALSE(five->IsDirty());
  EXPECT_TRUE(both->IsDirty());
  editor->SetParameterFromGUI(5, 0.5);
  EXPECT_EQ(both->mBinding.GetValue(0), 0.5);
  EXPECT_EQ(five->mBinding.GetValue(0), 0.5);
  EXPECT_EQ(other->mBinding.GetValue(0), 0.0);

  plug.GetParam(6)->InitDouble("range", 0.0, 0.0, 10.0, 1.0);
  // With false the value is in the parameter's own units: 2.5 in a range of 0 to 10 becomes 0.25.
  // With true, as below, the value is already normalised and is stored as it stands.
  editor->SetParameterFromPlug(6, 2.5, false);  // plain, through the law
  EXPECT_DOUBLE_EQ(other->mBinding.GetValue(0), 0.25);
  editor->SetParameterFromPlug(6, 0.5, true);
  EXPECT_EQ(other->mBinding.GetValue(0), 0.5);
  EXPECT_TRUE(plug.fromGUI.empty());  // the host is never informed

  editor->GrayOutControl(8, true);  // only state 0 counts
  EXPECT_FALSE(both->mGrayed);
  editor->GrayOutControl(5, true);
  EXPECT_TRUE(both->mGrayed);
  EXPECT_TRUE(five->mGrayed);
  // Graying shows as a blend weight of a quarter.
  EXPECT_EQ(five->GetBlend().mWeight, 0.25f);
}

TEST_F(EditorFixture, PopupMenuIsMadeOnceSharedAndDeletedWithTheEditor) {
  int deletions = 0;
  editor->menuCounter = &deletions;
  // The failed attempt must not be remembered, or the editor would have no menu after its window
  // opens.
  EXPECT_EQ(editor->GetPopupMenu(), nullptr);  // no window: try again later
  editor->windowOpen = true;
  PopupMenu* m = editor->GetPopupMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(editor->GetPopupMenu(), m);
  EXPECT_EQ(deletions, 0);
  // The reset has to happen inside the test: the counter is a local variable, and the fixture's
  // own teardown would delete the menu after that variable is gone.
  editor.reset();
  EXPECT_EQ(deletions, 1);
}

TEST_F(EditorFixture, ExternalParameterQueue) {
  editor->UpdateParameterFromExternal(3, 0.5);
  editor->UpdateParameterFromExternal(4, 0.25);  // the parameter already holds 0.25: nothing
  editor->UpdateParameterFromExternal(7, 0.1);
  // Replacing the entry instead of changing it in place puts parameter 3 behind parameter 7, which
  // is the order checked after the flush.
  editor->UpdateParameterFromExternal(3, 0.6);   // cancels the first entry, queued again
  editor->UpdateParameterFromExternal(99, 0.6);  // no such parameter
  // The parameter takes the new value at once. What waits in the queue for
  // UpdateExternalParameterEvents is just the notice to the plug-in.
  EXPECT_DOUBLE_EQ(plug.GetParam(3)->GetNormalized(), 0.6);
  editor->UpdateExternalParameterEvents();
  ASSERT_EQ(plug.fromGUI.size(), 2u);
  EXPECT_EQ(plug.fromGUI[0].first, 7);
  EXPECT_EQ(plug.fromGUI[1].first, 3);
  EXPECT_DOUBLE_EQ(plug.fromGUI[1].second, 0.6);
  editor->UpdateExternalParameterEvents();
  EXPECT_EQ(plug.fromGUI.size(), 2u);
  editor->UpdateParameterFromExternal(3, 0.9);
  // Removing the handler also drops the entry still waiting, so the next flush sends nothing.
  editor->RemoveExternalParameterEventHandler();
  editor->UpdateExternalParameterEvents();
  EXPECT_EQ(plug.fromGUI.size(), 2u);
}

// Frames count from 1, so frame 3 of a strip with 100 / 5 = 20 rows each starts at row 2 * 20 =
// 40. A single-frame bitmap and a negative frame number both give offset 0.
TEST(EditorFrames, SourceOffsetOfAFrame) {
  RecordingPlug plug;
  OffsetEditor editor(&plug, 10, 10);
  IRECT dest(0, 0, 10, 10);
  IBitmap vertical(nullptr, 20, 100, 5, false);
  IBitmap horizontal(nullptr, 90, 30, 3, true);
  IBitmap single(nullptr, 20, 20, 1, false);
  EXPECT_TRUE(editor.DrawBitmap(&vertical, &dest, 0, nullptr));  // frame 0: nothing
  EXPECT_TRUE(editor.offsets.empty());
  editor.DrawBitmap(&vertical, &dest, 3, nullptr);
  editor.DrawBitmap(&horizontal, &dest, 2, nullptr);
  editor.DrawBitmap(&single, &dest, 4, nullptr);
  editor.DrawBitmap(&vertical, &dest, -2, nullptr);
  IBitmap seven(nullptr, 10, 100, 7, false);
  editor.DrawBitmap(&seven, &dest, 2, nullptr);  // 100 / 7 + 0.5 = 14.79 -> 14
  // The multiplication has to come before the division: dividing first would give 4 * 14 = 56, one
  // row too early.
  editor.DrawBitmap(&seven, &dest, 5, nullptr);  // 400 / 7 + 0.5 = 57.64 -> 57
  EXPECT_EQ(editor.offsets,
            (std::vector<std::pair<int, int>>{{0, 40}, {30, 0}, {0, 0}, {0, 0}, {0, 14}, {0, 57}}));
}

// A frame number far beyond the strip (a value out of any range picks it) must not wrap the
// offset into a negative one, which would read the strip's first frames instead of nothing.
TEST(EditorFrames, OffsetsOfFramesBeyondAnyIntSaturate) {
  RecordingPlug plug;
  OffsetEditor editor(&plug, 10, 10);
  IRECT dest(0, 0, 10, 10);
  IBitmap vertical(nullptr, 20, 100, 5, false);
  IBitmap horizontal(nullptr, 90, 30, 3, true);
  // The saturated offset lies past the end of the strip, so a blit that checks its source finds
  // nothing to copy.
  const int kMax = std::numeric_limits<int>::max();
  editor.DrawBitmap(&vertical, &dest, kMax, nullptr);       // 2^31 * 20 > INT_MAX
  editor.DrawBitmap(&horizontal, &dest, kMax, nullptr);     // 2^31 * 30 > INT_MAX
  editor.DrawBitmap(&vertical, &dest, 107374183, nullptr);  // 107374182 * 20 = 2147483640 fits
  // One frame further adds another 20 rows, and the limit of 2147483647 lies between the two
  // results.
  editor.DrawBitmap(&vertical, &dest, 107374184, nullptr);  // 2147483660 does not
  EXPECT_EQ(editor.offsets,
            (std::vector<std::pair<int, int>>{{0, kMax}, {kMax, 0}, {0, 2147483640}, {0, kMax}}));
}
