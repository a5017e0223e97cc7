// The controls pass: every control element of a description built, finished and attached to the
// editor in document order, the plug-in's own factory asked first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tests/framework/loader/loader_fixture.h"
#include "wdl/IPlug/IControls.h"
#include "wdl/IPlug/IGraphics.h"

namespace {

// A plug-in's own factory: builds a logging control for the classes it knows and records every
// element it is asked about.
class FakeFactory : public IPlugXML::IControlFactory {
 public:
  // Grows over every Build that shares the factory, because nothing here clears it. Declined
  // elements are listed too.
  std::vector<std::string> asked;  // "control:<class>" or "group:<class>"

  // Builds a control for class "Mine" and returns null for anything else. On null the pass turns
  // to the framework's own classes, which is how an IBitmapControl still gets built while this
  // factory is in use.
  IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics*) override {
    const char* cls = element->Attribute("class");
    // Recorded before the class is judged, so a refusal leaves a trace as well. An element without
    // a class is logged as "control:" with nothing after the colon.
    asked.push_back(std::string("control:") + (cls ? cls : ""));
    if (!cls || std::string(cls) != "Mine") return nullptr;
    // The area comes from the element's x, y, w and h. The name falls back to "mine" when the
    // attribute is missing, so no null reaches the control.
    return new LogControl(plug, IPlugXML::CreateIRECTFromXML(element), -1, nullptr,
                          element->Attribute("name") ? element->Attribute("name") : "mine");
  }
  // Declines every group, so group controls come from the framework. GroupFactory below overrides
  // this and calls it just for the record it makes.
  IControl* CreateGroupControl(TiXmlElement* element, IPlugBase*, IGraphics*) override {
    const char* cls = element->Attribute("class");
    asked.push_back(std::string("group:") + (cls ? cls : ""));
    return nullptr;
  }
};

// Holds the plug-in, the editor and the loaded description through a test, so that a test can
// still look at the editor after Build has returned or thrown.
struct ControlsPass : DescriptionFixture {
  // Declared before the editor on purpose: members are destroyed in reverse order, so even without
  // TearDown the editor and its controls would go before the plug-in.
  std::unique_ptr<BarePlug> plug;
  std::unique_ptr<TestEditor> editor;
  std::unique_ptr<IPlugXML> xml;

  // Writes the images the tests name in their resource elements. They must exist before Build,
  // since the pass loads bitmaps while it creates controls.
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
    // Lets one test call Build many times. The old editor goes first, for the same reason as in
    // TearDown, and any control pointer kept from an earlier Build is dangling from here on.
    editor.reset();
    plug.reset();
    // Wraps the text in a complete description with three parameters, a double, an int and a bool,
    // so a param_binding in a test may use ids 0 to 2. The text goes in as it stands, which lets
    // tests pass faulty elements.
    xml = Load(
        "<thrummel w=\"200\" h=\"100\"><resource fn=\"pass_bg.png\"/>"
        "<parameter id=\"0\" name=\"a\" type=\"double\" max=\"1\" step=\"0.01\"/>"
        "<parameter id=\"1\" name=\"b\" type=\"int\" min=\"0\" max=\"10\"/>"
        "<parameter id=\"2\" name=\"c\" type=\"bool\"/>"
        "<controls>" +
        controls + "</controls></thrummel>");
    // Sized from the description itself, which gives 3 here, so the parameter pass has a slot for
    // each declared parameter.
    plug = std::make_unique<BarePlug>(xml->NParams());
    editor = std::make_unique<TestEditor>(plug.get(), 200, 100, folder.Path());
    // Parameters come before controls, because the controls are then bound to them by index.
    xml->InitialiseParameters(plug.get());
    // If this throws, plug and editor are already stored in the fixture. The error tests rely on
    // that to count what had been attached before the failure.
    xml->InitialiseControls(plug.get(), editor.get(), factory);
  }
};

// Mixes a factory class, a framework class, an unknown class and an element that is no control, to
// show who is asked about what and what ends up in the editor.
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
  // The factory is asked about IBitmapControl and INoSuchControl although it knows neither. The
  // comment_like element is missing from the list: it is passed over without a question.
  EXPECT_EQ(factory.asked, (std::vector<std::string>{"control:Mine", "control:IBitmapControl",
                                                     "control:INoSuchControl", "control:Mine"}));
  // Five elements give three controls. INoSuchControl and comment_like leave no gap, so the
  // control named "last" sits at index 2.
  ASSERT_EQ(editor->NControls(), 3);
  // Width and height become right and bottom edges: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(editor->GetControl(0)->mRECT, IRECT(1, 2, 4, 6));
  auto* bitmap = dynamic_cast<IBitmapControl*>(editor->GetControl(1));
  ASSERT_NE(bitmap, nullptr);
  // The size comes from one frame of the image, not from w and h: 20 x 40 pixels in 2 stacks is 20
  // x 20, so the edges are 5 + 20 = 25 and 6 + 20 = 26.
  EXPECT_EQ(bitmap->mRECT, IRECT(5, 6, 25, 26));
  EXPECT_EQ(bitmap->mBitmap.N, 2);
  EXPECT_EQ(bitmap->GetBinding().GetParamIdx(0), 1);
  EXPECT_EQ(editor->GetControl(2)->mRECT, IRECT(7, 8, 8, 9));
}

// Checks the attributes applied once a control exists. read_only and disable_prompt act by being
// present, whatever their text, while hidden needs the exact value 1.
TEST_F(ControlsPass, AfterCreationAttributesApplyToEveryControl) {
  FakeFactory factory;
  // The three flags are the expected state after the pass, in the order read_only, disable_prompt,
  // hidden. The last row sets all three to show that they don't disturb each other.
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
    // One class is built by the factory and the other by the framework, so the step is shown to
    // run for both and not inside one of the two creation paths.
    for (const char* cls : {"Mine", "IBitmapControl"}) {
      SCOPED_TRACE(cls);
      Build(std::string("<control class=\"") + cls + "\" x=\"10\" y=\"10\" w=\"5\" h=\"5\"" + c.attributes +
                "><resource fn=\"pass_switch.png\"/></control>",
            &factory);
      ASSERT_EQ(editor->NControls(), 1);
      const IControl* control = editor->GetControl(0);
      // read_only works by emptying the area that takes the mouse. The drawing area, checked next,
      // must stay as it was or the control would vanish from view.
      EXPECT_EQ(control->mTargetRECT.Empty(), c.hitEmpty);
      EXPECT_FALSE(control->mRECT.Empty());
      EXPECT_EQ(control->mDisablePrompt, c.promptOff);
      EXPECT_EQ(control->mHide.load(), c.hidden);
    }
  }
}

// The second of three controls lacks x. The pass stops there with an exception, without undoing
// the first control and without reaching the third.
TEST_F(ControlsPass, AnErrorEndsThePassAndTheEditorKeepsWhatWasAttached) {
  FakeFactory factory;
  // Build runs inside the lambda so that ErrorText can catch what it throws and hand back the
  // message for an exact comparison.
  EXPECT_EQ(ErrorText([&] {
              Build(
                  "<control class=\"Mine\" x=\"1\" y=\"1\" w=\"1\" h=\"1\"/>"
                  "<control class=\"IBitmapControl\" y=\"1\"><resource fn=\"pass_switch.png\"/></control>"
                  "<control class=\"Mine\" x=\"2\" y=\"2\" w=\"1\" h=\"1\"/>",
                  &factory);
            }),
            "attribute x not found for element control");
  // One control, not two: the third element is sound but comes after the error.
  EXPECT_EQ(editor->NControls(), 1);
}

// A control element placed directly under the root is not picked up, since the pass looks for
// controls inside the controls element.
TEST_F(ControlsPass, NoControlsElementBuildsNothing) {
  // Loaded by hand because Build would add a controls element of its own.
  xml = Load("<thrummel w=\"1\" h=\"1\"><resource fn=\"pass_bg.png\"/><control class=\"Mine\"/></thrummel>");
  // The description declares no parameters, so the plug-in has none and the parameter pass is left
  // out.
  plug = std::make_unique<BarePlug>(0);
  editor = std::make_unique<TestEditor>(plug.get(), 10, 10, folder.Path());
  FakeFactory factory;
  xml->InitialiseControls(plug.get(), editor.get(), &factory);
  EXPECT_EQ(editor->NControls(), 0);
  // An empty record shows that the stray control was not even offered to the factory, which would
  // have built it.
  EXPECT_TRUE(factory.asked.empty());
}

}  // namespace

namespace {

// Every framework class from its element: the class built and what it was built with.
struct FrameworkClasses : ControlsPass {
  // Adds its images to those of ControlsPass, so the base call has to stay: an override replaces
  // the base SetUp and would otherwise lose them.
  void SetUp() override {
    ControlsPass::SetUp();
    WriteSolidPng(folder / "fw_knob.png", 10, 30, 1, 1, 1);   // three frames of 10 x 10
    WriteSolidPng(folder / "fw_handle.png", 8, 20, 2, 2, 2);  // a fader handle
    WriteSolidPng(folder / "fw_mask.png", 10, 10, 3, 3, 3);
    WriteSolidPng(folder / "fw_top.png", 10, 10, 4, 4, 4);
  }
  // Builds a description with this one element and returns its control as a T, or null if the
  // count or the type is wrong. It uses EXPECT since an ASSERT returns without a value and won't
  // compile in a function that returns a pointer. The editor owns the result, which lasts until
  // the next Build.
  template <typename T>
  T* Only(const std::string& element) {
    Build(element);
    EXPECT_EQ(editor->NControls(), 1);
    // Stops here on a wrong count, so that GetControl(0) is not called on an empty editor.
    if (editor->NControls() != 1) return nullptr;
    auto* c = dynamic_cast<T*>(editor->GetControl(0));
    EXPECT_NE(c, nullptr) << element;
    return c;
  }
};

// Starts with a space so that it can be appended straight after another attribute's closing quote.
const char* const kStyle =
    " A=\"255\" R=\"1\" G=\"2\" B=\"3\" font_style=\"bold\" font_align=\"left\" font_orientation=\"0\" "
    "font_size=\"10\"";

// Covers classes placed by x and y whose size comes from a bitmap frame, then two classes without
// an image that need w and h.
TEST_F(FrameworkClasses, BitmapFamily) {
  struct Case {
    const char* cls;
    bool dblAsClick;
  } cases[] = {{"IBitmapMenuControl", true},
               {"IMaskedVerticalBitmapControl", true},
               {"ISwitchControl", true},
               {"IContactControl", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    // The bindings are given as 2, then 1, so that taking the first one can be told apart from
    // taking the lowest or the last id.
    Build(std::string("<control class=\"") + c.cls +
          "\" x=\"3\" y=\"4\"><resource fn=\"fw_knob.png\" stacks=\"3\"/>"
          "<param_binding id=\"2\"/><param_binding id=\"1\"/></control>");
    ASSERT_EQ(editor->NControls(), 1);
    IControl* control = editor->GetControl(0);
    // The 10 x 30 image in 3 stacks has frames of 10 x 10, so the corner at 3, 4 gives edges at 13
    // and 14.
    EXPECT_EQ(control->mRECT, IRECT(3, 4, 13, 14));
    EXPECT_EQ(control->mDblAsSingleClick, c.dblAsClick);
    // These classes take one parameter: the first binding's.
    EXPECT_EQ(control->GetBinding().NStates(), 1);
    EXPECT_EQ(control->GetBinding().GetParamIdx(0), 2);
  }
  EXPECT_NE(Only<IBitmapMenuControl>("<control class=\"IBitmapMenuControl\" x=\"0\" y=\"0\">"
                                     "<resource fn=\"fw_knob.png\"/></control>"),
            nullptr);
  // Without a binding the control is unbound.
  auto* unbound = Only<ISwitchControl>(
      "<control class=\"ISwitchControl\" x=\"0\" y=\"0\"><resource fn=\"fw_knob.png\"/></control>");
  ASSERT_NE(unbound, nullptr);
  // An index of -1 stands for no parameter, and a missing binding is not an error.
  EXPECT_EQ(unbound->GetBinding().GetParamIdx(0), -1);

  auto* overlay = Only<IBitmapOverlayControl>(
      "<control class=\"IBitmapOverlayControl\" x=\"20\" y=\"30\" x_targ=\"1\" y_targ=\"2\" w_targ=\"3\" "
      "h_targ=\"4\"><resource fn=\"fw_knob.png\" stacks=\"3\"/><param_binding id=\"2\"/></control>");
  ASSERT_NE(overlay, nullptr);
  // Two separate areas: the target from the _targ attributes, 1 + 3 = 4 and 2 + 4 = 6, and the
  // drawn one from x, y and the frame, 20 + 10 = 30 and 30 + 10 = 40.
  EXPECT_EQ(overlay->mTargetArea, IRECT(1, 2, 4, 6));
  EXPECT_EQ(overlay->mRECT, IRECT(20, 30, 30, 40));

  // With no bitmap to measure, w and h give the size: 5 + 7 = 12 and 6 + 8 = 14.
  for (const char* cls : {"IInvisibleSwitchControl", "ITooltipControl"}) {
    SCOPED_TRACE(cls);
    Build(std::string("<control class=\"") + cls +
          "\" x=\"5\" y=\"6\" w=\"7\" h=\"8\"><param_binding id=\"1\"/></control>");
    ASSERT_EQ(editor->NControls(), 1);
    EXPECT_EQ(editor->GetControl(0)->mRECT, IRECT(5, 6, 12, 14));
    EXPECT_EQ(editor->GetControl(0)->GetBinding().GetParamIdx(0), 1);
  }
  // Both classes are built once more without a param_binding, which they must accept.
  EXPECT_NE(Only<IInvisibleSwitchControl>(
                "<control class=\"IInvisibleSwitchControl\" x=\"5\" y=\"6\" w=\"7\" h=\"8\"/>"),
            nullptr);
  EXPECT_NE(Only<ITooltipControl>("<control class=\"ITooltipControl\" x=\"5\" y=\"6\" w=\"7\" h=\"8\"/>"),
            nullptr);
  auto* meter = Only<IMeterControl>(
      "<control class=\"IMeterControl\" x=\"9\" y=\"8\"><resource fn=\"fw_knob.png\" stacks=\"3\"/>"
      "<param_binding id=\"0\"/></control>");
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->mRECT, IRECT(9, 8, 19, 18));
  EXPECT_EQ(meter->GetBinding().GetParamIdx(0), 0);
}

// The buttons lie side by side or one below the other, one frame apart, and the control's area is
// the union of them all.
TEST_F(FrameworkClasses, RadioButtonAreas) {
  WriteSolidPng(folder / "fw_radio.png", 20, 40, 5, 5, 5);  // two frames of 20 x 20
  // With frames of 20 x 20, three horizontal buttons from x = 10 reach 10 + 3 * 20 = 70, and the
  // last starts at 10 + 2 * 20 = 50. "Vertical" with a capital shows that case is ignored, and a
  // single button makes both areas equal.
  struct Case {
    const char* direction;
    int buttons;
    IRECT area;
    IRECT lastButton;
  } cases[] = {
      {"horizontal", 3, IRECT(10, 5, 70, 25), IRECT(50, 5, 70, 25)},
      {"Vertical", 3, IRECT(10, 5, 30, 65), IRECT(10, 45, 30, 65)},
      {"vertical", 1, IRECT(10, 5, 30, 25), IRECT(10, 5, 30, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.buttons));
    auto* radio = Only<IRadioButtonsControl>(
        std::string("<control class=\"IRadioButtonsControl\" num_buttons=\"") + std::to_string(c.buttons) +
        "\" x=\"10\" y=\"5\" direction=\"" + c.direction +
        "\"><resource fn=\"fw_radio.png\" stacks=\"2\"/><param_binding id=\"1\"/></control>");
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->mRECT, c.area);
    ASSERT_EQ(radio->NButtons(), c.buttons);
    // The last button is the telling one: an error in the step between buttons adds up and shows
    // most there.
    EXPECT_EQ(radio->mRECTs.Get()[c.buttons - 1], c.lastButton);
    EXPECT_EQ(radio->GetBinding().GetParamIdx(0), 1);
  }
}

// A fader's length runs along its direction, and the handle's 8 x 20 pixels give the other side.
TEST_F(FrameworkClasses, FadersBothWays) {
  auto* vertical = Only<IFaderControl>(
      "<control class=\"IFaderControl\" x=\"10\" y=\"20\" length=\"100\" direction=\"VERTICAL\">"
      "<resource fn=\"fw_handle.png\"/><param_binding id=\"0\"/></control>");
  ASSERT_NE(vertical, nullptr);
  // Vertical: the handle's width gives 10 + 8 = 18 and the length gives 20 + 100 = 120.
  EXPECT_EQ(vertical->mRECT, IRECT(10, 20, 18, 120));
  EXPECT_EQ(vertical->mDirection, kVertical);
  EXPECT_EQ(vertical->mLen, 100);
  auto* horizontal = Only<IFaderControl>(
      "<control class=\"IFaderControl\" x=\"10\" y=\"20\" length=\"9\" direction=\"horizontal\">"
      "<resource fn=\"fw_handle.png\"/><param_binding id=\"0\"/></control>");
  ASSERT_NE(horizontal, nullptr);
  EXPECT_EQ(horizontal->mRECT, IRECT(10, 20, 19, 40));  // 9 pixels beat a handle 8 wide
  EXPECT_EQ(horizontal->mDirection, kHorizontal);
}

// Builds each knob class with its own set of attributes. Angles are written in half turns, so 1
// means pi radians, or 180 degrees where the class works in degrees.
TEST_F(FrameworkClasses, Knobs) {
  const double pi = 3.141592653589793;
  auto* line = Only<IKnobLineControl>(
      "<control class=\"IKnobLineControl\" discrete=\"TRUE\" min_angle=\"-0.75\" max_angle=\"0.75\" x=\"0\" "
      "y=\"0\" w=\"20\" h=\"30\" A=\"255\" R=\"200\" G=\"10\" B=\"20\" inner_radius=\"2\" outer_radius=\"9\" "
      "direction=\"horizontal\" gearing=\"3\"><param_binding id=\"1\"/></control>");
  ASSERT_NE(line, nullptr);
  // The product is computed in double and then narrowed, the same way as the stored float, so that
  // an exact comparison holds.
  EXPECT_EQ(line->mMinAngle, static_cast<float>(-0.75 * pi));
  EXPECT_EQ(line->mMaxAngle, static_cast<float>(0.75 * pi));
  EXPECT_EQ(line->mColor, IColor(255, 200, 10, 20));
  EXPECT_EQ(line->mInnerRadius, 2.0f);
  EXPECT_EQ(line->mOuterRadius, 9.0f);
  EXPECT_EQ(line->mDirection, kHorizontal);
  EXPECT_EQ(line->mGearing, 3.0);
  // The description says "TRUE", so the flag is read without regard to case.
  EXPECT_TRUE(line->mDiscrete);
  EXPECT_EQ(line->mRECT, IRECT(0, 0, 20, 30));

  auto* rotater = Only<IKnobRotaterControl>(
      "<control class=\"IKnobRotaterControl\" discrete=\"true\" min_angle=\"-0.5\" max_angle=\"1\" x=\"4\" "
      "y=\"5\" y_offset=\"3\" direction=\"vertical\" gearing=\"2\"><resource fn=\"fw_mask.png\"/>"
      "<param_binding id=\"0\"/></control>");
  ASSERT_NE(rotater, nullptr);
  EXPECT_DOUBLE_EQ(rotater->mMinAngle, -0.5 * pi);
  // An angle of 1 is a full half turn, so the factor drops out and pi itself remains.
  EXPECT_DOUBLE_EQ(rotater->mMaxAngle, pi);
  EXPECT_EQ(rotater->mYOffset, 3);
  EXPECT_FALSE(rotater->mDiscrete);  // always continuous
  // The area is the 10 x 10 image at 4, 5. The y_offset of 3 is kept in the control and does not
  // move the area.
  EXPECT_EQ(rotater->mRECT, IRECT(4, 5, 14, 15));

  auto* multi = Only<IKnobMultiControl>(
      "<control class=\"IKnobMultiControl\" discrete=\"true\" x=\"1\" y=\"2\" direction=\"vertical\" "
      "gearing=\"8\"><resource fn=\"fw_knob.png\" stacks=\"3\"/><param_binding id=\"1\"/>"
      "<param_binding id=\"2\"/></control>");
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetBinding().NStates(), 2);  // the whole binding
  EXPECT_EQ(multi->mRECT, IRECT(1, 2, 11, 12));
  EXPECT_TRUE(multi->mDiscrete);
  EXPECT_EQ(multi->mGearing, 8.0);

  // The mask blit turns by degrees: -0.75 and 0.75 half turns are -135 and 135 degrees.
  auto* mask = Only<IKnobRotatingMaskControl>(
      "<control class=\"IKnobRotatingMaskControl\" min_angle=\"-0.75\" max_angle=\"0.75\" x=\"6\" y=\"7\" "
      "direction=\"vertical\" gearing=\"1\"><resource fn=\"fw_knob.png\" stacks=\"3\"/><mask "
      "fn=\"fw_mask.png\"/>"
      "<anything fn=\"fw_top.png\"/><param_binding id=\"0\"/></control>");
  ASSERT_NE(mask, nullptr);
  EXPECT_DOUBLE_EQ(mask->mMinAngle, -135.0);
  EXPECT_DOUBLE_EQ(mask->mMaxAngle, 135.0);
  // The bitmap's H is the height of the whole image, all three frames, not the 10 pixels of one.
  EXPECT_EQ(mask->mBase.H, 30);
  EXPECT_EQ(mask->mMask.W, 10);
  // The third image stands in an element called anything, so images are taken by position and not
  // by element name. Loading the same file under the same id gives the same pixel data, which
  // makes the pointers comparable.
  EXPECT_EQ(mask->mTop.mData, editor->LoadIBitmap(IPlugXML::BitmapID("fw_top.png"), "fw_top.png").mData);
  EXPECT_FALSE(mask->mDiscrete);

  auto* overlay = Only<IKnobOverlayControl>(
      "<control class=\"IKnobOverlayControl\" x=\"1\" y=\"1\" w=\"50\" h=\"60\" direction=\"horizontal\" "
      "gearing=\"1.5\"><resource fn=\"fw_knob.png\" stacks=\"3\"/><param_binding id=\"2\"/></control>");
  ASSERT_NE(overlay, nullptr);
  // The area follows w and h, 1 + 50 = 51 and 1 + 60 = 61, although the image's frames are 10 x
  // 10.
  EXPECT_EQ(overlay->mRECT, IRECT(1, 1, 51, 61));
  EXPECT_EQ(overlay->mGearing, 1.5);
}

// A knob whose two angles are equal is built and draws the same picture whatever its value; one
// whose angles differ turns (so the pictures can tell the two apart).
TEST_F(FrameworkClasses, KnobsWithEqualAnglesDoNotTurn) {
  // An arrow-like pattern: no turn maps it onto itself.
  PngFixture arrow;
  arrow.width = arrow.height = 10;
  arrow.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 10; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < 10; ++x) {
      // Column 5 is the shaft in every row. The head narrows downwards from the top: row 0 covers
      // x from 2 to 8, row 1 from 3 to 7 and row 2 from 4 to 6.
      const bool on = x == 5 || (y < 3 && std::abs(x - 5) <= 3 - y);
      // Green and blue change with the position, so pixels within the arrow differ from each other
      // as well. The largest value is 9 * 20 = 180, which fits a byte.
      row.insert(row.end(),
                 {png_byte(on ? 250 : 0), png_byte(x * 20), png_byte(y * 20), png_byte(on ? 255 : 0)});
    }
    arrow.rows.push_back(row);
  }
  ASSERT_TRUE(WritePng(folder / "fw_arrow.png", arrow));
  // Three image elements serve all the classes in the table: the rotating mask needs three, and
  // the others get by with fewer.
  const std::string arrows =
      "<resource fn=\"fw_arrow.png\"/><resource fn=\"fw_arrow.png\"/><top fn=\"fw_arrow.png\"/>";
  struct Case {
    const char* what;
    const char* cls;
    const char* angles;
    bool turns;
  } cases[] = {
      {"line, equal", "IKnobLineControl", "min_angle=\"0.25\" max_angle=\"0.25\"", false},
      {"line, equal at zero", "IKnobLineControl", "min_angle=\"0\" max_angle=\"0.0\"", false},
      {"line", "IKnobLineControl", "min_angle=\"0\" max_angle=\"0.5\"", true},
      {"rotater, equal", "IKnobRotaterControl", "min_angle=\"-0.75\" max_angle=\"-0.75\"", false},
      {"rotater", "IKnobRotaterControl", "min_angle=\"0\" max_angle=\"0.5\"", true},
      {"rotating mask, equal", "IKnobRotatingMaskControl", "min_angle=\"1\" max_angle=\"1\"", false},
      {"rotating mask", "IKnobRotatingMaskControl", "min_angle=\"0\" max_angle=\"0.5\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The attributes are the sum of what the three classes need, so a single element text fits
    // them all. IKnobControl is their common base, which is enough for setting a value and
    // drawing.
    auto* knob = Only<IKnobControl>(std::string("<control class=\"") + c.cls + "\" " + c.angles +
                                    " x=\"20\" y=\"20\" w=\"10\" h=\"10\" y_offset=\"0\" A=\"255\" R=\"250\" "
                                    "G=\"250\" B=\"0\" inner_radius=\"0\" outer_radius=\"5\" "
                                    "direction=\"vertical\" gearing=\"1\">" +
                                    arrows + "<param_binding id=\"0\"/></control>");
    ASSERT_NE(knob, nullptr);
    // Each Build makes a new editor, so the drawing surface and the clip have to be set up again
    // for every case before anything is drawn.
    editor->PrepDraw();
    editor->SetClip(IRECT(0, 0, 200, 100));
    // Draws the knob at the given value on a black ground and returns the pixels from 10 to 39
    // both ways. The knob covers 20 to 29, so a turned picture that spills over by up to 10 pixels
    // is still caught.
    auto picture = [&](double value) {
      knob->SetValueFromPlug(value, 0);
      IRECT all(0, 0, 200, 100);
      const IColor black(255, 0, 0, 0);
      // Wipes the previous picture. Without this, the pixels of an earlier value would shine
      // through and make equal pictures look different.
      editor->FillIRect(&black, &all, nullptr);
      knob->Draw(editor.get());
      std::vector<uint32_t> pixels;
      for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x) {
          const IColor p = editor->GetPoint(x, y);
          // Packs the three colours into one number and leaves alpha out, so a black pixel is
          // exactly 0, which the count below relies on.
          pixels.push_back(uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | uint32_t(p.B));
        }
      return pixels;
    };
    const std::vector<uint32_t> low = picture(0.0), mid = picture(0.5), high = picture(1.0);
    // Guards the equal-angle cases: a knob that draws nothing would also give three identical
    // pictures and pass.
    EXPECT_NE(std::count(low.begin(), low.end(), 0u), static_cast<long>(low.size()));  // it drew something
    // For a knob that must stand still, both comparisons have to find equality. For a turning one
    // a single difference is enough, so two values that happen to look alike don't fail the test.
    EXPECT_EQ(low != high || low != mid, c.turns);
  }
}

TEST_F(FrameworkClasses, TextsLinkAndFileSelector) {
  auto* text =
      Only<ITextControl>(std::string("<control class=\"ITextControl\" text=\"Hello\" x=\"1\" y=\"2\" "
                                     "w=\"30\" h=\"10\"") +
                         kStyle + "><param_binding id=\"1\"/></control>");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->mStr.Get(), "Hello");
  EXPECT_EQ(text->mText.mStyle, IText::kStyleBold);
  EXPECT_EQ(text->mRECT, IRECT(1, 2, 31, 12));
  // The cast in Only would accept a subclass too, so this makes sure the plain text class was
  // built and not the editable one.
  EXPECT_EQ(dynamic_cast<ITextEntryControl*>(text), nullptr);
  auto* entry =
      Only<ITextEntryControl>(std::string("<control class=\"ITextEntryControl\" x=\"1\" y=\"2\" w=\"30\" "
                                          "h=\"10\"") +
                              kStyle + "/>");
  ASSERT_NE(entry, nullptr);
  // No text attribute was given: the control starts with an empty string instead of an error.
  EXPECT_STREQ(entry->mStr.Get(), "");

  // show_units counts as set when it reads "yes" in any case. Other words, "true" among them, mean
  // no and are not refused.
  struct CaptionCase {
    const char* showUnits;
    bool label;
  } captions[] = {{"yes", true}, {"YES", true}, {"true", false}, {"no", false}};
  for (const CaptionCase& c : captions) {
    SCOPED_TRACE(c.showUnits);
    auto* caption = Only<ICaptionControl>(std::string("<control class=\"ICaptionControl\" show_units=\"") +
                                          c.showUnits + "\" x=\"1\" y=\"2\" w=\"30\" h=\"10\"" + kStyle +
                                          "><param_binding id=\"0\"/></control>");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->mShowParamLabel, c.label);
    EXPECT_EQ(caption->GetBinding().GetParamIdx(0), 0);
  }

  auto* link = Only<IURLControl>(
      "<control class=\"IURLControl\" url=\"http://localhost/a\" backup_url=\"http://localhost/b\" "
      "error_msg=\"No browser\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"><param_binding id=\"1\"/></control>");
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->mURL, "http://localhost/a");
  EXPECT_STREQ(link->mBackupURL, "http://localhost/b");
  EXPECT_STREQ(link->mErrMsg, "No browser");
  EXPECT_EQ(link->GetBinding().GetParamIdx(0), -1);  // never bound
  auto* bare = Only<IURLControl>("<control class=\"IURLControl\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>");
  ASSERT_NE(bare, nullptr);
  // A missing url gives an empty string, unlike attributes such as x, whose absence ends the pass.
  EXPECT_STREQ(bare->mURL, "");

  // "Save" and "open" differ in their first letter's case to show that the action, too, is matched
  // without regard to case.
  struct FileCase {
    const char* action;
    IGraphics::EFileAction expected;
  } selectors[] = {{"Save", IGraphics::kFileSave}, {"open", IGraphics::kFileOpen}};
  for (const FileCase& c : selectors) {
    SCOPED_TRACE(c.action);
    auto* selector = Only<IFileSelectorControl>(
        std::string(
            "<control class=\"IFileSelectorControl\" directory=\"/tmp\" extensions=\"mid\" x=\"0\" y=\"0\" "
            "w=\"9\" h=\"9\" action=\"") +
        c.action + "\"><resource fn=\"fw_mask.png\"/><param_binding id=\"2\"/></control>");
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->mFileAction, c.expected);
    EXPECT_STREQ(selector->mDir.Get(), "/tmp");
    EXPECT_STREQ(selector->mExtensions.Get(), "mid");
    EXPECT_EQ(selector->GetBinding().GetParamIdx(0), 2);
  }
}

// Every faulty control element and the exact text it is refused with; the reading orders decide
// which fault is named first.
TEST_F(FrameworkClasses, MalformedElementsGiveExactErrors) {
  // Frames of 10 x 10 here and a handle of 8 x 20 below: the limits in the table are worked out
  // from these sizes.
  const std::string knob = "<resource fn=\"fw_knob.png\" stacks=\"3\"/>";
  const std::string handle = "<resource fn=\"fw_handle.png\"/>";
  // Several rows have more than one fault and so pin the reading order. A tooltip with neither w
  // nor h is refused for h, a text without any style attribute for B, and radio buttons with a
  // count of -3 for the count although x, y and direction are missing too. Changing the order in
  // which the loader reads attributes changes these messages.
  struct Case {
    std::string element;
    // Compared as a whole, so the two spaces before "invalid" belong to the expected text.
    const char* error;
  } cases[] = {
      {"<control x=\"1\"/>", "attribute class not found for element control"},
      {"<control class=\"IBitmapControl\" x=\"1\" y=\"1\"/>",
       "attribute resource not found for element control"},
      {"<control class=\"ISwitchControl\">" + knob + "</control>",
       "attribute x not found for element control"},
      {"<control class=\"ITooltipControl\" x=\"1\" y=\"1\"/>", "attribute h not found for element control"},
      {"<control class=\"IFaderControl\" x=\"1\" y=\"1\" length=\"50\" direction=\"diagonal\">" + handle +
           "</control>",
       "attribute diagonal  invalid for element control"},
      {"<control class=\"IFaderControl\" x=\"1\" y=\"1\" length=\"20\" direction=\"vertical\">" + handle +
           "</control>",
       "attribute 20  invalid for element control"},  // no travel beyond the 20-pixel handle
      {"<control class=\"IFaderControl\" x=\"1\" y=\"1\" length=\"8\" direction=\"horizontal\">" + handle +
           "</control>",
       "attribute 8  invalid for element control"},
      {"<control class=\"IFaderControl\" x=\"1\" y=\"1\">" + handle + "</control>",
       "attribute length not found for element control"},
      {"<control class=\"IRadioButtonsControl\" num_buttons=\"0\" x=\"1\" y=\"1\" direction=\"vertical\">" +
           knob + "</control>",
       "attribute 0  invalid for element control"},
      {"<control class=\"IRadioButtonsControl\" num_buttons=\"-3\">" + knob + "</control>",
       "attribute -3  invalid for element control"},
      {"<control class=\"IRadioButtonsControl\" x=\"1\" y=\"1\" direction=\"vertical\">" + knob +
           "</control>",
       "attribute num_buttons not found for element control"},
      // Positions and sizes far outside any editor.
      {"<control class=\"IRadioButtonsControl\" num_buttons=\"104858\" x=\"1\" y=\"1\" "
       "direction=\"horizontal\">" +
           knob + "</control>",
       "attribute 104858  invalid for element control"},  // 10 pixels each: beyond 1048576
      {"<control class=\"IRadioButtonsControl\" num_buttons=\"104857\" x=\"1\" y=\"1\" "
       "direction=\"sideways\">" +
           knob + "</control>",
       "attribute sideways  invalid for element control"},  // 1048570 pixels are within reach
      {"<control class=\"IBitmapControl\" x=\"2147483647\" y=\"1\">" + knob + "</control>",
       "attribute 2147483647  invalid for element control"},
      {"<control class=\"IFaderControl\" x=\"1\" y=\"1\" length=\"1048577\">" + handle + "</control>",
       "attribute 1048577  invalid for element control"},
      {"<control class=\"IKnobRotaterControl\" min_angle=\"0\" max_angle=\"1\" x=\"0\" y=\"0\" "
       "y_offset=\"-1048577\">" +
           knob + "</control>",
       "attribute -1048577  invalid for element control"},
      {"<control class=\"IBitmapOverlayControl\" y_targ=\"1\" h_targ=\"9999999\">" + knob + "</control>",
       "attribute 9999999  invalid for element control"},
      {"<control class=\"IKnobRotatingMaskControl\" min_angle=\"0\" max_angle=\"1\">" + knob + knob +
           "</control>",
       "attribute resource not found for element control"},
      {"<control class=\"IKnobLineControl\" min_angle=\"0\"/>",
       "attribute max_angle not found for element control"},
      {"<control class=\"IKnobLineControl\" min_angle=\"0\" max_angle=\"1\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" "
       "A=\"1\" R=\"1\" G=\"1\" B=\"1\" inner_radius=\"1\" outer_radius=\"2\" direction=\"vertical\"/>",
       "attribute gearing not found for element control"},
      {"<control class=\"IKnobMultiControl\" x=\"1\" y=\"1\" direction=\"vertical\">" + knob + "</control>",
       "attribute gearing not found for element control"},
      {"<control class=\"IKnobOverlayControl\">" + knob + "</control>",
       "attribute h not found for element control"},
      {"<control class=\"IBitmapOverlayControl\" x=\"1\" y=\"1\" x_targ=\"1\" y_targ=\"1\" w_targ=\"1\">" +
           knob + "</control>",
       "attribute h_targ not found for element control"},
      {"<control class=\"ICaptionControl\" x=\"1\" y=\"1\" w=\"1\" h=\"1\"" + std::string(kStyle) + "/>",
       "attribute show_units not found for element control"},
      {"<control class=\"ITextControl\" x=\"1\" y=\"1\" w=\"1\" h=\"1\"/>",
       "attribute B not found for element control"},
      {"<control class=\"IFileSelectorControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" action=\"Load\">"
       "<resource fn=\"fw_mask.png\"/></control>",
       "attribute Load  invalid for element control"},
      {"<control class=\"IFileSelectorControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"><resource "
       "fn=\"fw_mask.png\"/>"
       "</control>",
       "attribute action not found for element control"},
      {"<control class=\"IMeterControl\" x=\"1\" y=\"1\"><resource fn=\"fw_nothing_here.png\"/></control>",
       "There was an error loading a resource, please re-install this software"},
      {"<control class=\"ISwitchControl\" x=\"1\" y=\"1\">" + knob + "<param_binding/></control>",
       "attribute id not found for element param_binding"},
      {"<group_control/>", "attribute class not found for element group_control"},
      {"<group_control class=\"IGroupControlSwitch\"><target_area x=\"1\" y=\"1\" w=\"1\"/></group_control>",
       "attribute h not found for element target_area"},
      {"<group_control class=\"IGroupControlSwitch\"/>", "attribute h not found for element group_control"},
      {"<group_control class=\"IGroupControl\"><group><control "
       "class=\"ISwitchControl\"/></group></group_control>",
       "attribute resource not found for element control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // No factory is passed, so the framework classes do the reading. Each case starts from a new
    // editor and leaves nothing behind for the next.
    EXPECT_EQ(ErrorText([&] { Build(c.element); }), c.error);
  }
}

}  // namespace

namespace {

// Adds nothing to ControlsPass and serves to gather the group tests under a name of their own.
struct Groups : ControlsPass {};

// The smallest handy member: it needs no image and no binding, just an area.
const char* const kTooltip = "<control class=\"ITooltipControl\" x=\"1\" y=\"1\" w=\"2\" h=\"2\"/>";

// Nests a group control inside a tab switch to show the order of attaching: members first, then
// the control that holds them.
TEST_F(Groups, TabAreasMembersAndAttachingOrder) {
  Build(
      std::string(
          "<control class=\"ITooltipControl\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
          "<group_control class=\"IGroupControlSwitch\" x=\"0\" y=\"0\" w=\"90\" h=\"10\">"
          "<target_area x=\"0\" y=\"0\" w=\"30\" h=\"10\"/><target_area x=\"30\" y=\"0\" w=\"30\" h=\"10\"/>"
          "<param_binding id=\"1\"/>"
          "<target_area x=\"60\" y=\"0\" w=\"30\" h=\"10\"/>"  // after the run: not a tab
          "<group>") +
      kTooltip + kTooltip +
      "</group>"
      "<group><group_control class=\"IGroupControl\"><param_binding id=\"2\"/><group>" +
      kTooltip + "</group></group_control></group>" + "<group><unknown/></group>" + "</group_control>");
  // 0: the first tooltip; 1, 2: group 0; 3: the nested group's member; 4: the nested group;
  // 5: the tab switch, attached after everything it holds.
  ASSERT_EQ(editor->NControls(), 6);
  auto* tabs = dynamic_cast<IGroupControlSwitch*>(editor->GetControl(5));
  ASSERT_NE(tabs, nullptr);
  // Two tabs although three target areas are written: the param_binding ends the run, so the area
  // from 60 to 90 is left out.
  EXPECT_EQ(tabs->mTargetAreas, (std::vector<IRECT>{IRECT(0, 0, 30, 10), IRECT(30, 0, 60, 10)}));
  EXPECT_EQ(tabs->mRECT, IRECT(0, 0, 90, 10));
  EXPECT_EQ(tabs->GetBinding().GetParamIdx(0), 1);
  // There may be more groups than tabs: three group elements stand against two target areas.
  ASSERT_EQ(tabs->NGroups(), 3);
  EXPECT_EQ(tabs->mGroups[0], (std::vector<IControl*>{editor->GetControl(1), editor->GetControl(2)}));
  // The outer group lists the nested control alone. That control's own member, at index 3, belongs
  // to the nested group's list and not to this one.
  EXPECT_EQ(tabs->mGroups[1], (std::vector<IControl*>{editor->GetControl(4)}));
  // A group whose content is unknown still counts and keeps its number, so later groups would not
  // shift.
  EXPECT_TRUE(tabs->mGroups[2].empty());
  auto* nested = dynamic_cast<IGroupControl*>(editor->GetControl(4));
  ASSERT_NE(nested, nullptr);
  // A plain IGroupControl given no area has an empty one.
  EXPECT_EQ(nested->mRECT, IRECT());
  EXPECT_EQ(nested->GetBinding().GetParamIdx(0), 2);
  EXPECT_EQ(nested->mGroups, (std::vector<std::vector<IControl*>>{{editor->GetControl(3)}}));
  // Group 0 is shown, the others hidden.
  EXPECT_FALSE(editor->GetControl(1)->mHide.load());
  // This member is in the first group of the nested control, yet it is hidden, because hiding the
  // nested control passes down to what it holds.
  EXPECT_TRUE(editor->GetControl(3)->mHide.load());
  EXPECT_TRUE(editor->GetControl(4)->mHide.load());
}

// Once a group element has been met, the name of the following elements no longer matters:
// param_binding becomes an empty group 1, and resource becomes group 2 with a tooltip in it.
TEST_F(Groups, EveryElementFromTheFirstGroupOnIsAGroup) {
  Build(std::string("<group_control class=\"IGroupControl\"><group>") + kTooltip +
        "</group><param_binding id=\"2\"/><resource fn=\"pass_bg.png\">" + kTooltip +
        "</resource></group_control>");
  ASSERT_EQ(editor->NControls(), 3);
  auto* group = dynamic_cast<IGroupControl*>(editor->GetControl(2));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetBinding().GetParamIdx(0), 2);  // still binds
  ASSERT_EQ(group->NGroups(), 3);
  EXPECT_EQ(group->mGroups[0], (std::vector<IControl*>{editor->GetControl(0)}));
  EXPECT_TRUE(group->mGroups[1].empty());
  EXPECT_EQ(group->mGroups[2], (std::vector<IControl*>{editor->GetControl(1)}));
}

TEST_F(Groups, UnknownGroupClassesBuildNothing) {
  FakeFactory factory;
  Build(std::string("<group_control class=\"ITabs\"><group>") + kTooltip +
            "</group></group_control><group_control class=\"IGroupControl\"/>",
        &factory);
  // The tooltip inside ITabs would have been logged as "control:ITooltipControl" had the pass gone
  // into that element, so its absence shows the content was skipped.
  EXPECT_EQ(factory.asked, (std::vector<std::string>{"group:ITabs", "group:IGroupControl"}));
  ASSERT_EQ(editor->NControls(), 1);  // the members of an unknown class are not built either
  // A group control without any group is valid and is built all the same.
  EXPECT_NE(dynamic_cast<IGroupControl*>(editor->GetControl(0)), nullptr);
}

// A group control from the plug-in's factory that counts its deletions.
class CountingGroup : public IGroupControl {
 public:
  CountingGroup(IPlugBase* plug, int* deleted)
      : IGroupControl(plug, &mNone, ParamBinding(plug)), mDeleted(deleted) {}
  // Counts through a pointer into the factory, so the factory has to outlive every group it has
  // made.
  ~CountingGroup() override { ++*mDeleted; }

 private:
  IRECT mNone;
  int* mDeleted;
};

class GroupFactory : public FakeFactory {
 public:
  // Shared by all groups of this factory and not reset between Builds, so the test below expects
  // running totals.
  int deleted = 0;
  // Answers every group element with a CountingGroup, whatever its class. The base call is made
  // for its record, and its null result is dropped.
  IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) override {
    FakeFactory::CreateGroupControl(element, plug, graphics);
    return new CountingGroup(plug, &deleted);
  }
};

// A group is attached after its members, so while they are being built no editor owns it yet. If
// one of them fails, the pass itself has to free the group.
TEST_F(Groups, AGroupUnderConstructionIsFreedWhenAMemberFails) {
  GroupFactory factory;
  EXPECT_EQ(ErrorText([&] {
              Build(std::string("<group_control class=\"Mine\"><group>") + kTooltip +
                        "<control class=\"ITooltipControl\" x=\"1\"/></group></group_control>",
                    &factory);
            }),
            "attribute h not found for element control");
  // Freed exactly once, and already before the editor is gone.
  EXPECT_EQ(factory.deleted, 1);
  EXPECT_EQ(editor->NControls(), 1);  // the member built before the error belongs to the editor
  editor.reset();
  // The editor had no hold on the failed group, so the count stays at 1. A 2 here would mean a
  // double deletion.
  EXPECT_EQ(factory.deleted, 1);

  // The good case with the same factory: now the group reaches the editor, which takes over its
  // deletion, and the count goes on from 1.
  Build(std::string("<group_control class=\"Mine\" hidden=\"1\"><group>") + kTooltip +
            "</group></group_control>",
        &factory);
  ASSERT_EQ(editor->NControls(), 2);
  auto* group = dynamic_cast<CountingGroup*>(editor->GetControl(1));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->NGroups(), 1);
  // Done here and not left to TearDown, because the counter lives in the local factory, which is
  // gone once the test body ends.
  editor.reset();
  EXPECT_EQ(factory.deleted, 2);  // once, by the editor
}

}  // namespace

namespace {

// A w x h RGBA PNG whose pixels are opaque white where inside(x, y) holds and clear elsewhere.
template <typename F>
void WriteShapePng(const std::string& path, int w, int h, F inside) {
  PngFixture s;
  s.width = w;
  s.height = h;
  s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte> row;
    for (int x = 0; x < w; ++x) {
      // One value for all four channels gives opaque white at 255 and fully clear black at 0.
      const png_byte v = inside(x, y) ? 255 : 0;
      row.insert(row.end(), {v, v, v, v});
    }
    s.rows.push_back(row);
  }
  // A failed ASSERT returns from this helper and marks the test as failed, but the calling test
  // runs on.
  ASSERT_TRUE(WritePng(path, s));
}

// The knob's mask turns through the whole span the description gives: at either end the bar that
// points up in the mask has left twelve o'clock, and at the middle it points there.
TEST_F(ControlsPass, TheRotatingMaskKnobTurnsThroughItsWholeSpan) {
  WriteShapePng(folder / "turn_base.png", 21, 21, [](int, int) { return true; });
  // A bar three pixels wide, from the top edge down to row 8, centred on column 10. An odd side of
  // 21 gives the image a true middle pixel at 10, 10 to turn about.
  WriteShapePng(folder / "turn_mask.png", 21, 21, [](int x, int y) { return x >= 9 && x <= 11 && y <= 8; });
  // Entirely clear, so the top layer covers nothing and the picture depends on the base and the
  // mask.
  WriteShapePng(folder / "turn_top.png", 21, 21, [](int, int) { return false; });
  Build(
      "<control class=\"IKnobRotatingMaskControl\" min_angle=\"-0.75\" max_angle=\"0.75\" x=\"0\" y=\"0\" "
      "direction=\"vertical\" gearing=\"1\"><resource fn=\"turn_base.png\"/><resource fn=\"turn_mask.png\"/>"
      "<resource fn=\"turn_top.png\"/><param_binding id=\"0\"/></control>");
  ASSERT_EQ(editor->NControls(), 1);
  editor->PrepDraw();
  editor->SetClip(IRECT(0, 0, 200, 100));
  IControl* knob = editor->GetControl(0);
  // Over the span from -135 to 135 degrees, value 0 turns the bar by -135, 0.5 by 0 and 1 by 135,
  // so just the middle value leaves it upright.
  struct Case {
    double value;
    bool twelveOClockLit;
  } cases[] = {{0.0, false}, {0.5, true}, {1.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    IRECT all(0, 0, 200, 100);
    const IColor black(255, 0, 0, 0);
    // Black ground for each value, so light left over from the upright bar can't be taken for the
    // next result.
    editor->FillIRect(&black, &all, nullptr);
    knob->SetValueFromUserInput(c.value, 0);
    knob->Draw(editor.get());
    // The point 10, 3 lies in the middle of the upright bar. The base is white all over, so what
    // lights this pixel or leaves it dark is where the mask has turned. The threshold of 128
    // leaves room for smoothed edges.
    EXPECT_EQ(editor->GetPoint(10, 3).R > 128, c.twelveOClockLit);
  }
}

}  // namespace
