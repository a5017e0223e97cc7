// Fakes for editor and control tests: a plug-in that records its host traffic, an editor on the
// raster layer without a window, and a control that records the calls it receives.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphicsLice.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/PopupMenu.h"
#include "wdl/lice/lice_png.h"

// A plug-in with nParams double parameters 0..1 (default 0.25) unless a test sets them up.
class RecordingPlug : public IPlugBase {
 public:
  // The base is built with nParams parameters before the loop runs, so GetParam(i) has a target
  // for each i. Indexes used by a test must stay below nParams.
  explicit RecordingPlug(int nParams = 30)
      : IPlugBase(nullptr, nParams, "0-2+0", 1, "Test", "Test", "Maker", "", "", 0x0100, 0x54657374,
                  0x4d616b72, IPlugGUID(), 0, true, true, "Instrument", false) {
    for (int i = 0; i < nParams; ++i) GetParam(i)->InitDouble("p", 0.25, 0.0, 1.0, 0.01);
  }

  // Begin, end and key entries share one vector so that a test can check their relative order.
  // InformHostOfParamChange adds nothing here, so a begin may be followed directly by its end.
  std::vector<std::string> calls;               // "begin:i", "end:i", "key:c"
  // Grows in step with fromGUITexts: entry k of each comes from the same call.
  std::vector<std::pair<int, double>> fromGUI;  // SetParameterFromGUI arguments
  std::vector<std::string> fromGUITexts;
  std::vector<std::pair<int, int>> resizes;
  bool keyAnswer = false;

  // The arguments are recorded before the base sees them, so the log shows what the caller sent.
  // The call is then passed on, so the base's own handling still takes place.
  void SetParameterFromGUI(int idx, double v, const WDL_String& text) override {
    fromGUI.emplace_back(idx, v);
    fromGUITexts.emplace_back(text.Get());
    IPlugBase::SetParameterFromGUI(idx, v, text);
  }
  void BeginInformHostOfParamChange(int i) override { calls.push_back("begin:" + std::to_string(i)); }
  void InformHostOfParamChange(int, double) override {}
  void EndInformHostOfParamChange(int i) override { calls.push_back("end:" + std::to_string(i)); }
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 0.0; }
  double GetCurrentBeat() override { return 0.0; }
  bool IsPlaying() override { return false; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 0; }
  void ResizeGraphics(int w, int h) override { resizes.emplace_back(w, h); }
  void HostSpecificInit() override {}
  bool SendMidiMsg(IMidiMsg*) override { return true; }
  bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>*) override { return true; }
  // The key is appended as a character, so 'a' gives "key:a". The answer comes from keyAnswer,
  // which a test sets before sending the key.
  bool OnKeyDown(char key, IMouseMod*) override {
    calls.push_back(std::string("key:") + key);
    return keyAnswer;
  }
};

// Adds one to the given counter when destroyed. The counter is not owned and must outlive the
// menu.
class CountingMenu : public PopupMenu {
 public:
  explicit CountingMenu(int* deletions) : mDeletions(deletions) {}
  ~CountingMenu() override { ++*mDeletions; }
  void AddMenuItem(WDL_String&, bool) override {}
  int Show(void*) override { return 0; }
  void ClearMenu() override {}

 private:
  int* mDeletions;
};

// An editor on the raster layer without a window: images come from a folder.
class TestEditor : public IGraphicsLice {
 public:
  TestEditor(IPlugBase* plug, int w, int h, std::string folder = "")
      : IGraphicsLice(plug, w, h, 0), mFolder(std::move(folder)) {}

  std::string mFolder;
  int screens = 0;  // DrawScreen calls
  int osLoads = 0;  // OSLoadBitmap calls
  int menuDeletions = 0;
  // The members of TestEditor end before the base destructor runs, so a menu deleted there must
  // not count into menuDeletions. Redirect the pointer before CreatePopupMenu is called, because
  // each menu copies it when created.
  int* menuCounter = &menuDeletions;  // point it elsewhere to count past the editor's life
  bool windowOpen = false;            // CreatePopupMenu answers a menu only then
  std::vector<std::string> prompts;

  bool DrawScreen(IRECT*) override {
    ++screens;
    return true;
  }
  bool DrawScreen(void*, IRECT*) override {
    ++screens;
    return false;  // tells the two forms apart
  }
  bool DrawIText(IText*, char*, IRECT*) override { return true; }
  int GetITextStringWidth(IText*, const char*) override { return 0; }
  void PromptUserInput(IControl*, IParam* p) override { prompts.push_back(p ? "param" : "none"); }
  void SetTooltip(IControl*, WDL_String&) override {}
  void HostPath(WDL_String*) override {}
  void PluginPath(WDL_String*) override {}
  bool PromptForFile(WDL_String*, const WDL_String&, EFileAction, char*, char*) override { return false; }
  void SaveFileAs(WDL_String*, const WDL_String&, EFileAction, char*, char*) override {}
  bool PromptForColor(IColor*, char*) override { return false; }
  bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
  using IGraphics::OpenWindow;
  // This override alone would hide the base's other OpenWindow overloads; the using line above
  // keeps them callable on a TestEditor.
  void* OpenWindow(void*) override { return nullptr; }
  void CloseWindow() override {}
  void* GetWindow() override { return nullptr; }
  void HideMouseCursor() override {}
  void ShowMouseCursor() override {}
  PopupMenu* CreatePopupMenu() override { return windowOpen ? new CountingMenu(menuCounter) : nullptr; }
  int ShowMessageBox(const WDL_String&, const WDL_String&, const WDL_String&, unsigned) override { return 0; }
  // Counts attempts, including those where no image comes back, so a test can tell whether a
  // bitmap request reached the loader. name must not be null because it is joined into the path.
  LICE_IBitmap* OSLoadBitmap(int, const char* name) override {
    ++osLoads;
    return LICE_LoadPNG((mFolder + "/" + name).c_str());
  }
  LICE_IBitmap* OSLoadIcon(int, int size, const char* path) override {
    return path ? LICE_LoadIcon(path, size) : nullptr;
  }
  LICE_IBitmap* OSExtractIconFromApplication(int, int, const char*) override { return nullptr; }

  void SetClip(const IRECT& r) { mClipRECT = r; }
  void SetWheelToBackground(bool on) { mWheelToBackground = on; }
  LICE_MemBitmap* Scratch() const { return mScratchBitmap; }
};

// A control that records what it receives and draws nothing (answers true).
class LogControl : public IControl {
 public:
  // r is taken by value so that the base can be given the address of a local copy. That address is
  // valid only until construction ends.
  LogControl(IPlugBase* plug, IRECT r, int paramIdx, std::vector<std::string>* log, std::string name)
      : IControl(plug, &r, paramIdx), mLog(log), mName(std::move(name)) {}
  LogControl(IPlugBase* plug, IRECT r, ParamBinding b, std::vector<std::string>* log, std::string name)
      : IControl(plug, &r, std::move(b)), mLog(log), mName(std::move(name)) {}

  // Several controls can share one log, since the name prefix tells them apart: name "a" and
  // "idle" give "a.idle". A null log turns recording off.
  void Record(const std::string& what) {
    if (mLog) mLog->push_back(mName + "." + what);
  }
  bool Draw(IGraphics*) override {
    Record("draw");
    return true;
  }
  void OnMouseDown(int x, int y, IMouseMod*) override {
    Record("down " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseUp(int x, int y) override { Record("up " + std::to_string(x) + "," + std::to_string(y)); }
  // Position comes first, then movement: x 10, y 20, dX 1, dY -2 give "drag 10,20 1,-2".
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod*) override {
    Record("drag " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dX) + "," +
           std::to_string(dY));
  }
  void OnMouseDblClick(int, int, IMouseMod*) override { Record("dbl"); }
  void OnMouseWheel(int, int, IMouseMod*, int d) override { Record("wheel " + std::to_string(d)); }
  void OnMouseOver(int, int, IMouseMod*) override { Record("over"); }
  void OnMouseOut() override { Record("out"); }
  void OnGUIIdle() override { Record("idle"); }
  // This entry is written during destruction, so a non-null log must outlive the control.
  ~LogControl() override { Record("deleted"); }

 private:
  std::vector<std::string>* mLog;
  std::string mName;
};
