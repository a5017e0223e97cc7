#include "wdl/IPlug/IPlugXML.h"

#include <locale.h>
#include <strings.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/XMLNesting.h"

namespace {
// Law words in EParamLaw order from 1; any other word selects the default law 0.
const char* const kLawWords[] = {"linear",  "log",      "log2",   "log10",  "exp", "power2",
                                 "power10", "discrete", "custom", "square", "db",  "standard"};

// Numbers in descriptions always use a decimal point, whatever locale the host runs the
// plug-in under.
locale_t CLocale() {
  // Created on the first call and kept for the life of the process, so the handle stays valid for
  // later conversions.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// A double as float, saturated to the float range (NaN stays NaN).
float ToFloat(double x) {
  // Casting a double outside the float range is undefined, so the ends are clamped first: 1e39
  // becomes FLT_MAX. NaN fails both comparisons and reaches the cast.
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(x);
}

// A double truncated toward zero and saturated to the int range; NaN gives 0.
int TruncToInt(double x) {
  // NaN would fail both range tests below and reach a cast that is undefined for it. In range, 3.9
  // gives 3 and -3.9 gives -3.
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

// Sums and parsed digits are built in 64 bits and narrowed here, so a result past either end of
// int sticks at that end instead of wrapping.
int Saturate(int64_t x) {
  if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

// A null element gives an empty tag, so the error texts can be built without a check.
const char* Tag(const TiXmlElement* element) { return element ? element->Value() : ""; }

// Null stands for both a null element and a missing attribute, so callers need a single test. The
// text belongs to the element and must not outlive it.
const char* Text(const TiXmlElement* element, const char* name) {
  return element ? element->Attribute(name) : nullptr;
}
}  // namespace

// --- element list ---

bool IPlugXML::ElementList::VisitEnter(const TiXmlElement& element, const TiXmlAttribute*) {
  // The copy takes the element's children along, so the list can be read without going back to the
  // document.
  if (mTag == element.Value()) push_back(element);
  // True tells the TinyXML walk to go on into the children; false would hide matching elements
  // nested deeper.
  return true;
}

// --- attribute helpers ---

int IPlugXML::BitmapID(const char* name) {
  // Null and empty names share identifier 0; past this point the first character exists and can
  // seed the sum.
  if (!name || !*name) return 0;
  // Unsigned arithmetic wraps where the signed form would overflow; the bits are the same.
  uint32_t id = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[0])));
  // Continuing from "ab", "abc" gives 9895 * 101 + 99 = 999494. Bytes from 0x80 up count as
  // negative, so 0xE9 adds -23.
  for (const char* c = name + 1; *c; ++c)
    id = id * 101u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  return static_cast<int>(id);
}

// Reads blanks, one optional sign and then digits up to the first other character: " -12px" gives
// -12, while "abc" and "0x10" give 0. The absent value is used for a missing attribute, not for
// text without a number.
int IPlugXML::OptionalInt(const TiXmlElement* element, const char* name, int absent) {
  const char* s = Text(element, name);
  if (!s) return absent;
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    // Stopping here bounds the value before the next multiplication, so a digit string of any
    // length cannot overflow 64 bits.
    if (value > int64_t(1) << 32) break;  // far outside int already: saturates below
  }
  // "99999999999" leaves the loop at 9999999999 and comes out as 2147483647; with a minus sign it
  // gives -2147483648.
  return Saturate(negative ? -value : value);
}

double IPlugXML::OptionalReal(const TiXmlElement* element, const char* name, double absent) {
  const char* s = Text(element, name);
  if (!s) return absent;
  // Parsing stops at the first character that does not fit, so "1,5" gives 1. The words "inf" and
  // "nan" are accepted too, so callers that narrow the result must cope with them.
  return strtod_l(s, nullptr, CLocale());
}

// The null test comes first because strcasecmp needs two valid strings; a missing attribute thus
// matches no word.
bool IPlugXML::IsWord(const char* text, const char* word) { return text && strcasecmp(text, word) == 0; }

void IPlugXML::ThrowNotFound(const TiXmlElement* element, const char* name) {
  throw std::runtime_error(std::string("attribute ") + name + " not found for element " + Tag(element));
}

// A null value is shown as empty text, since appending a null pointer to a string is undefined.
void IPlugXML::ThrowInvalid(const TiXmlElement* element, const char* value) {
  throw std::runtime_error(std::string("attribute ") + (value ? value : "") + "  invalid for element " +
                           Tag(element));
}

// Presence is what is required, not a valid number: x="abc" passes and reads as 0.
template <>
int IPlugXML::Read<int>(TiXmlElement* element, const char* name) {
  if (!Text(element, name)) ThrowNotFound(element, name);
  return OptionalInt(element, name);
}

template <>
double IPlugXML::Read<double>(TiXmlElement* element, const char* name) {
  if (!Text(element, name)) ThrowNotFound(element, name);
  return OptionalReal(element, name);
}

// --- readers ---

int IPlugXML::ReadCoordinate(TiXmlElement* element, const char* name) {
  const int v = Read<int>(element, name);
  // Both limits are accepted: 1048576 passes and 1048577 is refused. Oversized text has already
  // saturated, so it cannot wrap back into the range.
  if (v > kMaxCoordinate || v < -kMaxCoordinate) ThrowInvalid(element, Text(element, name));
  return v;
}

IRECT IPlugXML::CreateIRECTFromXML(TiXmlElement* element) {
  // The order decides which attribute the error names when several are missing.
  const int h = ReadCoordinate(element, "h");
  const int w = ReadCoordinate(element, "w");
  const int y = ReadCoordinate(element, "y");
  const int x = ReadCoordinate(element, "x");
  return CreateIRECTFromXML(x, y, w, h);
}

// Turns a size into right and bottom corners: x 10, y 5, w 20, h 8 gives 10, 5, 30, 13. The sums
// are formed in 64 bits before narrowing.
IRECT IPlugXML::CreateIRECTFromXML(int x, int y, int w, int h) {
  // Far-off corners saturate rather than wrap.
  return IRECT(x, y, Saturate(int64_t(x) + w), Saturate(int64_t(y) + h));
}

IColor IPlugXML::CreateIColorFromXML(TiXmlElement* element) {
  const int b = Read<int>(element, "B");
  const int g = Read<int>(element, "G");
  const int r = Read<int>(element, "R");
  const int a = Read<int>(element, "A");
  // The constructor takes alpha first, unlike the order of the reads.
  return IColor(a, r, g, b);
}

IText IPlugXML::CreateITextFromXML(TiXmlElement* element) {
  // The colour attributes sit on the same element as the font ones.
  const IColor color = CreateIColorFromXML(element);
  const char* font = Text(element, "font");

  const char* styleWord = Text(element, "font_style");
  if (!styleWord) ThrowNotFound(element, "font_style");
  // May stay unset here because each branch below either assigns it or leaves through a
  // [[noreturn]] throw; a new branch must do the same. The alignment further down follows this
  // pattern.
  int style;
  if (IsWord(styleWord, "Normal"))
    style = IText::kStyleNormal;
  else if (IsWord(styleWord, "Bold"))
    style = IText::kStyleBold;
  else if (IsWord(styleWord, "Italic"))
    style = IText::kStyleItalic;
  else
    ThrowInvalid(element, styleWord);

  const char* alignWord = Text(element, "font_align");
  if (!alignWord) ThrowNotFound(element, "font_align");
  IText::EAlign align;
  if (IsWord(alignWord, "Left"))
    align = IText::kAlignNear;
  else if (IsWord(alignWord, "Center"))
    align = IText::kAlignCenter;
  else if (IsWord(alignWord, "Right"))
    align = IText::kAlignFar;
  else
    ThrowInvalid(element, alignWord);

  const int orientation = Read<int>(element, "font_orientation");
  const int size = Read<int>(element, "font_size");
  // IText keeps at most 31 characters of the font name.
  return IText(size, color, font ? font : "Arial", style, align, orientation);
}

// There is no default direction: a missing word and an unknown one both throw, with different
// texts.
EDirection IPlugXML::CreateEDirectionFromXML(TiXmlElement* element) {
  const char* word = Text(element, "direction");
  if (!word) ThrowNotFound(element, "direction");
  if (IsWord(word, "Vertical")) return kVertical;
  if (IsWord(word, "Horizontal")) return kHorizontal;
  ThrowInvalid(element, word);
}

IBitmap IPlugXML::LoadBitmapXML(TiXmlElement* element, IGraphics* graphics) {
  // A missing stacks attribute means a single frame; a present one without digits reads as 0 and
  // is refused below.
  const int frames = OptionalInt(element, "stacks", 1);
  // Every bitmap has at least one frame: the controls divide by the frame count.
  if (frames < 1) ThrowInvalid(element, Text(element, "stacks"));
  const char* fn = Text(element, "fn");
  if (!fn) ThrowNotFound(element, "fn");
  IBitmap::EStackDirection direction = IBitmap::kVertical;
  // With one frame the stacking has no effect, so stack_direction is not looked at and even an
  // unknown word passes.
  if (frames >= 2) {
    const char* word = Text(element, "stack_direction");
    if (!word || IsWord(word, "Vertical"))
      direction = IBitmap::kVertical;
    else if (IsWord(word, "Horizontal"))
      direction = IBitmap::kHorizontal;
    else
      ThrowInvalid(element, word);
  }
  // The identifier depends on the file name alone, so elements naming the same file ask for the
  // same bitmap.
  const int id = BitmapID(fn);
  if (!Text(element, "hue")) return graphics->LoadIBitmap(id, fn, frames, direction, true);

  // A colour-altered bitmap is a private copy, never the cached one.
  IBitmap bitmap = graphics->LoadIBitmap(id, fn, frames, direction, false);
  // Once hue is present, saturation and value become required as well.
  const double hue = Read<double>(element, "hue");
  const double saturation = Read<double>(element, "saturation");
  const double value = Read<double>(element, "value");
  graphics->HueRotateBitmap(&bitmap, ToFloat(hue), ToFloat(saturation), ToFloat(value));
  return bitmap;
}

std::vector<IBitmap> IPlugXML::LoadBitmapsXML(TiXmlElement* element, IGraphics* graphics) {
  std::vector<IBitmap> bitmaps;
  // A null element counts as one without resources. Below, one faulty resource makes the whole
  // call throw rather than return a shorter list.
  if (!element) return bitmaps;
  for (TiXmlElement* r = element->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource"))
    bitmaps.push_back(LoadBitmapXML(r, graphics));
  return bitmaps;
}

ParamBinding IPlugXML::CreateParamBindingFromXML(TiXmlElement* element, IPlugBase* plug) {
  ParamBinding binding(plug);
  if (!element) return binding;
  for (TiXmlElement* b = element->FirstChildElement("param_binding"); b;
       b = b->NextSiblingElement("param_binding")) {
    const int id = Read<int>(b, "id");
    const bool hasSelector = Text(b, "offset_id") != nullptr;
    // An offset_id makes offset_stride required. Without it the binding gets selector -1 and
    // stride 1.
    const int offsetId = hasSelector ? OptionalInt(b, "offset_id") : -1;
    int stride = hasSelector ? Read<int>(b, "offset_stride") : 1;
    // -1 is the only negative stride with a meaning (the index table); lower ones mean the same.
    if (stride < -1) stride = -1;
    // Filled for stride -1 alone; index children under another stride are ignored. An index
    // without an id adds 0, so later entries keep their places.
    std::vector<int> table;
    if (stride == -1)
      for (TiXmlElement* i = b->FirstChildElement("index"); i; i = i->NextSiblingElement("index"))
        table.push_back(OptionalInt(i, "id"));
    const bool readOnly = IsWord(Text(b, "read_only"), "true");
    const double valueOn = OptionalReal(b, "value_on", 0.0);
    const double rangeOn = OptionalReal(b, "range_on", 1.0);
    const bool invert = IsWord(Text(b, "invert"), "true");

    // The on-range is given in plain values of the reference parameter.
    double start = 0.0, size = 1.0;
    // The selector parameter, when there is one, is the reference rather than the bound parameter.
    // Without a reference the range stays at start 0, size 1.
    const IParam* ref = plug ? plug->GetParam(offsetId >= 0 ? offsetId : id) : nullptr;
    if (ref) {
      start = ref->GetNormalized(valueOn);
      // Subtracting the position of 0 turns a position into a width. With linear normalising over
      // -10 to 10, range_on 5 gives 0.75 - 0.5 = 0.25.
      size = ref->GetNormalized(rangeOn) - ref->GetNormalized(0.0);
    }
    binding.AddBinding(id, start, size, offsetId, stride, readOnly, table, invert);
  }
  return binding;
}

// --- loading ---

namespace {
// The description's text with the line ends made '\n' (as the parser's own file reading does),
// zero-terminated, followed by a few more zero bytes: the parser's multi-byte steps through UTF-8
// text can pass the terminator by up to three bytes. False for a file that cannot be read or is
// longer than kMaxFileSize.
bool ReadDescriptionText(const std::string& path, std::vector<char>* text) {
  // Only a regular file is read: a folder or a device has no length to read up to.
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  if (ec || length > IPlugXML::kMaxFileSize) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  // One byte more than the length: a file that grew meanwhile is measured again below.
  text->assign(static_cast<size_t>(length) + 1, 0);
  const size_t size = std::fread(text->data(), 1, text->size(), file.get());
  if (std::ferror(file.get()) || size > IPlugXML::kMaxFileSize) return false;
  size_t out = 0;
  for (size_t in = 0; in < size && (*text)[in]; ++in) {
    const char c = (*text)[in];
    (*text)[out++] = c == '\r' ? '\n' : c;
    if (c == '\r' && in + 1 < size && (*text)[in + 1] == '\n') ++in;
  }
  text->resize(out);
  text->insert(text->end(), 4, 0);
  return true;
}
}  // namespace

IPlugXML::IPlugXML(const char* path) : mPath(path ? path : "") {
  // The nesting is measured before the parser sees the text: it parses each element in a call of
  // its own, so a deeply nested text would overflow the stack of the host's thread.
  std::vector<char> text;
  bool loaded = ReadDescriptionText(mPath, &text) && XMLNestingDepth(text.data(), kMaxNesting) <= kMaxNesting;
  if (loaded) {
    mDocument.SetValue(mPath.c_str());
    mDocument.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
    loaded = !mDocument.Error();
  }
  if (!loaded) {
    mDocument.Clear();
    return;  // an empty description, without an error
  }
  mDocument.Accept(&mParams);
  TiXmlElement* root = mDocument.FirstChildElement();
  if (!root) return;
  mWidth = OptionalInt(root, "w");
  mHeight = OptionalInt(root, "h");
  TiXmlElement* background = root->FirstChildElement("resource");
  if (!background) ThrowNotFound(root, "resource");
  const char* fn = Text(background, "fn");
  if (!fn) ThrowNotFound(background, "fn");
  mBackgroundFileName = fn;
  mBackgroundID = BitmapID(fn);
}

// --- parameters ---

void InitialiseParameterDisplay(TiXmlElement* element, IPlugBase* plug, int paramIdx) {
  IParam* param = plug ? plug->GetParam(paramIdx) : nullptr;
  if (!element || !param) return;
  for (TiXmlElement* d = element->FirstChildElement("display"); d; d = d->NextSiblingElement("display")) {
    const double value = IPlugXML::Read<double>(d, "value");
    const char* name = d->Attribute("name");
    if (!name) throw std::runtime_error("attribute name  invalid for parameter display");
    const char* shortName = d->Attribute("name_short");
    const char* showUnits = d->Attribute("show_units");
    // A missing show_units means true, but a present one must be the word true: "yes" turns units
    // off.
    param->SetDisplayText(value, name, showUnits ? IPlugXML::IsWord(showUnits, "true") : true);
    // Short texts are keyed by whole numbers, so a value of 2.9 sets the short text for 2.
    if (shortName) param->SetDisplayTextShort(TruncToInt(value), shortName);
  }
}

void IPlugXML::InitialiseParameters(IPlugBase* plug) {
  if (!plug) return;
  const int n = NParams();
  // Marks the ids already taken, which is how a second element with the same id is caught.
  std::vector<bool> seen(static_cast<size_t>(n), false);
  for (TiXmlElement& element : mParams) {
    TiXmlElement* e = &element;
    // Each element names a distinct parameter below the element count; anything else would
    // reach a parameter that does not exist or initialise one twice.
    const int id = OptionalInt(e, "id");
    // The range tests must come first, as they guard the index into seen. A missing id reads as 0,
    // which is why the error text falls back to "0".
    if (id < 0 || id >= n || seen[static_cast<size_t>(id)] || !plug->GetParam(id)) {
      const char* idText = Text(e, "id");
      ThrowInvalid(e, idText ? idText : "0");
    }
    seen[static_cast<size_t>(id)] = true;

    const char* name = Text(e, "name");
    if (!name) ThrowNotFound(e, "name");
    std::string units = Text(e, "units") ? Text(e, "units") : "";
    // units_ascii overrides units with one character given by its code: 37 gives "%". The mask
    // keeps the low byte, so 293 gives the same.
    if (Text(e, "units_ascii"))
      units = std::string(1, static_cast<char>(OptionalInt(e, "units_ascii") & 0xFF));
    const char* type = Text(e, "type");
    if (!type) ThrowNotFound(e, "type");
    const char* shortName = Text(e, "name_short") ? Text(e, "name_short") : "";
    // The defaults differ: automation is on unless the word is false, while meta is off unless the
    // word is true.
    const bool automate = !IsWord(Text(e, "automate"), "false");
    const bool meta = IsWord(Text(e, "meta"), "true");

    IParam* param = plug->GetParam(id);
    // The type word picks the Init call and the attributes it reads. Apart from id, name and type,
    // missing ones fall back to defaults, so a double without step passes 0.
    if (IsWord(type, "bool")) {
      param->InitBool(name, OptionalInt(e, "def") != 0, automate, meta, units.c_str(), shortName);
    } else if (IsWord(type, "enum")) {
      param->InitEnum(name, OptionalInt(e, "def"), OptionalInt(e, "max"), automate, meta, units.c_str(),
                      shortName);
    } else if (IsWord(type, "int")) {
      param->InitInt(name, OptionalInt(e, "def"), OptionalInt(e, "min"), OptionalInt(e, "max"), automate,
                     meta, units.c_str(), shortName);
    } else if (IsWord(type, "double")) {
      param->InitDouble(name, OptionalReal(e, "def"), OptionalReal(e, "min"), OptionalReal(e, "max"),
                        OptionalReal(e, "step"), automate, meta, units.c_str(), shortName);
    } else {
      ThrowInvalid(e, type);
    }

    if (const char* law = Text(e, "law")) {
      // An entry's place plus one is its law, so "log" at index 1 selects 2. An unknown word
      // leaves the default, and without a law attribute SetParamLaw is not called.
      int selected = kParamLawDefault;
      for (int i = 0; i < static_cast<int>(std::size(kLawWords)); ++i)
        if (IsWord(law, kLawWords[i])) selected = i + 1;
      param->SetParamLaw(static_cast<EParamLaw>(selected));
    }

    // Runs after the Init call, so the display texts go to a parameter that is already set up.
    InitialiseParameterDisplay(e, plug, id);

    if (TiXmlElement* values = e->FirstChildElement("values")) {
      // The curve is switched on by the values element itself, even when it holds no points.
      // Points are then added in document order.
      param->SetUseCurve(true);
      for (TiXmlElement* p = values->FirstChildElement("point"); p; p = p->NextSiblingElement("point")) {
        const double x = Read<double>(p, "x");
        const double y = Read<double>(p, "y");
        param->AddPoint(IParam::Point{x, y});
      }
    }
  }
}
