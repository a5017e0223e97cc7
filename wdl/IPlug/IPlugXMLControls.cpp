// The controls pass of the description loader: every control and group-control element becomes a
// control attached to the editor, in document order.
#include <cstdint>
#include <memory>
#include <string>

#include "wdl/IPlug/IControls.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IPlugXML.h"

namespace {
// Turns the half turns of min_angle and max_angle into radians for IKnobLineControl and
// IKnobRotaterControl: 0.75 becomes about 2.356. IKnobRotatingMaskControl takes degrees and does
// not use it.
constexpr double kPi = 3.141592653589793;

// Null when the attribute is missing. Otherwise the pointer refers to text owned by the element,
// so it is good only while the element lives and the attribute is unchanged.
const char* Text(const TiXmlElement* element, const char* name) { return element->Attribute(name); }

// The element's first resource child, which a class that draws a bitmap requires.
TiXmlElement* FirstResource(TiXmlElement* element) {
  TiXmlElement* r = element->FirstChildElement("resource");
  // The child's tag stands where the message normally names an attribute: "attribute resource not
  // found for element control".
  if (!r) IPlugXML::ThrowNotFound(element, "resource");
  return r;
}

// Loads only the first resource child; a class that needs several bitmaps walks the siblings
// itself, as IKnobRotatingMaskControl does.
IBitmap Bitmap(TiXmlElement* element, IGraphics* graphics) {
  return IPlugXML::LoadBitmapXML(FirstResource(element), graphics);
}

// The parameter of the binding's first state, or -1 without states.
int FirstIndex(const ParamBinding& binding) { return binding.NStates() ? binding.GetParamIdx(0) : -1; }

// False when the attribute is missing and for every word other than "true"; no value of discrete
// is refused.
bool Discrete(TiXmlElement* element) { return IPlugXML::IsWord(Text(element, "discrete"), "true"); }

// Reads min_angle and max_angle (in half turns). Equal angles are a knob whose drawing does not
// turn: the value maps onto the angle as min + (max - min) * value, never through the difference's
// inverse.
void ReadAngles(TiXmlElement* element, double* minAngle, double* maxAngle) {
  *minAngle = IPlugXML::Read<double>(element, "min_angle");
  *maxAngle = IPlugXML::Read<double>(element, "max_angle");
}
}  // namespace

// Walks the direct children of controls only; deeper elements are reached through
// CreateGroupControlXML. An error thrown by one control ends the walk, so the elements after it
// are not built.
void IPlugXML::InitialiseControls(IPlugBase* plug, IGraphics* graphics, IControlFactory* factory) {
  TiXmlElement* root = Root();
  // An empty description, or a call without an editor, builds nothing and is not an error.
  if (!root || !graphics) return;
  TiXmlElement* controls = root->FirstChildElement("controls");
  if (!controls) return;
  for (TiXmlElement* c = controls->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string tag = c->Value();
    // Elements with any other tag are skipped. The returned pointers are dropped here, so an
    // element whose class nobody knows passes silently, whereas a framework lookup without a class
    // attribute throws.
    if (tag == "group_control")
      CreateGroupControlXML(c, plug, graphics, factory);
    else if (tag == "control")
      CreateControlXML(c, plug, graphics, factory);
  }
}

IControl* IPlugXML::CreateControlXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics,
                                     IControlFactory* factory) {
  if (!element || !graphics) return nullptr;
  // Held by a smart pointer until it is attached, so that an exception in the steps between frees
  // the control.
  std::unique_ptr<IControl> control(factory ? factory->CreateControl(element, plug, graphics) : nullptr);
  // The framework is asked only after the factory answered null, so a plug-in can replace a
  // framework class by answering for the same class name.
  if (!control) control.reset(CreateControl(element, plug, graphics));
  if (!control) return nullptr;
  // For this attribute and disable_prompt the presence alone counts: read_only="false" has the
  // same effect as read_only="true". Only mTargetRECT is replaced here.
  if (Text(element, "read_only")) control->mTargetRECT = IRECT();
  if (Text(element, "disable_prompt")) control->mDisablePrompt = true;
  // Here the value counts: the leading integer must be 1. "1" hides, while "0", "2" and "true"
  // (which reads as 0) call Hide(false). Without the attribute Hide is not called, and the control
  // keeps the state it was created with.
  if (Text(element, "hidden")) control->Hide(OptionalInt(element, "hidden") == 1);
  // Released before the call because the editor owns the control from then on; keeping it in the
  // smart pointer as well would delete it twice. The plain pointer is still returned, so that a
  // group can list the control as a member.
  IControl* attached = control.release();
  graphics->AttachControl(attached);
  return attached;
}

// Recursive through nested groups, and every level attaches its members before itself. For a group
// A that holds control 1 and a group B with control 2, the order is 1, 2, B, A. The attributes
// read_only, disable_prompt and hidden are not applied to the group control here.
IControl* IPlugXML::CreateGroupControlXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics,
                                          IControlFactory* factory) {
  if (!element || !graphics) return nullptr;
  // Owned here until it is attached, so that an error in a member element frees it; members
  // already attached belong to the editor.
  std::unique_ptr<IControl> group(factory ? factory->CreateGroupControl(element, plug, graphics) : nullptr);
  // The free function at the end of this file, which knows group classes only; a group_control
  // element naming, say, IBitmapControl gets null from it.
  if (!group) group.reset(::CreateGroupControl(element, plug, graphics));
  // Returns before the groups are walked, so the members of an unknown group class are not built
  // either.
  if (!group) return nullptr;
  // Null when a factory answers with a control that is not an IGroupControl. Its members are then
  // still built and attached, but not handed to it.
  auto* groups = dynamic_cast<IGroupControl*>(group.get());
  // The groups: the first group child and every element after it, whatever its tag.
  for (TiXmlElement* g = element->FirstChildElement("group"); g; g = g->NextSiblingElement()) {
    // These pointers own nothing: each member was attached, and so passed to the editor, before it
    // is listed.
    std::vector<IControl*> members;
    for (TiXmlElement* c = g->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const std::string tag = c->Value();
      IControl* member = nullptr;
      if (tag == "control")
        member = CreateControlXML(c, plug, graphics, factory);
      else if (tag == "group_control")
        member = CreateGroupControlXML(c, plug, graphics, factory);
      // Other tags and unknown classes leave member null and take no place in the list, so a
      // position in members can be lower than the element's position in the description.
      if (member) members.push_back(member);
    }
    // Called for an empty group too, so that the groups keep the same numbering as the elements
    // walked by the loop.
    if (groups) groups->AddGroup(members);
  }
  IControl* attached = group.release();
  graphics->AttachControl(attached);
  return attached;
}

// Each branch reads all its arguments before it constructs, so a faulty attribute throws before a
// control exists. With several faults the first one read is reported, so reordering the reads
// changes the error text. Bitmaps, rectangles and styles are passed by address from locals that
// end with the branch; a constructor must not keep those pointers.
IControl* IPlugXML::CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  const char* name = Text(element, "class");
  if (!name) ThrowNotFound(element, "class");
  // Compared exactly, case included: "ibitmapcontrol" matches no branch and ends at the null
  // return.
  const std::string cls = name;
  // No attribute selects a blend method; the classes below that take one all get this value.
  const IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendNone;

  if (cls == "IBitmapControl" || cls == "IBitmapMenuControl" || cls == "IMaskedVerticalBitmapControl" ||
      cls == "ISwitchControl" || cls == "IContactControl") {
    IBitmap bitmap = Bitmap(element, graphics);
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    ParamBinding binding = CreateParamBindingFromXML(element, plug);
    // Only IBitmapControl takes the whole binding. The other four work with the first state's
    // parameter, or -1 when the element has no param_binding child.
    const int index = FirstIndex(binding);
    if (cls == "IBitmapControl") return new IBitmapControl(plug, x, y, binding, &bitmap, blend);
    if (cls == "IBitmapMenuControl") return new IBitmapMenuControl(plug, x, y, index, &bitmap, blend);
    if (cls == "IMaskedVerticalBitmapControl")
      return new IMaskedVerticalBitmapControl(plug, x, y, index, &bitmap, blend);
    if (cls == "ISwitchControl") return new ISwitchControl(plug, x, y, index, &bitmap, blend);
    return new IContactControl(plug, x, y, index, &bitmap, blend);
  }
  if (cls == "IInvisibleSwitchControl" || cls == "ITooltipControl") {
    IRECT rect = CreateIRECTFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    if (cls == "IInvisibleSwitchControl") return new IInvisibleSwitchControl(plug, &rect, index);
    return new ITooltipControl(plug, &rect, index);
  }
  if (cls == "IRadioButtonsControl") {
    IBitmap bitmap = Bitmap(element, graphics);
    const int buttons = Read<int>(element, "num_buttons");
    // Each button's value is its place among the others: there must be at least one.
    if (buttons < 1) ThrowInvalid(element, Text(element, "num_buttons"));
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    const EDirection direction = CreateEDirectionFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    // The bitmap's frames are stacked vertically: H 60 with N 3 gives buttons 20 high. The test on
    // N avoids a division by zero.
    const int64_t frameH = bitmap.N > 0 ? bitmap.H / bitmap.N : bitmap.H;
    // Widened before multiplying, so that a huge num_buttons cannot overflow ahead of the limit
    // check below. With W 30, frames 20 high and 4 buttons, a horizontal row is 120 x 20 and a
    // vertical one 30 x 80.
    const int64_t w = direction == kHorizontal ? int64_t(bitmap.W) * buttons : bitmap.W;
    const int64_t h = direction == kHorizontal ? frameH : frameH * buttons;
    // The row of buttons is a size like any other in the description.
    if (w > kMaxCoordinate || h > kMaxCoordinate) ThrowInvalid(element, Text(element, "num_buttons"));
    // The casts lose nothing: x and w are each at most 1048576, so their sum is at most 2097152.
    IRECT area(x, y, static_cast<int>(x + w), static_cast<int>(y + h));
    return new IRadioButtonsControl(plug, &area, index, buttons, &bitmap, direction);
  }
  if (cls == "IFaderControl") {
    IBitmap handle = Bitmap(element, graphics);
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    const int length = ReadCoordinate(element, "length");
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const EDirection direction = CreateEDirectionFromXML(element);
    // The handle travels length minus its own size along the fader: there must be some travel.
    const int headroom = direction == kHorizontal ? handle.W : handle.H;
    // Equality is refused as well: a handle 20 long needs a length of at least 21, and a length of
    // 100 leaves it 80 to travel.
    if (length <= headroom) ThrowInvalid(element, Text(element, "length"));
    return new IFaderControl(plug, x, y, length, index, &handle, direction);
  }
  if (cls == "IKnobLineControl") {
    const bool discrete = Discrete(element);
    double minAngle, maxAngle;
    ReadAngles(element, &minAngle, &maxAngle);
    IRECT rect = CreateIRECTFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const IColor color = CreateIColorFromXML(element);
    const double inner = Read<double>(element, "inner_radius");
    const double outer = Read<double>(element, "outer_radius");
    const EDirection direction = CreateEDirectionFromXML(element);
    const double gearing = Read<double>(element, "gearing");
    return new IKnobLineControl(plug, &rect, index, &color, inner, outer, minAngle * kPi, maxAngle * kPi,
                                direction, gearing, discrete);
  }
  if (cls == "IKnobRotaterControl") {
    IBitmap bitmap = Bitmap(element, graphics);
    double minAngle, maxAngle;
    ReadAngles(element, &minAngle, &maxAngle);
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const int yOffset = ReadCoordinate(element, "y_offset");
    const EDirection direction = CreateEDirectionFromXML(element);
    const double gearing = Read<double>(element, "gearing");
    // The discrete attribute is not read for this class, so setting it in a description has no
    // effect; false is passed instead.
    return new IKnobRotaterControl(plug, x, y, index, &bitmap, minAngle * kPi, maxAngle * kPi, yOffset,
                                   direction, gearing, false);
  }
  if (cls == "IKnobMultiControl") {
    const bool discrete = Discrete(element);
    IBitmap bitmap = Bitmap(element, graphics);
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    ParamBinding binding = CreateParamBindingFromXML(element, plug);
    const EDirection direction = CreateEDirectionFromXML(element);
    const double gearing = Read<double>(element, "gearing");
    return new IKnobMultiControl(plug, x, y, binding, &bitmap, direction, gearing, discrete);
  }
  if (cls == "IKnobRotatingMaskControl") {
    const bool discrete = Discrete(element);
    // Base, mask and top: the first resource child and the two elements after it, whatever
    // their tags.
    TiXmlElement* baseElement = FirstResource(element);
    // Text and comments between the elements are skipped, but any other element placed there would
    // be taken as the mask or the top.
    TiXmlElement* maskElement = baseElement->NextSiblingElement();
    if (!maskElement) ThrowNotFound(element, "resource");
    TiXmlElement* topElement = maskElement->NextSiblingElement();
    if (!topElement) ThrowNotFound(element, "resource");
    // Loading starts only when all three elements are known to exist, so a missing one is reported
    // before any bitmap file is touched.
    IBitmap base = LoadBitmapXML(baseElement, graphics);
    IBitmap mask = LoadBitmapXML(maskElement, graphics);
    IBitmap top = LoadBitmapXML(topElement, graphics);
    double minAngle, maxAngle;
    ReadAngles(element, &minAngle, &maxAngle);
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const EDirection direction = CreateEDirectionFromXML(element);
    const double gearing = Read<double>(element, "gearing");
    // The mask blit turns by degrees: half turns times 180.
    return new IKnobRotatingMaskControl(plug, x, y, index, &base, &mask, &top, minAngle * 180.0,
                                        maxAngle * 180.0, direction, gearing, discrete);
  }
  if (cls == "IKnobOverlayControl") {
    const bool discrete = Discrete(element);
    IBitmap bitmap = Bitmap(element, graphics);
    // Unlike the other bitmap knobs, this one takes its rectangle from the description, so w and h
    // are required besides x and y.
    IRECT rect = CreateIRECTFromXML(element);
    ParamBinding binding = CreateParamBindingFromXML(element, plug);
    const EDirection direction = CreateEDirectionFromXML(element);
    const double gearing = Read<double>(element, "gearing");
    return new IKnobOverlayControl(plug, &rect, binding, &bitmap, direction, gearing, discrete);
  }
  if (cls == "IBitmapOverlayControl") {
    IBitmap bitmap = Bitmap(element, graphics);
    const int yTarg = ReadCoordinate(element, "y_targ");
    const int hTarg = ReadCoordinate(element, "h_targ");
    const int xTarg = ReadCoordinate(element, "x_targ");
    const int wTarg = ReadCoordinate(element, "w_targ");
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    // The reads above run in a different order from these arguments, which must be x, y, w, h.
    // Targets of 10, 20, 30 and 40 give the rectangle {10, 20, 40, 60}.
    IRECT target = CreateIRECTFromXML(xTarg, yTarg, wTarg, hTarg);
    return new IBitmapOverlayControl(plug, x, y, index, &bitmap, blend, &target);
  }
  if (cls == "ITextControl" || cls == "ITextEntryControl") {
    // Optional: without the attribute a null pointer goes on to the constructor.
    const char* text = Text(element, "text");
    IText style = CreateITextFromXML(element);
    IRECT rect = CreateIRECTFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    if (cls == "ITextControl") return new ITextControl(plug, &rect, &style, index, text);
    return new ITextEntryControl(plug, &rect, &style, index, text);
  }
  if (cls == "ICaptionControl") {
    // Required, unlike discrete, and its word is "yes" rather than "true". Any other value, "true"
    // included, leaves the units off without an error.
    const char* showUnits = Text(element, "show_units");
    if (!showUnits) ThrowNotFound(element, "show_units");
    IRECT rect = CreateIRECTFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    IText style = CreateITextFromXML(element);
    return new ICaptionControl(plug, &rect, index, &style, IsWord(showUnits, "yes"));
  }
  if (cls == "IURLControl") {
    // All three texts are optional here and passed on as null when missing. The class reads no
    // param_binding, so it is tied to no parameter.
    const char* url = Text(element, "url");
    const char* backup = Text(element, "backup_url");
    const char* error = Text(element, "error_msg");
    IRECT rect = CreateIRECTFromXML(element);
    return new IURLControl(plug, &rect, url, backup, error);
  }
  if (cls == "IFileSelectorControl") {
    const char* directory = Text(element, "directory");
    const char* extensions = Text(element, "extensions");
    IBitmap bitmap = Bitmap(element, graphics);
    IRECT rect = CreateIRECTFromXML(element);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const char* action = Text(element, "action");
    if (!action) ThrowNotFound(element, "action");
    // Left unset at first: the last branch below does not return, so the constructor is reached
    // only with one of the two actions. "open" and "OPEN" both choose kFileOpen.
    IGraphics::EFileAction fileAction;
    if (IsWord(action, "Open"))
      fileAction = IGraphics::kFileOpen;
    else if (IsWord(action, "Save"))
      fileAction = IGraphics::kFileSave;
    else
      ThrowInvalid(element, action);
    return new IFileSelectorControl(plug, &rect, index, &bitmap, fileAction, directory, extensions);
  }
  if (cls == "IMeterControl") {
    IBitmap bitmap = Bitmap(element, graphics);
    const int index = FirstIndex(CreateParamBindingFromXML(element, plug));
    const int x = ReadCoordinate(element, "x");
    const int y = ReadCoordinate(element, "y");
    return new IMeterControl(plug, index, x, y, &bitmap);
  }
  // Not an error: CreateControlXML passes the null on and attaches nothing.
  return nullptr;
}

// The editor is not needed, since neither class loads a bitmap. As in CreateControl, a missing
// class attribute throws, while an unknown name gives null.
IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics*) {
  const char* name = element->Attribute("class");
  if (!name) IPlugXML::ThrowNotFound(element, "class");
  const std::string cls = name;
  if (cls == "IGroupControl") {
    // A plain group takes no rectangle from the description, so its element needs no x, y, w or h.
    IRECT none;
    return new IGroupControl(plug, &none, IPlugXML::CreateParamBindingFromXML(element, plug));
  }
  if (cls == "IGroupControlSwitch") {
    // The run of target_area children that begins at the first one.
    std::vector<IRECT> areas;
    // Stops at the first element with another tag: two target_area children, a group and a third
    // target_area give two areas. Without any the list stays empty and the control is still built.
    for (TiXmlElement* t = element->FirstChildElement("target_area");
         t && std::string(t->Value()) == "target_area"; t = t->NextSiblingElement())
      areas.push_back(IPlugXML::CreateIRECTFromXML(t));
    // The switch needs its own x, y, w and h besides those of its areas, which are read first and
    // so report their faults first.
    IRECT rect = IPlugXML::CreateIRECTFromXML(element);
    return new IGroupControlSwitch(plug, &rect, areas, IPlugXML::CreateParamBindingFromXML(element, plug));
  }
  return nullptr;
}
