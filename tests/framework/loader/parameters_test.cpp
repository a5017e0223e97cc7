// Loading a description file: window size, background, the parameter elements, and every
// IParam initialised from its element.
#include <filesystem>

#include "tests/framework/loader/loader_fixture.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugResources.h"

namespace {

// Checks what a description object holds after its XML is loaded and what it passes on to a
// plug-in's parameters. Typically the text goes to a numbered file in a fresh folder, an IPlugXML
// is built from that file, and the result is read back. Control has two stages: construction finds
// the size, the background and the parameter elements, then InitialiseParameters sets up the
// plug-in's IParam objects, placing them by id. Input that cannot be parsed gives an empty
// description, whereas parsed input with wrong content throws, and ErrorText turns that exception
// into comparable text. The last test reaches a description through IPlugResources instead.
const char* const kHead = "<thrummel w=\"640\" h=\"480\"><resource fn=\"ab\"/>";

struct Loading : DescriptionFixture {};

// None of these inputs throws, not even a null path. This sets them apart from a well-formed root
// that lacks its background, which is refused with an exception.
TEST_F(Loading, FilesThatCannotBeReadGiveAnEmptyDescription) {
  const std::string missing = folder / "no-such-file.xml";
  struct Case {
    const char* what;
    // Load numbers its files, so the three cases that go through it do not overwrite one another.
    std::unique_ptr<IPlugXML> xml;
  } cases[] = {
      {"missing file", std::make_unique<IPlugXML>(missing.c_str())},
      {"null path", std::make_unique<IPlugXML>(nullptr)},
      {"a folder", std::make_unique<IPlugXML>(folder.Path().c_str())},
      {"empty file", Load("")},
      {"not well-formed", Load("<thrummel w=\"10\" h=\"10\"><resource fn=\"a.png\"/><parameter id=\"0\"")},
      {"two roots unclosed", Load("<a w=\"1\"></b>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.xml->Width(), 0);
    EXPECT_EQ(c.xml->Height(), 0);
    EXPECT_EQ(c.xml->NParams(), 0);
    // The name is an empty string and not null, so a caller can read it without a null check even
    // when nothing was loaded.
    EXPECT_STREQ(c.xml->BackgroundFileName(), "");
    EXPECT_EQ(c.xml->BackgroundID(), 0);
    EXPECT_EQ(c.xml->Root(), nullptr);
    BarePlug plug(0);
    c.xml->InitialiseParameters(&plug);  // nothing to do, no error
  }
}

// Parameter elements are collected in document order, a parent before its children. The ids run 2,
// 0, 1, 3 while the names come out as first, nested, inner, last, so neither id nor depth changes
// the order. The root's own name plays no part.
TEST_F(Loading, SizeBackgroundAndParametersAtAnyDepth) {
  auto xml = Load(
      "<?xml version=\"1.0\"?><!-- editor -->"
      "<anything w=\"1067\" h=\"600\">"
      "<resource fn=\"background.png\"/><resource fn=\"second.png\"/>"
      "<parameter id=\"2\" name=\"first\"/>"
      "<section><parameter id=\"0\" name=\"nested\"><parameter id=\"1\" "
      "name=\"inner\"/></parameter></section>"
      "<controls><parameter id=\"3\" name=\"last\"/></controls>"
      "</anything>");
  EXPECT_EQ(xml->Width(), 1067);
  EXPECT_EQ(xml->Height(), 600);
  // Of several resource children of the root, the first one is the background.
  EXPECT_STREQ(xml->BackgroundFileName(), "background.png");
  // The ID is the hash of the file name, the same number IPlugXML::BitmapID gives for
  // "background.png".
  EXPECT_EQ(xml->BackgroundID(), 845276407);
  // A wrong count has to end the test here, because the loop indexes four elements.
  ASSERT_EQ(xml->NParams(), 4);
  const char* names[] = {"first", "nested", "inner", "last"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(xml->ParameterElements()[static_cast<size_t>(i)].Attribute("name"), names[i]);
  }
  // The copies keep their children.
  EXPECT_NE(xml->ParameterElements()[1].FirstChildElement("parameter"), nullptr);
}

// The background must be a direct child of the root: a resource nested under controls does not
// count. A missing child element is reported with the same "attribute ... not found" wording as a
// missing attribute, and the message carries the root's actual name.
TEST_F(Loading, ARootWithoutItsBackgroundIsRefused) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"<thrummel w=\"1\" h=\"1\"/>", "attribute resource not found for element thrummel"},
      {"<editor w=\"1\" h=\"1\"><controls><resource fn=\"deep.png\"/></controls></editor>",
       "attribute resource not found for element editor"},
      {"<thrummel w=\"1\" h=\"1\"><resource stacks=\"1\"/></thrummel>",
       "attribute fn not found for element resource"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Load alone raises the error, so a bad root is refused during construction, before any
    // plug-in is involved.
    EXPECT_EQ(ErrorText([&] { Load(c.text); }), c.error);
  }
}

// Runs both stages in one call. The description object is destroyed when Initialise returns, so
// the tests read what the parameters themselves hold.
struct Parameters : DescriptionFixture {
  // Loads a description with the given parameter elements and initialises a plug-in of as many
  // parameters from it.
  std::unique_ptr<BarePlug> Initialise(const std::string& params) {
    // kHead leaves the root element open, so the closing tag has to be added after the parameters.
    auto xml = Load(std::string(kHead) + params + "</thrummel>");
    // With as many parameters as elements, the valid ids are 0 to NParams() - 1. A single element
    // can therefore only have id 0.
    auto plug = std::make_unique<BarePlug>(xml->NParams());
    xml->InitialiseParameters(plug.get());
    return plug;
  }
};

// The type decides which attributes count. A bool turns def 5 into 1 and has the range 0 to 1; an
// enum ignores min="1" and starts at 0. The flags keep their defaults unless the matching word
// appears: automate="no" still leaves automation on, and meta="yes" still leaves meta off.
// units_ascii replaces units and keeps the low 8 bits of its number: 321 - 256 = 65, which is "A".
TEST_F(Parameters, EachTypeFromItsAttributes) {
  struct Case {
    const char* element;
    IParam::EParamType type;
    double def, min, max, step;
    bool automatable, meta;
    const char* label;
    const char* shortName;
    EParamLaw law;
  } cases[] = {
      {"<parameter name=\"Sync\" type=\"bool\" def=\"5\"/>", IParam::kTypeBool, 1, 0, 1, 1, true, false, "",
       "", kParamLawDefault},
      {"<parameter name=\"Off\" type=\"BOOL\"/>", IParam::kTypeBool, 0, 0, 1, 1, true, false, "", "",
       kParamLawDefault},
      {"<parameter name=\"Wave\" type=\"enum\" def=\"2\" max=\"3\" min=\"1\" automate=\"FALSE\"/>",
       IParam::kTypeEnum, 2, 0, 3, 1, false, false, "", "", kParamLawDefault},
      {"<parameter name=\"Semi\" type=\"Int\" def=\"-3\" min=\"-12\" max=\"12\" units=\"st\" "
       "name_short=\"Semi\" automate=\"no\" meta=\"yes\"/>",
       IParam::kTypeInt, -3, -12, 12, 1, true, false, "st", "Semi", kParamLawDefault},
      {"<parameter name=\"Cut\" type=\"double\" def=\"0.5\" min=\"0.25\" max=\"8.5\" step=\"0.25\" "
       "meta=\"TRUE\" law=\"Log10\"/>",
       IParam::kTypeDouble, 0.5, 0.25, 8.5, 0.25, true, true, "", "", kParamLawLog10},
      {"<parameter name=\"Tune\" type=\"double\" max=\"1\" step=\"0.5\" units=\"x\" units_ascii=\"176\" "
       "law=\"sideways\"/>",
       IParam::kTypeDouble, 0, 0, 1, 0.5, true, false, "\xb0", "", kParamLawDefault},
      {"<parameter name=\"Gain\" type=\"double\" max=\"1\" step=\"0.5\" units_ascii=\"321\" law=\"DB\"/>",
       IParam::kTypeDouble, 0, 0, 1, 0.5, true, false, "A", "", kParamLawDB},  // low 8 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    auto plug = Initialise(c.element);
    const IParam* p = plug->GetParam(0);
    EXPECT_EQ(p->Type(), c.type);
    EXPECT_EQ(p->GetDefault(), c.def);
    // Initialising also sets the current value to the default, so both are compared with the same
    // number.
    EXPECT_EQ(p->Value(), c.def);
    EXPECT_EQ(p->GetMin(), c.min);
    EXPECT_EQ(p->GetMax(), c.max);
    EXPECT_EQ(p->GetStep(), c.step);
    EXPECT_EQ(p->GetCanAutomate(), c.automatable);
    EXPECT_EQ(p->IsMeta(), c.meta);
    EXPECT_STREQ(p->GetLabelForHost(), c.label);
    EXPECT_STREQ(p->GetShortName(), c.shortName);
    EXPECT_EQ(p->GetLaw(), c.law);
  }
}

// Words and laws are paired by position, so an entry added to one array needs its partner at the
// same index in the other. The last two show that case is ignored and that an unknown word gives
// the default law instead of an error.
TEST_F(Parameters, LawWords) {
  const char* words[] = {"linear",   "log",    "log2",   "log10", "exp",      "power2", "power10",
                         "discrete", "custom", "square", "db",    "standard", "LINEAR", "rounded"};
  const EParamLaw laws[] = {kParamLawLinear, kParamLawLog,    kParamLawLog2,    kParamLawLog10,
                            kParamLawExp,    kParamLawPower2, kParamLawPower10, kParamLawDiscrete,
                            kParamLawCustom, kParamLawSquare, kParamLawDB,      kParamLawStandard,
                            kParamLawLinear, kParamLawDefault};
  for (size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(words[i]);
    auto plug = Initialise(
        std::string("<parameter name=\"n\" type=\"double\" min=\"1\" max=\"10\" step=\"1\" law=\"") +
        words[i] + "\"/>");
    EXPECT_EQ(plug->GetParam(0)->GetLaw(), laws[i]);
  }
}

// The id, not the position in the file, selects the parameter. The elements appear in the order 2,
// 0, 1 and still fill slots 0 to 2, each exactly once.
TEST_F(Parameters, IdsPlaceEachElement) {
  auto plug = Initialise(
      "<parameter id=\"2\" name=\"two\" type=\"int\" max=\"2\"/>"
      "<parameter name=\"zero\" type=\"bool\"/>"  // no id: 0
      "<parameter id=\"1\" name=\"one\" type=\"enum\" max=\"1\"/>");
  EXPECT_STREQ(plug->GetParam(0)->GetNameForHost(), "zero");
  EXPECT_STREQ(plug->GetParam(1)->GetNameForHost(), "one");
  EXPECT_STREQ(plug->GetParam(2)->GetNameForHost(), "two");
}

// Texts that are too long are shortened without an error; the units go through the same load, but
// their stored text is not compared.
TEST_F(Parameters, LongTextsAreCut) {
  auto plug = Initialise(
      "<parameter name=\"A name of far more than thirty-two characters\" name_short=\"Shortened\" "
      "units=\"units of more than thirty-two characters\" type=\"bool\"/>");
  // The kept part is 32 characters long, ending within "two".
  EXPECT_STREQ(plug->GetParam(0)->GetNameForHost(), "A name of far more than thirty-t");
  // Eight of the nine characters remain.
  EXPECT_STREQ(plug->GetParam(0)->GetShortName(), "Shortene");
}

// Ids must lie within the plug-in's range and must not repeat. Repeats are found by number, so
// "00" collides with "0", yet the message quotes the text as written. An absent id is quoted as 0.
// A display with only name_short is still refused, since name is required.
TEST_F(Parameters, MalformedElementsGiveExactErrors) {
  struct Case {
    const char* params;
    const char* error;
  } cases[] = {
      {"<parameter name=\"n\" type=\"Float\"/>", "attribute Float  invalid for element parameter"},
      {"<parameter type=\"bool\"/>", "attribute name not found for element parameter"},
      {"<parameter name=\"n\"/>", "attribute type not found for element parameter"},
      {"<parameter id=\"-1\" name=\"n\" type=\"bool\"/>", "attribute -1  invalid for element parameter"},
      {"<parameter id=\"1\" name=\"n\" type=\"bool\"/>", "attribute 1  invalid for element parameter"},
      {"<parameter id=\"0\" name=\"a\" type=\"bool\"/><parameter id=\"00\" name=\"b\" type=\"bool\"/>",
       "attribute 00  invalid for element parameter"},
      {"<parameter name=\"a\" type=\"bool\"/><parameter name=\"b\" type=\"bool\"/>",
       "attribute 0  invalid for element parameter"},  // both default to 0
      {"<parameter name=\"n\" type=\"int\"><display name=\"x\"/></parameter>",
       "attribute value not found for element display"},
      {"<parameter name=\"n\" type=\"int\"><display value=\"1\" name_short=\"x\"/></parameter>",
       "attribute name  invalid for parameter display"},
      {"<parameter name=\"n\" type=\"double\"><values><point y=\"1\"/></values></parameter>",
       "attribute x not found for element point"},
      {"<parameter name=\"n\" type=\"double\"><values><point x=\"1\"/></values></parameter>",
       "attribute y not found for element point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // ErrorText catches only std::runtime_error and its subclasses; another kind of exception
    // would escape and fail the test.
    EXPECT_EQ(ErrorText([&] { Initialise(c.params); }), c.error);
  }
}

// Here the description lists two elements but the plug-in has one parameter. Id 0 fits and id 1 is
// refused, so the plug-in's own count limits the ids as well.
TEST_F(Parameters, APlugInWithFewerParametersThanElementsIsRefused) {
  auto xml =
      Load(std::string(kHead) +
           "<parameter id=\"0\" name=\"a\" type=\"bool\"/><parameter id=\"1\" name=\"b\" type=\"bool\"/>"
           "</thrummel>");
  BarePlug plug(1);
  EXPECT_EQ(ErrorText([&] { xml->InitialiseParameters(&plug); }),
            "attribute 1  invalid for element parameter");
}

// Units are shown when show_units is absent or reads "true" in any case. Any other word, such as
// "yes", hides them.
TEST_F(Parameters, DisplayTexts) {
  auto plug = Initialise(
      "<parameter name=\"n\" type=\"double\" max=\"10\" step=\"0.1\" units=\"Hz\">"
      "<display value=\"2.7\" name=\"two point seven\" name_short=\"2-ish\"/>"
      "<display value=\"1\" name=\"one\" show_units=\"TRUE\"/>"
      "<display value=\"3\" name=\"three\" show_units=\"yes\"/>"
      "<display value=\"4\" name=\"four\" show_units=\"false\"/>"
      "</parameter>");
  const IParam* p = plug->GetParam(0);
  struct Case {
    double value;
    const char* text;
    bool units;
  } cases[] = {{2.7, "two point seven", true}, {1, "one", true}, {3, "three", false}, {4, "four", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_STREQ(p->GetDisplayText(c.value), c.text);
    EXPECT_EQ(p->ShowDisplayTextUnits(c.value), c.units);
  }
  // The short text answers to 2.0, the display value 2.7 without its fraction, while the full text
  // answers to 2.7.
  EXPECT_STREQ(p->GetDisplayTextShort(2.0), "2-ish");
  EXPECT_STREQ(p->GetDisplayTextShort(2.7), "");
  // One entry per display element; the short text does not add a fifth.
  EXPECT_EQ(p->GetNDisplayTexts(), 4);
}

// The second values element is ignored, so its point at x = 0.25 must not appear among the three.
// The points are written in the order 0.5, 0, 1 and read back by ascending x, each y staying with
// its x.
TEST_F(Parameters, CurvePointsOfTheFirstValuesChild) {
  auto plug = Initialise(
      "<parameter name=\"n\" type=\"double\" max=\"100\" step=\"1\">"
      "<values><point x=\"0.5\" y=\"10\"/><point x=\"0\" y=\"0\"/><point x=\"1\" y=\"100\"/></values>"
      "<values><point x=\"0.25\" y=\"50\"/></values>"
      "</parameter>"
      "<parameter id=\"1\" name=\"m\" type=\"double\" max=\"1\" step=\"1\"><values/></parameter>");
  const IParam* p = plug->GetParam(0);
  EXPECT_TRUE(p->GetUseCurve());
  // GetPoint is called for indexes 0 to 2 below, so the count must be right before the loop
  // starts.
  ASSERT_EQ(p->NPoints(), 3);
  const double xs[] = {0, 0.5, 1}, ys[] = {0, 10, 100};  // kept sorted
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p->GetPoint(i).x, xs[i]);
    EXPECT_EQ(p->GetPoint(i).y, ys[i]);
  }
  EXPECT_TRUE(plug->GetParam(1)->GetUseCurve());  // a values child without points
  EXPECT_EQ(plug->GetParam(1)->NPoints(), 0);
}

}  // namespace

namespace {
// The resources object parses the description in its folder once, when it is built.
TEST_F(Loading, TheResourcesObjectParsesItsDescription) {
  // The description is looked up under the given folder as bundle name, Contents/Resources, then
  // file name, the layout of a macOS bundle.
  const std::string resources = folder / "Synth.component/Contents/Resources";
  std::filesystem::create_directories(resources);
  WriteText(resources + "/Synth.xml",
            "<synth w=\"320\" h=\"200\"><resource fn=\"back.png\"/>"
            "<parameter id=\"0\" name=\"a\" type=\"bool\"/></synth>");
  // The files must exist before this line, because parsing happens in the constructor.
  IPlugResources r(folder.Path().c_str(), "Synth.component", "Synth.xml");
  ASSERT_NE(r.GetXML(), nullptr);
  EXPECT_EQ(r.GetXML()->Width(), 320);
  EXPECT_EQ(r.GetXML()->Height(), 200);
  EXPECT_STREQ(r.GetXML()->BackgroundFileName(), "back.png");
  EXPECT_EQ(r.GetXML()->NParams(), 1);

  // No such bundle folder exists. The object still holds a description, an empty one, so callers
  // get a non-null pointer in both cases.
  IPlugResources missing(folder.Path().c_str(), "Other.component", "Synth.xml");
  ASSERT_NE(missing.GetXML(), nullptr);
  EXPECT_EQ(missing.GetXML()->NParams(), 0);
}
}  // namespace
