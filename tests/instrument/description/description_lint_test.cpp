// The shipped description ("Thrummel.xml") against what the instrument relies on: the host
// parameters it acts on, the controls it wires up, and the images it loads by name.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Parses the description once for the whole suite and checks it as plain XML, without building the
// instrument. Collect walks the document and fills params and controls, which the tests then look
// up by identifier or class. Both hold element pointers into the shared document and are only read
// after the set-up. If the file fails to load, root stays null, so the tests that use the
// description assert loaded first. The layout tests combine element attributes with sizes read
// from the PNG headers.
bool IsWord(const char* value, const char* word) { return value && strcasecmp(value, word) == 0; }

// A missing attribute gives an empty string, since a std::string must not be built from a null
// pointer.
std::string Attr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}

// The cache identifier of a bitmap file name: each byte as a signed value, times 101 per byte.
int32_t BitmapId(const std::string& name) {
  if (name.empty()) return 0;
  // The cast through signed char makes bytes from 0x80 up negative whether or not plain char is
  // signed. The sum itself is unsigned, so a long name wraps around instead of overflowing a
  // signed integer.
  uint32_t id = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[0])));
  for (size_t i = 1; i < name.size(); ++i)
    id = id * 101u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
  return static_cast<int32_t>(id);
}

// While ok is false the sizes stay 0, which callers that do not test ok end up using.
struct Png {
  bool ok = false;
  int width = 0, height = 0;
};

// Reads only the first 24 bytes: the 8-byte signature, the first chunk's length and type, then
// width and height. No pixels are decoded.
Png ReadPngSize(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  unsigned char b[24] = {};
  // A missing file and one shorter than the header both end here with ok false.
  if (!f.read(reinterpret_cast<char*>(b), sizeof b)) return {};
  const unsigned char magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (b[i] != magic[i]) return {};
  // The sizes are stored with the highest byte first: 0x00, 0x00, 0x02, 0xF7 reads as 2 * 256 +
  // 247 = 759.
  auto be = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
  return {true, be(16), be(20)};
}

// One parameter element with its attributes read out; e belongs to the document.
struct Param {
  const TiXmlElement* e;
  std::string type;
  double min, max, def;
  bool automatable;
};

// Bindings and bitmaps keep the order of the document. The first binding identifies the control
// and the first bitmap sets its size.
struct Control {
  const TiXmlElement* e;
  std::string cls;
  std::vector<const TiXmlElement*> bindings;
  std::vector<std::pair<std::string, int>> bitmaps;  // file, frames
};

class DescriptionLint : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share the results and must not
  // change them.
  static void SetUpTestSuite() {
    doc = new TiXmlDocument();
    loaded = doc->LoadFile(THRUMMEL_DESCRIPTION);
    // Leaves before root is touched; the tests then fail on their own assertion rather than on a
    // null pointer.
    if (!loaded) return;
    root = doc->RootElement();
    Collect(root);
  }
  static void TearDownTestSuite() {
    // The element pointers in root, params and controls die with the document, so nothing may
    // follow them after this.
    delete doc;
    doc = nullptr;
  }

  // Visits each element at whatever depth it is nested and records it before its children, so
  // controls keep the document's order.
  static void Collect(const TiXmlElement* e) {
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (c->ValueStr() == "parameter") {
        // Stays -1 when the attribute is missing, so such a parameter is counted but is not found
        // under 0 to 67.
        int id = -1;
        c->QueryIntAttribute("id", &id);
        // Automation is on unless the element says "false", in upper or lower case; a missing
        // attribute leaves it on.
        Param p{c, Attr(c, "type"), 0, 0, 0, !IsWord(c->Attribute("automate"), "false")};
        c->QueryDoubleAttribute("min", &p.min);
        c->QueryDoubleAttribute("max", &p.max);
        c->QueryDoubleAttribute("def", &p.def);
        // A bool has the range 0 to 1 whatever its element gives as the maximum.
        if (p.type == "bool") p.max = 1;
        paramCount++;
        // The multimap keeps a repeated identifier as a second entry, which lets a test see the
        // duplicate.
        params.emplace(id, p);
      } else if (c->ValueStr() == "control") {
        Control k{c, Attr(c, "class"), {}, {}};
        for (const TiXmlElement* b = c->FirstChildElement("param_binding"); b;
             b = b->NextSiblingElement("param_binding"))
          k.bindings.push_back(b);
        for (const TiXmlElement* r = c->FirstChildElement("resource"); r;
             r = r->NextSiblingElement("resource")) {
          // A resource without "stacks" has one frame, because the query leaves the variable alone
          // when the attribute is missing.
          int stacks = 1;
          r->QueryIntAttribute("stacks", &stacks);
          k.bitmaps.emplace_back(Attr(r, "fn"), stacks);
        }
        controls.push_back(k);
      }
      Collect(c);
    }
  }

  // Returns pointers into controls, which stay valid because the vector no longer grows after the
  // set-up.
  static std::vector<const Control*> OfClass(const std::string& cls) {
    std::vector<const Control*> out;
    for (const Control& c : controls)
      if (c.cls == cls) out.push_back(&c);
    return out;
  }
  // Gives -2 when there is no binding or it lacks an identifier, to tell that from an explicit -1,
  // a control bound to no parameter.
  static int FirstId(const Control& c) {
    int id = -2;
    if (!c.bindings.empty()) c.bindings.front()->QueryIntAttribute("id", &id);
    return id;
  }
  // An empty or reversed range gives 0 rather than a division by zero.
  static double NormalisedDefault(const Param& p) {
    return p.max > p.min ? (p.def - p.min) / (p.max - p.min) : 0;
  }

  static TiXmlDocument* doc;
  static bool loaded;
  static const TiXmlElement* root;
  static int paramCount;
  static std::multimap<int, Param> params;
  static std::vector<Control> controls;
};

TiXmlDocument* DescriptionLint::doc = nullptr;
bool DescriptionLint::loaded = false;
const TiXmlElement* DescriptionLint::root = nullptr;
int DescriptionLint::paramCount = 0;
std::multimap<int, Param> DescriptionLint::params;
std::vector<Control> DescriptionLint::controls;

TEST_F(DescriptionLint, ParsesWithAnEditorOfAtLeastTheFirstUseDialogsSize) {
  ASSERT_TRUE(loaded) << THRUMMEL_DESCRIPTION;
  int w = 0, h = 0;
  root->QueryIntAttribute("w", &w);
  root->QueryIntAttribute("h", &h);
  EXPECT_GE(w, 1067);
  EXPECT_GE(h, 600);
  // Only a direct child of the root counts as the background, not a control's own resource.
  const TiXmlElement* bg = root->FirstChildElement("resource");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(Attr(bg, "fn"), "background.png");
}

TEST_F(DescriptionLint, HoldsSixtyEightParametersNumberedZeroToSixtySevenOnce) {
  ASSERT_TRUE(loaded);
  // Together with the loop this rules out extra identifiers: 68 elements that fill 68 slots once
  // leave none over.
  EXPECT_EQ(paramCount, 68);
  for (int id = 0; id < 68; ++id) {
    SCOPED_TRACE("parameter " + std::to_string(id));
    EXPECT_EQ(params.count(id), 1u);
  }
}

TEST_F(DescriptionLint, AutomatesTheEngineAndNothingThatActsOrIndicates) {
  ASSERT_TRUE(loaded);
  struct Case {
    int first, last;
    bool automatable;
  };
  // 48, 53 and 54 are placeholders; 50 and 51 are the indicators; 52 and 60-67 act at once.
  const Case cases[] = {{0, 47, true}, {48, 48, false}, {50, 54, false}, {55, 57, false}, {60, 67, false}};
  // The ranges include both ends; 49, 58 and 59 lie in none of them.
  for (const Case& c : cases) {
    for (int id = c.first; id <= c.last; ++id) {
      SCOPED_TRACE("parameter " + std::to_string(id));
      auto it = params.find(id);
      // Asserted rather than expected, as the next line dereferences the iterator.
      ASSERT_NE(it, params.end());
      EXPECT_EQ(it->second.automatable, c.automatable);
    }
  }
}

TEST_F(DescriptionLint, GivesTheInstrumentsOwnParametersTheirTypesAndRanges) {
  ASSERT_TRUE(loaded);
  struct Case {
    int id;
    const char* type;
    double min, max, def;
  };
  const Case cases[] = {
      {49, "int", 0, 4, 2},  // keyboard octave: 3 in the middle of 1..5
      {52, "int", 0, 2, 0},  {60, "int", 0, 2, 0},  {61, "int", 0, 2, 0},  {55, "bool", 0, 1, 0},
      {56, "bool", 0, 1, 0}, {57, "bool", 0, 1, 1}, {67, "bool", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("parameter " + std::to_string(c.id));
    auto it = params.find(c.id);
    ASSERT_NE(it, params.end());
    EXPECT_EQ(it->second.type, c.type);
    // Exact comparison holds here because these bounds are small whole numbers, which a double
    // stores exactly.
    EXPECT_EQ(it->second.min, c.min);
    EXPECT_EQ(it->second.max, c.max);
    EXPECT_EQ(it->second.def, c.def);
    EXPECT_EQ(it->second.e->Attribute("step"), nullptr);  // integers step by 1
  }
}

TEST_F(DescriptionLint, CentresThePitchWheelByDefault) {
  ASSERT_TRUE(loaded);
  auto it = params.find(59);
  ASSERT_NE(it, params.end());
  // A range of -1 to 1 with default 0 gives (0 + 1) / 2 = 0.5.
  EXPECT_EQ(NormalisedDefault(it->second), 0.5);
}

TEST_F(DescriptionLint, PutsEveryParameterButThePlaceholdersOnScreen) {
  ASSERT_TRUE(loaded);
  // A set, so a parameter shared by two controls, such as a caption and the menu over it, counts
  // once. Controls bound to -1 land here too, outside the range checked below.
  std::set<int> bound;
  for (const Control& c : controls) {
    for (const TiXmlElement* b : c.bindings) {
      int id = -1;
      b->QueryIntAttribute("id", &id);
      bound.insert(id);
    }
  }
  for (int id = 0; id < 68; ++id) {
    if (id == 48 || id == 53 || id == 54) continue;
    SCOPED_TRACE("parameter " + std::to_string(id));
    EXPECT_EQ(bound.count(id), 1u);
  }
}

TEST_F(DescriptionLint, WiresTheSpecialControlsOnce) {
  ASSERT_TRUE(loaded);
  struct Case {
    const char* cls;
    int boundTo;
    bool readOnly;
  };
  // The display lines show texts only; the keyboard follows the octave but never sets it; the
  // indicators only show what the engine reports.
  const Case cases[] = {
      {"PresetName", -1, false},    {"PresetNumber", -1, false}, {"VersionLabel", -1, false},
      {"Keyboard", 49, true},       {"ModWheel", 58, false},     {"PitchWheel", 59, false},
      {"PhaseIndicator", 50, true}, {"MidiIndicator", 51, true}, {"RestoreButton", 52, false},
      {"ImportButton", -1, false},  {"ExportButton", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const auto found = OfClass(c.cls);
    // Must hold before front() is called on the list.
    ASSERT_EQ(found.size(), 1u);
    const Control& k = *found.front();
    // Even a control bound to no parameter needs one binding element, with the identifier -1.
    ASSERT_EQ(k.bindings.size(), 1u);
    EXPECT_EQ(FirstId(k), c.boundTo);
    EXPECT_EQ(IsWord(k.bindings.front()->Attribute("read_only"), "true"), c.readOnly);
    // cls is a plain character pointer, so one side becomes a std::string to compare the text and
    // not the addresses. The check looks for the attribute on the control element itself, apart
    // from the one on its binding.
    if (c.readOnly && c.cls != std::string("Keyboard")) {
      EXPECT_NE(k.e->Attribute("read_only"), nullptr);  // and the mouse never reaches them
    }
  }
  EXPECT_TRUE(OfClass("VoiceMeter").empty());
}

TEST_F(DescriptionLint, UsesEveryBitmapFileWithOneFrameCount) {
  ASSERT_TRUE(loaded);
  std::map<std::string, int> frames = {{Attr(root->FirstChildElement("resource"), "fn"), 1}};
  for (const Control& c : controls) {
    for (const auto& [file, n] : c.bitmaps) {
      SCOPED_TRACE(c.cls + " " + file);
      // emplace leaves an existing entry alone and returns it. A file seen first with 3 frames and
      // later with 4 thus compares 3 with 4 and fails, while a new file compares equal to itself.
      auto [it, inserted] = frames.emplace(file, n);
      EXPECT_EQ(it->second, n);
    }
  }
  // The first-use dialog's images, loaded by the plug-in itself.
  const std::pair<const char*, int> dialog[] = {{"splash_bg.png", 1},
                                                {"splash_mapping_original.png", 2},
                                                {"splash_mapping_tapperline.png", 2},
                                                {"splash_disable.png", 2}};
  for (const auto& [file, n] : dialog) {
    SCOPED_TRACE(file);
    auto [it, inserted] = frames.emplace(file, n);
    EXPECT_EQ(it->second, n);
  }
}

TEST_F(DescriptionLint, GivesDistinctFilesDistinctBitmapIdentifiers) {
  ASSERT_TRUE(loaded);
  // 'a' is 97 and 'b' is 98, so 97 * 101 + 98 = 9895. This pins the formula before the identifiers
  // are compared.
  ASSERT_EQ(BitmapId("ab"), 9895);
  // The plug-in loads the first-use images under the identifiers 2 to 5.
  std::map<int32_t, std::string> ids = {{2, "splash_bg.png"},
                                        {3, "splash_mapping_original.png"},
                                        {4, "splash_mapping_tapperline.png"},
                                        {5, "splash_disable.png"}};
  // Each name goes in once, so a bitmap used by several controls does not clash with itself.
  std::set<std::string> files = {Attr(root->FirstChildElement("resource"), "fn")};
  for (const Control& c : controls)
    for (const auto& bitmap : c.bitmaps) files.insert(bitmap.first);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto [it, inserted] = ids.emplace(BitmapId(file), file);
    // On a clash, it points to the file that already holds the identifier.
    EXPECT_TRUE(inserted) << "shares its identifier with " << it->second;
  }
}

TEST_F(DescriptionLint, FindsEveryImageItNamesAmongTheBuiltResources) {
  ASSERT_TRUE(loaded);
  std::map<std::string, int> frames = {{Attr(root->FirstChildElement("resource"), "fn"), 1},
                                       {"splash_bg.png", 1},
                                       {"splash_mapping_original.png", 2},
                                       {"splash_mapping_tapperline.png", 2},
                                       {"splash_disable.png", 2}};
  for (const Control& c : controls)
    for (const auto& bitmap : c.bitmaps) frames.emplace(bitmap);
  for (const auto& [file, n] : frames) {
    SCOPED_TRACE(file);
    const Png png = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/" + file);
    // Stops at the first image that cannot be read, before its zero sizes are used.
    ASSERT_TRUE(png.ok);
    EXPECT_GT(png.width, 0);
    // A remainder would cut the frames unevenly; 88 rows in 2 frames give 44 each.
    EXPECT_EQ(png.height % n, 0) << png.height << " rows do not split into " << n << " frames";
  }
  const Png bg = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/background.png");
  int w = 0, h = 0;
  root->QueryIntAttribute("w", &w);
  root->QueryIntAttribute("h", &h);
  // The background has to cover the editor exactly, pixel for pixel.
  EXPECT_EQ(bg.width, w);
  EXPECT_EQ(bg.height, h);
}

// Right and bottom edges lie just outside the box. Boxes 0-10 and 10-20 touch without overlapping,
// and a box may end exactly at the editor's width or height.
struct Box {
  int l, t, r, b;
  bool Overlaps(const Box& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
  bool Inside(int w, int h) const { return l >= 0 && t >= 0 && r <= w && b <= h; }
};

std::string Describe(const Box& b) {
  // Built with snprintf: gcc 12 warns falsely on the same text built by concatenation.
  char text[64];
  // Four integers of at most 11 characters plus 8 of punctuation make 52, so 64 bytes hold any
  // box.
  std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", b.l, b.t, b.r, b.b);
  return text;
}

// The rectangle in which a control takes the mouse, as the classes lay themselves out from their
// element: one frame of the first bitmap at (x, y) unless the class reads a rectangle or a length.
Box MouseArea(const TiXmlElement* e, const std::string& cls, const std::string& file, int frames) {
  int x = 0, y = 0;
  e->QueryIntAttribute("x", &x);
  e->QueryIntAttribute("y", &y);
  // These classes state their size in the element, so they return before an image is looked for.
  if (cls == "Menu" || cls == "ICaptionControl" || cls == "Keyboard") {
    int w = 0, h = 0;
    e->QueryIntAttribute("w", &w);
    e->QueryIntAttribute("h", &h);
    return {x, y, x + w, y + h};
  }
  // An unreadable or missing image gives zero sizes and no failure here; the test of the built
  // resources reports named images that are absent.
  const Png png = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/" + file);
  // Frames are stacked from top to bottom, so only the height is divided; the guard avoids
  // dividing by zero.
  const int fw = png.width, fh = frames > 0 ? png.height / frames : png.height;
  // The handle's centre travels from y to y + length, so half a handle sticks out at each end: y =
  // 100, length 80 and a handle 20 high take 90 to 190.
  if (cls == "Fader") {
    int length = 0;
    e->QueryIntAttribute("length", &length);
    return {x, y - fh / 2, x + fw, y + length + fh / 2};
  }
  if (cls == "LEDRadioButton") {
    int n = 0, spacing = 0;
    e->QueryIntAttribute("num_buttons", &n);
    e->QueryIntAttribute("spacing", &spacing);
    // The two directions end differently. Four 10-pixel buttons with spacing 2 take 4 * 10 + 3 * 2
    // = 46 across, but 4 * 12 - 1 = 47 down. A missing direction counts as vertical.
    if (IsWord(e->Attribute("direction"), "horizontal"))
      return {x, y, x + n * fw + (n - 1) * spacing, y + fh};
    return {x, y, x + fw, y + n * (fh + spacing) - 1};
  }
  // Text displays are recognised by this attribute, not by class. Each character cell is one frame
  // plus the spacing plus 1 pixel wide.
  if (e->Attribute("num_chars")) {
    int n = 0, spacing = 0;
    e->QueryIntAttribute("num_chars", &n);
    e->QueryIntAttribute("spacing", &spacing);
    return {x, y, x + n * (spacing + fw + 1), y + fh};
  }
  // Switches give up 4 pixels at the right and bottom, as the Switch tests expect of mTargetRECT.
  if (cls == "ISwitchControl") return {x, y, x + fw - 4, y + fh - 4};
  return {x, y, x + fw, y + fh};
}

TEST_F(DescriptionLint, LaysTheControlsOutInsideTheEditorWithoutOverlaps) {
  ASSERT_TRUE(loaded);
  int w = 0, h = 0;
  root->QueryIntAttribute("w", &w);
  root->QueryIntAttribute("h", &h);
  std::vector<std::pair<const Control*, Box>> boxes;
  for (const Control& c : controls) {
    // A control without images passes an empty name and one frame, which serves for the classes
    // that state their own size.
    const std::string file = c.bitmaps.empty() ? "" : c.bitmaps.front().first;
    const int frames = c.bitmaps.empty() ? 1 : c.bitmaps.front().second;
    boxes.emplace_back(&c, MouseArea(c.e, c.cls, file, frames));
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    const auto& [a, boxA] = boxes[i];
    SCOPED_TRACE(a->cls + " bound to " + std::to_string(FirstId(*a)) + " at " + Describe(boxA));
    EXPECT_TRUE(boxA.Inside(w, h));
    // Starting at i + 1 compares each pair once and keeps a control from being compared with
    // itself.
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const auto& [b, boxB] = boxes[j];
      // A menu lies over the caption that shows its parameter's choice.
      const bool menuOnCaption =
          (a->cls == "ICaptionControl" && b->cls == "Menu" && FirstId(*a) == FirstId(*b));
      // Allowed only when the caption comes before the menu in the document and both are bound to
      // the same parameter. The order matters because the menu has to lie on top to take the
      // click.
      if (menuOnCaption) continue;
      EXPECT_FALSE(boxA.Overlaps(boxB))
          << "overlaps " << b->cls << " bound to " << FirstId(*b) << " at " << Describe(boxB);
    }
  }
}

TEST_F(DescriptionLint, FitsTheFirstUseDialogsPartsOnItsCard) {
  // The dialog's fixed points in the editor: the card, the two mapping buttons, the check box
  // (which toggles in a 120 x 20 area) and the two links (72 x 20 and 104 x 20).
  const Png card = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/splash_bg.png");
  const Png button1 = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/splash_mapping_original.png");
  const Png button2 = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/splash_mapping_tapperline.png");
  const Png check = ReadPngSize(std::string(THRUMMEL_RESOURCES) + "/splash_disable.png");
  // Needed before the boxes are built: an unread image would give an empty box that fits the card.
  // The description is not used here, so loaded is not asserted.
  ASSERT_TRUE(card.ok && button1.ok && button2.ok && check.ok);
  const Box cardBox{154, 4, 154 + card.width, 4 + card.height};
  // The button images hold two stacked frames, so half the height is on screen: a 110 x 88 image
  // covers 227 to 337 across and 174 to 218 down.
  const Box first{227, 174, 227 + button1.width, 174 + button1.height / 2};
  const Box second{486, 174, 486 + button2.width, 174 + button2.height / 2};
  const Box checkHit{341, 161, 341 + 120, 161 + 20};
  const Box checkDrawn{341, 161, 341 + check.width, 161 + check.height / 2};
  const Box link1{214, 81, 214 + 72, 81 + 20}, link2{312, 81, 312 + 104, 81 + 20};
  // 1067 x 600 is the smallest editor that the first test accepts, so the card fits any larger
  // one.
  EXPECT_TRUE(cardBox.Inside(1067, 600)) << Describe(cardBox);
  const std::pair<const char*, Box> parts[] = {{"standard button", first}, {"Tapperline button", second},
                                               {"check box", checkHit},    {"check box image", checkDrawn},
                                               {"first link", link1},      {"second link", link2}};
  for (const auto& [name, box] : parts) {
    SCOPED_TRACE(name);
    // A part may touch the card's edge but not cross it.
    EXPECT_TRUE(box.l >= cardBox.l && box.t >= cardBox.t && box.r <= cardBox.r && box.b <= cardBox.b)
        << Describe(box);
  }
  // A click that ticks the box must not also choose a mapping.
  EXPECT_FALSE(checkHit.Overlaps(first));
  EXPECT_FALSE(checkHit.Overlaps(second));
  EXPECT_FALSE(first.Overlaps(second));
}

}  // namespace
