#pragma once
// The instrument's control factory: the description loader asks it first for every control
// element, and it builds the instrument's own classes (and its own Switch and StupidKnob in place
// of the framework's ISwitchControl and IKnobMultiControl). Any other class name answers null,
// so the loader builds the framework's class. On the way it remembers the controls that the
// plug-in wires up afterwards (the display's name and number lines, the import and export
// buttons, the keyboard and the two wheels) and hands the display callback to the switches,
// faders and knobs it builds.
//
// Lifetime and threads: a local object of the plug-in's constructor, used on the constructing
// thread during the controls pass only. The controls it builds belong to the editor once the
// loader attaches them; the factory only points at them.
//
// Errors: a faulty element throws std::runtime_error with the loader's texts ("attribute <name>
// not found for element <tag>", "attribute <word>  invalid for element <tag>") or the editor's
// bitmap loading error; which one follows the order in which each builder reads its element.
// A required resource child that is missing reports the attribute name "resource", a class
// attribute that is missing "class".
//
// Classes and what their elements carry (class names compared exactly; "bitmap" is the first
// resource child, "bitmaps" all of them; "binding" the param_binding children, of which the
// index-taking classes use the first; words ignore case; vertical, discrete and autoReturn are
// true only when they read "true", absent false; every other attribute listed is required):
//   PushButton                          bitmap x y binding stack_off stack_push
//   ToggleButton PushRadioButton SoloButton
//                                       bitmap x y binding stack_off stack_push stack_on
//   LEDRadioButton                      bitmap num_buttons (2 or more) spacing x y direction
//                                       binding stack_off stack_push stack_on
//   PhaseIndicator MidiIndicator VoiceMeter RestoreButton ExportButton ImportButton PresetButton
//                                       bitmap x y binding
//   Menu                                x y w h binding (a parameter of 2 or more display texts)
//   LCDText VersionLabel PresetName PresetNumber
//                                       bitmap num_chars spacing x y align (Left, Center, Right)
//                                       binding
//   ISwitchControl (the Switch)         vertical bitmap (frames wider and higher than 4 px) x y
//                                       binding
//   Fader                               bitmap (the handle) binding x y length (1 or more)
//                                       direction
//   IKnobMultiControl (the StupidKnob)  discrete bitmap x y binding direction gearing
//   ModWheel PitchWheel                 discrete autoReturn bitmap x y binding direction gearing
//   Keyboard                            bitmaps (14: see Keyboard.h) x y w h binding keys
// direction is "Vertical" or "Horizontal".
#include <tinyxml.h>

#include "instrument/DisplayCallback.h"
#include "instrument/Version.h"
#include "wdl/IPlug/IPlugXML.h"

class IControl;
class IGraphics;
class IPlugBase;
class ExportButton;
class ImportButton;
class Keyboard;
class LCDText;
class ModWheel;

class ControlFactory : public IPlugXML::IControlFactory {
 public:
  // The version the version label shows.
  static constexpr const char* kVersionText = kThrummelVersionText;

  // The callback and its data go to every Switch, Fader and StupidKnob built (the plug-in gives
  // its display callback and itself). Nothing is remembered yet.
  ControlFactory(DisplayCallback displayCallback, void* userData);
  ControlFactory(const ControlFactory&) = delete;
  ControlFactory& operator=(const ControlFactory&) = delete;
  ~ControlFactory() override = default;

  // The instrument's control for the element's class attribute, or null for a class it does not
  // build. A later element of a remembered kind replaces the earlier one in memory.
  IControl* CreateControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) override;
  // Always null: every group control is the framework's.
  IControl* CreateGroupControl(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics) override;

  // The controls remembered for the plug-in (null when the description has none).
  LCDText* GetPresetNameLCD() const { return mPresetNameLCD; }
  LCDText* GetPresetNumberLCD() const { return mPresetNumberLCD; }
  ExportButton* GetExportButton() const { return mExportButton; }
  ImportButton* GetImportButton() const { return mImportButton; }
  Keyboard* GetKeyboard() const { return mKeyboard; }
  ModWheel* GetModWheel() const { return mModWheel; }
  ModWheel* GetPitchWheel() const { return mPitchWheel; }

  // --- builders: one per class, each reading its element in a fixed order ---
  static IControl* PushButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* ToggleButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* PushRadioButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* SoloButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* LEDRadioButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* PhaseIndicatorXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* MidiIndicatorXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* VoiceMeterXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* MenuXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* LCDTextXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* RestoreButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* ExportButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* ImportButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* PresetButtonXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* SwitchXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* FaderXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* SpecialKnobXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* ModWheelXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);
  static IControl* KeyboardXML(TiXmlElement* element, IPlugBase* plug, IGraphics* graphics);

  // The binding of the element's param_binding children; an element without any gets one
  // unbound state, so that every control has the state 0 its mouse, wheel and drawing use.
  static ParamBinding BindingXML(TiXmlElement* element, IPlugBase* plug);
  // The parameter index of the first param_binding child's state, or -1 without one.
  static int IndexXML(TiXmlElement* element, IPlugBase* plug);

 private:
  DisplayCallback mDisplayCallback;
  void* mUserData;
  LCDText* mPresetNameLCD = nullptr;
  LCDText* mPresetNumberLCD = nullptr;
  ExportButton* mExportButton = nullptr;
  ImportButton* mImportButton = nullptr;
  Keyboard* mKeyboard = nullptr;
  ModWheel* mModWheel = nullptr;
  ModWheel* mPitchWheel = nullptr;
};
