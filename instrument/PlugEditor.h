#pragma once
// The instrument's editor while it has no window of its own: the drawing layer on an off-screen
// back buffer, bitmaps read from the resources folder, message boxes written to stderr (they
// answer 0, never "OK"), web pages opened with xdg-open. Every control, value and event works as
// in a windowed editor; OpenWindow answers null, so the host is told that no window opened.
//
// Threads: as IGraphics. OpenURL starts the browser without a shell and reaps it on a thread of
// its own (the host's SIGCHLD handling is left alone).
#include <string>

#include "wdl/IPlug/IGraphicsLice.h"

class PlugEditor : public IGraphicsLice {
 public:
  PlugEditor(IPlugBase* plug, int width, int height, int fps);

  // The store domain of the editor's own settings (the build's bundle identifier).
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  const std::string& BundleID() const { return mBundleID; }

  bool DrawScreen(IRECT*) override { return true; }
  bool DrawScreen(void*, IRECT*) override { return true; }
  bool DrawIText(IText*, char*, IRECT*) override { return false; }
  int GetITextStringWidth(IText*, const char*) override { return 0; }
  void PromptUserInput(IControl*, IParam*) override {}
  void SetTooltip(IControl*, WDL_String&) override {}
  void HostPath(WDL_String*) override {}
  void PluginPath(WDL_String* result) override;
  bool PromptForFile(WDL_String*, const WDL_String&, EFileAction, char*, char*) override { return false; }
  void SaveFileAs(WDL_String*, const WDL_String&, EFileAction, char*, char*) override {}
  bool PromptForColor(IColor*, char*) override { return false; }
  // Opens url in the user's browser; false when the browser could not be started.
  bool OpenURL(const char* url, const char* msgWindowTitle, const char* confirmMsg,
               const char* errMsgOnFailure) override;
  using IGraphics::OpenWindow;
  void* OpenWindow(void*) override { return nullptr; }
  void CloseWindow() override {}
  void* GetWindow() override { return nullptr; }
  void HideMouseCursor() override {}
  void ShowMouseCursor() override {}
  PopupMenu* CreatePopupMenu() override { return nullptr; }
  // Writes caption and text to stderr and answers 0.
  int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String& iconFile,
                     unsigned type) override;
  LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;
  LICE_IBitmap* OSLoadIcon(int id, int size, const char* path) override;
  LICE_IBitmap* OSExtractIconFromApplication(int, int, const char*) override { return nullptr; }

 private:
  std::string mBundleID;
};
