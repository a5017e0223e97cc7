/*
 * Builds the editor's controls from XML elements. CreateControl compares the element's class
 * attribute with the known names and calls the matching reader, which loads the bitmaps, reads
 * position, binding and the control's own attributes, and returns a new control. Errors in the
 * description leave through the IPlugXML throw functions, while an unknown class gives null. Some
 * controls are finished after reading, with the display callback or a fixed text, and others are
 * also kept in members so that they can be reached later.
 */
#include "instrument/ControlFactory.h"

#include <cstring>
#include <memory>
#include <vector>

#include "instrument/Buttons.h"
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
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphics.h"

namespace {

// Words that are true only when they read "true" (any case); absent is false.
bool Flag(TiXmlElement* element, const char* name) {
  return IPlugXML::IsWord(element->Attribute(name), "true");
}

// The first resource child, required.
TiXmlElement* ResourceElement(TiXmlElement* element) {
  // Returns the element itself and not just its bitmap, so that SwitchXML can name it in an error.
  TiXmlElement* resource = element->FirstChildElement("resource");
  if (!resource) IPlugXML::ThrowNotFound(element, "resource");
  return resource;
}

// The bitmap of the first resource child.
IBitmap BitmapXML(TiXmlElement* element, IGraphics* graphics) {
  return IPlugXML::LoadBitmapXML(ResourceElement(element), graphics);
}

int ReadInt(TiXmlElement* element, const char* name) { return IPlugXML::Read<int>(element, name); }

// The align word of a display line.
IText::EAlign AlignXML(TiXmlElement* element) {
  const char* word = element->Attribute("align");
  // Unlike the words read by Flag, this one has no default: leaving it out is an error.
  if (!word) IPlugXML::ThrowNotFound(element, "align");
  // A word that matches none of the three ends in ThrowInvalid, which does not return, so there is
  // no fallback alignment.
  if (IPlugXML::IsWord(word, "Left")) return IText::kAlignNear;
  if (IPlugXML::IsWord(word, "Center")) return IText::kAlignCenter;
  if (IPlugXML::IsWord(word, "Right")) return IText::kAlignFar;
  IPlugXML::ThrowInvalid(element, word);
}

// The three-frame buttons share one reading order: bitmap, x, y, binding, stack_off, stack_push,
// stack_on.
template <typename Button>
IControl* ThreeFrameButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // The order of the reads decides which error is reported when an element has several.
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = ControlFactory::BindingXML(element, plug);
  const int stackOff = ReadInt(element, "stack_off");
  const int stackPush = ReadInt(element, "stack_push");
  const int stackOn = ReadInt(element, "stack_on");
  // The button gets the address of a local bitmap. That works because ToggleButton's constructor,
  // which the other two classes inherit, copies the bitmap into mBitmap.
  return new Button(plug, x, y, binding, &bitmap, stackOff, stackPush, stackOn, IChannelBlend::kBlendNone);
}

// Bitmap controls read bitmap, x, y, binding.
template <typename Control>
IControl* BitmapBindingXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = ControlFactory::BindingXML(element, plug);
  // The blend method is fixed here and can't be chosen in the XML.
  return new Control(plug, x, y, binding, &bitmap, IChannelBlend::kBlendNone);
}

// Reads the same attributes in the same order as BitmapBindingXML, but calls the constructor
// without a blend method.
template <typename Button>
IControl* FileButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = ControlFactory::BindingXML(element, plug);
  return new Button(plug, x, y, binding, &bitmap);
}

// Class names must match exactly, including case, unlike the words compared with IPlugXML::IsWord.
bool IsClass(const char* cls, const char* name) { return std::strcmp(cls, name) == 0; }

}  // namespace

// Both values are only stored here. CreateControl hands them to each switch, fader and knob it
// makes.
ControlFactory::ControlFactory(DisplayCallback displayCallback, void* userData)
    : mDisplayCallback(displayCallback), mUserData(userData) {}

// There are two kinds of failure: a null element or an unknown class returns null, while a missing
// class attribute or bad content throws. A caller has to handle both.
IControl* ControlFactory::CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  if (!element) return nullptr;
  const char* cls = element->Attribute("class");
  if (!cls) IPlugXML::ThrowNotFound(element, "class");

  if (IsClass(cls, "PushButton")) return PushButtonXML(element, plug, graphics);
  if (IsClass(cls, "ToggleButton")) return ToggleButtonXML(element, plug, graphics);
  if (IsClass(cls, "PushRadioButton")) return PushRadioButtonXML(element, plug, graphics);
  if (IsClass(cls, "LEDRadioButton")) return LEDRadioButtonXML(element, plug, graphics);
  if (IsClass(cls, "PhaseIndicator")) return PhaseIndicatorXML(element, plug, graphics);
  if (IsClass(cls, "Menu")) return MenuXML(element, plug, graphics);
  if (IsClass(cls, "MidiIndicator")) return MidiIndicatorXML(element, plug, graphics);
  if (IsClass(cls, "LCDText")) return LCDTextXML(element, plug, graphics);
  if (IsClass(cls, "VoiceMeter")) return VoiceMeterXML(element, plug, graphics);
  if (IsClass(cls, "RestoreButton")) return RestoreButtonXML(element, plug, graphics);
  if (IsClass(cls, "ISwitchControl")) {
    // The reader returns a plain IControl, so the cast holds only while SwitchXML creates a
    // Switch. The same tie exists between every cast below and its reader: changing the type a
    // reader creates means changing the cast too.
    auto* control = static_cast<Switch*>(SwitchXML(element, plug, graphics));
    control->SetDisplayCallback(mDisplayCallback, mUserData);
    return control;
  }
  if (IsClass(cls, "Fader")) {
    auto* control = static_cast<Fader*>(FaderXML(element, plug, graphics));
    // Set before the control is returned, so the caller never receives a fader without its
    // callback.
    control->SetDisplayCallback(mDisplayCallback, mUserData);
    return control;
  }
  if (IsClass(cls, "IKnobMultiControl")) {
    // The class name in the XML differs from the C++ type: IKnobMultiControl creates a StupidKnob.
    auto* control = static_cast<StupidKnob*>(SpecialKnobXML(element, plug, graphics));
    control->SetDisplayCallback(mDisplayCallback, mUserData);
    return control;
  }
  if (IsClass(cls, "VersionLabel")) {
    // A version label needs every attribute of an LCDText, including a binding order and alignment
    // that LCDTextXML reads. Only its text is set here instead of coming from the description.
    auto* control = static_cast<LCDText*>(LCDTextXML(element, plug, graphics));
    control->SetText(kVersionText, true);
    return control;
  }
  if (IsClass(cls, "PresetButton")) return PresetButtonXML(element, plug, graphics);
  // The pointer is stored and returned in one step. If the description holds two elements of this
  // class, both controls are created but the member keeps the later one. This goes for the other
  // stored controls as well.
  if (IsClass(cls, "PresetName"))
    return mPresetNameLCD = static_cast<LCDText*>(LCDTextXML(element, plug, graphics));
  if (IsClass(cls, "PresetNumber"))
    return mPresetNumberLCD = static_cast<LCDText*>(LCDTextXML(element, plug, graphics));
  if (IsClass(cls, "SoloButton")) return SoloButtonXML(element, plug, graphics);
  if (IsClass(cls, "ExportButton"))
    return mExportButton = static_cast<ExportButton*>(ExportButtonXML(element, plug, graphics));
  if (IsClass(cls, "ImportButton"))
    return mImportButton = static_cast<ImportButton*>(ImportButtonXML(element, plug, graphics));
  if (IsClass(cls, "Keyboard"))
    return mKeyboard = static_cast<Keyboard*>(KeyboardXML(element, plug, graphics));
  if (IsClass(cls, "ModWheel"))
    return mModWheel = static_cast<ModWheel*>(ModWheelXML(element, plug, graphics));
  // Uses the same reader and C++ type as ModWheel. Only the member that keeps the pointer differs,
  // and any difference in behaviour has to come from the element's attributes.
  if (IsClass(cls, "PitchWheel"))
    return mPitchWheel = static_cast<ModWheel*>(ModWheelXML(element, plug, graphics));
  // No class name matched. This is not treated as an error here, so the caller must expect null.
  return nullptr;
}

// Groups get no control of their own, whatever the element holds.
IControl* ControlFactory::CreateGroupControl(TiXmlElement*, IPlugBase*, IGraphics*) { return nullptr; }

ParamBinding ControlFactory::BindingXML(TiXmlElement* element, IPlugBase* plug) {
  ParamBinding binding = IPlugXML::CreateParamBindingFromXML(element, plug);
  // Gives a control without a parameter one state with index -1. Controls can then use state 0
  // without asking first, as PushButton does when it calls SetValue(0, ...) on its binding.
  if (binding.NStates() == 0) binding.AddBinding(-1);
  return binding;
}

// For controls that take a plain parameter index instead of a binding. It reads the binding
// directly, so the extra -1 state from BindingXML is not added, and only the first state's index
// is used.
int ControlFactory::IndexXML(TiXmlElement* element, IPlugBase* plug) {
  return IPlugXML::CreateParamBindingFromXML(element, plug).GetParamIdx(0);
}

// --- buttons ---

IControl* ControlFactory::PushButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // Doesn't use ThreeFrameButtonXML, because a PushButton has no stack_on frame: a description
  // without that attribute is valid for this class.
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = BindingXML(element, plug);
  const int stackOff = ReadInt(element, "stack_off");
  const int stackPush = ReadInt(element, "stack_push");
  return new PushButton(plug, x, y, binding, &bitmap, stackOff, stackPush, IChannelBlend::kBlendNone);
}

IControl* ControlFactory::ToggleButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return ThreeFrameButtonXML<ToggleButton>(element, plug, graphics);
}

IControl* ControlFactory::PushRadioButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return ThreeFrameButtonXML<PushRadioButton>(element, plug, graphics);
}

IControl* ControlFactory::SoloButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return ThreeFrameButtonXML<SoloButton>(element, plug, graphics);
}

IControl* ControlFactory::LEDRadioButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  const int buttons = ReadInt(element, "num_buttons");
  const int spacing = ReadInt(element, "spacing");
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  const EDirection direction = IPlugXML::CreateEDirectionFromXML(element);
  const int index = IndexXML(element, plug);
  const int stackOff = ReadInt(element, "stack_off");
  const int stackPush = ReadInt(element, "stack_push");
  const int stackOn = ReadInt(element, "stack_on");
  // A row gives each button the value i / (n - 1): a single button has no value to give.
  if (buttons < LEDRadioButton::kMinButtons)
    IPlugXML::ThrowInvalid(element, element->Attribute("num_buttons"));
  // Measured after the check on the number of buttons, so the sizes below are worked out only for
  // a row that is accepted.
  const int fw = bitmap.FrameWidth(), fh = bitmap.FrameHeight();
  int w, h;
  if (direction == kHorizontal) {
    // Gaps lie only between buttons, one fewer than there are buttons. Eight buttons 10 wide with
    // spacing 2 give 8 * 10 + 7 * 2 = 94.
    w = buttons * fw + (buttons - 1) * spacing;
    h = fh;
  } else {
    w = fw;
    h = buttons * (fh + spacing) - 1;
  }
  // The rectangle takes corners, not a size, so width and height are added to the position.
  IRECT area(x, y, x + w, y + h);
  return new LEDRadioButton(plug, &area, index, buttons, &bitmap, spacing, stackOff, stackPush, stackOn,
                            direction);
}

IControl* ControlFactory::PresetButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  // The preset button takes an index, not a binding, so it goes through IndexXML.
  const int index = IndexXML(element, plug);
  return new PresetButton(plug, x, y, index, &bitmap);
}

// --- indicators ---

IControl* ControlFactory::PhaseIndicatorXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return BitmapBindingXML<PhaseIndicator>(element, plug, graphics);
}

IControl* ControlFactory::MidiIndicatorXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return BitmapBindingXML<MidiIndicator>(element, plug, graphics);
}

IControl* ControlFactory::VoiceMeterXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return BitmapBindingXML<VoiceMeter>(element, plug, graphics);
}

// --- menu and display ---

IControl* ControlFactory::MenuXML(TiXmlElement* element, IPlugBase* plug, IGraphics*) {
  // A menu has no bitmap, so its whole rectangle must come from the element. The graphics argument
  // is not needed.
  IRECT rect = IPlugXML::CreateIRECTFromXML(element);
  const int index = IndexXML(element, plug);
  // Held by a unique_ptr because the checks below can throw after the menu has been created, and a
  // plain pointer would then leak it. The menu has to exist first, since NItems is asked of the
  // object.
  std::unique_ptr<Menu> menu = std::make_unique<Menu>(plug, &rect, index);
  // A menu of one item (or none) has nothing to choose between: its parameter needs at least two
  // display texts.
  if (menu->NItems() < Menu::kMinItems) {
    // The error points at the binding's id and not at the menu, because the bound parameter is
    // what supplies the items.
    TiXmlElement* binding = element->FirstChildElement("param_binding");
    if (!binding) IPlugXML::ThrowNotFound(element, "param_binding");
    IPlugXML::ThrowInvalid(binding, binding->Attribute("id"));
  }
  // Past the checks, ownership passes to the caller like that of every other control made here.
  return menu.release();
}

IControl* ControlFactory::LCDTextXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  const int chars = ReadInt(element, "num_chars");
  const int spacing = ReadInt(element, "spacing");
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  const IText::EAlign align = AlignXML(element);
  ParamBinding binding = BindingXML(element, plug);
  // Each character takes its frame width, the spacing and one more pixel. With frames 5 wide and
  // spacing 1, 16 characters need 16 * (1 + 5 + 1) = 112. The height is a single frame, so the
  // display has one line.
  IRECT area(x, y, x + chars * (spacing + bitmap.FrameWidth() + 1), y + bitmap.FrameHeight());
  return new LCDText(plug, &area, bitmap, spacing, chars, binding, align);
}

// --- file buttons ---

IControl* ControlFactory::RestoreButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // The three file buttons differ only in the class that is created, so a change to FileButtonXML
  // reaches all of them.
  return FileButtonXML<RestoreButton>(element, plug, graphics);
}

IControl* ControlFactory::ExportButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return FileButtonXML<ExportButton>(element, plug, graphics);
}

IControl* ControlFactory::ImportButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  return FileButtonXML<ImportButton>(element, plug, graphics);
}

// --- switch, fader, knob, wheels, keyboard ---

IControl* ControlFactory::SwitchXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // A missing attribute counts as false, so a switch is vertical only when the description says
  // so.
  const bool vertical = Flag(element, "vertical");
  // Fetched separately, not through BitmapXML, because the check below reports this element's fn
  // attribute when the bitmap is too small.
  TiXmlElement* resource = ResourceElement(element);
  IBitmap bitmap = IPlugXML::LoadBitmapXML(resource, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = BindingXML(element, plug);
  // The switch's hit area is its frame less a margin: a frame no larger leaves nothing to click.
  if (!Switch::FitsBitmap(bitmap)) IPlugXML::ThrowInvalid(resource, resource->Attribute("fn"));
  return new Switch(plug, x, y, binding, &bitmap, vertical, IChannelBlend::kBlendNone);
}

IControl* ControlFactory::FaderXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  IBitmap bitmap = BitmapXML(element, graphics);
  // The binding is read before the position here, the reverse of the other controls. Only the
  // choice of the first reported error depends on it.
  ParamBinding binding = BindingXML(element, plug);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  const int length = ReadInt(element, "length");
  const EDirection direction = IPlugXML::CreateEDirectionFromXML(element);
  // The fader's value is a position divided by its travel.
  if (length < Fader::kMinLength) IPlugXML::ThrowInvalid(element, element->Attribute("length"));
  // The Fader constructor takes the binding ahead of x and y, unlike the switch and knob
  // constructors.
  return new Fader(plug, binding, x, y, length, &bitmap, direction);
}

IControl* ControlFactory::SpecialKnobXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // Optional: without the attribute the knob is not discrete.
  const bool discrete = Flag(element, "discrete");
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = BindingXML(element, plug);
  const EDirection direction = IPlugXML::CreateEDirectionFromXML(element);
  // Read as a double, so the description can give a fraction.
  const double gearing = IPlugXML::Read<double>(element, "gearing");
  return new StupidKnob(plug, x, y, binding, &bitmap, direction, gearing, discrete);
}

// Serves both wheel classes named in CreateControl. It reads what a knob reads, plus autoReturn.
IControl* ControlFactory::ModWheelXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  const bool discrete = Flag(element, "discrete");
  // Also false when absent, so a pitch wheel element has to state it to get it.
  const bool autoReturn = Flag(element, "autoReturn");
  IBitmap bitmap = BitmapXML(element, graphics);
  const int x = ReadInt(element, "x");
  const int y = ReadInt(element, "y");
  ParamBinding binding = BindingXML(element, plug);
  const EDirection direction = IPlugXML::CreateEDirectionFromXML(element);
  const double gearing = IPlugXML::Read<double>(element, "gearing");
  return new ModWheel(plug, x, y, binding, &bitmap, direction, gearing, discrete, autoReturn);
}

IControl* ControlFactory::KeyboardXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) {
  // Loads all the element's resources, where the other readers take only the first. The control
  // receives them as one list, so their order in the XML matters.
  std::vector<IBitmap> bitmaps = IPlugXML::LoadBitmapsXML(element, graphics);
  // Every key, the black key's shadows and the pressed overlay have a bitmap of their own.
  if (bitmaps.size() < static_cast<size_t>(Keyboard::kBitmapCount))
    IPlugXML::ThrowNotFound(element, "resource");
  // Reached only with enough bitmaps. The test is for too few, so additional resources are
  // accepted and passed on with the rest.
  IRECT rect = IPlugXML::CreateIRECTFromXML(element);
  ParamBinding binding = BindingXML(element, plug);
  const int keys = ReadInt(element, "keys");
  return new Keyboard(plug, &rect, binding, bitmaps, keys);
}
