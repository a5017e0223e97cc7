#pragma once
// The import, export and restore buttons: momentary bitmap buttons whose action runs when the
// mouse button is released. Import asks for a patch file and hands it to the engine; export
// offers the two patch layouts in the editor's popup menu, asks where to save and has the current
// program written there; restore offers the current program or all programs, asks for
// confirmation and then sets its bound parameter, which the plug-in turns into the restore.
//
// Reaching the engine. A button holds no plug-in class: the plug-in hands the import and export
// buttons its engine with SetEngine, and the instance mutex is the one of the IPlugBase the
// button was built with (the same object, so the engine call is serialised with audio blocks,
// state requests and the other editor calls). The mutex is taken only around the engine call
// itself, never across a file panel, a menu or a message box (modal waits on the UI loop, and a
// host thread waiting for the mutex meanwhile would stall the host), nor across file I/O: import
// reads the file first and hands the engine its bytes, export takes the engine's bytes and
// writes the file afterwards, so a slow disk or a named pipe never holds up an audio block.
//
// Threads: everything here runs on the editor's thread (the UI loop), except SetValueFromPlug,
// which any thread may call (IControl.h).
#include <string>
#include <vector>

#include "wdl/IPlug/IBitmapControls.h"

class Thrummel;
class PRESET_MANAGER;

// The common part: the engine link and the release that runs the action.
class FileButton : public IContactControl {
 public:
  // The button sits at (x, y) with the size of one frame of the bitmap and is bound to the
  // parameter that the first state of binding resolves to now (unbound when it has none); the
  // binding itself is not kept.
  FileButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap);

  // Runs the action, then releases the contact (value 0, pushed to the plug-in).
  void OnMouseUp(int x, int y) override;
  // The button's action; called from the release.
  virtual void DoFileAction() = 0;

  // Set once by the plug-in after the controls are built and before the editor is attached; the
  // engine outlives the editor (it is a base of the plug-in object). Null: the actions do
  // nothing after their dialogs.
  void SetEngine(Thrummel* engine) { mEngine = engine; }
  Thrummel* GetEngine() const { return mEngine; }

 protected:
  // The editor of the button's plug-in; null without one.
  IGraphics* Editor() const;
  // Puts the texts into the editor's shared popup menu, shows it and answers the chosen item
  // (1 for the first text), or 0 when nothing was chosen or no menu can be shown.
  int ChooseFromMenu(const std::vector<std::string>& texts) const;
  // The engine's preset manager, for a call made while the caller holds the instance mutex;
  // null without an engine link.
  PRESET_MANAGER* PresetManager() const;

  Thrummel* mEngine = nullptr;  // not owned
};

// Imports one program or a bank from a Standard MIDI File or a System Exclusive file; the engine
// reports "Import ok" or "Invalid File" to the plug-in.
class ImportButton : public FileButton {
 public:
  ImportButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap);
  // The panel, then ImportFile with the chosen path.
  void DoFileAction() override;
  // Reads the file without the instance mutex, then hands its bytes to the engine under it.
  // Nothing without an engine link. Any thread but the audio thread.
  void ImportFile(const char* path);
};

// Writes the current program as a Standard MIDI File in the keyboard or the rack layout.
class ExportButton : public FileButton {
 public:
  ExportButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap);
  // A press changes nothing: the action and its menu belong to the release.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // The action, then the value goes back to 0 quietly (not pushed, no redraw asked for).
  void OnMouseUp(int x, int y) override;
  void DoFileAction() override;

  const std::vector<std::string>& MenuTexts() const { return mMenuTexts; }

 private:
  std::vector<std::string> mMenuTexts;
};

// Restores the factory data of the current program (pushes 0.5) or of all programs (pushes 1.0)
// through its bound parameter, after the user confirmed.
class RestoreButton : public FileButton {
 public:
  RestoreButton(IPlugBase* plug, int x, int y, const ParamBinding& binding, IBitmap* bitmap);
  // A press changes nothing.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // The action, then the value goes back to 0 quietly, so the same choice is pushed again next
  // time.
  void OnMouseUp(int x, int y) override;
  // Ignored: a wheel tick must never restore anything (the bitmap wheel would push a value
  // that the plug-in reads as "restore the current program", without the warning).
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  void DoFileAction() override;

  const std::vector<std::string>& MenuTexts() const { return mMenuTexts; }

 private:
  std::vector<std::string> mMenuTexts;
};
