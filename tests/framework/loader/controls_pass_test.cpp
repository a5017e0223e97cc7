// The controls pass: every control element of a description built, finished and attached to the
// editor in document order, the plug-in's own factory asked first.
#include "tests/framework/loader/loader_fixture.h"
#include "wdl/IPlug/IGraphics.h"

namespace {

// A plug-in's own factory: builds a logging control for the classes it knows and records every
// element it is asked about.
class FakeFactory : public IPlugXML::IControlFactory {
 public:
  std::vector<std::string> asked;  // "control:<class>" or "group:<class>"

  IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics*) override {
    const char* cls = element->Attribute("class");
    asked.push_back(std::string("control:") + (cls ? cls : ""));
    if (!cls || std::string(cls) != "Mine") return nullptr;
    return new LogControl(plug, IPlugXML::CreateIRECTFromXML(element), -1, nullptr,
                          element->Attribute("name") ? element->Attribute("name") : "mine");
  }
  IControl* CreateGroupControl(TiXmlElement* element, IPlugBase*, IGraphics*) override {
    const char* cls = element->Attribute("class");
    asked.push_back(std::string("group:") + (cls ? cls : ""));
    return nullptr;
  }
};

struct ControlsPass : DescriptionFixture {
  std::unique_ptr<BarePlug> plug;
  std::unique_ptr<TestEditor> editor;
  std::unique_ptr<IPlugXML> xml;

  void SetUp() override {
    WriteSolidPng(folder / "pass_bg.png", 8, 8, 0, 0, 0);
    WriteSolidPng(folder / "pass_switch.png", 20, 40, 9, 9, 9);  // two frames of 20 x 20
  }
  void TearDown() override {
    editor.reset();  // the controls before the plug-in they point at
    plug.reset();
  }

  // Loads a description whose controls element holds the given text and runs both passes.
  void Build(const std::string& controls, IPlugXML::IControlFactory* factory = nullptr) {
    editor.reset();
    plug.reset();
    xml = Load(
        "<thrummel w=\"200\" h=\"100\"><resource fn=\"pass_bg.png\"/>"
        "<parameter id=\"0\" name=\"a\" type=\"double\" max=\"1\" step=\"0.01\"/>"
        "<parameter id=\"1\" name=\"b\" type=\"int\" min=\"0\" max=\"10\"/>"
        "<parameter id=\"2\" name=\"c\" type=\"bool\"/>"
        "<controls>" +
        controls + "</controls></thrummel>");
    plug = std::make_unique<BarePlug>(xml->NParams());
    editor = std::make_unique<TestEditor>(plug.get(), 200, 100, folder.Path());
    xml->InitialiseParameters(plug.get());
    xml->InitialiseControls(plug.get(), editor.get(), factory);
  }
};

TEST_F(ControlsPass, TheFactoryIsAskedFirstAndUnknownClassesAreSkipped) {
  FakeFactory factory;
  Build(
      "<control class=\"Mine\" name=\"first\" x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>"
      "<control class=\"IBitmapControl\" x=\"5\" y=\"6\"><resource fn=\"pass_switch.png\" stacks=\"2\"/>"
      "<param_binding id=\"1\"/></control>"
      "<control class=\"INoSuchControl\" x=\"0\" y=\"0\"/>"
      "<comment_like/>"
      "<control class=\"Mine\" name=\"last\" x=\"7\" y=\"8\" w=\"1\" h=\"1\"/>",
      &factory);
  EXPECT_EQ(factory.asked, (std::vector<std::string>{"control:Mine", "control:IBitmapControl",
                                                     "control:INoSuchControl", "control:Mine"}));
  ASSERT_EQ(editor->NControls(), 3);
  EXPECT_EQ(editor->GetControl(0)->mRECT, IRECT(1, 2, 4, 6));
  auto* bitmap = dynamic_cast<IBitmapControl*>(editor->GetControl(1));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->mRECT, IRECT(5, 6, 25, 26));
  EXPECT_EQ(bitmap->mBitmap.N, 2);
  EXPECT_EQ(bitmap->GetBinding().GetParamIdx(0), 1);
  EXPECT_EQ(editor->GetControl(2)->mRECT, IRECT(7, 8, 8, 9));
}

TEST_F(ControlsPass, AfterCreationAttributesApplyToEveryControl) {
  FakeFactory factory;
  struct Case {
    const char* attributes;
    bool hitEmpty, promptOff, hidden;
  } cases[] = {
      {"", false, false, false},
      {" read_only=\"false\"", true, false, false},  // presence counts
      {" read_only=\"\"", true, false, false},
      {" disable_prompt=\"no\"", false, true, false},
      {" hidden=\"1\"", false, false, true},
      {" hidden=\"0\"", false, false, false},
      {" hidden=\"2\"", false, false, false},
      {" hidden=\"yes\"", false, false, false},
      {" read_only=\"1\" disable_prompt=\"1\" hidden=\"1\"", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    for (const char* cls : {"Mine", "IBitmapControl"}) {
      SCOPED_TRACE(cls);
      Build(std::string("<control class=\"") + cls + "\" x=\"10\" y=\"10\" w=\"5\" h=\"5\"" + c.attributes +
                "><resource fn=\"pass_switch.png\"/></control>",
            &factory);
      ASSERT_EQ(editor->NControls(), 1);
      const IControl* control = editor->GetControl(0);
      EXPECT_EQ(control->mTargetRECT.Empty(), c.hitEmpty);
      EXPECT_FALSE(control->mRECT.Empty());
      EXPECT_EQ(control->mDisablePrompt, c.promptOff);
      EXPECT_EQ(control->mHide.load(), c.hidden);
    }
  }
}

TEST_F(ControlsPass, AnErrorEndsThePassAndTheEditorKeepsWhatWasAttached) {
  FakeFactory factory;
  EXPECT_EQ(ErrorText([&] {
              Build(
                  "<control class=\"Mine\" x=\"1\" y=\"1\" w=\"1\" h=\"1\"/>"
                  "<control class=\"IBitmapControl\" y=\"1\"><resource fn=\"pass_switch.png\"/></control>"
                  "<control class=\"Mine\" x=\"2\" y=\"2\" w=\"1\" h=\"1\"/>",
                  &factory);
            }),
            "attribute x not found for element control");
  EXPECT_EQ(editor->NControls(), 1);
}

TEST_F(ControlsPass, NoControlsElementBuildsNothing) {
  xml = Load("<thrummel w=\"1\" h=\"1\"><resource fn=\"pass_bg.png\"/><control class=\"Mine\"/></thrummel>");
  plug = std::make_unique<BarePlug>(0);
  editor = std::make_unique<TestEditor>(plug.get(), 10, 10, folder.Path());
  FakeFactory factory;
  xml->InitialiseControls(plug.get(), editor.get(), &factory);
  EXPECT_EQ(editor->NControls(), 0);
  EXPECT_TRUE(factory.asked.empty());
}

}  // namespace
