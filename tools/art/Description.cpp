/*
 * Turns the instrument's XML into a Description and answers the geometry questions the drawing
 * code asks of it. ReadDescription takes the size and background from the root, then makes two
 * separate recursive walks, one for parameters and one for controls. Bounds and RadioButton later
 * join a control's position with frame sizes from the catalogue, so the sheets a control names
 * must be in the catalogue by then.
 */
#include "tools/art/Description.h"

#include <tinyxml.h>

#include <cstdlib>
#include <stdexcept>

namespace art {
namespace {

// The fallback covers only an absent attribute; text that does not start with a number makes atoi
// return 0, whatever the fallback.
int IntAttr(const TiXmlElement* e, const char* name, int fallback = 0) {
  const char* v = e->Attribute(name);
  return v ? std::atoi(v) : fallback;
}

double RealAttr(const TiXmlElement* e, const char* name, double fallback = 0.0) {
  const char* v = e->Attribute(name);
  return v ? std::atof(v) : fallback;
}

std::string TextAttr(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? v : "";
}

// Recurses into the children of each element, so parameters are found at any depth. When an id
// occurs twice, the later one in document order replaces the earlier; a missing id counts as 0.
void CollectParameters(const TiXmlElement* e, Description& d) {
  for (; e; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "parameter") {
      ParamInfo p;
      p.name = TextAttr(e, "name");
      p.type = TextAttr(e, "type");
      p.min = RealAttr(e, "min");
      p.max = RealAttr(e, "max");
      p.def = RealAttr(e, "def");
      if (p.type == "bool" || p.type == "enum") p.min = 0.0;
      if (p.type == "bool") p.max = 1.0;
      for (const TiXmlElement* t = e->FirstChildElement("display"); t; t = t->NextSiblingElement("display"))
        p.texts[RealAttr(t, "value")] = TextAttr(t, "name");
      d.params[IntAttr(e, "id")] = p;
    }
    CollectParameters(e->FirstChildElement(), d);
  }
}

// Descends only into the two group elements, unlike the parameter walk, so a control nested in
// anything else is not collected. Document order is kept, and Find relies on it to return the
// first match.
void CollectControls(const TiXmlElement* e, Description& d) {
  for (; e; e = e->NextSiblingElement()) {
    if (e->ValueStr() == "group_control" || e->ValueStr() == "group") {
      CollectControls(e->FirstChildElement(), d);
      continue;
    }
    if (e->ValueStr() != "control") continue;
    ControlInfo c;
    c.cls = TextAttr(e, "class");
    c.x = IntAttr(e, "x");
    c.y = IntAttr(e, "y");
    c.w = IntAttr(e, "w");
    c.h = IntAttr(e, "h");
    c.numButtons = IntAttr(e, "num_buttons");
    c.spacing = IntAttr(e, "spacing");
    c.length = IntAttr(e, "length");
    c.numChars = IntAttr(e, "num_chars");
    c.keys = IntAttr(e, "keys");
    const std::string dir = TextAttr(e, "direction");
    c.horizontal = dir == "Horizontal" || dir == "horizontal";
    for (const TiXmlElement* r = e->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource"))
      c.bitmaps.emplace_back(TextAttr(r, "fn"), IntAttr(r, "stacks", 1));
    if (const TiXmlElement* b = e->FirstChildElement("param_binding")) c.param = IntAttr(b, "id", -1);
    d.controls.push_back(c);
  }
}

}  // namespace

// Example: min -50, max 50 and def 0 give 0.5. An empty or reversed range returns 0 before the
// division, and a default outside the range is clamped.
double ParamInfo::DefaultNormalised() const {
  if (max <= min) return 0.0;
  const double n = (def - min) / (max - min);
  return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

const ControlInfo* Description::Find(int id, const std::string& cls) const {
  for (const ControlInfo& c : controls)
    if (c.param == id && (cls.empty() || c.cls == cls)) return &c;
  return nullptr;
}

Description ReadDescription(const std::string& path) {
  TiXmlDocument doc;
  if (!doc.LoadFile(path.c_str())) throw std::runtime_error("cannot read the description " + path);
  const TiXmlElement* root = doc.RootElement();
  Description d;
  d.width = IntAttr(root, "w");
  d.height = IntAttr(root, "h");
  if (const TiXmlElement* bg = root->FirstChildElement("resource")) d.background = TextAttr(bg, "fn");
  CollectParameters(root->FirstChildElement(), d);
  if (const TiXmlElement* controls = root->FirstChildElement("controls"))
    CollectControls(controls->FirstChildElement(), d);
  return d;
}

void FrameSize(const Catalogue& sheets, const std::string& file, int* w, int* h) {
  auto it = sheets.find(file);
  if (it == sheets.end()) throw std::runtime_error("the description uses " + file + ", which the art lacks");
  *w = it->second.FrameWidth();
  *h = it->second.FrameHeight();
}

// A positive w or h in the description wins over the bitmap; the catalogue is consulted only when
// neither is positive and the control has a bitmap.
Rect Bounds(const ControlInfo& c, const Catalogue& sheets) {
  if (c.w > 0 || c.h > 0 || c.bitmaps.empty()) return {double(c.x), double(c.y), double(c.w), double(c.h)};
  int fw = 0, fh = 0;
  FrameSize(sheets, c.bitmaps.front().first, &fw, &fh);
  if (c.cls == "Fader") return {double(c.x), double(c.y), double(fw), double(c.length)};  // the travel
  if (c.cls == "LEDRadioButton") {
    const int n = c.numButtons;
    if (c.horizontal) return {double(c.x), double(c.y), double(n * fw + (n - 1) * c.spacing), double(fh)};
    // n buttons have n - 1 gaps: 4 buttons 12 high with spacing 3 give 4 * 15 - 3 = 57.
    return {double(c.x), double(c.y), double(fw), double(n * (fh + c.spacing) - c.spacing)};
  }
  if (c.numChars > 0) return {double(c.x), double(c.y), double(c.numChars * (fw + c.spacing)), double(fh)};
  return {double(c.x), double(c.y), double(fw), double(fh)};
}

Rect RadioButton(const ControlInfo& c, const Catalogue& sheets, int i) {
  int fw = 0, fh = 0;
  FrameSize(sheets, c.bitmaps.front().first, &fw, &fh);
  if (c.horizontal) return {double(c.x + i * (fw + c.spacing)), double(c.y), double(fw), double(fh)};
  return {double(c.x), double(c.y + i * (fh + c.spacing)), double(fw), double(fh)};
}

}  // namespace art
