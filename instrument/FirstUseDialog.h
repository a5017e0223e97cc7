#pragma once
// The first-use dialog laid over the editor until the user turns it off: two buttons choose the
// controller mapping (the instrument's own or the keyboard controller's), a check box turns the
// dialog off for good, and two links open the instrument's pages about the keyboard controller
// (local pages in the resources folder) when the computer is online.
//
// BitmapOverlayDialog is a bitmap control that can make itself a modal overlay of the whole
// editor; BitmapOverlayDialogChecked is the dialog.
//
// Threads: built on the thread that builds the plug-in (the connectivity test runs there once);
// everything else on the editor's thread.
#include <string>

#include "wdl/IPlug/IControl.h"

class Thrumplug;

class BitmapOverlayDialog : public IBitmapControl {
 public:
  BitmapOverlayDialog(IPlugBase* plug, int x, int y, IBitmap* background, Thrumplug* plugin);

  // Hiding ends the editor's modal state; showing makes the dialog a modal overlay covering the
  // whole editor, which alone receives the mouse.
  void Hide(bool hide) override;
  void OnMouseUp(int, int) override {}

 protected:
  Thrumplug* mPlugin;  // not owned
};

class BitmapOverlayDialogChecked : public BitmapOverlayDialog {
 public:
  // The area that takes every click while the dialog shows (the editor's minimum size).
  static constexpr int kCoverWidth = 1067, kCoverHeight = 600;
  // The pages the links open, in the resources folder.
  static constexpr char kLink1Page[] = "tapperline.html";
  static constexpr char kLink2Page[] = "mappings.html";
  static constexpr char kBrowserProblem[] = "Problem Launching Browser";

  // online: the answer of the connectivity test, made once by the caller when the dialog is
  // built; the links act only when it is true. domain: the store domain of the flag.
  BitmapOverlayDialogChecked(IPlugBase* plug, int x, int y, IBitmap* background, IBitmap* button1,
                             IBitmap* button2, IBitmap* checkBox, int button1X, int button1Y, int button2X,
                             int button2Y, int checkBoxX, int checkBoxY, int link1X, int link1Y, int link2X,
                             int link2Y, Thrumplug* plugin, const char* prefName, const char* domain,
                             bool online);

  // The flag from the store: turned off when a valid true is stored; a missing or unreadable value
  // leaves it on.
  void ReadPreference();
  // Stores the flag and synchronises the domain.
  void WritePreference();

  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y) override;

  bool IsDisabled() const { return mDisabled; }
  bool ServerReachable() const { return mServerReachable; }
  bool Button1Pressed() const { return mButton1Pressed; }
  bool Button2Pressed() const { return mButton2Pressed; }

 private:
  // Opens a page of the resources folder; a failure shows the notice.
  void OpenPage(const char* page);

  bool mServerReachable;
  bool mDisabled = false;
  bool mButton1Pressed = false;
  bool mButton2Pressed = false;
  std::string mPrefName;
  std::string mDomain;
  IRECT mCheckBoxHitRECT;
  IRECT mCheckBoxRECT;
  IRECT mLink1RECT;
  IRECT mLink2RECT;
  IRECT mButton1RECT;
  IRECT mButton2RECT;
  IBitmap mCheckBoxBitmap;
  IBitmap mButton1Bitmap;
  IBitmap mButton2Bitmap;
};
