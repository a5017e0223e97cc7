// The shipped description loaded the way the instrument loads it: through the description loader,
// into a plug-in and an editor without a window that reads the built images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <cairo.h>

#include "engine/parameter.h"
#include "instrument/ControlFactory.h"
#include "instrument/Indicators.h"
#include "instrument/Keyboard.h"
#include "instrument/LCDText.h"
#include "instrument/Menu.h"
#include "wdl/IPlug/ITextControls.h"
#include "instrument/Wheels.h"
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

  // Both passes as the plug-in runs them, its control factory first.
  void BuildControls() {
    factory = std::make_unique<ControlFactory>(&NoDisplay, nullptr);
    xml->InitialiseControls(plug.get(), editor.get(), factory.get());
  }
  static void NoDisplay(void*, int) {}

  int ControlElements() {
    int n = 0;
    for (TiXmlElement* e = xml->Root()->FirstChildElement("controls")->FirstChildElement(); e;
         e = e->NextSiblingElement())
      n += e->ValueStr() == "control" ? 1 : 0;
    return n;
  }
  template <typename T>
  std::vector<T*> ControlsOf() {
    std::vector<T*> out;
    for (int i = 0; i < editor->NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(editor->GetControl(i))) out.push_back(c);
    return out;
  }

  std::unique_ptr<IPlugXML> xml;
  std::unique_ptr<BarePlug> plug;
  std::unique_ptr<TestEditor> editor;
  std::unique_ptr<ControlFactory> factory;
};

TEST_F(DescriptionLoad, TheEditorIsAtLeastAsLargeAsTheFirstUseDialog) {
  EXPECT_GE(xml->Width(), 1067);
  EXPECT_GE(xml->Height(), 600);
  EXPECT_STREQ(xml->BackgroundFileName(), "background.png");
}

TEST_F(DescriptionLoad, InitialisesEveryParameterOnce) {
  // The loader refuses an identifier outside 0..67 or one given twice; every slot gets a type.
  for (int id = 0; id < 68; ++id) {
    SCOPED_TRACE("parameter " + std::to_string(id));
    EXPECT_NE(Param(id)->Type(), IParam::kTypeNone);
  }
}

TEST_F(DescriptionLoad, TheFirstUseDialogsImagesLoadAsThePlugInLoadsThem) {
  struct Case {
    int id;
    const char* file;
    int frames, frameW, frameH;
  };
  const Case cases[] = {{2, "splash_bg.png", 1, 759, 262},
                        {3, "splash_mapping_original.png", 2, 110, 44},
                        {4, "splash_mapping_tapperline.png", 2, 110, 44},
                        {5, "splash_disable.png", 2, 120, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const IBitmap::EStackDirection stacking = c.frames == 1 ? IBitmap::kHorizontal : IBitmap::kVertical;
    IBitmap b;
    ASSERT_NO_THROW(b = editor->LoadIBitmap(c.id, c.file, c.frames, stacking, true));
    EXPECT_EQ(b.N, c.frames);
    EXPECT_EQ(b.FrameWidth(), c.frameW);
    EXPECT_EQ(b.FrameHeight(), c.frameH);
  }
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

TEST_F(DescriptionLoad, TheInstrumentsFactoryBuildsEveryControlAndFindsTheOnesTheInstrumentWires) {
  ASSERT_NO_THROW(BuildControls());
  // The background, then one control per element: a class name that nobody knows builds nothing.
  EXPECT_EQ(editor->NControls(), 1 + ControlElements());
  EXPECT_NE(factory->GetPresetNameLCD(), nullptr);
  EXPECT_NE(factory->GetPresetNumberLCD(), nullptr);
  EXPECT_NE(factory->GetImportButton(), nullptr);
  EXPECT_NE(factory->GetExportButton(), nullptr);
  ASSERT_NE(factory->GetKeyboard(), nullptr);
  ASSERT_NE(factory->GetModWheel(), nullptr);
  ASSERT_NE(factory->GetPitchWheel(), nullptr);
  EXPECT_EQ(factory->GetModWheel()->GetBinding().GetParamIdx(0), 58);
  EXPECT_EQ(factory->GetPitchWheel()->GetBinding().GetParamIdx(0), 59);

  // The keyboard follows the octave without ever setting it.
  const ParamBinding& keys = factory->GetKeyboard()->GetBinding();
  EXPECT_EQ(keys.GetParamIdx(0), 49);
  EXPECT_TRUE(keys.GetState(0)->mReadOnly);
  // The display lines show texts, not parameters.
  for (LCDText* line : ControlsOf<LCDText>()) {
    EXPECT_EQ(line->GetBinding().NStates(), 1);
    EXPECT_EQ(line->GetBinding().GetParamIdx(0), -1);
  }
  EXPECT_EQ(ControlsOf<LCDText>().size(), 3u);  // name, number and version
  // The indicators only show: the mouse never reaches them and they push nothing.
  std::vector<IControl*> indicators;
  for (auto* c : ControlsOf<PhaseIndicator>()) indicators.push_back(c);
  for (auto* c : ControlsOf<MidiIndicator>()) indicators.push_back(c);
  EXPECT_EQ(indicators.size(), 2u);
  for (IControl* c : indicators) {
    SCOPED_TRACE("indicator of parameter " + std::to_string(c->GetBinding().GetParamIdx(0)));
    EXPECT_TRUE(c->GetBinding().GetState(0)->mReadOnly);
    EXPECT_TRUE(c->mTargetRECT.Empty());
    EXPECT_FALSE(Param(c->GetBinding().GetParamIdx(0))->GetCanAutomate());
  }
}

TEST_F(DescriptionLoad, AClickInTheMiddleOfEveryControlReachesIt) {
  ASSERT_NO_THROW(BuildControls());
  for (int i = 1; i < editor->NControls(); ++i) {  // 0 is the background
    IControl* c = editor->GetControl(i);
    const IRECT& r = c->mTargetRECT;
    if (r.Empty()) continue;  // the indicators take no clicks
    SCOPED_TRACE("control " + std::to_string(i) + " bound to " +
                 std::to_string(c->GetBinding().GetParamIdx(0)));
    const int hit = editor->GetMouseControlIdx((r.L + r.R) / 2, (r.T + r.B) / 2);
    if (dynamic_cast<ICaptionControl*>(c)) {
      // The tempo-sync box shows the choice; the menu over it takes the click.
      ASSERT_GE(hit, 0);
      EXPECT_NE(dynamic_cast<Menu*>(editor->GetControl(hit)), nullptr);
      EXPECT_EQ(editor->GetControl(hit)->GetBinding().GetParamIdx(0), c->GetBinding().GetParamIdx(0));
    } else {
      EXPECT_EQ(hit, i);
    }
  }
}

TEST_F(DescriptionLoad, TheEditorDrawsThePanelWithEveryControlAtItsDefault) {
  ASSERT_NO_THROW(BuildControls());
  editor->PrepDraw();
  for (int i = 0; i < plug->NParams(); ++i) editor->SetParameterFromPlug(i, Param(i)->GetNormalized(), true);
  IRECT all(0, 0, xml->Width(), xml->Height());
  ASSERT_TRUE(editor->Draw(&all));
  auto* pixels = static_cast<const uint32_t*>(editor->GetData());
  ASSERT_NE(pixels, nullptr);
  auto at = [&](int x, int y) { return pixels[y * xml->Width() + x]; };
  auto brightness = [&](int x, int y) {
    const uint32_t p = at(x, y);
    return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
  };
  // The panel is dark; the keyboard's white keys are light; the display glass is dark amber.
  EXPECT_LT(brightness(300, 20), 150);
  const IRECT k = factory->GetKeyboard()->mRECT;
  EXPECT_GT(brightness(k.L + 11, k.B - 20), 600);
  EXPECT_GT(brightness(k.L + 11, k.T + 120), 600);
  EXPECT_LT(brightness(k.L + 13 + 7, k.T + 40), 150);  // the first black key

  // A still of the drawn editor for a look at the art: editor_drawn.png in the test's folder.
  cairo_surface_t* still = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(pixels)), CAIRO_FORMAT_ARGB32,
      xml->Width(), xml->Height(), xml->Width() * 4);
  EXPECT_EQ(cairo_surface_write_to_png(still, "editor_drawn.png"), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(still);
}

}  // namespace
