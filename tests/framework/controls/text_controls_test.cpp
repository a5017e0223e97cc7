// Text, caption, link and file selector controls, through an editor that records the text it is
// asked to draw, the addresses it is asked to open and the file panels it is asked to run.
#include <gtest/gtest.h>

#include <string>

#include "tests/framework/controls/control_classes_fixture.h"
#include "wdl/IPlug/ITextControls.h"

namespace {
using Pushes = std::vector<std::pair<int, double>>;
using Calls = std::vector<std::string>;

// Adds a text style, handed to the controls by address, and a reader for the strings the editor
// has recorded.
struct TextControlsTest : ControlClassFixture {
  IText style{12, IColor(255, 10, 20, 30), "Liberation Sans"};
  // Empties the record as it reads, so a second call returns only what was drawn since the first.
  // The rectangles are lost here; a test that needs them reads editor->texts before calling this.
  std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const auto& c : editor->texts) t.push_back(c.text);
    editor->texts.clear();
    return t;
  }
};
}  // namespace

TEST_F(TextControlsTest, TextControlDrawsItsTextAndNothingWhenEmpty) {
  IRECT r(5, 6, 60, 20);
  ITextControl* shown = Add(new ITextControl(&plug, &r, &style, 1, "Cutoff"));
  ITextControl* empty = Add(new ITextControl(&plug, &r, &style, 2, ""));
  // A null string counts as empty and a null style is accepted; Draw still returns true but
  // records no text.
  ITextControl* null = Add(new ITextControl(&plug, &r, nullptr, 3, nullptr));
  EXPECT_STREQ(shown->mText.mFont, "Liberation Sans");
  EXPECT_EQ(shown->mText.mColor, IColor(255, 10, 20, 30));
  EXPECT_EQ(shown->GetBlend().mMethod, IChannelBlend::kBlendNone);
  EXPECT_TRUE(empty->Draw(editor));
  EXPECT_TRUE(null->Draw(editor));
  EXPECT_TRUE(editor->texts.empty());
  EXPECT_TRUE(shown->Draw(editor));
  ASSERT_EQ(editor->texts.size(), 1u);
  EXPECT_EQ(editor->texts[0].text, "Cutoff");
  EXPECT_EQ(editor->texts[0].rect, r);
}

TEST_F(TextControlsTest, OnlyALeftPressPrompts) {
  IRECT r(0, 0, 50, 20);
  Add(new ITextControl(&plug, &r, &style, 1, "x"));
  // Click sets the left button by default, so these two presses pass modifiers whose first flag,
  // the left button, is false.
  Click(5, 5, IMouseMod(false, true));
  Click(5, 5, IMouseMod(false, false, true));
  EXPECT_TRUE(editor->prompts.empty());
  Click(5, 5, IMouseMod(true));
  EXPECT_EQ(editor->prompts, (Calls{"param"}));
}

TEST_F(TextControlsTest, TextEntryShowsTheBoundStatesText) {
  IRECT r(0, 0, 50, 20);
  // The constructor's text is not what gets drawn: the control shows the text held with its bound
  // value, which stays empty until SetValueFromPlug delivers one.
  ITextEntryControl* t = Add(new ITextEntryControl(&plug, &r, &style, 1, "initial"));
  DrawAll();
  EXPECT_TRUE(Texts().empty());  // the state's text is still empty
  t->SetValueFromPlug(WDL_String("typed"), 0);
  DrawAll();
  EXPECT_EQ(Texts(), (Calls{"typed"}));
}

TEST_F(TextControlsTest, CaptionShowsTheDisplayTextWithItsLabelWhenItFits) {
  IParam* gain = plug.GetParam(4);
  gain->InitDouble("gain", 12.5, 0.0, 20.0, 0.1, true, false, "dB");
  IParam* wave = plug.GetParam(5);
  wave->InitInt("wave", 2, 0, 3, true, false, "w");
  wave->SetDisplayText(2, "Sawtooth");
  wave->SetDisplayTextShort(2, "Saw");
  // The rows probe the width limit, which is inclusive: "12.5 dB" has 7 characters, 49 pixels, so
  // it fits in 49 but not in 48. "Sawtooth w" needs 70 pixels and falls back to "Saw" at 60,
  // losing the label too; without a label "Sawtooth" needs 56 and falls back at 55.
  struct Case {
    const char* name;
    int param;
    bool label;
    int width;  // 7 pixels per character
    const char* shown;
  } cases[] = {
      {"label appended", 4, true, 100, "12.5 dB"},
      {"exactly fits", 4, true, 49, "12.5 dB"},
      {"too narrow: short text alone", 4, true, 48, "12.5"},
      {"no label asked", 4, false, 100, "12.5"},
      {"display text and label", 5, true, 100, "Sawtooth w"},
      {"short display text", 5, true, 60, "Saw"},
      {"short without label", 5, false, 55, "Saw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IRECT r(0, 0, c.width, 20);
    // Built on the stack and drawn directly, never attached to the editor, so each row starts from
    // a new caption.
    ICaptionControl caption(&plug, &r, c.param, &style, c.label);
    editor->texts.clear();
    EXPECT_TRUE(caption.Draw(editor));
    EXPECT_EQ(Texts(), (Calls{c.shown}));
    EXPECT_STREQ(caption.mStr.Get(), c.shown);
  }
}

TEST_F(TextControlsTest, CaptionFollowsTheParameterAndCutsLongTexts) {
  IParam* p = plug.GetParam(6);
  p->InitInt("mode", 0, 0, 2, true, false, "u");
  // Only the value 1 has a display text; 0 is shown as a number.
  p->SetDisplayText(1, "one");
  // Wide enough that the short text is never chosen: the longest caption here, 33 characters,
  // takes 231 pixels.
  IRECT wide(0, 0, 2000, 20);
  ICaptionControl caption(&plug, &wide, 6, &style, true);
  caption.Draw(editor);
  EXPECT_STREQ(caption.mStr.Get(), "0 u");
  // Set goes straight to the parameter and the caption is not told, so the new text proves that
  // Draw reads the parameter afresh.
  p->Set(1.0);
  caption.Draw(editor);
  EXPECT_STREQ(caption.mStr.Get(), "one u");

  // Display texts are formatted into 32 characters: a hundred-digit number is cut to 31 before
  // the label, a 40-digit one without a label shows 31 digits.
  IParam* big = plug.GetParam(7);
  // 1e100 has no exact double, so the digits after the seventeenth are those of the stored value,
  // not zeros. The label is added after the cut, which gives 31 + 2 characters.
  big->InitDouble("big", 1e100, 0.0, 1e120, 1.0, true, false, "u");
  ICaptionControl huge(&plug, &wide, 7, &style, true);
  huge.Draw(editor);
  const std::string shown = huge.mStr.Get();
  EXPECT_EQ(shown, "1000000000000000015902891109759 u");
  IParam* forty = plug.GetParam(8);
  forty->InitDouble("forty", 1234567890123456789012345678901234567890.0, 0.0, 1e40, 1.0, true, false, "");
  ICaptionControl digits(&plug, &wide, 8, &style, false);
  digits.Draw(editor);
  // Matches the literal above for 16 digits only; beyond that the nearest double differs.
  EXPECT_EQ(std::string(digits.mStr.Get()), "1234567890123456846996462118072");
}

TEST_F(TextControlsTest, AnUnboundCaptionDrawsItsLastText) {
  IRECT r(0, 0, 100, 20);
  // Index -1 binds no parameter, so Draw leaves mStr alone and shows whatever it holds: nothing at
  // first, then "kept" without a label.
  ICaptionControl caption(&plug, &r, -1, &style, true);
  EXPECT_TRUE(caption.Draw(editor));
  EXPECT_TRUE(editor->texts.empty());
  caption.mStr.Set("kept");
  caption.Draw(editor);
  EXPECT_EQ(Texts(), (Calls{"kept"}));
}

TEST_F(TextControlsTest, LinkTriesItsBackupAddressWhenTheFirstFails) {
  // The answers go to the OpenURL calls in order. An empty or null address makes no call, so with
  // no first address the backup takes the first answer. The message travels as the title argument,
  // while the confirm and error texts are null.
  struct Case {
    const char* name;
    const char* url;
    const char* backup;
    std::vector<bool> answers;
    Calls opened;
  } cases[] = {
      {"first opens",
       "https://a.example/",
       "https://b.example/",
       {true},
       {"https://a.example/|oops|(null)|(null)"}},
      {"first fails",
       "https://a.example/",
       "https://b.example/",
       {false, true},
       {"https://a.example/|oops|(null)|(null)", "https://b.example/|oops|(null)|(null)"}},
      {"no first address", "", "https://b.example/", {true}, {"https://b.example/|oops|(null)|(null)"}},
      {"first fails, no backup",
       "https://a.example/",
       "",
       {false},
       {"https://a.example/|oops|(null)|(null)"}},
      {"both empty", "", "", {}, {}},
      {"both null", nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IRECT r(0, 0, 20, 20);
    IURLControl link(&plug, &r, c.url, c.backup, "oops");
    EXPECT_EQ(link.mBinding.GetParamIdx(0), -1);
    // The editor picks its answer by the length of this list, so it must be empty for each row.
    // Otherwise the second row's first call would take the second answer, true, and the backup
    // would not be tried.
    editor->urls.clear();
    editor->urlAnswers = c.answers;
    IMouseMod any;
    link.OnMouseDown(1, 1, &any);
    EXPECT_EQ(editor->urls, c.opened);
    EXPECT_TRUE(link.Draw(editor));
  }
}

TEST_F(TextControlsTest, LinkFieldsAreCutToTheirSize) {
  const std::string url(400, 'u'), message(2000, 'm');
  IRECT r(0, 0, 20, 20);
  IURLControl link(&plug, &r, url.c_str(), url.c_str(), message.c_str());
  // One place in each field goes to the terminating null, so 255 and 1023 characters remain.
  EXPECT_EQ(std::string(link.mURL), std::string(255, 'u'));
  EXPECT_EQ(std::string(link.mBackupURL), std::string(255, 'u'));
  EXPECT_EQ(std::string(link.mErrMsg), std::string(1023, 'm'));

  // Null arguments leave empty strings in the fields.
  IURLControl empty(&plug, &r, nullptr, nullptr, nullptr);
  EXPECT_EQ(empty.mURL[0], '\0');
  EXPECT_EQ(empty.mErrMsg[0], '\0');
}

TEST_F(TextControlsTest, FileSelectorFlipsItsValueAtEveryPanel) {
  // A 3 x 10 bitmap: column 0 one colour, columns 1-2 another.
  LICE_MemBitmap pixels(3, 10);
  LICE_FillRect(&pixels, 0, 0, 1, 10, FrameStrip::FrameColour(1), 1.0f, LICE_BLIT_MODE_COPY);
  LICE_FillRect(&pixels, 1, 0, 2, 10, FrameStrip::FrameColour(2), 1.0f, LICE_BLIT_MODE_COPY);
  IBitmap bmp(&pixels, 3, 10, 1, false);
  // Covers x = 10 and 11 only, one column less than the bitmap, so the pixels show which source
  // columns were drawn.
  IRECT r(10, 10, 12, 20);
  IFileSelectorControl* fs =
      Add(new IFileSelectorControl(&plug, &r, 7, &bmp, IGraphics::kFileSave, "/tmp/presets", "fxp fxb"));
  // Starts from a known value, then drops what was recorded so far, so the lists checked below
  // hold the two clicks alone.
  fs->mBinding.SetValue(0, 0.0);
  TakePushes();
  TakeCalls();
  editor->panelWatch = fs;  // drawn while the panel is open
  editor->fileChoice = "/tmp/presets/a.fxp";
  Click(11, 11);
  EXPECT_EQ(editor->fileCalls, (Calls{"1|/tmp/presets|fxp fxb|"}));
  // No DrawAll has run: these pixels come from the draw made inside PromptForFile, while the press
  // was still being handled.
  EXPECT_EQ(Px(10, 12), FrameStrip::FrameColour(2));  // from source point (1, 0)
  EXPECT_EQ(Px(11, 12), FrameStrip::FrameColour(2));
  EXPECT_EQ(Px(12, 12), kBackground);
  EXPECT_STREQ(fs->mFile.Get(), "/tmp/presets/a.fxp");
  EXPECT_EQ(fs->mBinding.GetValue(0), 1.0);
  EXPECT_EQ(fs->mState, IFileSelectorControl::kFSDone);

  editor->panelWatch = nullptr;
  editor->fileAnswer = false;  // cancelled: the value flips all the same
  editor->fileChoice = "";
  Click(11, 11);
  EXPECT_EQ(fs->mBinding.GetValue(0), 0.0);
  // Each panel sends one push inside its own begin and end pair, the cancelled one included.
  EXPECT_EQ(TakePushes(), (Pushes{{7, 1.0}, {7, 0.0}}));
  EXPECT_EQ(TakeCalls(), (Calls{"begin:7", "end:7", "begin:7", "end:7"}));

  // Wipes the bitmap left by the first panel, which would otherwise hide whether this Draw paints.
  Clear();
  EXPECT_TRUE(fs->Draw(editor));  // done: nothing drawn
  EXPECT_EQ(Px(10, 12), kBackground);
}

TEST_F(TextControlsTest, FileSelectorIsDirtyOnceMoreAfterThePanel) {
  IRECT r(0, 0, 10, 10);
  // A null bitmap does not keep the panel from running.
  IFileSelectorControl* fs =
      Add(new IFileSelectorControl(&plug, &r, 7, nullptr, IGraphics::kFileOpen, "", ""));
  Click(5, 5);
  EXPECT_TRUE(fs->IsDirty());  // pushed: dirty
  EXPECT_EQ(fs->mState, IFileSelectorControl::kFSDone);
  fs->SetClean();
  // IsDirty changes state here: with the flag clean and the state done, it answers true once and
  // moves to none. The earlier call was answered by the flag and left the state done, so the order
  // and number of these calls matter.
  EXPECT_TRUE(fs->IsDirty());  // done: once more
  EXPECT_EQ(fs->mState, IFileSelectorControl::kFSNone);
  EXPECT_FALSE(fs->IsDirty());
}

// Uses no fixture, because the fixture attaches an editor. One control has a plug-in without
// graphics, the other has no plug-in at all; for the second, the test asks only that the press
// returns.
TEST(FileSelectorWithoutEditor, DoesNothing) {
  RecordingPlug plug(8);
  IRECT r(0, 0, 10, 10);
  IFileSelectorControl fs(&plug, &r, 7, nullptr, IGraphics::kFileOpen, "", "");
  IFileSelectorControl orphan(nullptr, &r, 7, nullptr, IGraphics::kFileOpen, "", "");
  IMouseMod left(true);
  fs.OnMouseDown(5, 5, &left);
  orphan.OnMouseDown(5, 5, &left);
  // With no editor to run a panel, the press neither flips the value nor pushes it.
  EXPECT_EQ(fs.mBinding.GetValue(0), 0.0);
  EXPECT_EQ(fs.mState, IFileSelectorControl::kFSNone);
  EXPECT_TRUE(plug.fromGUI.empty());
}
