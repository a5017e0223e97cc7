// The instrument's control factory: which class each description element becomes, what the
// builders read and in which order, the areas they compute, the controls they remember for the
// plug-in, the display callback they hand out and the elements they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instrument/Buttons.h"
#include "instrument/ControlFactory.h"
#include "instrument/Fader.h"
#include "instrument/FileButtons.h"
#include "instrument/Indicators.h"
#include "instrument/Keyboard.h"
#include "instrument/Knob.h"
#include "instrument/LCDText.h"
#include "instrument/LEDRadioButton.h"
#include "instrument/Menu.h"
#include "instrument/PresetButton.h"
#include "instrument/Switch.h"
#include "instrument/Wheels.h"
#include "tests/framework/loader/loader_fixture.h"
#include "tests/support/TestEngine.h"
#include "tests/support/editor_services.h"

namespace {

// The body is empty because the tests only compare this function's address with the one stored in
// a control.
void DisplayCallbackA(void*, int) {}

// Bitmaps of the tests. The editor's bitmap cache is process-wide and keyed by file name, so
// each geometry has a name of its own.
struct Png {
  const char* name;
  int w, h;
};
// Sizes are those of the whole image; a frame is the image divided by the stacks attribute of the
// resource element. Both fixtures write this list to their folder, so a new image has to be added
// here only.
const Png kPngs[] = {
    {"fac_button.png", 20, 60},  // 3 frames of 20 x 20 (stacks="3")
    {"fac_font.png", 9, 1152},   // 96 frames of 9 x 12
    {"fac_led.png", 10, 20},     // 2 frames of 10 x 10
    {"fac_ledh.png", 20, 10},    // 2 frames of 10 x 10 side by side
    {"fac_narrow.png", 4, 40},   // 2 frames of 4 x 20: nothing left to click on a switch
    {"fac_switch.png", 30, 60},  // 2 frames of 30 x 30
    {"fac_key.png", 20, 80},     // 2 frames of 20 x 40
    {"fac_knob.png", 30, 300},   // 10 frames of 30 x 30
    {"fac_handle.png", 10, 20},  // fader handle
    {"fac_once.png", 12, 12},    // loaded once, by the fader-order test only
};

// These fragments are plain char arrays, so joining two of them, or one with a literal, needs a
// std::string on one side.
const char kButton[] = "<resource fn=\"fac_button.png\" stacks=\"3\"/>";
const char kFont[] = "<resource fn=\"fac_font.png\" stacks=\"96\"/>";
const char kLed[] = "<resource fn=\"fac_led.png\" stacks=\"2\"/>";
const char kSwitchBitmap[] = "<resource fn=\"fac_switch.png\" stacks=\"2\"/>";
const char kKnob[] = "<resource fn=\"fac_knob.png\" stacks=\"10\"/>";
const char kHandle[] = "<resource fn=\"fac_handle.png\"/>";

// A keyboard of 25 keys needs 14 bitmaps. Tests pass 14 for a working keyboard and 13 to have it
// refused.
std::string KeyboardBitmaps(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<resource fn=\"fac_key.png\" stacks=\"2\"/>";
  return s;
}

// A control element of the class, with attributes and children.
std::string Control(const std::string& cls, const std::string& attributes, const std::string& children) {
  // Attributes and children are pasted in unescaped, so callers pass finished XML with its quotes.
  return "<control class=\"" + cls + "\" " + attributes + ">" + children + "</control>";
}

// Builds single elements straight through the factory, without the loader. The members' order
// matters: the controls point at the editor and the plug-in, and the editor at the plug-in, so
// each is declared after what it uses and destroyed before it.
struct Factory : ::testing::Test {
  TempFolder folder;
  RecordingPlug plug{60};
  std::unique_ptr<TestEditor> editor;
  ElementParser parse;
  int userData = 0;
  ControlFactory factory{DisplayCallbackA, &userData};
  // Owns the controls in the order they were built; some tests find a control again by its index
  // here.
  std::vector<std::unique_ptr<IControl>> built;

  Factory() {
    // The images must be on disk before a builder asks the editor for them.
    for (const Png& p : kPngs) WriteSolidPng(folder / p.name, p.w, p.h, 50, 60, 70);
    editor = std::make_unique<TestEditor>(&plug, 400, 300, folder.Path());
    // Parameter 20: a four-item menu; 21: one display text only.
    plug.GetParam(20)->InitEnum("mode", 0, 3);
    for (int i = 0; i < 4; ++i) plug.GetParam(20)->SetDisplayText(i, ("m" + std::to_string(i)).c_str());
    // The range has two values but only one gets a display text, which makes a menu with a single
    // item, used by the refusal tests.
    plug.GetParam(21)->InitEnum("single", 0, 1);
    plug.GetParam(21)->SetDisplayText(0, "only");
  }
  ~Factory() override {
    built.clear();  // the controls before the editor and the plug-in they point at
  }

  // Builds one element through the factory; the test keeps the control.
  IControl* Build(const std::string& xml) {
    // The factory returns null for a class it doesn't know and throws for an element it refuses.
    // In both cases nothing is added to the list, so indexes count only controls that were really
    // built.
    IControl* c = factory.CreateControl(parse(xml), &plug, editor.get());
    if (c) built.emplace_back(c);
    return c;
  }
  std::string Error(const std::string& xml) {
    // Turns the builder's exception into its message, so a table row can compare it as plain text.
    return ErrorText([&] { Build(xml); });
  }
};

// --- classes ---

TEST_F(Factory, EveryClassNameBuildsItsClass) {
  struct Case {
    const char* cls;
    std::string attributes;
    std::string children;
    // Tells whether the control has the expected class. As dynamic_cast also accepts derived
    // classes, some rows rule out a more special class as well.
    std::function<bool(IControl*)> isClass;
  };
  const std::string xy = "x=\"3\" y=\"4\" ";
  const std::string three = xy + "stack_off=\"1\" stack_push=\"2\" stack_on=\"3\"";
  const std::string knob = xy + "direction=\"vertical\" gearing=\"2\"";
  const std::string binding = "<param_binding id=\"5\"/>";
  // Several names share a class: VersionLabel, PresetName and PresetNumber become an LCDText like
  // the plain display, and PitchWheel becomes a ModWheel. ISwitchControl and IKnobMultiControl
  // give the instrument's own Switch and StupidKnob, not classes of those names.
  const Case cases[] = {
      {"PushButton", xy + "stack_off=\"1\" stack_push=\"2\"", kButton + binding,
       [](IControl* c) { return dynamic_cast<PushButton*>(c) != nullptr; }},
      {"ToggleButton", three, kButton + binding,
       [](IControl* c) { return dynamic_cast<ToggleButton*>(c) && !dynamic_cast<PushRadioButton*>(c); }},
      {"PushRadioButton", three, kButton + binding,
       [](IControl* c) { return dynamic_cast<PushRadioButton*>(c) != nullptr; }},
      {"LEDRadioButton", three + " num_buttons=\"3\" spacing=\"1\" direction=\"horizontal\"", kLed + binding,
       [](IControl* c) { return dynamic_cast<LEDRadioButton*>(c) != nullptr; }},
      {"PhaseIndicator", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<PhaseIndicator*>(c) != nullptr; }},
      {"Menu", xy + "w=\"10\" h=\"10\"", "<param_binding id=\"20\"/>",
       [](IControl* c) { return dynamic_cast<Menu*>(c) != nullptr; }},
      {"MidiIndicator", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<MidiIndicator*>(c) != nullptr; }},
      {"LCDText", xy + "num_chars=\"4\" spacing=\"1\" align=\"left\"", kFont + binding,
       [](IControl* c) { return dynamic_cast<LCDText*>(c) != nullptr; }},
      {"VoiceMeter", xy, kLed + binding, [](IControl* c) { return dynamic_cast<VoiceMeter*>(c) != nullptr; }},
      {"RestoreButton", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<RestoreButton*>(c) != nullptr; }},
      {"ISwitchControl", xy, kSwitchBitmap + binding,
       [](IControl* c) { return dynamic_cast<Switch*>(c) != nullptr; }},
      {"Fader", xy + "length=\"50\" direction=\"vertical\"", kHandle + binding,
       [](IControl* c) { return dynamic_cast<Fader*>(c) != nullptr; }},
      {"IKnobMultiControl", knob, kKnob + binding,
       [](IControl* c) { return dynamic_cast<StupidKnob*>(c) && !dynamic_cast<ModWheel*>(c); }},
      {"VersionLabel", xy + "num_chars=\"5\" spacing=\"0\" align=\"left\"", kFont,
       [](IControl* c) { return dynamic_cast<LCDText*>(c) != nullptr; }},
      {"PresetButton", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<PresetButton*>(c) != nullptr; }},
      {"PresetName", xy + "num_chars=\"4\" spacing=\"1\" align=\"left\"", kFont,
       [](IControl* c) { return dynamic_cast<LCDText*>(c) != nullptr; }},
      {"PresetNumber", xy + "num_chars=\"3\" spacing=\"1\" align=\"right\"", kFont,
       [](IControl* c) { return dynamic_cast<LCDText*>(c) != nullptr; }},
      {"SoloButton", three, kButton + binding,
       [](IControl* c) { return dynamic_cast<SoloButton*>(c) != nullptr; }},
      {"ExportButton", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<ExportButton*>(c) != nullptr; }},
      {"ImportButton", xy, kLed + binding,
       [](IControl* c) { return dynamic_cast<ImportButton*>(c) != nullptr; }},
      {"Keyboard", xy + "w=\"300\" h=\"40\" keys=\"25\"", KeyboardBitmaps(14) + "<param_binding id=\"49\"/>",
       [](IControl* c) { return dynamic_cast<Keyboard*>(c) != nullptr; }},
      {"ModWheel", knob, std::string(kKnob) + "<param_binding id=\"58\"/>",
       [](IControl* c) { return dynamic_cast<ModWheel*>(c) != nullptr; }},
      {"PitchWheel", knob, std::string(kKnob) + "<param_binding id=\"59\"/>",
       [](IControl* c) { return dynamic_cast<ModWheel*>(c) != nullptr; }},
  };
  // Guards against a row getting lost; a class name added to the table must raise this number too.
  ASSERT_EQ(sizeof cases / sizeof cases[0], 23u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    IControl* control = Build(Control(c.cls, c.attributes, c.children));
    // Stops the test here, as the lines below dereference the control.
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(c.isClass(control));
    EXPECT_EQ(control->mRECT.L, 3);
    // A fader's rectangle reaches half a handle (20 pixels high) above its travel.
    EXPECT_EQ(control->mRECT.T, std::string(c.cls) == "Fader" ? -6 : 4);
  }
  // Group controls are left to the framework even when their class is one the factory builds as a
  // single control.
  EXPECT_EQ(factory.CreateGroupControl(parse("<group_control class=\"Keyboard\"/>"), &plug, editor.get()),
            nullptr);
}

TEST_F(Factory, OtherClassNamesAreLeftToTheFramework) {
  // Names must match exactly: another case, a trailing space or an empty name is not recognised.
  // The result is then null and no error, so that the framework can try.
  const char* names[] = {"IBitmapControl", "IKnobLineControl", "pushbutton", "Keyboard ", "LCDTEXT", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Build(Control(name, "x=\"0\" y=\"0\"", kLed)), nullptr);
  }
  // An element with no class attribute at all is an error, unlike one with an unknown or empty
  // class.
  EXPECT_EQ(Error("<control x=\"0\" y=\"0\"/>"), "attribute class not found for element control");
}

// The callback and its user data given to the factory's constructor must reach the three kinds of
// control that display a value. The builders' results are checked on the way, including words
// written in another case.
TEST_F(Factory, SwitchesFadersAndKnobsGetTheDisplayCallback) {
  auto* sw = dynamic_cast<Switch*>(
      Build(Control("ISwitchControl", "x=\"0\" y=\"0\" vertical=\"TRUE\"", kSwitchBitmap)));
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->mDisplayCallback, &DisplayCallbackA);
  EXPECT_EQ(sw->mUserData, &userData);
  EXPECT_TRUE(sw->mVertical);
  // The frame is 30 x 30, and the clickable area ends 4 pixels short of it on the right and at the
  // bottom. A frame only 4 pixels wide therefore leaves no area, which is why such a switch is
  // refused.
  EXPECT_EQ(sw->mTargetRECT, IRECT(0, 0, 26, 26));

  auto* fader = dynamic_cast<Fader*>(
      Build(Control("Fader", "x=\"0\" y=\"0\" length=\"40\" direction=\"Vertical\"", kHandle)));
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(fader->mDisplayCallback, &DisplayCallbackA);
  EXPECT_EQ(fader->mUserData, &userData);

  auto* knob = dynamic_cast<StupidKnob*>(
      Build(Control("IKnobMultiControl", "x=\"0\" y=\"0\" direction=\"horizontal\" gearing=\"1.5\"", kKnob)));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->mDisplayCallback, &DisplayCallbackA);
  EXPECT_EQ(knob->mUserData, &userData);
  // Gearing is read as a fraction; reading it as an integer would give 1.
  EXPECT_EQ(knob->mGearing, 1.5);
  EXPECT_EQ(knob->mDirection, kHorizontal);

  // The same classes built by the builders alone carry no callback.
  std::unique_ptr<IControl> plain(ControlFactory::SwitchXML(
      parse(Control("ISwitchControl", "x=\"0\" y=\"0\"", kSwitchBitmap)), &plug, editor.get()));
  // This shows that the factory adds the callback after the static builder has returned, so code
  // that calls a builder directly must set it on its own.
  EXPECT_EQ(dynamic_cast<Switch*>(plain.get())->mUserData, nullptr);
}

TEST_F(Factory, TheVersionLabelShowsItsVersionForGood) {
  auto* label = dynamic_cast<LCDText*>(
      Build(Control("VersionLabel", "x=\"0\" y=\"0\" num_chars=\"8\" spacing=\"1\" align=\"Left\"", kFont)));
  ASSERT_NE(label, nullptr);
  // The element carries no text of its own; the builder supplies it. Comparing as C strings stops
  // at the first NUL and so leaves out the filling up to 8 cells.
  EXPECT_STREQ(label->GetShownText().c_str(), "2.3.1");
  EXPECT_EQ(label->GetPersistentText(), label->GetShownText());
  // A revert puts the persistent text back. The label survives it only because the version was set
  // as persistent.
  label->RevertText();
  EXPECT_STREQ(label->GetShownText().c_str(), "2.3.1");
}

// The factory keeps a plain pointer for each of seven kinds of control so that the plug-in can
// reach them after the build. A later element of the same kind replaces the earlier one, and the
// pointer is null until the first is built.
TEST_F(Factory, TheLastElementOfARememberedKindIsRemembered) {
  const std::string line = "x=\"0\" y=\"0\" num_chars=\"4\" spacing=\"1\" align=\"left\"";
  const std::string knob = "x=\"0\" y=\"0\" direction=\"vertical\" gearing=\"1\"";
  const std::string keys = "x=\"0\" y=\"0\" w=\"300\" h=\"40\" keys=\"25\"";
  EXPECT_EQ(factory.GetPresetNameLCD(), nullptr);
  EXPECT_EQ(factory.GetPresetNumberLCD(), nullptr);
  EXPECT_EQ(factory.GetExportButton(), nullptr);
  EXPECT_EQ(factory.GetImportButton(), nullptr);
  EXPECT_EQ(factory.GetKeyboard(), nullptr);
  EXPECT_EQ(factory.GetModWheel(), nullptr);
  EXPECT_EQ(factory.GetPitchWheel(), nullptr);
  struct Case {
    const char* cls;
    std::string attributes, children;
    // The getters return different classes, so each is wrapped in a function that returns the
    // common base for comparison.
    std::function<IControl*()> remembered;
  };
  const Case cases[] = {
      {"PresetName", line, kFont, [&] { return factory.GetPresetNameLCD(); }},
      {"PresetNumber", line, kFont, [&] { return factory.GetPresetNumberLCD(); }},
      {"ExportButton", "x=\"0\" y=\"0\"", kLed, [&] { return factory.GetExportButton(); }},
      {"ImportButton", "x=\"0\" y=\"0\"", kLed, [&] { return factory.GetImportButton(); }},
      {"Keyboard", keys, KeyboardBitmaps(14), [&] { return factory.GetKeyboard(); }},
      {"ModWheel", knob, kKnob, [&] { return factory.GetModWheel(); }},
      {"PitchWheel", knob, kKnob, [&] { return factory.GetPitchWheel(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    IControl* first = Build(Control(c.cls, c.attributes, c.children));
    EXPECT_EQ(c.remembered(), first);
    IControl* second = Build(Control(c.cls, c.attributes, c.children));
    // Both controls are still owned by the test, so their addresses must differ. Otherwise the
    // next check couldn't tell a replaced pointer from an old one.
    ASSERT_NE(second, first);
    EXPECT_EQ(c.remembered(), second);
  }
  // Nothing else is remembered in their place.
  EXPECT_NE(static_cast<IControl*>(factory.GetModWheel()), static_cast<IControl*>(factory.GetPitchWheel()));
  // These two have the same class as the remembered displays, so the factory has to decide by the
  // element's class name and not by the type it built.
  Build(Control("LCDText", line, kFont));
  Build(Control("VersionLabel", line, kFont));
  // Each row above built two controls, so index 1 is the second PresetName and index 3 the second
  // PresetNumber.
  EXPECT_EQ(factory.GetPresetNameLCD(), built[1].get());
  EXPECT_EQ(factory.GetPresetNumberLCD(), built[3].get());
}

// --- what the builders read ---

TEST_F(Factory, ElementsWithoutABindingGetOneUnboundState) {
  const std::string xy = "x=\"0\" y=\"0\" ";
  const std::string three = xy + "stack_off=\"1\" stack_push=\"2\" stack_on=\"3\"";
  const std::string knob = xy + "direction=\"vertical\" gearing=\"1\"";
  struct Case {
    const char* cls;
    std::string attributes, children;
  };
  // Menu has no row here because it takes its items from a parameter and is refused without one.
  const Case cases[] = {
      {"PushButton", xy + "stack_off=\"1\" stack_push=\"2\"", kButton},
      {"ToggleButton", three, kButton},
      {"PushRadioButton", three, kButton},
      {"SoloButton", three, kButton},
      {"LEDRadioButton", three + " num_buttons=\"2\" spacing=\"0\" direction=\"vertical\"", kLed},
      {"PhaseIndicator", xy, kLed},
      {"MidiIndicator", xy, kLed},
      {"VoiceMeter", xy, kLed},
      {"LCDText", xy + "num_chars=\"2\" spacing=\"0\" align=\"left\"", kFont},
      {"RestoreButton", xy, kLed},
      {"ExportButton", xy, kLed},
      {"ImportButton", xy, kLed},
      {"PresetButton", xy, kLed},
      {"ISwitchControl", xy, kSwitchBitmap},
      {"Fader", xy + "length=\"10\" direction=\"horizontal\"", kHandle},
      {"IKnobMultiControl", knob, kKnob},
      {"ModWheel", knob, kKnob},
      {"Keyboard", xy + "w=\"300\" h=\"40\" keys=\"25\"", KeyboardBitmaps(14)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    IControl* control = Build(Control(c.cls, c.attributes, c.children));
    ASSERT_NE(control, nullptr);
    // Must hold before state 0 is read in the next line.
    ASSERT_EQ(control->mBinding.NStates(), 1);
    EXPECT_EQ(control->mBinding.GetParamIdx(0), -1);
    // An unbound control takes the mouse without sending anything.
    IMouseMod left(true);
    // The mouse calls go directly to the control, so the editor's search for the control under the
    // mouse plays no part.
    control->OnMouseDown(1, 1, &left);
    control->OnMouseUp(1, 1);
  }
  // Checked once after the whole table: index -1 must never reach the plug-in as a parameter
  // change.
  EXPECT_TRUE(plug.fromGUI.empty());
}

// A toggle button keeps every binding child as a state, in document order. A preset button uses
// only the first, so here 60 is kept and 9 is ignored.
TEST_F(Factory, BindingsAndIndexesComeFromTheParamBindingChildren) {
  auto* toggle =
      Build(Control("ToggleButton", "x=\"0\" y=\"0\" stack_off=\"1\" stack_push=\"2\" stack_on=\"3\"",
                    std::string(kButton) + "<param_binding id=\"7\"/><param_binding id=\"9\"/>"));
  ASSERT_EQ(toggle->mBinding.NStates(), 2);
  EXPECT_EQ(toggle->mBinding.GetParamIdx(0), 7);
  EXPECT_EQ(toggle->mBinding.GetParamIdx(1), 9);
  auto* preset = Build(Control("PresetButton", "x=\"0\" y=\"0\"",
                               std::string(kLed) + "<param_binding id=\"60\"/><param_binding id=\"9\"/>"));
  ASSERT_EQ(preset->mBinding.NStates(), 1);
  EXPECT_EQ(preset->mBinding.GetParamIdx(0), 60);
}

// The width is num_chars x (spacing + frame width + 1) and the height is one frame, 1152 / 96 =
// 12. Three characters without spacing give 3 x (0 + 9 + 1) = 30, so the area runs from 10 to 40;
// one with spacing 4 gives 14 and ends at 24.
TEST_F(Factory, DisplayAreaIsItsCellsWideAndOneFrameHigh) {
  struct Case {
    int chars, spacing;
    IRECT area;
  };
  const Case cases[] = {
      {8, 1, IRECT(10, 20, 98, 32)},  // 8 x (1 + 9 + 1)
      {3, 0, IRECT(10, 20, 40, 32)},
      {1, 4, IRECT(10, 20, 24, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    IControl* control = Build(Control("LCDText",
                                      "x=\"10\" y=\"20\" num_chars=\"" + std::to_string(c.chars) +
                                          "\" spacing=\"" + std::to_string(c.spacing) + "\" align=\"left\"",
                                      kFont));
    EXPECT_EQ(control->mRECT, c.area);
  }
}

// The words are accepted in any case. Anything else, the empty word included, is refused instead
// of falling back to a default.
TEST_F(Factory, DisplayAlignmentWords) {
  struct Case {
    const char* word;
    int align;  // -1: refused
  };
  const Case cases[] = {{"Left", IText::kAlignNear},
                        {"center", IText::kAlignCenter},
                        {"CENTER", IText::kAlignCenter},
                        {"right", IText::kAlignFar},
                        {"middle", -1},
                        {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string xml =
        Control("LCDText",
                std::string("x=\"0\" y=\"0\" num_chars=\"4\" spacing=\"1\" align=\"") + c.word + "\"", kFont);
    if (c.align < 0) {
      // The message quotes the refused value and not the attribute's name, so for the empty word
      // nothing stands between the surrounding blanks.
      EXPECT_EQ(Error(xml), std::string("attribute ") + c.word + "  invalid for element control");
    } else {
      auto* line = dynamic_cast<LCDText*>(Build(xml));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Align(), c.align);
    }
  }
  // Leaving the attribute out gives a different message from leaving it empty.
  EXPECT_EQ(Error(Control("LCDText", "x=\"0\" y=\"0\" num_chars=\"4\" spacing=\"1\"", kFont)),
            "attribute align not found for element control");
}

TEST_F(Factory, LedRowAreaFollowsItsDirection) {
  struct Case {
    const char* direction;
    const char* bitmap;
    IRECT area;
  };
  // Four frames of 10 with three gaps of 2 make 4 x 10 + 3 x 2 = 46 across; the vertical row comes
  // out one pixel longer. The last row's frames lie side by side in an image 20 wide, so its equal
  // area proves that the frame's width counts and not the image's.
  const Case cases[] = {
      {"horizontal", "<resource fn=\"fac_led.png\" stacks=\"2\"/>", IRECT(5, 6, 51, 16)},  // 46 x 10
      {"vertical", "<resource fn=\"fac_led.png\" stacks=\"2\"/>", IRECT(5, 6, 15, 53)},    // 10 x 47
      {"Horizontal", "<resource fn=\"fac_ledh.png\" stacks=\"2\" stack_direction=\"horizontal\"/>",
       IRECT(5, 6, 51, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    IControl* row =
        Build(Control("LEDRadioButton",
                      std::string("x=\"5\" y=\"6\" num_buttons=\"4\" spacing=\"2\" direction=\"") +
                          c.direction + "\" stack_off=\"1\" stack_push=\"2\" stack_on=\"2\"",
                      c.bitmap));
    EXPECT_EQ(row->mRECT, c.area);
  }
}

TEST_F(Factory, WordsAreTrueOnlyWhenTheyReadTrue) {
  struct Case {
    const char* attributes;
    bool discrete, autoReturn;
  };
  // Only the word "true", in any case, switches an option on; "yes", "1" and an absent attribute
  // all mean off. The third row sets just one of the two options, so mixing them up would fail.
  const Case cases[] = {
      {"", false, false},
      {"autoReturn=\"TRUE\"", false, true},
      {"autoReturn=\"yes\" discrete=\"True\"", true, false},
      {"autoReturn=\"1\" discrete=\"false\"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto* wheel = dynamic_cast<ModWheel*>(Build(
        Control("ModWheel",
                std::string("x=\"0\" y=\"0\" direction=\"vertical\" gearing=\"1\" ") + c.attributes, kKnob)));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->mDiscrete, c.discrete);
    EXPECT_EQ(wheel->mAutoReturn, c.autoReturn);
  }
}

// --- refusals and reading orders ---

TEST_F(Factory, FaultyElementsReportWhatTheBuilderReadFirst) {
  struct Case {
    const char* name;
    std::string xml;
    std::string error;
  };
  // A binding without its id, put into an element with another error to see which of the two is
  // met first.
  const std::string badBinding = "<param_binding/>";
  // The order differs between builders. A toggle button reads its binding before its stack
  // numbers, so the bad binding is reported, while a LED row reads its direction first and reports
  // the word "up". A push button loads its bitmap before it reads any number.
  const Case cases[] = {
      {"button without x", Control("PushButton", "y=\"0\" stack_off=\"1\"", kButton),
       "attribute x not found for element control"},
      {"button without bitmap", Control("PushButton", "stack_off=\"1\"", ""),
       "attribute resource not found for element control"},
      {"bitmap before numbers", Control("PushButton", "", "<resource stacks=\"3\"/>"),
       "attribute fn not found for element resource"},
      {"binding before stacks", Control("ToggleButton", "x=\"0\" y=\"0\"", kButton + badBinding),
       "attribute id not found for element param_binding"},
      {"toggle without stack_on",
       Control("ToggleButton", "x=\"0\" y=\"0\" stack_off=\"1\" stack_push=\"2\"", kButton),
       "attribute stack_on not found for element control"},
      {"led row reads num_buttons before x", Control("LEDRadioButton", "spacing=\"1\"", kLed),
       "attribute num_buttons not found for element control"},
      {"led row direction before binding",
       Control("LEDRadioButton", "num_buttons=\"2\" spacing=\"1\" x=\"0\" y=\"0\" direction=\"up\"",
               kLed + badBinding),
       "attribute up  invalid for element control"},
      {"menu rectangle", Control("Menu", "x=\"0\" y=\"0\" w=\"5\"", ""),
       "attribute h not found for element control"},
      {"display reads num_chars first", Control("LCDText", "x=\"0\"", kFont),
       "attribute num_chars not found for element control"},
      {"knob without direction", Control("IKnobMultiControl", "x=\"0\" y=\"0\" gearing=\"1\"", kKnob),
       "attribute direction not found for element control"},
      {"knob without gearing", Control("IKnobMultiControl", "x=\"0\" y=\"0\" direction=\"vertical\"", kKnob),
       "attribute gearing not found for element control"},
      {"wheel without gearing", Control("PitchWheel", "x=\"0\" y=\"0\" direction=\"vertical\"", kKnob),
       "attribute gearing not found for element control"},
      {"keyboard reads its bitmaps first", Control("Keyboard", "", KeyboardBitmaps(14)),
       "attribute h not found for element control"},
      {"keyboard without keys",
       Control("Keyboard", "x=\"0\" y=\"0\" w=\"300\" h=\"40\"", KeyboardBitmaps(14)),
       "attribute keys not found for element control"},
      {"keyboard short of bitmaps",
       Control("Keyboard", "x=\"0\" y=\"0\" w=\"300\" h=\"40\" keys=\"25\"", KeyboardBitmaps(13)),
       "attribute resource not found for element control"},
      {"file button without y", Control("ImportButton", "x=\"0\"", kLed),
       "attribute y not found for element control"},
      {"missing image", Control("MidiIndicator", "x=\"0\" y=\"0\"", "<resource fn=\"fac_none.png\"/>"),
       "There was an error loading a resource, please re-install this software"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Error(c.xml), c.error);
  }
}

TEST_F(Factory, AFaderWithoutLengthFailsAfterItsBitmapAndBinding) {
  // The count is taken before the build so that only the load made by this element is measured.
  const int loads = editor->osLoads;
  EXPECT_EQ(Error(Control("Fader", "x=\"0\" y=\"0\" direction=\"vertical\"",
                          "<resource fn=\"fac_once.png\"/><param_binding id=\"3\"/>")),
            "attribute length not found for element control");
  // The bitmap was loaded although the element was refused later. This counts only because no
  // other test uses the image; one already in the process-wide cache wouldn't be loaded again.
  EXPECT_EQ(editor->osLoads, loads + 1);
  // The binding is read before the numbers: its own fault is the one reported.
  EXPECT_EQ(Error(Control("Fader", "direction=\"vertical\"", std::string(kHandle) + "<param_binding/>")),
            "attribute id not found for element param_binding");
}

// These elements are complete, but the control would be unusable. The message quotes the offending
// value: the number itself, the image's file name for the switch, or the parameter index for the
// menu, and it names the element that value came from.
TEST_F(Factory, ControlsThatCannotWorkAreRefused) {
  struct Case {
    const char* name;
    std::string xml;
    std::string error;
  };
  // The three stack numbers are valid, so the LED rows below are refused for their button count
  // alone.
  const std::string three = "stack_off=\"1\" stack_push=\"2\" stack_on=\"3\"";
  const Case cases[] = {
      {"led row of one",
       Control("LEDRadioButton",
               "x=\"0\" y=\"0\" num_buttons=\"1\" spacing=\"0\" direction=\"vertical\" " + three, kLed),
       "attribute 1  invalid for element control"},
      {"led row of none",
       Control("LEDRadioButton",
               "x=\"0\" y=\"0\" num_buttons=\"0\" spacing=\"0\" direction=\"vertical\" " + three, kLed),
       "attribute 0  invalid for element control"},
      {"fader without travel",
       Control("Fader", "x=\"0\" y=\"0\" length=\"0\" direction=\"vertical\"", kHandle),
       "attribute 0  invalid for element control"},
      {"fader of negative travel",
       Control("Fader", "x=\"0\" y=\"0\" length=\"-5\" direction=\"vertical\"", kHandle),
       "attribute -5  invalid for element control"},
      {"switch too narrow to click",
       Control("ISwitchControl", "x=\"0\" y=\"0\"", "<resource fn=\"fac_narrow.png\" stacks=\"2\"/>"),
       "attribute fac_narrow.png  invalid for element resource"},
      {"menu of one item", Control("Menu", "x=\"0\" y=\"0\" w=\"9\" h=\"9\"", "<param_binding id=\"21\"/>"),
       "attribute 21  invalid for element param_binding"},
      {"menu without parameter", Control("Menu", "x=\"0\" y=\"0\" w=\"9\" h=\"9\"", ""),
       "attribute param_binding not found for element control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Error(c.xml), c.error);
  }
  // The smallest that work.
  EXPECT_NE(
      Build(Control("LEDRadioButton",
                    "x=\"0\" y=\"0\" num_buttons=\"2\" spacing=\"0\" direction=\"vertical\" " + three, kLed)),
      nullptr);
  // A travel of one pixel is the shortest accepted; 0 and negative lengths were refused above.
  EXPECT_NE(Build(Control("Fader", "x=\"0\" y=\"0\" length=\"1\" direction=\"vertical\"", kHandle)), nullptr);
  auto* menu = dynamic_cast<Menu*>(
      Build(Control("Menu", "x=\"0\" y=\"0\" w=\"9\" h=\"9\"", "<param_binding id=\"20\"/>")));
  ASSERT_NE(menu, nullptr);
  // The menu takes its items from the display texts of its parameter, in the order of their
  // values.
  EXPECT_EQ(menu->Items(), (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
}

// --- in the loader's controls pass ---

struct FactoryInPass : DescriptionFixture {
  void SetUp() override {
    // The names and sizes match those of the other fixture, but the colours differ. As the bitmap
    // cache is shared by name, either version may be the one in memory, so these tests must not
    // check pixels.
    for (const Png& p : kPngs) WriteSolidPng(folder / p.name, p.w, p.h, 1, 2, 3);
    // The background that the root element's resource names in both descriptions below.
    WriteSolidPng(folder / "fac_bg.png", 8, 8, 0, 0, 0);
  }
};

// For each element the loader asks the factory first and builds the framework's class only when it
// gets null. The controls reach the editor in the description's order, whoever built them.
TEST_F(FactoryInPass, TheFactoryGoesFirstAndTheFrameworkBuildsTheRest) {
  std::unique_ptr<IPlugXML> xml = Load(
      "<thrummel w=\"400\" h=\"300\"><resource fn=\"fac_bg.png\"/>"
      "<parameter id=\"0\" name=\"a\" type=\"double\" max=\"1\" step=\"0.01\"/>"
      "<controls>" +
      Control("PresetName", "x=\"0\" y=\"0\" num_chars=\"4\" spacing=\"1\" align=\"left\"", kFont) +
      Control("IBitmapControl", "x=\"1\" y=\"2\"", kLed) +
      Control("ISwitchControl", "x=\"3\" y=\"4\"", kSwitchBitmap) +
      Control("PresetName", "x=\"5\" y=\"6\" num_chars=\"4\" spacing=\"1\" align=\"left\"", kFont) +
      "</controls></thrummel>");
  // The plug-in gets as many parameters as the description declares, before they are initialised
  // from it.
  BarePlug plug(xml->NParams());
  {
    // The inner block destroys the factory and the editor with its controls before the plug-in
    // they refer to.
    TestEditor editor(&plug, 400, 300, folder.Path());
    int data = 0;
    ControlFactory factory(DisplayCallbackA, &data);
    xml->InitialiseParameters(&plug);
    xml->InitialiseControls(&plug, &editor, &factory);
    // One control for each of the four elements; the background isn't counted.
    ASSERT_EQ(editor.NControls(), 4);
    EXPECT_NE(dynamic_cast<LCDText*>(editor.GetControl(0)), nullptr);
    IControl* framework = editor.GetControl(1);
    EXPECT_NE(dynamic_cast<IBitmapControl*>(framework), nullptr);
    // The origin 1, 2 plus one 10 x 10 frame of the LED image.
    EXPECT_EQ(dynamic_cast<IBitmapControl*>(framework)->mRECT, IRECT(1, 2, 11, 12));
    // The framework's switch of that name is never built from the description.
    EXPECT_NE(dynamic_cast<Switch*>(editor.GetControl(2)), nullptr);
    // The instrument's Switch doesn't derive from the framework's class, so this check really
    // tells the two apart.
    EXPECT_EQ(dynamic_cast<ISwitchControl*>(editor.GetControl(2)), nullptr);
    // The description has two PresetName elements, and the later one, at index 3, is remembered.
    EXPECT_EQ(factory.GetPresetNameLCD(), editor.GetControl(3));
  }
}

// Follows the whole path: the loader builds the buttons, the factory remembers the last of each
// kind, the plug-in's step gives those an engine, and clicks through the editor then export and
// import a patch.
TEST_F(FactoryInPass, TheRememberedFileButtonsReachTheEngineThePlugInLinksThem) {
  std::unique_ptr<IPlugXML> xml = Load(
      "<thrummel w=\"400\" h=\"300\"><resource fn=\"fac_bg.png\"/>"
      "<parameter id=\"0\" name=\"import\" type=\"bool\"/>"
      "<parameter id=\"1\" name=\"export\" type=\"bool\"/>"
      "<controls>" +
      Control("ImportButton", "x=\"0\" y=\"0\"", std::string(kLed) + "<param_binding id=\"0\"/>") +
      Control("ImportButton", "x=\"20\" y=\"0\"", std::string(kLed) + "<param_binding id=\"0\"/>") +
      Control("ExportButton", "x=\"40\" y=\"0\"", std::string(kLed) + "<param_binding id=\"1\"/>") +
      "</controls></thrummel>");
  // Declared before the plug-in, so the engine outlives the buttons that point at it.
  TestEngine engine;
  BarePlug plug(xml->NParams());
  auto* editor = new ServicesEditor(&plug, 400, 300);  // owned by the plug-in once attached
  // The builders load their images from this folder, so it has to be set before the controls are
  // initialised.
  editor->mFolder = folder.Path();
  ControlFactory factory(DisplayCallbackA, nullptr);
  xml->InitialiseParameters(&plug);
  xml->InitialiseControls(&plug, editor, &factory);
  // What the plug-in does with the remembered buttons: it hands them its engine.
  ASSERT_NE(factory.GetImportButton(), nullptr);
  // Asserted before the pointers are used; a null here means that the description had no such
  // element.
  ASSERT_NE(factory.GetExportButton(), nullptr);
  EXPECT_EQ(factory.GetImportButton(), editor->GetControl(1));
  factory.GetImportButton()->SetEngine(&engine);
  factory.GetExportButton()->SetEngine(&engine);
  plug.AttachGraphics(editor);

  IMouseMod left(true);
  const std::string patch = folder / "wired.mid";
  // The answers for the menu and the save panel are queued before the click, because the button
  // asks for them while it handles the mouse.
  editor->menu.answers.push_back(2);
  editor->saveAnswers.push_back(patch);
  // The point 45, 5 lies in the export button, which covers 40 to 50 across. The import buttons
  // start at 0 and 20.
  editor->OnMouseDown(45, 5, &left);
  editor->OnMouseUp(45, 5);
  EXPECT_EQ(engine.exports, (std::vector<bool>{true}));
  // The size shows that the export really wrote to the path the save panel returned. The same file
  // is then used for the import.
  EXPECT_EQ(std::filesystem::file_size(patch), 104u);

  // The first import button was not remembered: its panel opens, nothing is imported.
  editor->openAnswers.push_back(patch);
  editor->OnMouseDown(5, 5, &left);
  editor->OnMouseUp(5, 5);
  // Without an engine the chosen file is dropped, so no status is recorded.
  EXPECT_TRUE(engine.importStatus.empty());
  // The first panel used up its answer, so the path is queued again for the second button.
  editor->openAnswers.push_back(patch);
  editor->OnMouseDown(25, 5, &left);
  editor->OnMouseUp(25, 5);
  EXPECT_EQ(engine.importStatus, (std::vector<std::string>{"Import ok"}));
  // Both import buttons opened a panel, so the absent status of the first came from its lack of an
  // engine and not from a click that missed.
  EXPECT_EQ(editor->openPanels.size(), 2u);
}

}  // namespace
