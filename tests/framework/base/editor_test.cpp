// The plug-in base's roads into the editor: attaching, the mapping server's and the editor's
// parameter changes, and redraws after presets, all reaching the bound controls.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/RecordingBasePlug.h"

namespace {
// Records every value the editor hands it.
class ValueControl : public IControl {
 public:
  ValueControl(IPlugBase* plug, int paramIdx, std::vector<std::pair<int, double>>* log)
      : IControl(plug, &kRect, paramIdx), mParam(paramIdx), mLog(log) {}
  bool Draw(IGraphics*) override { return true; }
  using IControl::SetValueFromPlug;
  // Logs the value as it arrives, before the base class can act on it, then passes it on so that
  // the control still behaves normally.
  void SetValueFromPlug(double value, int state) override {
    mLog->emplace_back(mParam, value);
    IControl::SetValueFromPlug(value, state);
  }

 private:
  // Static because the base constructor receives its address before this class's own members are
  // initialised.
  static inline IRECT kRect{0, 0, 10, 10};
  int mParam;
  std::vector<std::pair<int, double>>* mLog;
};

class PlugWithEditor : public ::testing::Test {
 protected:
  // The editor gets one control per parameter but is not yet attached to the plug-in. Each test
  // calls AttachGraphics itself, which also hands over ownership.
  PlugWithEditor() {
    plug.GetParam(0)->InitDouble("a", 0.5, 0.0, 1.0, 0.01);
    plug.GetParam(1)->InitInt("Octave", 1, -2, 2);
    plug.GetParam(2)->InitDouble("f", 100.0, 10.0, 1000.0, 1.0);
    plug.GetParam(2)->SetParamLaw(kParamLawLog10);
    editor = new TestGraphics(&plug, &log);
    for (int i = 0; i < 3; ++i) editor->AttachControl(new ValueControl(&plug, i, &values));
  }
  RecordingBasePlug plug;
  EditorLog log;
  TestGraphics* editor;
  std::vector<std::pair<int, double>> values;
};

TEST_F(PlugWithEditor, AttachingSendsEveryNormalisedValueThenPrepares) {
  plug.AttachGraphics(editor);
  // Values arrive normalised and in parameter order: 1 in -2 to 2 is 3 / 4 = 0.75, and 100 in 10
  // to 1000 is halfway on a log scale, so 0.5.
  EXPECT_EQ(values, (std::vector<std::pair<int, double>>{{0, 0.5}, {1, 0.75}, {2, 0.5}}));
  EXPECT_EQ(log.prepDraws, 1);
}

TEST_F(PlugWithEditor, ServerChangeReachesControlsHostAndHook) {
  plug.AttachGraphics(editor);
  values.clear();
  // The server sends a normalised value: -2 + 0.25 x 4 = -1 is stored, while control and host both
  // see 0.25.
  plug.SetParamValue(1, 0.25f);
  EXPECT_EQ(plug.GetParam(1)->Value(), -1.0);
  EXPECT_EQ(values, (std::vector<std::pair<int, double>>{{1, 0.25}}));
  ASSERT_EQ(plug.automation.size(), 1u);
  EXPECT_EQ(plug.automation[0], (std::pair<int, double>{1, 0.25}));
  EXPECT_EQ(plug.paramChanges, std::vector<int>{1});
}

TEST_F(PlugWithEditor, EditorChangeEchoesToTheBoundControls) {
  plug.AttachGraphics(editor);
  // Drops the values logged while attaching, so that only the change under test remains.
  values.clear();
  plug.SetParameterFromGUI(0, 0.3, WDL_String("0.30"));
  EXPECT_EQ(values, (std::vector<std::pair<int, double>>{{0, 0.3}}));
  EXPECT_STREQ(plug.GetParam(0)->GetText(), "0.30");
}

TEST_F(PlugWithEditor, RedrawNormalisesPlainValuesThroughTheLaw) {
  plug.AttachGraphics(editor);
  values.clear();
  // Set changes the parameter alone; the controls hear of it only at the redraw, which sends all
  // three values, including the untouched parameter 0.
  plug.GetParam(2)->Set(1000.0);
  plug.GetParam(1)->Set(0.0);
  plug.RedrawParamControls();
  EXPECT_EQ(values, (std::vector<std::pair<int, double>>{{0, 0.5}, {1, 0.5}, {2, 1.0}}));

  // Restoring a preset redraws too.
  values.clear();
  ASSERT_TRUE(plug.RestorePreset(1));
  EXPECT_EQ(values.size(), 3u);
}
}  // namespace
