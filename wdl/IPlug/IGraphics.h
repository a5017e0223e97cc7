#pragma once
// The editor: owns the controls of the plug-in's window, decides which of them must be redrawn,
// draws them in order, turns mouse and key events into calls on the right control, and fans
// parameter values out to every control bound to a parameter. Abstract: drawing primitives and
// bitmaps belong to IGraphicsLice, the window, timer, text, dialogs and menus to the window
// layer that derives from it.
//
// Threads:
// - the editor's thread (the UI loop): drawing, idle, events, GetPopupMenu, the dirty check;
// - any thread: SetParameterFromGUI, SetParameterFromPlug and GrayOutControl. They only store
//   values and flags in the controls (atomics and short text locks, see IControl.h); the next
//   tick draws them. UpdateParameterFromExternal queues under a short lock of its own.
// The control list only grows, and only while the plug-in object is built (before the editor is
// attached to it), so walking it from other threads later is safe.
#include <mutex>
#include <vector>

#include "wdl/IPlug/IGraphicsStructs.h"
#include "wdl/IPlug/WDL_String.h"

class IControl;
class IParam;
class IPlugBase;
class PopupMenu;

class IGraphics {
 public:
  enum EFileAction { kFileOpen = 0, kFileSave = 1 };

  // Ticks per idle call: the 21st consecutive tick without a dirty control gives every control
  // an idle call.
  static constexpr int kIdleTicks = 21;

  IGraphics(IPlugBase* plug, int width, int height, int fps);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  // Deletes the controls from the last to the first, then the shared popup menu.
  virtual ~IGraphics();

  // --- drawing primitives, implemented by the raster layer ---
  virtual void PrepDraw() = 0;  // makes the back buffer; the plug-in base calls it on attach
  virtual bool DrawScreen(IRECT* rect) = 0;
  virtual bool DrawScreen(void* context, IRECT* rect) = 0;
  virtual bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) = 0;
  virtual bool DrawRotatedBitmap(IBitmap* bitmap, int centreX, int centreY, double angle, int yOffsetZeroDeg,
                                 const IChannelBlend* blend) = 0;
  virtual bool DrawRotatedMask(IBitmap* base, IBitmap* mask, IBitmap* top, int x, int y, double angle,
                               const IChannelBlend* blend) = 0;
  virtual bool DrawPoint(const IColor* color, float x, float y, const IChannelBlend* blend,
                         bool antiAlias) = 0;
  virtual bool ForcePixel(const IColor* color, int x, int y) = 0;
  virtual bool DrawLine(const IColor* color, float x1, float y1, float x2, float y2,
                        const IChannelBlend* blend, bool antiAlias) = 0;
  virtual bool DrawBitmapLine(IBitmap* target, const IColor* color, float x1, float y1, float x2, float y2,
                              const IChannelBlend* blend, bool antiAlias) = 0;
  virtual void HueRotateBitmap(IBitmap* bitmap, float hue, float saturation, float value) = 0;
  virtual bool DrawArc(const IColor* color, float cx, float cy, float r, float minAngle, float maxAngle,
                       const IChannelBlend* blend, bool antiAlias) = 0;
  virtual bool DrawCircle(const IColor* color, float cx, float cy, float r, const IChannelBlend* blend,
                          bool antiAlias) = 0;
  virtual bool FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend) = 0;
  virtual bool DrawIText(IText* text, char* str, IRECT* rect) = 0;
  virtual int GetITextStringWidth(IText* text, const char* str) = 0;
  virtual IColor GetPoint(int x, int y) = 0;
  virtual void* GetData() = 0;

  // --- window, dialogs; implemented by the window layer unless stated ---
  // Size := w x h, the mouse is released, then the plug-in's ResizeGraphics.
  virtual void Resize(int w, int h);
  virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
  virtual void PromptUserInput(IControl* control, IParam* param) = 0;
  virtual void SetTooltip(IControl* control, WDL_String& text) = 0;
  virtual void HostPath(WDL_String* result) = 0;
  virtual void PluginPath(WDL_String* result) = 0;
  virtual bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                             char* extensions) = 0;
  virtual void SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                          char* extensions) = 0;
  virtual bool PromptForColor(IColor* color, char* prompt) = 0;
  virtual bool OpenURL(const char* url, const char* msgWindowTitle, const char* confirmMsg,
                       const char* errMsgOnFailure) = 0;
  virtual void* OpenWindow(void* parentView) = 0;
  virtual void* OpenWindow(void* /*window*/, void* /*control*/) { return nullptr; }
  virtual void AttachSubWindow(void* /*hostWindow*/) {}
  virtual void RemoveSubWindow() {}
  virtual void CreateExternalParameterEventHandler() {}
  // Forgets queued external parameter events; the wrapper calls it when the host closes.
  virtual void RemoveExternalParameterEventHandler();
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;

  // --- bitmaps, implemented by the raster layer ---
  virtual IBitmap LoadIBitmap(int id, const char* name, int nFrames = 1,
                              IBitmap::EStackDirection direction = IBitmap::kVertical,
                              bool useCache = true) = 0;
  virtual IBitmap LoadIcon(int id, const char* path, int size) = 0;
  virtual IBitmap ExtractIconFromApplication(int id, const char* appPath, int size) = 0;
  virtual IBitmap ScaleBitmap(IBitmap* bitmap, int w, int h) = 0;
  virtual IBitmap CropBitmap(IBitmap* bitmap, IRECT* rect) = 0;

  // The background bitmap as control 0, unbound when paramIdx < 0; loading errors propagate.
  virtual void AttachBackground(int id, const char* name, int paramIdx = -1, int nFrames = 1,
                                bool wheelToBackground = false);
  // Queue a parameter change for the next tick (any thread).
  virtual void UpdateParameterFromExternal(int paramIdx, double normalized);
  // Deliver the queued changes through the plug-in (editor's thread, after every dirty check).
  virtual void UpdateExternalParameterEvents();

  // Straight lines without blending (the raster layer writes them directly).
  virtual bool DrawVerticalLine(const IColor* color, int x, int yLo, int yHi);
  virtual bool DrawHorizontalLine(const IColor* color, int y, int xLo, int xHi);
  virtual bool DrawQuadraticBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3,
                                   float y3, const IChannelBlend* blend, bool antiAlias) = 0;
  virtual bool DrawCubicBezier(const IColor* color, float x1, float y1, float x2, float y2, float x3,
                               float y3, float x4, float y4, const IChannelBlend* blend, bool antiAlias) = 0;
  virtual void HideMouseCursor() = 0;
  virtual void ShowMouseCursor() = 0;
  // A new menu owned by the caller, or null while no window is open.
  virtual PopupMenu* CreatePopupMenu() = 0;
  virtual int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String& iconFile,
                             unsigned type) = 0;
  virtual void RetainBitmap(IBitmap* bitmap) = 0;
  virtual void ReleaseBitmap(IBitmap* bitmap) = 0;

  // --- control list ---
  // Appends the control (owned from now on) and answers its index.
  int AttachControl(IControl* control);
  IControl* GetControl(int idx) const;
  int NControls() const { return static_cast<int>(mControls.size()); }

  // --- drawing cycle (editor's thread) ---
  // Unites the rectangles of the dirty controls into rect and answers whether any was dirty;
  // quiet ticks are counted and give idle calls.
  bool IsDirty(IRECT* rect);
  // One drawing pass over rect, then the back buffer is shown (DrawScreen).
  bool Draw(IRECT* rect, void* context = nullptr);
  void OnGUIIdle();
  // Frame `frame` (counted from 1; 0 draws nothing) of a stacked bitmap into dest.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, const IChannelBlend* blend);

  // --- events (editor's thread; view coordinates, y downward) ---
  void OnMouseDown(int x, int y, IMouseMod* mod);
  void OnMouseUp(int x, int y);
  // The release of the right button: the control that took the right-button press sends the
  // host the end-edit matching its begin-edit. Capture and everything else stay as they are.
  void OnRightMouseUp(int x, int y);
  void OnMouseDrag(int x, int y, IMouseMod* mod);
  bool OnMouseDblClick(int x, int y, IMouseMod* mod);
  void OnMouseWheel(int x, int y, IMouseMod* mod, int delta);
  bool OnMouseOver(int x, int y, IMouseMod* mod);
  bool OnKeyDown(char key, IMouseMod* mod);
  int GetMouseControlIdx(int x, int y);

  // --- parameter fan-out (any thread) ---
  // Every state bound to paramIdx receives the normalised value; the host is never informed.
  void SetParameterFromGUI(int paramIdx, double normalized);
  // The same, the value first normalised through the parameter's law unless normalized is set.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  // GrayOut on every control whose state 0 resolves to paramIdx.
  void GrayOutControl(int paramIdx, bool gray);

  // The editor's shared popup menu, made on first use (editor's thread).
  PopupMenu* GetPopupMenu();

  void SetTrackMouseOver(bool track) { mTrackMouseOver = track; }
  void SetModal(bool modal) { mModal = modal; }
  bool IsModal() const { return mModal; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  IPlugBase* GetPlug() const { return mPlug; }
  const IRECT& GetClipRECT() const { return mClipRECT; }
  int GetCaptureIdx() const { return mCaptureIdx; }
  int GetQuietTicks() const { return mQuietTicks; }

 protected:
  void ReleaseMouseCapture();

  std::vector<IControl*> mControls;  // owned; index = identity for dispatch and drawing order
  IPlugBase* mPlug;                  // not owned
  IRECT mClipRECT;                   // rectangle of the drawing pass in progress
  bool mCursorHidden = false;
  bool mWheelToBackground = false;
  int mWheelTarget = 0;
  int mCursorX = -1, mCursorY = -1;
  int mWidth, mHeight;
  int mFPS;
  int mQuietTicks = 0;
  int mCaptureIdx = -1;
  int mOverIdx = -1;
  int mLastX = 0, mLastY = 0;
  bool mTrackMouseOver = false;
  PopupMenu* mPopupMenu = nullptr;  // owned; deleted with the editor
  bool mModal = false;
  int mRightPressIdx = -1;  // control that took the last right-button press, until its release

 private:
  std::mutex mExternalMutex;         // guards mExternalEvents
  std::vector<int> mExternalEvents;  // queued parameter indexes; -1 marks a cancelled entry
};
