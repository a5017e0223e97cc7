#pragma once
// The Linux editor: an X11 window (a child of the host's window, or a top-level window when the
// host gives none) that shows the back buffer, a tick on the UI loop that redraws dirty areas,
// X11 input turned into the editor's events, text through the raster kit, and the dialogs:
// value entry (a text field or a menu of choices), tooltips, message boxes, file panels and
// opening web pages.
//
// Threads. Every window-system call and every event of an open editor runs on the process UI
// loop thread. OpenWindow and CloseWindow may be called from any thread that holds no lock a
// loop callback takes (the host's GUI thread, the instance mutex released): they hand their work
// to the loop with RunSync and wait for it. The dialogs and menus are called on the loop thread
// (from control events); they wait in a nested loop that keeps every editor ticking. An editor
// that is never opened needs neither a display nor the loop.
//
// Coordinates are X11's: origin top-left, y downward, the same as the editor's.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/UILoop.h"
#include "platform/WindowSystem.h"
#include "wdl/IPlug/IGraphicsLice.h"
#include "wdl/IPlug/PopupMenu.h"

class TextField;
class Tooltip;

// --- pure input and layout rules (no window needed) ----------------------------------------
namespace linux_editor {
// Modifiers of an X11 state mask: L always; Shift -> S, Control -> C, Alt (Mod1) -> A, Super
// (Mod4) -> R. A right-button press is {R} alone.
IMouseMod ModFromState(unsigned state, bool rightPress = false);
// Delta of one wheel button: 4 -> +10, 5 -> -10; 0 for every other button (6 and 7 included).
int WheelDelta(unsigned button);
// The editor key of a key press: the first byte of its text, or no key (false) when the press
// produces no character.
bool KeyFromText(const std::string& text, char* key);
// Items of the choice prompt: for i = 0 .. n-1 the display text at value i exactly, "" where
// there is none.
std::vector<std::string> PromptItems(const IParam& param);
// The text field's rectangle (x, y, w, h) for a control's rectangle: 30 px wider, 20 px high,
// centred on the control's centre point.
void TextFieldRect(const IRECT& control, int* x, int* y, int* w, int* h);
// Whether the end of an entry with the given code (16 Return, 17 Tab, 0 focus loss, other
// codes) commits the text for the host with that identifier.
bool EntryCommits(int endCode, int host);
// The font size in pixels for an IText size: trunc(size * 0.75).
int FontPixelSize(int size);
// Text bytes as UTF-8 for drawing: valid UTF-8 stays as it is, otherwise every byte above 127
// is taken as a Latin-1 character.
std::string DrawableText(const char* text);

// Two presses make a double click when the second comes within the interval and a few pixels of
// the first; a third press starts counting again.
class ClickCounter {
 public:
  static constexpr uint64_t kIntervalMs = 400;
  static constexpr int kSlopPx = 4;
  // Answers true when this press completes a double click.
  bool Press(uint64_t timeMs, int x, int y);
  void Reset() { mHavePress = false; }

 private:
  bool mHavePress = false;
  uint64_t mTimeMs = 0;
  int mX = 0, mY = 0;
};
}  // namespace linux_editor

class IGraphicsLinux;

// A menu in an override-redirect window at the pointer, drawn with the raster kit. Show grabs
// the pointer and keyboard and waits in a nested UI loop that keeps the editors ticking; it
// answers the tag of the item chosen by a click or Return, 0 for Escape, a click outside, the
// editor's window closed or hidden, or a menu that cannot be shown, and always leaves the menu
// empty. A press-drag-release and a
// click-then-click both choose. Made by its editor; must not outlive it.
class X11PopupMenu : public PopupMenu {
 public:
  explicit X11PopupMenu(IGraphicsLinux* editor);
  ~X11PopupMenu() override;

  void AddMenuItem(WDL_String& text, bool checked) override;
  int Show(void* view) override;
  void ClearMenu() override;

  int NItems() const { return static_cast<int>(mItems.size()); }
  const std::string& ItemText(int i) const { return mItems[static_cast<size_t>(i)].text; }
  bool ItemChecked(int i) const { return mItems[static_cast<size_t>(i)].checked; }

  static constexpr int kItemHeight = 20;
  static constexpr int kMinWidth = 80;

 private:
  struct Item {
    std::string text;
    bool checked;
  };
  class Window;
  IGraphicsLinux* mEditor;
  std::vector<Item> mItems;
};

class IGraphicsLinux : public IGraphicsLice {
 public:
  IGraphicsLinux(IPlugBase* plug, int w, int h, int fps);
  ~IGraphicsLinux() override;

  using IGraphics::OpenWindow;
  using IGraphicsLice::DrawBitmap;

  // --- drawing ---
  // The back buffer (mWidth x mHeight, 2.5 MB for the instrument's panel) exists only while the
  // window is open: made when it opens (or by a drawing call without a window), freed when it
  // closes. An instance whose editor never opens pays nothing for it. So PrepDraw, which the
  // plug-in calls when it attaches the editor, makes it only while a window is open.
  void PrepDraw() override;
  // Uploads rect of the back buffer to the open window; false without one.
  bool DrawScreen(IRECT* rect) override;
  bool DrawScreen(void* context, IRECT* rect) override;
  bool DrawIText(IText* text, char* str, IRECT* rect) override;
  int GetITextStringWidth(IText* text, const char* str) override;
  void Resize(int w, int h) override;
  // Any thread.
  bool WindowIsOpen() override { return WindowId() != 0; }

  // --- window ---
  // A child of the X window whose id parentView points at (an unsigned long, the XID, or a
  // pointer-sized value: both are read as the pointer's value when it is small); null opens a
  // top-level window. Answers the window's handle, null when no window could be opened (no
  // display, a dead parent).
  void* OpenWindow(void* parentView) override;
  void* OpenWindow(void* window, void* control) override;
  void CloseWindow() override;
  // Any thread: the open window's X id (as a pointer), or null / 0.
  void* GetWindow() override;
  unsigned long WindowId() const;

  // --- dialogs ---
  void PromptUserInput(IControl* control, IParam* param) override;
  void SetTooltip(IControl* control, WDL_String& text) override;
  void HostPath(WDL_String* result) override;
  void PluginPath(WDL_String* result) override;
  // The open panel filters by the extensions (separated by spaces; null or empty: none), with an
  // "All files" choice beside them.
  bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                     char* extensions) override;
  void SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                  char* extensions) override;
  bool PromptForColor(IColor*, char*) override { return false; }
  bool OpenURL(const char* url, const char* msgWindowTitle, const char* confirmMsg,
               const char* errMsgOnFailure) override;
  void HideMouseCursor() override {}
  void ShowMouseCursor() override {}
  PopupMenu* CreatePopupMenu() override;
  int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String& iconFile,
                     unsigned type) override;
  // An OK-only message that nobody waits for (dialogs::ShowMessageWithoutWaiting): returns at
  // once, the box stays up until its user closes it. Any thread but the audio thread.
  void ShowMessageWithoutWaiting(const WDL_String& caption, const WDL_String& text);

  // --- bitmaps ---
  LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;
  LICE_IBitmap* OSLoadIcon(int id, int size, const char* path) override;
  LICE_IBitmap* OSExtractIconFromApplication(int id, int size, const char* appPath) override;

  // --- for the window layer, menus and tests (loop thread) ---
  // One tick: the dirty areas redrawn and uploaded, then the queued external events.
  void OnTick();
  // One event of the editor's window.
  void HandleEvent(const WindowEvent& event);
  WindowSystem* GetWindowSystem() const { return mSystem.get(); }
  PlatformWindow* GetPlatformWindow() const { return mWindow.get(); }
  UILoop* GetLoop() const { return mLoop; }
  // Runs the loop (nested) until done() answers true or the editor's window goes away.
  void RunNestedLoop(const std::function<bool()>& done);
  // The control being edited in the text field, or null.
  IControl* GetEditControl() const { return mEdControl; }
  TextField* GetTextField() const { return mTextEdit.get(); }
  // Ends the open text entry as the given end code would.
  void EndTextEntry(int endCode);
  bool TooltipShown() const;
  // A press of this button was taken by a menu: the release that the menu's window swallowed
  // is given to the captured control after the menu (see X11PopupMenu::Show).
  void NoteMenuClosed();
  bool LeftDown() const { return mLeftDown; }
  // While a menu or dialog is open the editor's own window takes no input.
  void BeginModal() { ++mModalDepth; }
  void EndModal() { --mModalDepth; }
  // While a menu is open each tick checks that the editor's window is still shown: a host may
  // hide its window without closing the editor, and the menu must not keep its grabs over the
  // host. MenuMustEnd answers true once the window was found hidden.
  void BeginMenu();
  void EndMenu() { --mMenuDepth; }
  bool MenuMustEnd() const { return mHiddenUnderMenu; }

  const IText& DefaultText() const { return mDefaultText; }

  // The window system each OpenWindow connects with; tests put fakes here. Null restores X11.
  using WindowSystemFactory = std::unique_ptr<WindowSystem> (*)();
  static void SetWindowSystemFactoryForTesting(WindowSystemFactory factory);

 private:
  class Listener;
  void OpenOnLoop(unsigned long parent, void** answer);
  void CloseOnLoop();
  void ReleaseLoop();
  // Frees the window and its connection once asked to (closing, or the window gone) and no
  // event, menu or dialog of the editor is under way on the loop thread.
  void FinishClosing();
  bool Closing() const;
  void BeginNested();
  void EndNested();
  // The cancel check of a dialog waiting in loop: the editor closing ends it (null elsewhere).
  std::function<bool()> DialogCancel(UILoop* loop);
  // A dialog asked for while the editor closes answers a cancel without showing.
  bool DialogRefused(UILoop* loop) const;
  void BeginDialog(UILoop* loop);
  void EndDialog(UILoop* loop);
  void OnReadable();
  std::function<bool()> QueuedCheck();
  // Loop thread: call(this) as one call of the loop into the plug-in (its watch and its tick).
  void FromLoop(void (*call)(void* editor));
  static void ReadableCallback(void* editor);
  static void TickCallback(void* data);
  bool HandleKey(const WindowEvent& event);
  void ShowTextField(IControl* control);
  void UpdateTooltip(int x, int y, int rootX, int rootY);
  void DeliverSwallowedRelease();
  // The loop a dialog waits in: the editor's on its thread, else the process loop when called on
  // its thread (held in *hold), else none (the dialog blocks its caller).
  UILoop* WaitLoop(std::unique_ptr<UILoopReference>* hold);

  IText mDefaultText;
  std::unique_ptr<UILoopReference> mLoopRef;  // held while a window is open
  UILoop* mLoop = nullptr;
  std::unique_ptr<WindowSystem> mSystem;
  std::unique_ptr<Listener> mListener;
  std::unique_ptr<PlatformWindow> mWindow;
  std::unique_ptr<UILoopTimer> mTimer;
  UILoop::WatchId mWatch = 0;
  linux_editor::ClickCounter mClicks;
  bool mWindowGone = false;  // destroyed with its parent, or closed by the user
  bool mCloseRequested = false;
  bool mReleaseLoopWhenClosed = false;      // closed from the loop thread while events were under way
  std::atomic<unsigned long> mWindowId{0};  // the open window, for other threads
  std::vector<UILoop::WatchId> mNestedWatches;
  int mDispatchDepth = 0;         // event dispatches under way (nested by menus)
  int mNestedDepth = 0;           // nested loops under way
  int mModalDepth = 0;            // dialogs under way: input is ignored meanwhile
  int mMenuDepth = 0;             // menus under way
  bool mHiddenUnderMenu = false;  // the window stopped being viewable while a menu was open
  bool mLeftDown = false;         // a left press reached the editor and its release did not yet
  bool mRightDown = false;
  bool mReleasePending = false;  // a menu swallowed a release; delivered after the press handler
  unsigned mPendingState = 0;
  int mLastEventX = 0, mLastEventY = 0;
  IControl* mEdControl = nullptr;
  std::unique_ptr<TextField> mTextEdit;
  std::unique_ptr<Tooltip> mTooltip;
};
