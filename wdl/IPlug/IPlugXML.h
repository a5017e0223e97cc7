#pragma once
// The parsed XML description of a plug-in: window size, background bitmap, host parameters and the
// editor's controls. Parsed once when the instance's IPlugResources is built and kept, unchanged,
// for the life of the instance.
//
// Threads: everything here runs on the thread that creates the instance (instance creation is
// serialised by the entry point). The bitmap cache reached through the editor has its own lock.
//
// Errors: every fault in a description throws std::runtime_error with one of two texts,
// "attribute <name> not found for element <tag>" for something required that is missing, and
// "attribute <word>  invalid for element <tag>" (two blanks) for a value outside its list. A
// bitmap file that cannot be loaded throws the editor's own loading error. Nothing else escapes.
//
// Attribute names and tags are compared exactly; words (types, laws, directions, styles,
// alignments, true and false) ignoring case.
#include <tinyxml.h>

#include <cstddef>
#include <string>
#include <vector>

#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphicsStructs.h"

class IPlugBase;
class IGraphics;
class IControl;

class IPlugXML {
 public:
  // A plug-in's own control classes, asked before the framework's for every control and
  // group-control element; null means the element is not one of the plug-in's classes. A control
  // it answers is finished and attached by the loader; the editor owns it from then on.
  class IControlFactory {
   public:
    virtual ~IControlFactory() = default;
    virtual IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) = 0;
    virtual IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) = 0;
  };

  // Deep copies of every element with one tag, at any depth, in document order.
  class ElementList : public TiXmlVisitor, public std::vector<TiXmlElement> {
   public:
    explicit ElementList(std::string tag) : mTag(std::move(tag)) {}
    using TiXmlVisitor::VisitEnter;
    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;

   private:
    std::string mTag;
  };

  // Limits far beyond any real description: a file longer than kMaxFileSize bytes, or elements
  // nested deeper than kMaxNesting (the root element is depth 1), is not parsed.
  static constexpr size_t kMaxFileSize = 4u << 20;
  static constexpr int kMaxNesting = 256;

  // Parses the description file at path. A null path, a missing or unreadable file, a file beyond
  // the limits above and text that is not well-formed XML all leave the description empty (no
  // parameters, size 0 x 0, no background). A document whose root has no resource child, or whose first resource child has
  // no fn, is refused: the constructor throws std::runtime_error with the not-found text, so the
  // IPlugResources that owns the description throws it too.
  explicit IPlugXML(const char* path);
  IPlugXML(const IPlugXML&) = delete;
  IPlugXML& operator=(const IPlugXML&) = delete;

  // The file the description was read from; empty when none was given.
  const char* GetPath() const { return mPath.c_str(); }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // The background bitmap: fn of the root's first resource child, and its identifier.
  const char* BackgroundFileName() const { return mBackgroundFileName.c_str(); }
  int BackgroundID() const { return mBackgroundID; }
  // The number of parameter elements: the plug-in's number of host parameters.
  int NParams() const { return static_cast<int>(mParams.size()); }
  const ElementList& ParameterElements() const { return mParams; }
  // The root element; null for an empty description.
  TiXmlElement* Root() { return mDocument.FirstChildElement(); }

  // Initialises every parameter of the plug-in from its element. The plug-in has as many
  // parameters as there are parameter elements; an id outside 0..N-1, or one given twice, is
  // refused with the invalid text for element parameter.
  void InitialiseParameters(IPlugBase* plug);

  // Builds every control of the root's first controls element and attaches it to the editor, in
  // document order; a group control is attached after the controls of its groups. The factory
  // may be null. Controls attached before an error belong to the editor.
  void InitialiseControls(IPlugBase* plug, IGraphics* graphics, IControlFactory* factory);

  // One control element: the factory first, then the framework's classes; then the
  // after-creation attributes (read_only, disable_prompt, hidden) and attaching. Null (nothing
  // attached) for a class that neither knows.
  static IControl* CreateControlXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics,
                                    IControlFactory* factory);
  // One group-control element with its groups; the members are attached first, then the group.
  static IControl* CreateGroupControlXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics,
                                         IControlFactory* factory);
  // A framework control class by the element's class attribute, neither finished nor attached;
  // null for another class name.
  static IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);

  // --- element readers, shared with a plug-in's own control factory ---
  // A required number; absent: the not-found text.
  template <typename T>
  static T Read(TiXmlElement* element, const char* name);
  // Positions and sizes in a description lie within +-kMaxCoordinate pixels, so that a control's
  // corners, with its bitmaps added, never leave the int range.
  static constexpr int kMaxCoordinate = 1 << 20;
  // A required integer that is a position or size: one beyond +-kMaxCoordinate is refused with
  // the invalid text.
  static int ReadCoordinate(TiXmlElement* element, const char* name);
  // {x, y, x + w, y + h} from the required coordinates x, y, w, h (read in the order h, w, y, x).
  static IRECT CreateIRECTFromXML(TiXmlElement* element);
  static IRECT CreateIRECTFromXML(int x, int y, int w, int h);
  // The required integers A, R, G, B (read in the order B, G, R, A).
  static IColor CreateIColorFromXML(TiXmlElement* element);
  // Colour, font (at most 31 characters, "Arial" when absent), font_style, font_align,
  // font_orientation, font_size, in that order.
  static IText CreateITextFromXML(TiXmlElement* element);
  // The word of direction: "Vertical" or "Horizontal".
  static EDirection CreateEDirectionFromXML(TiXmlElement* element);
  // One bitmap from a resource element (stacks, fn, stack_direction, hue, saturation, value):
  // through the editor's cache, or a private colour-altered copy when hue is present.
  static IBitmap LoadBitmapXML(TiXmlElement* element, IGraphics* graphics);
  // The bitmaps of all resource children, in document order (empty without any).
  static std::vector<IBitmap> LoadBitmapsXML(TiXmlElement* element, IGraphics* graphics);
  // One state per param_binding child, in document order; none without such children.
  static ParamBinding CreateParamBindingFromXML(TiXmlElement* element, IPlugBase* plug);

  // --- attribute helpers behind the readers ---
  // The bitmap identifier of a file name: the first byte, then for each following byte times 101
  // plus the byte (bytes signed, 32-bit wrap-around). "" gives 0, "ab" 9895.
  static int BitmapID(const char* name);
  // The leading decimal integer of the attribute's text (saturated to the int range), 0 when it
  // has none; absent when the attribute is missing.
  static int OptionalInt(const TiXmlElement* element, const char* name, int absent = 0);
  // The leading number of the attribute's text (read in the C locale), 0 when it has none; absent
  // when the attribute is missing.
  static double OptionalReal(const TiXmlElement* element, const char* name, double absent = 0.0);
  // Whether text (may be null) equals word ignoring case.
  static bool IsWord(const char* text, const char* word);
  [[noreturn]] static void ThrowNotFound(const TiXmlElement* element, const char* name);
  [[noreturn]] static void ThrowInvalid(const TiXmlElement* element, const char* value);

 private:
  std::string mPath;
  ElementList mParams{"parameter"};
  TiXmlDocument mDocument;
  std::string mBackgroundFileName;
  int mBackgroundID = 0;
  int mWidth = 0, mHeight = 0;
};

template <>
int IPlugXML::Read<int>(TiXmlElement* element, const char* name);
template <>
double IPlugXML::Read<double>(TiXmlElement* element, const char* name);

// Applies the display children of one parameter element to the parameter with index paramIdx.
void InitialiseParameterDisplay(TiXmlElement* element, IPlugBase* plug, int paramIdx);
// The framework's group control classes by class attribute; null for another class name.
IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
