#pragma once
// Controls that show text or hand a press to the platform: a fixed text, the bound state's text,
// a parameter's display text (caption), a web link and a file selector. Each works on its
// state 0. Threads: as every control (IControl.h): mouse and drawing on the editor's thread.
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphics.h"

// Draws mStr with its text style; a left press asks the editor for a value.
class ITextControl : public IControl {
 public:
  ITextControl(IPlugBase* plug, IRECT* rect, const IText* text, int paramIdx, const char* str);

  // An empty text draws nothing and counts as drawn.
  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  IText mText;
  WDL_String mStr;
};

// Always shows the bound state's text.
class ITextEntryControl : public ITextControl {
 public:
  ITextEntryControl(IPlugBase* plug, IRECT* rect, const IText* text, int paramIdx, const char* str);

  bool Draw(IGraphics* graphics) override;
};

// Shows the bound parameter's display text, with its unit label when asked and when it fits; the
// short display text alone when the long one is wider than the rectangle.
class ICaptionControl : public ITextControl {
 public:
  // Room for a display text (31 characters and the terminator), formatted before the label is
  // appended; longer ones are cut.
  static constexpr int kCaptionBytes = 32;

  ICaptionControl(IPlugBase* plug, IRECT* rect, int paramIdx, const IText* text, bool showParamLabel);

  bool Draw(IGraphics* graphics) override;

  bool mShowParamLabel;
};

// A press opens mURL in the browser, or mBackupURL when the first is empty or fails to open.
// Draws nothing. Addresses hold at most 255 characters, the message 1023; longer ones are cut.
class IURLControl : public IControl {
 public:
  static constexpr int kURLBytes = 256;
  static constexpr int kErrMsgBytes = 1024;

  IURLControl(IPlugBase* plug, IRECT* rect, const char* url, const char* backupURL = nullptr,
              const char* errMsg = nullptr);

  bool Draw(IGraphics* graphics) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  char mURL[kURLBytes];
  char mBackupURL[kURLBytes];
  char mErrMsg[kErrMsgBytes];
};

// A press runs the platform's open or save panel; the chosen path is kept in mFile and the value
// alternates between 1 and 0 at every panel, so that the plug-in sees a change even when the
// panel was cancelled.
class IFileSelectorControl : public IControl {
 public:
  enum EFileSelectorState { kFSNone = 0, kFSSelecting = 1, kFSDone = 2 };

  IFileSelectorControl(IPlugBase* plug, IRECT* rect, int paramIdx, IBitmap* bitmap,
                       IGraphics::EFileAction action, const char* dir = "", const char* extensions = "");

  // Draws the bitmap (from source point (1, 0)) only while the panel is open.
  bool Draw(IGraphics* graphics) override;
  // Also true once after a panel has closed.
  bool IsDirty() override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  IBitmap mBitmap;
  WDL_String mDir;
  WDL_String mFile;  // the last chosen path; empty at first
  WDL_String mExtensions;
  IGraphics::EFileAction mFileAction;
  int mState = kFSNone;
};
