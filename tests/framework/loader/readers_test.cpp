// The description's element readers: numbers, rectangles, colours, text styles, directions,
// bitmaps and parameter bindings, with their exact error texts.
#include <climits>
#include <functional>

#include "tests/framework/loader/loader_fixture.h"
#include "wdl/IPlug/IPlugXML.h"
#include "wdl/lice/lice.h"

namespace {

// Exercises the functions that turn single XML elements or attributes into values: hashes,
// numbers, rectangles, colours, text styles, directions, bitmaps and bindings. The simple readers
// take just an element, which ElementParser keeps alive until the test ends. Binding readers also
// need a plug-in, whose parameter ranges scale the values, and bitmap readers need an editor,
// which supplies the folder and the cache. Malformed input is reported by an exception whose text
// is compared word for word, including the order in which missing attributes are noticed.
TEST(BitmapID, HashOfTheFileName) {
  // The values follow a running hash that multiplies by 101 and adds the next byte: "a" is 97,
  // "ab" is 97 * 101 + 98 = 9895, and "abc" is 9895 * 101 + 99 = 999494. The result is kept to 32
  // bits, which is how longer names become negative.
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 9895},
      {"abc", 999494},
      {"knob.png", -802863267},  // wraps around
      {"background.png", 845276407},
      {"\xc3\xa9.png", -1580776181},  // bytes above 127 count as negative
      {"\xff", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IPlugXML::BitmapID(c.name), c.id);
  }
  // A null name gives the same ID as an empty one.
  EXPECT_EQ(IPlugXML::BitmapID(nullptr), 0);
}

// Reading takes the longest leading number and ignores the rest, so bad text gives 0 and not an
// error. The integer and real readers differ where the text has a fraction or exponent: "1e2" is 1
// as an integer and 100 as a real. Integers beyond the range stop at INT_MAX or INT_MIN.
TEST(AttributeNumbers, LeadingNumbersAsTheCLibraryReadsThem) {
  ElementParser parse;
  struct Case {
    const char* text;
    int asInt;
    double asReal;
  } cases[] = {
      {"12", 12, 12.0},
      {" -7x", -7, -7.0},
      {"x", 0, 0.0},
      {"+3", 3, 3.0},
      {"2.75", 2, 2.75},
      {"1e2", 1, 100.0},
      {"", 0, 0.0},
      {"-0.5z", 0, -0.5},
      {"99999999999", INT_MAX, 99999999999.0},
      {"-99999999999", INT_MIN, -99999999999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TiXmlElement* e = parse(std::string("<e v=\"") + c.text + "\"/>");
    // The fallbacks 42 and 4.2 occur nowhere among the expected values, so using one by mistake
    // would show. An empty attribute counts as present and reads as 0, not as the fallback.
    EXPECT_EQ(IPlugXML::OptionalInt(e, "v", 42), c.asInt);
    EXPECT_EQ(IPlugXML::OptionalReal(e, "v", 4.2), c.asReal);
    EXPECT_EQ(IPlugXML::Read<int>(e, "v"), c.asInt);
    EXPECT_EQ(IPlugXML::Read<double>(e, "v"), c.asReal);
  }
  // Only a missing attribute brings in the fallback, which is 0 for OptionalInt when the caller
  // gives none.
  TiXmlElement* e = parse("<e/>");
  EXPECT_EQ(IPlugXML::OptionalInt(e, "v", 42), 42);
  EXPECT_EQ(IPlugXML::OptionalReal(e, "v", 4.25), 4.25);
  EXPECT_EQ(IPlugXML::OptionalInt(e, "v"), 0);
}

// The whole word has to match, so "truex" is not "true". A null word, which is what TinyXML
// returns for an absent attribute, compares as false.
TEST(Words, ComparedIgnoringCase) {
  EXPECT_TRUE(IPlugXML::IsWord("TRUE", "true"));
  EXPECT_TRUE(IPlugXML::IsWord("hOrIzOnTaL", "Horizontal"));
  EXPECT_FALSE(IPlugXML::IsWord("yes", "true"));
  EXPECT_FALSE(IPlugXML::IsWord("truex", "true"));
  EXPECT_FALSE(IPlugXML::IsWord(nullptr, "true"));
}

TEST(Readers, RectangleColourTextAndDirection) {
  ElementParser parse;
  // The element gives a corner and a size, while IRECT holds two corners: 10 + 30 = 40 and 20 + 5
  // = 25.
  EXPECT_EQ(IPlugXML::CreateIRECTFromXML(parse("<c x=\"10\" y=\"20\" w=\"30\" h=\"5\"/>")),
            IRECT(10, 20, 40, 25));
  EXPECT_EQ(IPlugXML::CreateIRECTFromXML(3, 4, 5, 6), IRECT(3, 4, 8, 10));
  // 1048576 in either direction is the last value accepted from an element; 1048577 is refused in
  // the next test. The corners are -1048576 + 1048576 = 0 and 1048576 - 1048576 = 0. The overload
  // with four integers has no such limit, so it has to saturate its sums.
  EXPECT_EQ(
      IPlugXML::CreateIRECTFromXML(parse("<c x=\"-1048576\" y=\"1048576\" w=\"1048576\" h=\"-1048576\"/>")),
      IRECT(-1048576, 1048576, 0, 0));
  // Corners beyond the int range saturate instead of wrapping.
  EXPECT_EQ(IPlugXML::CreateIRECTFromXML(2147483600, -2147483600, 100, -100),
            IRECT(2147483600, -2147483600, INT_MAX, INT_MIN));

  EXPECT_EQ(IPlugXML::CreateIColorFromXML(parse("<c A=\"255\" R=\"10\" G=\"20\" B=\"30\"/>")),
            IColor(255, 10, 20, 30));

  // The font is the only optional attribute here and falls back to Arial. A name of 40 characters
  // is cut to 31. Style and alignment words ignore case, and left and right become near and far.
  struct TextCase {
    const char* xml;
    const char* font;
    int style;
    IText::EAlign align;
    int orientation, size;
  } texts[] = {
      {"<t A=\"1\" R=\"2\" G=\"3\" B=\"4\" font_style=\"normal\" font_align=\"LEFT\" font_orientation=\"0\" "
       "font_size=\"12\"/>",
       "Arial", IText::kStyleNormal, IText::kAlignNear, 0, 12},
      {"<t A=\"1\" R=\"2\" G=\"3\" B=\"4\" font=\"Liberation Sans\" font_style=\"Bold\" "
       "font_align=\"center\" "
       "font_orientation=\"90\" font_size=\"9\"/>",
       "Liberation Sans", IText::kStyleBold, IText::kAlignCenter, 90, 9},
      {"<t A=\"1\" R=\"2\" G=\"3\" B=\"4\" font=\"0123456789012345678901234567890123456789\" "
       "font_style=\"ITALIC\" font_align=\"Right\" font_orientation=\"-1\" font_size=\"30\"/>",
       "0123456789012345678901234567890", IText::kStyleItalic, IText::kAlignFar, -1, 30},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.xml);
    const IText t = IPlugXML::CreateITextFromXML(parse(c.xml));
    EXPECT_STREQ(t.mFont, c.font);
    EXPECT_EQ(t.mStyle, c.style);
    EXPECT_EQ(t.mAlign, c.align);
    EXPECT_EQ(t.mOrientation, c.orientation);
    EXPECT_EQ(t.mSize, c.size);
    // The text colour comes from the A, R, G and B attributes of the same element.
    EXPECT_EQ(t.mColor, IColor(1, 2, 3, 4));
  }

  EXPECT_EQ(IPlugXML::CreateEDirectionFromXML(parse("<c direction=\"vertical\"/>")), kVertical);
  EXPECT_EQ(IPlugXML::CreateEDirectionFromXML(parse("<c direction=\"HORIZONTAL\"/>")), kHorizontal);
}

// Every malformed element and the exact text it is refused with.
TEST(Readers, MalformedElementsGiveExactErrors) {
  // Several cases have more than one fault, which fixes the order of the checks. An empty
  // rectangle element is reported for h, an empty colour element for B, and a text element with
  // both "Heavy" and "Middle" for its style. Numbers outside the range are quoted as written, so
  // 99999999999 appears in full and not as the clamped integer.
  ElementParser parse;
  RecordingPlug plug(4);
  // The folder does not exist, so the bitmap cases either fail on their attributes or reach the
  // loading error.
  TestEditor editor(&plug, 10, 10, "/nonexistent");
  using Reader = std::function<void(TiXmlElement*)>;
  const Reader rect = [](TiXmlElement* e) { IPlugXML::CreateIRECTFromXML(e); };
  const Reader colour = [](TiXmlElement* e) { IPlugXML::CreateIColorFromXML(e); };
  const Reader text = [](TiXmlElement* e) { IPlugXML::CreateITextFromXML(e); };
  const Reader direction = [](TiXmlElement* e) { IPlugXML::CreateEDirectionFromXML(e); };
  // This reader and the binding reader hold references to the local editor and plug-in, which
  // outlive the table of cases.
  const Reader bitmap = [&](TiXmlElement* e) { IPlugXML::LoadBitmapXML(e, &editor); };
  const Reader binding = [&](TiXmlElement* e) { IPlugXML::CreateParamBindingFromXML(e, &plug); };
  const Reader readInt = [](TiXmlElement* e) { IPlugXML::Read<int>(e, "num"); };
  const Reader readReal = [](TiXmlElement* e) { IPlugXML::Read<double>(e, "gearing"); };
  // A complete colour lets the text cases get past the colour check, so that the style, alignment,
  // orientation and size checks can be reached.
  const std::string text4 = "A=\"1\" R=\"2\" G=\"3\" B=\"4\" ";
  struct Case {
    Reader reader;
    // An owned string is needed because some of the texts are joined at run time; a plain pointer
    // into such a temporary would dangle.
    std::string xml;
    const char* error;
  } cases[] = {
      {rect, "<control/>", "attribute h not found for element control"},
      {rect, "<control h=\"1\" w=\"1\" y=\"1\"/>", "attribute x not found for element control"},
      {rect, "<target_area h=\"1\" x=\"1\" y=\"1\"/>", "attribute w not found for element target_area"},
      {rect, "<control x=\"1048577\" y=\"1\" w=\"1\" h=\"1\"/>",
       "attribute 1048577  invalid for element control"},
      {rect, "<control x=\"1\" y=\"1\" w=\"1\" h=\"-2147483648\"/>",
       "attribute -2147483648  invalid for element control"},
      {rect, "<control x=\"1\" y=\"1\" w=\"99999999999\" h=\"1\"/>",
       "attribute 99999999999  invalid for element control"},
      {colour, "<control A=\"1\" R=\"1\" G=\"1\"/>", "attribute B not found for element control"},
      {colour, "<control/>", "attribute B not found for element control"},
      {colour, "<control B=\"1\" R=\"1\" G=\"1\"/>", "attribute A not found for element control"},
      {text, "<control R=\"1\" G=\"1\" B=\"1\"/>", "attribute A not found for element control"},
      {text, "<control " + text4 + "font_align=\"Left\" font_orientation=\"0\" font_size=\"1\"/>",
       "attribute font_style not found for element control"},
      {text, "<control " + text4 + "font_style=\"Heavy\" font_align=\"Middle\"/>",
       "attribute Heavy  invalid for element control"},
      {text, "<control " + text4 + "font_style=\"Bold\" font_align=\"Middle\"/>",
       "attribute Middle  invalid for element control"},
      {text, "<control " + text4 + "font_style=\"Bold\" font_orientation=\"0\" font_size=\"1\"/>",
       "attribute font_align not found for element control"},
      {text, "<control " + text4 + "font_style=\"Bold\" font_align=\"Left\" font_size=\"1\"/>",
       "attribute font_orientation not found for element control"},
      {text, "<control " + text4 + "font_style=\"Bold\" font_align=\"Left\" font_orientation=\"1\"/>",
       "attribute font_size not found for element control"},
      {direction, "<control/>", "attribute direction not found for element control"},
      {direction, "<control direction=\"diagonal\"/>", "attribute diagonal  invalid for element control"},
      {bitmap, "<resource/>", "attribute fn not found for element resource"},
      {bitmap, "<resource stacks=\"3\" fn=\"x.png\" stack_direction=\"Diagonal\"/>",
       "attribute Diagonal  invalid for element resource"},
      {bitmap, "<resource stacks=\"0\" fn=\"x.png\"/>", "attribute 0  invalid for element resource"},
      {bitmap, "<resource stacks=\"-2\" fn=\"x.png\"/>", "attribute -2  invalid for element resource"},
      {bitmap, "<resource fn=\"missing-reader.png\"/>",
       "There was an error loading a resource, please re-install this software"},
      {binding, "<control><param_binding/></control>", "attribute id not found for element param_binding"},
      {binding, "<control><param_binding id=\"1\" offset_id=\"2\"/></control>",
       "attribute offset_stride not found for element param_binding"},
      {readInt, "<control/>", "attribute num not found for element control"},
      {readReal, "<group_control/>", "attribute gearing not found for element group_control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    TiXmlElement* e = parse(c.xml);
    EXPECT_EQ(ErrorText([&] { c.reader(e); }), c.error);
  }
  // A display child without a name has its own text.
  EXPECT_EQ(ErrorText([&] { InitialiseParameterDisplay(parse("<p><display value=\"1\"/></p>"), &plug, 0); }),
            "attribute name  invalid for parameter display");
}

// Parameters 3 and 5 get known ranges, 0 to 10 and -1 to 1, because bindings convert plain values
// to normalised ones with the range of a parameter. The other six keep the state the plug-in gave
// them.
struct BindingFixture : ::testing::Test {
  ElementParser parse;
  RecordingPlug plug{8};
  void SetUp() override {
    plug.GetParam(3)->InitInt("i", 0, 0, 10);
    plug.GetParam(5)->InitDouble("d", 0.0, -1.0, 1.0, 0.1);
  }
};

// Each param_binding child becomes one state, in document order, and other children are skipped.
// For parameter 3, value_on 5 gives 5 / 10 = 0.5 and range_on 2 gives 2 / 10 = 0.2. With parameter
// 5 as selector, 0.5 gives (0.5 + 1) / 2 = 0.75. An absent range_on counts as 1 in plain units,
// hence 1 / 2 = 0.5 and 1 / 10 = 0.1. Only "true" in any case sets a flag, so invert="yes" leaves
// it off.
TEST_F(BindingFixture, EachParamBindingChildAddsAState) {
  const ParamBinding none = IPlugXML::CreateParamBindingFromXML(parse("<control/>"), &plug);
  EXPECT_EQ(none.NStates(), 0);

  ParamBinding b = IPlugXML::CreateParamBindingFromXML(
      parse("<control>"
            "<param_binding id=\"3\" value_on=\"5\" range_on=\"2\" read_only=\"TRUE\" invert=\"yes\"/>"
            "<resource fn=\"ignored.png\"/>"
            "<param_binding id=\"1\" offset_id=\"5\" offset_stride=\"2\" value_on=\"0.5\" invert=\"True\"/>"
            "<param_binding id=\"99\" value_on=\"7\" range_on=\"3\" read_only=\"false\"/>"
            "<param_binding id=\"4\" offset_id=\"3\" offset_stride=\"-1\">"
            "<index id=\"6\"/><index/><index id=\"2\"/></param_binding>"
            "</control>"),
      &plug);
  // GetState is called for indexes 0 to 3 below, so a wrong count must stop the test.
  ASSERT_EQ(b.NStates(), 4);
  struct Expected {
    // Without offset_id the offset index is -1 and the stride 1.
    int idx, offsetIdx, stride;
    double valueOn, rangeOn;
    bool readOnly, invert;
  } expected[] = {
      {3, -1, 1, 0.5, 0.2, true, false},    // on-range in plain values of parameter 3 (0..10)
      {1, 5, 2, 0.75, 0.5, false, true},    // the reference is the selector, parameter 5 (-1..1)
      {99, -1, 1, 0.0, 1.0, false, false},  // no such parameter: the whole range
      {4, 3, -1, 0.0, 0.1, false, false},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ParamState* s = b.GetState(i);
    EXPECT_EQ(s->mParamIdx, expected[i].idx);
    EXPECT_EQ(s->mOffsetIdx, expected[i].offsetIdx);
    EXPECT_EQ(s->mOffsetStride, expected[i].stride);
    // The scaled values come from divisions such as 2 / 10, so they are compared within a few
    // rounding steps and not bit for bit.
    EXPECT_DOUBLE_EQ(s->mValueOn, expected[i].valueOn);
    EXPECT_DOUBLE_EQ(s->mRangeOn, expected[i].rangeOn);
    EXPECT_EQ(s->mReadOnly, expected[i].readOnly);
    EXPECT_EQ(s->mInvert, expected[i].invert);
  }
  // An index child without an id still takes its place, with the value 0; dropping it would shift
  // the entries after it.
  EXPECT_EQ(b.GetIndexTable(), (std::vector<int>{6, 0, 2}));
}

// Any stride below -1 is stored as -1, the value that selects the table, so later code has a
// single number to test for.
TEST_F(BindingFixture, StridesBelowMinusOneReadAsTheIndexTable) {
  ParamBinding b = IPlugXML::CreateParamBindingFromXML(
      parse("<control><param_binding id=\"0\" offset_id=\"3\" offset_stride=\"-7\">"
            "<index id=\"4\"/><index id=\"9\"/><index id=\"7\"/></param_binding></control>"),
      &plug);
  ASSERT_EQ(b.NStates(), 1);
  EXPECT_EQ(b.GetState(0)->mOffsetStride, -1);
  EXPECT_EQ(b.GetIndexTable(), (std::vector<int>{4, 9, 7}));
  // The selector's plain value picks the table entry: 2 selects the third of {4, 9, 7}, which is
  // 7, and the state's own id of 0 is not what comes back.
  plug.GetParam(3)->Set(2.0);
  EXPECT_EQ(b.GetParamIdx(0), 7);
}

// A table stride without index children leaves the table empty and raises no error. With stride 1,
// index children are present but are not collected.
TEST_F(BindingFixture, IndexChildrenCountOnlyForTheTableStride) {
  ParamBinding noTable = IPlugXML::CreateParamBindingFromXML(
      parse("<c><param_binding id=\"0\" offset_id=\"3\" offset_stride=\"-1\"/></c>"), &plug);
  EXPECT_TRUE(noTable.GetIndexTable().empty());
  ParamBinding stride1 =
      IPlugXML::CreateParamBindingFromXML(parse("<c><param_binding id=\"0\" offset_id=\"3\" "
                                                "offset_stride=\"1\"><index id=\"4\"/></param_binding></c>"),
                                          &plug);
  EXPECT_TRUE(stride1.GetIndexTable().empty());
}

// The editor gets a pointer to the plug-in and the path of the folder. It is declared last, so it
// is destroyed first, while both still exist.
struct BitmapFixture : ::testing::Test {
  TempFolder folder;
  ElementParser parse;
  RecordingPlug plug{2};
  std::unique_ptr<TestEditor> editor;
  void SetUp() override {
    editor = std::make_unique<TestEditor>(&plug, 100, 100, folder.Path());
    WriteSolidPng(folder / "reader_strip.png", 20, 60, 200, 40, 40);
    WriteSolidPng(folder / "reader_wide.png", 60, 20, 10, 20, 30);
    WriteSolidPng(folder / "reader_hue.png", 4, 4, 255, 0, 0);
  }
};

// W and H describe the whole image and not one frame: a strip 60 high with three stacks still
// reports 60. The direction is read only when there is more than one stack, so "Diagonal" passes
// with stacks="1" but is refused with three in the malformed cases. The image's shape has no
// influence either: a 60 x 20 image can be stacked vertically.
TEST_F(BitmapFixture, FramesAndStacking) {
  // Each case has its own file: the editor's cache keeps the first load of a name.
  struct Case {
    const char* file;
    const char* attributes;
    int w, h, n;
    bool horizontal;
  } cases[] = {
      {"stack_a.png", "", 20, 60, 1, false},
      {"stack_b.png", "stacks=\"3\"", 20, 60, 3, false},  // absent: vertical
      {"stack_c.png", "stacks=\"1\" stack_direction=\"Diagonal\"", 20, 60, 1, false},
      {"stack_d.png", "stacks=\"3\" stack_direction=\"horizontal\"", 60, 20, 3, true},
      {"stack_e.png", "stacks=\"2\" stack_direction=\"VERTICAL\"", 60, 20, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file has to be on disk before the load that follows.
    WriteSolidPng(folder / c.file, c.w, c.h, 1, 2, 3);
    const IBitmap b = IPlugXML::LoadBitmapXML(
        parse(std::string("<resource fn=\"") + c.file + "\" " + c.attributes + "/>"), editor.get());
    ASSERT_NE(b.mData, nullptr);
    EXPECT_EQ(b.W, c.w);
    EXPECT_EQ(b.H, c.h);
    EXPECT_EQ(b.N, c.n);
    EXPECT_EQ(b.mFramesAreHorizontal, c.horizontal);
  }
}

// Bitmaps come back in document order, and children other than resource, such as the text element
// here, leave no gap. An element without resources gives an empty list and not an error.
TEST_F(BitmapFixture, ListOfResourceChildren) {
  const std::vector<IBitmap> none = IPlugXML::LoadBitmapsXML(parse("<control/>"), editor.get());
  EXPECT_TRUE(none.empty());
  const std::vector<IBitmap> two = IPlugXML::LoadBitmapsXML(
      parse("<control><resource fn=\"reader_wide.png\"/><text/><resource fn=\"reader_strip.png\" "
            "stacks=\"2\"/></control>"),
      editor.get());
  // The entries are indexed directly below, so the size is checked with an assertion that ends the
  // test.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].W, 60);
  EXPECT_EQ(two[1].W, 20);
  EXPECT_EQ(two[1].N, 2);
}

// Plain loads of one file share their pixels through the editor's cache. A hue changes pixels, so
// it must work on a separate copy; altering the shared one would recolour each bitmap already
// loaded from that file.
TEST_F(BitmapFixture, AHueMakesAPrivateColourAlteredCopy) {
  const IBitmap cached = IPlugXML::LoadBitmapXML(parse("<resource fn=\"reader_hue.png\"/>"), editor.get());
  const IBitmap again = IPlugXML::LoadBitmapXML(parse("<resource fn=\"reader_hue.png\"/>"), editor.get());
  EXPECT_EQ(again.mData, cached.mData);
  const IBitmap shifted = IPlugXML::LoadBitmapXML(
      parse("<resource fn=\"reader_hue.png\" hue=\"120\" saturation=\"0\" value=\"0\"/>"), editor.get());
  ASSERT_NE(shifted.mData, nullptr);
  EXPECT_NE(shifted.mData, cached.mData);
  // The PNG has no alpha channel and loads as opaque, so pure red reads as 0xFFFF0000. For the
  // shifted copy the test only requires a different colour, not a particular one.
  EXPECT_EQ(LICE_GetPixel(cached.mData, 1, 1), 0xFFFF0000u);  // the cached one keeps its colour
  EXPECT_NE(LICE_GetPixel(shifted.mData, 1, 1), 0xFFFF0000u);

  // saturation and value are required with a hue.
  EXPECT_EQ(ErrorText([&] {
              IPlugXML::LoadBitmapXML(parse("<resource fn=\"reader_hue.png\" hue=\"1\" value=\"0\"/>"),
                                      editor.get());
            }),
            "attribute saturation not found for element resource");
  EXPECT_EQ(ErrorText([&] {
              IPlugXML::LoadBitmapXML(parse("<resource fn=\"reader_hue.png\" hue=\"1\" saturation=\"0\"/>"),
                                      editor.get());
            }),
            "attribute value not found for element resource");
}

}  // namespace
