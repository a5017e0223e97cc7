// The shipped description loaded the way the instrument loads it: through the description loader,
// into a plug-in and an editor without a window that reads the built images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/parameter.h"
#include "tests/support/BarePlug.h"
#include "tests/support/TestEngine.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IPlugXML.h"

namespace {

class DescriptionLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    xml = std::make_unique<IPlugXML>(THRUMMEL_DESCRIPTION);
    ASSERT_EQ(xml->NParams(), 68);
    plug = std::make_unique<BarePlug>(xml->NParams());
    editor = std::make_unique<TestEditor>(plug.get(), xml->Width(), xml->Height(), THRUMMEL_RESOURCES);
    editor->AttachBackground(xml->BackgroundID(), xml->BackgroundFileName());
    xml->InitialiseParameters(plug.get());
  }
  void TearDown() override {
    editor.reset();  // the controls before the plug-in they point at
    plug.reset();
  }
  IParam* Param(int id) { return plug->GetParam(id); }

  std::unique_ptr<IPlugXML> xml;
  std::unique_ptr<BarePlug> plug;
  std::unique_ptr<TestEditor> editor;
};

TEST_F(DescriptionLoad, TheEditorIsAtLeastAsLargeAsTheFirstUseDialog) {
  EXPECT_GE(xml->Width(), 1067);
  EXPECT_GE(xml->Height(), 600);
  EXPECT_STREQ(xml->BackgroundFileName(), "background.png");
}

TEST_F(DescriptionLoad, OnlyTheEngineParametersAreAutomatable) {
  for (int id = 0; id < 68; ++id) {
    SCOPED_TRACE("parameter " + std::to_string(id));
    ASSERT_NE(Param(id), nullptr);
    EXPECT_EQ(Param(id)->GetCanAutomate(), id <= 47);
  }
}

TEST_F(DescriptionLoad, TheInstrumentsOwnParametersHaveTheRangesTheirActionsReadBack) {
  struct Case {
    int id;
    IParam::EParamType type;
    double min, max, step, defaultNormalised;
  };
  // 52, 60 and 61 act on the plain values 1 and 2, which the buttons send as 0.5 and 1.0; the
  // keyboard's octave 3 is 49's middle value; the pitch wheel rests in the centre.
  const Case cases[] = {
      {49, IParam::kTypeInt, 0, 4, 1, 0.5},        {52, IParam::kTypeInt, 0, 2, 1, 0.0},
      {60, IParam::kTypeInt, 0, 2, 1, 0.0},        {61, IParam::kTypeInt, 0, 2, 1, 0.0},
      {55, IParam::kTypeBool, 0, 1, 1, 0.0},       {56, IParam::kTypeBool, 0, 1, 1, 0.0},
      {57, IParam::kTypeBool, 0, 1, 1, 1.0},       {67, IParam::kTypeBool, 0, 1, 1, 0.0},
      {59, IParam::kTypeDouble, -1, 1, 0.01, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.id));
    const IParam* p = Param(c.id);
    EXPECT_EQ(p->Type(), c.type);
    EXPECT_EQ(p->GetMin(), c.min);
    EXPECT_EQ(p->GetMax(), c.max);
    EXPECT_EQ(p->GetStep(), c.step);
    EXPECT_EQ(p->GetDefaultNormalized(), c.defaultNormalised);
  }
  // The restore button's two choices and the program buttons' steps.
  EXPECT_EQ(Param(52)->GetPlain(0.5), 1.0);
  EXPECT_EQ(Param(52)->GetPlain(1.0), 2.0);
  EXPECT_EQ(Param(60)->GetPlain(0.5), 1.0);
}

TEST_F(DescriptionLoad, EveryChoiceOfAnEngineSwitchHasItsText) {
  for (int id = 0; id <= 47; ++id) {
    const IParam* p = Param(id);
    if (p->Type() != IParam::kTypeEnum) continue;
    SCOPED_TRACE("parameter " + std::to_string(id));
    EXPECT_EQ(p->GetNDisplayTexts(), static_cast<int>(p->GetMax() - p->GetMin()) + 1);
    for (double v = p->GetMin(); v <= p->GetMax(); v += 1.0) EXPECT_STRNE(p->GetDisplayText(v), "");
  }
}

TEST_F(DescriptionLoad, NamesAndValuesFitTheTwentyCellsOfTheDisplay) {
  // A touched control shows its parameter's name on the name line and its value with the unit
  // on the number line.
  for (int id = 0; id < 68; ++id) {
    SCOPED_TRACE("parameter " + std::to_string(id));
    const IParam* p = Param(id);
    EXPECT_LE(std::string(p->GetNameForHost()).size(), 20u) << p->GetNameForHost();
    for (double v : {p->GetMin(), p->GetMax(), p->GetDefault()}) {
      char text[32] = {};
      p->GetDisplayForHost(v, false, text, sizeof text);
      const std::string label = p->GetLabelForHost();
      const std::string shown = label.empty() ? text : std::string(text) + " " + label;
      EXPECT_LE(shown.size(), 20u) << shown;
    }
  }
}

TEST_F(DescriptionLoad, TheFrameworksControlsBuildFromTheBuiltImages) {
  ASSERT_NO_THROW(xml->InitialiseControls(plug.get(), editor.get(), nullptr));
  ASSERT_GT(editor->NControls(), 0);
  for (int i = 0; i < editor->NControls(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const IRECT& r = editor->GetControl(i)->mRECT;
    EXPECT_GE(r.L, 0);
    EXPECT_GE(r.T, 0);
    EXPECT_LE(r.R, xml->Width());
    EXPECT_LE(r.B, xml->Height());
  }
}

TEST_F(DescriptionLoad, EveryHostValueOfAnEngineParameterLandsOnTheSameEngineValue) {
  // The host hands the engine the normalised value; the engine shows what it made of it. A host
  // range that does not match the engine's steps would show (and play) a neighbouring choice.
  TestEngine engine;
  engine.record = false;
  for (int id = 0; id <= 47; ++id) {
    const IParam* p = Param(id);
    PARAMETER* e = engine.GetParameterManager().Get(id);
    ASSERT_NE(e, nullptr) << id;
    // Master tune is shown in cents, which the engine keeps in its own bipolar scale.
    const bool ownScale = id == 46;
    for (double k = p->GetMin(); k <= p->GetMax(); k += 1.0) {
      SCOPED_TRACE("parameter " + std::to_string(id) + " at " + std::to_string(k));
      e->SetValue(static_cast<float>(p->GetNormalized(k)));
      char shown[kParameterTextSize] = {}, choice[kParameterTextSize] = {};
      e->Format(shown, false, 0);
      e->Format(choice, true, static_cast<unsigned char>(k - p->GetMin()));
      char* end = nullptr;
      const long value = std::strtol(shown, &end, 10);
      while (end && *end == ' ') ++end;
      const bool number = end != shown && end && *end == '\0';  // a plain number, not a name like 16'
      if (number) {
        if (!ownScale) {
          EXPECT_EQ(value, static_cast<long>(k)) << shown;
        }
      } else {
        EXPECT_STREQ(shown, choice);
      }
    }
  }
}

}  // namespace
