/*
 * Shows the IGraphicsLice picture in an X11 window, or in one from a test factory, and turns
 * window events into the editor's mouse, key, menu and dialog calls. OpenWindow and CloseWindow
 * hand their work to the UI loop's thread; from then on a watch on the connection calls OnReadable
 * and a timer calls OnTick, both through FromLoop. Events pass from OnReadable through the
 * Listener to HandleEvent. Closing only sets mCloseRequested or mWindowGone at first, and
 * FinishClosing takes everything down once mNestedDepth and mDispatchDepth are both zero.
 */
#include "wdl/IPlug/IGraphicsLinux.h"

#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/Dialogs.h"
#include "platform/ModuleLoader.h"
#include "platform/TextField.h"
#include "wdl/IPlug/Hosts.h"
#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_png.h"
#include "wdl/lice/lice_text.h"

// --- pure rules ---------------------------------------------------------------------------------

namespace linux_editor {
// A right press sets only the second flag and drops the modifier keys. Otherwise the first flag is
// set, and kWindowMod4 sets the same second flag as a right press.
IMouseMod ModFromState(unsigned state, bool rightPress) {
  if (rightPress) return IMouseMod(false, true, false, false, false);
  return IMouseMod(true, (state & kWindowMod4) != 0, (state & kWindowShift) != 0,
                   (state & kWindowControl) != 0, (state & kWindowMod1) != 0);
}

// X11 reports the wheel as presses of button 4 (up) and button 5 (down). 0 tells HandleEvent that
// the button is no wheel.
int WheelDelta(unsigned button) {
  if (button == 4) return 10;
  if (button == 5) return -10;
  return 0;
}

bool KeyFromText(const std::string& text, char* key) {
  if (text.empty()) return false;
  // The first character, decoded from UTF-8 and cut to 8 bits.
  const unsigned char c = static_cast<unsigned char>(text[0]);
  unsigned code = c;
  // The bytes C3 A9 give 3 << 6 | 29 hex, which is E9, stored as the signed char -23. For E2 82 AC
  // the code is 20AC, and only the low byte AC is kept.
  if (c >= 0xC0 && text.size() >= 2) {
    if (c < 0xE0)
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[1]) & 0x3Fu);
    else if (c < 0xF0 && text.size() >= 3)
      code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[2]) & 0x3Fu);
  }
  if (code == 0) return false;
  *key = static_cast<char>(static_cast<signed char>(code & 0xFF));
  return true;
}

std::vector<std::string> PromptItems(const IParam& param) {
  std::vector<std::string> items;
  const int n = param.GetNDisplayTexts();
  // Item i is the text for value i, which lets PromptUserInput turn the chosen item back into a
  // value.
  for (int i = 0; i < n; ++i) items.emplace_back(param.GetDisplayText(double(i)));
  return items;
}

// Centres a field 20 high and 30 wider than the control on the control's middle. For L 10, R 50, T
// 100, B 120 the width is 70, x is 30 - 35 = -5 and y is 110 - 10 = 100.
void TextFieldRect(const IRECT& r, int* x, int* y, int* w, int* h) {
  const float cx = float(r.L + r.R) * 0.5f, cy = float(r.T + r.B) * 0.5f;
  *w = r.R - r.L + 30;
  *h = 20;
  *x = static_cast<int>(cx) - *w / 2;
  *y = static_cast<int>(cy) - 10;
}

bool EntryCommits(int endCode, int host) {
  if (endCode == TextFieldModel::kEndReturn) return true;
  // In Reaper a field that loses its focus keeps what was typed.
  if (endCode == TextFieldModel::kEndFocusLost) return host == kHostReaper;
  // Any other ending drops what was typed.
  return false;
}

// Cuts rather than rounds: 14 gives 10.5 and so 10.
int FontPixelSize(int size) { return static_cast<int>(double(size) * 0.75); }

// Text that follows the UTF-8 lead and continuation pattern passes unchanged, and null becomes
// empty. One broken sequence makes the whole string count as Latin-1, where each byte from 80 hex
// up becomes two: E9 turns into C3 A9.
std::string DrawableText(const char* text) {
  std::string s = text ? text : "";
  // Valid UTF-8?
  size_t i = 0;
  bool valid = true;
  while (i < s.size() && valid) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80                  ? 1
               : (c >= 0xC2 && c < 0xE0) ? 2
               : (c >= 0xE0 && c < 0xF0) ? 3
               : (c >= 0xF0 && c < 0xF5) ? 4
                                         : 0;
    // The length is tested before the loop that reads s[i + k], so a sequence cut short at the end
    // is not read past the string.
    if (n == 0 || i + n > s.size()) {
      valid = false;
      break;
    }
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) valid = false;
    i += n;
  }
  if (valid) return s;
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool ClickCounter::Press(uint64_t timeMs, int x, int y) {
  // Both limits are inclusive. Three quick presses on one spot answer false, true, false.
  const bool dbl = mHavePress && timeMs >= mTimeMs && timeMs - mTimeMs <= kIntervalMs &&
                   std::abs(x - mX) <= kSlopPx && std::abs(y - mY) <= kSlopPx;
  if (dbl) {
    mHavePress = false;  // a third press starts again
    return true;
  }
  mHavePress = true;
  mTimeMs = timeMs;
  mX = x;
  mY = y;
  return false;
}
}  // namespace linux_editor

using namespace linux_editor;

namespace {
// Null selects the real X11 system. OpenOnLoop reads it at each opening, so a test sets it before
// OpenWindow.
IGraphicsLinux::WindowSystemFactory gFactory = nullptr;

// Drawing and measuring both take their font from here, so GitITextStringWidth agrees with what
// DrawIText draws. Null text gives Arial at size 14, which is 10 pixels.
LICE_Font FontOf(const IText* text) {
  LICE_Font f;
  f.family = (text && text->mFont[0]) ? text->mFont : "Arial";
  f.pixelSize = FontPixelSize(text ? text->mSize : 14);
  f.bold = text && (text->mStyle & IText::kStyleBold);
  f.italic = text && (text->mStyle & IText::kStyleItalic);
  f.antialias = false;
  return f;
}

// The path of the file this code was loaded from (the plug-in file, or a test program), with
// links resolved.
std::string ThisFile() {
  const std::string file = ModuleLoader::ThisFile();
  if (file.empty()) return file;
  char resolved[PATH_MAX];
  if (realpath(file.c_str(), resolved)) return resolved;
  return file;
}

constexpr int kTooltipDelayMs = 500;
}  // namespace

// --- the editor's window listener and its tooltip ------------------------------------------------

class IGraphicsLinux::Listener : public WindowListener {
 public:
  explicit Listener(IGraphicsLinux* g) : mG(g) {}
  void OnWindowEvent(const WindowEvent& e) override { mG->HandleEvent(e); }

 private:
  // Not owned. FinishClosing destroys the window before the listener, so no event arrives through
  // a listener that has gone.
  IGraphicsLinux* mG;
};

// Shows a control's tooltip in a popup half a second after the pointer enters the control: Hover
// arms the timer, Fire calls Open, and Hide undoes both.
class Tooltip : public WindowListener {
 public:
  Tooltip(IGraphicsLinux* g) : mG(g) {}
  ~Tooltip() override { Hide(); }
  void OnWindowEvent(const WindowEvent& e) override {
    if (e.kind == WindowEvent::kExpose) Paint();
  }
  // Arms the delay for a control (null: none under the pointer).
  void Hover(IControl* c, int rootX, int rootY) {
    mRootX = rootX;
    mRootY = rootY;
    // The position is stored before this test, so the popup opens where the pointer is by then,
    // though moving within one control does not restart the delay.
    if (c == mControl) return;
    Hide();
    mControl = c;
    if (!c) return;
    if (!mTimer)
      mTimer = std::make_unique<UILoopTimer>(*mG->GetLoop(), int64_t(kTooltipDelayMs) * 1000000, false, &Fire,
                                             this);
    mTimer->Start();
  }
  void Hide() {
    if (mTimer) mTimer->Stop();
    mWindow.reset();
    // Lets the next Hover over the same control arm the delay again, for instance after a click.
    mControl = nullptr;
  }
  void Forget() {
    Hide();
    mTimer.reset();
  }
  bool Shown() const { return mWindow != nullptr; }

 private:
  static void Fire(void* data) { static_cast<Tooltip*>(data)->Open(); }
  void Open() {
    WindowSystem* system = mG->GetWindowSystem();
    if (!mControl || !system) return;
    mText = DrawableText(mControl->GetTooltip().Get());
    if (mText.empty()) return;
    mFont.family = "Arial";
    mFont.pixelSize = 12;
    const int w = LICE_MeasureText(mFont, mText.c_str()) + 8, h = 18;
    int sw = 0, sh = 0;
    system->ScreenSize(&sw, &sh);
    // Below and right of the pointer, pushed left at the right edge and flipped above it at the
    // bottom. On a 1920 x 1080 screen with the pointer at 1900, 1070 and w 100, x goes from 1912
    // to 1820 and y from 1088 to 1048.
    int x = mRootX + 12, y = mRootY + 18;
    if (x + w > sw) x = sw - w;
    if (y + h > sh) y = mRootY - h - 4;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // A member rather than a local because Paint copies it again at each kExpose, after Open has
    // returned.
    mBitmap = std::make_unique<LICE_SysBitmap>(w, h);
    LICE_Clear(mBitmap.get(), LICE_RGBA(255, 255, 225, 255));
    LICE_FillRect(mBitmap.get(), 0, 0, w, 1, LICE_RGBA(0, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(mBitmap.get(), 0, h - 1, w, 1, LICE_RGBA(0, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(mBitmap.get(), 0, 0, 1, h, LICE_RGBA(0, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
    LICE_FillRect(mBitmap.get(), w - 1, 0, 1, h, LICE_RGBA(0, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
    LICE_DrawText(mBitmap.get(), mText.c_str(), 4, 2, w - 8, h - 4, mFont, LICE_RGBA(0, 0, 0, 255),
                  LICE_TEXT_ALIGN_LEFT);
    mWindow = system->CreateWindow(PlatformWindow::kPopup, 0, x, y, w, h, "", this);
    if (!mWindow) return;
    mWindow->Show();
    Paint();
  }
  void Paint() {
    if (mWindow && mBitmap)
      mWindow->Put(mBitmap->getBits(), mBitmap->getRowSpan(), 0, 0, mBitmap->getWidth(),
                   mBitmap->getHeight());
  }

  IGraphicsLinux* mG;
  IControl* mControl = nullptr;
  std::unique_ptr<UILoopTimer> mTimer;
  std::unique_ptr<PlatformWindow> mWindow;
  std::unique_ptr<LICE_SysBitmap> mBitmap;
  std::string mText;
  LICE_Font mFont;
  int mRootX = 0, mRootY = 0;
};

// --- construction ---------------------------------------------------------------------------------

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int w, int h, int fps)
    : IGraphicsLice(plug, w, h, fps),
      mDefaultText(14, IColor(255, 0, 0, 0), "Arial", IText::kStyleNormal, IText::kAlignCenter, 0) {}

// The timer, the watch and the listener call back with this editor's address, so the window must
// close before the members go. An exception leaving a destructor would end the process, so it is
// held back.
IGraphicsLinux::~IGraphicsLinux() {
  try {
    CloseWindow();
  } catch (...) {}
}

void IGraphicsLinux::SetWindowSystemFactoryForTesting(WindowSystemFactory factory) { gFactory = factory; }

// --- window -----------------------------------------------------------------------------------------

// Gives up this editor's use of the loop; the loop may end with it, so the editor forgets it too
// (a dialog asked for later must not wait in a loop that has gone).
void IGraphicsLinux::ReleaseLoop() {
  mLoop = nullptr;
  mLoopRef.reset();
}

void* IGraphicsLinux::OpenWindow(void* parentView) {
  CloseWindow();
  const unsigned long parent = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentView));
  try {
    mLoopRef = std::make_unique<UILoopReference>();
  } catch (const std::exception&) {
    return nullptr;
  }
  void* answer = nullptr;
  UILoop& loop = mLoopRef->Loop();
  // OpenOnLoop sets answer as its last step, so null covers each early return there. Whatever was
  // made by then is taken down on the loop's thread before the reference to the loop is given up.
  if (!loop.RunSync([&] { OpenOnLoop(parent, &answer); }) || !answer) {
    loop.RunSync([&] { CloseOnLoop(); });
    ReleaseLoop();
    return nullptr;
  }
  return answer;
}

void* IGraphicsLinux::OpenWindow(void* window, void*) { return OpenWindow(window); }

// OpenOnLoop and BackBuffer call the base version by name, so they get a buffer whether or not a
// window is open.
void IGraphicsLinux::PrepDraw() {
  if (WindowIsOpen()) IGraphicsLice::PrepDraw();
}

// Runs on the loop's thread. The buffer must exist before Show, since kExpose paints from it; the
// first picture is drawn before the timer starts, and the window's number is published when all
// else is in place.
void IGraphicsLinux::OpenOnLoop(unsigned long parent, void** answer) {
  mLoop = &mLoopRef->Loop();
  mWindowGone = false;
  mCloseRequested = false;
  mSystem = gFactory ? gFactory() : OpenX11WindowSystem();
  if (!mSystem) return;
  mListener = std::make_unique<Listener>(this);
  const std::string title = mPlug ? mPlug->GetEffectName() : "";
  mWindow = mSystem->CreateWindow(parent ? PlatformWindow::kChild : PlatformWindow::kTopLevel, parent, 0, 0,
                                  mWidth, mHeight, title, mListener.get());
  if (!mWindow) return;
  if (mSystem->Fd() >= 0)
    mWatch = mLoop->WatchFd(
        mSystem->Fd(), [this] { FromLoop(&ReadableCallback); }, QueuedCheck());
  if (!mBackBuffer) IGraphicsLice::PrepDraw();
  mWindow->Show();
  IRECT all(0, 0, mWidth, mHeight);
  Draw(&all);
  mSystem->Flush();
  // The period is in nanoseconds: 25 frames a second give 40000000.
  mTimer = std::make_unique<UILoopTimer>(*mLoop, int64_t(1000000000) / mFPS, true, &TickCallback, this);
  mTimer->Start();
  mTooltip = std::make_unique<Tooltip>(this);
  // Pairs with the acquire loads in GetWindow and WindowId, which can be called from threads other
  // than the loop's.
  mWindowId.store(mWindow->Id(), std::memory_order_release);
  *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow->Id()));
}

void IGraphicsLinux::CloseWindow() {
  if (!mLoopRef) return;
  UILoop& loop = mLoopRef->Loop();
  if (loop.OnLoopThread()) {
    // From one of the editor's own callbacks: what is still on the stack finishes first, and the
    // window (and this editor's use of the loop) goes when it has returned.
    CloseOnLoop();
    // mSystem still set means that FinishClosing turned back because of a nested loop or a
    // dispatch under way. The flag makes the later FinishClosing give up the loop as well; doing
    // so here could end the loop under a running callback.
    if (mSystem)
      mReleaseLoopWhenClosed = true;
    else
      ReleaseLoop();
    return;
  }
  loop.RunSync([this] { CloseOnLoop(); });
  // A menu or dialog of this editor may still be on the loop thread's stack: the window goes when
  // it has returned. Wait for that (each check runs wherever the loop is at the moment).
  for (;;) {
    bool closed = true;
    if (!loop.RunSync([&] { closed = !mSystem; })) break;
    if (closed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ReleaseLoop();
}

// Silences the timer and the tooltip at once even when the rest has to wait. mCloseRequested also
// makes RunNestedLoop leave and cancels an open dialog.
void IGraphicsLinux::CloseOnLoop() {
  if (mTimer) mTimer->Stop();
  if (mTooltip) mTooltip->Hide();
  mCloseRequested = true;
  FinishClosing();
}

void IGraphicsLinux::FinishClosing() {
  // A depth above zero means that a call further up the stack still uses the window or its system.
  // That call runs this again when it is done, so turning back loses nothing.
  if (!(mCloseRequested || mWindowGone) || mNestedDepth > 0 || mDispatchDepth > 0) return;
  mCloseRequested = false;
  mWindowGone = false;
  mTimer.reset();
  // The watch goes while mLoop is still set. After it, things go before what they were built on:
  // field, tooltip and window before mSystem, and the window before its listener.
  if (mWatch) {
    mLoop->UnwatchFd(mWatch);
    mWatch = 0;
  }
  if (mTextEdit) {
    mTextEdit.reset();
    mEdControl = nullptr;
  }
  mTooltip.reset();
  mWindow.reset();
  mListener.reset();
  mSystem.reset();
  FreeBackBuffer();  // made again when a window opens
  mLeftDown = mRightDown = false;
  mReleasePending = false;
  mClicks.Reset();
  mWindowId.store(0, std::memory_order_release);
  mLoop = nullptr;  // the loop is only this editor's while a window is open
  // Set only by a CloseWindow on the loop's thread. A window that went by itself keeps mLoopRef
  // until the next CloseWindow, which OpenWindow also calls.
  if (mReleaseLoopWhenClosed) {
    mReleaseLoopWhenClosed = false;
    ReleaseLoop();
  }
}

void* IGraphicsLinux::GetWindow() {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindowId.load(std::memory_order_acquire)));
}

unsigned long IGraphicsLinux::WindowId() const { return mWindowId.load(std::memory_order_acquire); }

void IGraphicsLinux::FromLoop(void (*call)(void* editor)) {
  // The plug-in may be closed from inside (a host answering one of its callbacks with effClose):
  // it then goes, with this editor, once the call has returned. Nothing of the editor after it.
  if (mPlug)
    mPlug->CallFromUILoop(call, this);
  else
    call(this);
}

void IGraphicsLinux::ReadableCallback(void* editor) { static_cast<IGraphicsLinux*>(editor)->OnReadable(); }

void IGraphicsLinux::TickCallback(void* data) {
  if (data)
    static_cast<IGraphicsLinux*>(data)->FromLoop(
        [](void* editor) { static_cast<IGraphicsLinux*>(editor)->OnTick(); });
}

void IGraphicsLinux::OnTick() {
  if (mWindow && mWindow->Alive()) {
    IRECT r;
    if (IsDirty(&r)) Draw(&r);
  }
  // One round trip per tick, only while a menu is open.
  if (mMenuDepth > 0 && !mHiddenUnderMenu && mWindow && !mWindow->Viewable()) mHiddenUnderMenu = true;
  UpdateExternalParameterEvents();
}

void IGraphicsLinux::BeginMenu() {
  // Only the outermost menu clears the flag; one opened within another must not forget that the
  // editor was hidden meanwhile.
  if (mMenuDepth++ == 0) mHiddenUnderMenu = false;
}

void IGraphicsLinux::OnReadable() {
  if (!mSystem) return;
  // Holds FinishClosing back while Dispatch is on the stack, so a handler cannot destroy the
  // system that is calling it. In nested calls the inner one turns back and the outer one closes.
  ++mDispatchDepth;
  mSystem->Dispatch();
  --mDispatchDepth;
  // A window destroyed with its parent (or closed by its user) is let go once no event of it is
  // being handled further up the stack.
  FinishClosing();
}

std::function<bool()> IGraphicsLinux::QueuedCheck() {
  // Asked before the loop sleeps on the connection: events that a tick's upload or any other
  // call read into the window system's queue are delivered without waiting for more input.
  return [this] { return mSystem && mSystem->HasQueuedEvents(); };
}

bool IGraphicsLinux::Closing() const { return mCloseRequested || mWindowGone || !mWindow; }

void IGraphicsLinux::BeginNested() {
  ++mNestedDepth;
  // The editor's own watch may be the callback under way, and a running watch is not polled
  // again: a second watch on the same descriptor lets events in meanwhile.
  UILoop::WatchId watch = 0;
  if (mLoop && mSystem && mSystem->Fd() >= 0)
    watch = mLoop->WatchFd(
        mSystem->Fd(), [this] { FromLoop(&ReadableCallback); }, QueuedCheck());
  // 0 is pushed too when there is no watch, so each EndNested pops the entry of its own
  // BeginNested.
  mNestedWatches.push_back(watch);
  // Events that Xlib has queued already make the descriptor no more readable.
  OnReadable();
}

void IGraphicsLinux::EndNested() {
  const UILoop::WatchId watch = mNestedWatches.back();
  mNestedWatches.pop_back();
  // Done before the depth falls, because FinishClosing may clear mLoop.
  if (watch) mLoop->UnwatchFd(watch);
  --mNestedDepth;
  FinishClosing();
}

void IGraphicsLinux::RunNestedLoop(const std::function<bool()>& done) {
  if (!mLoop || !mLoop->OnLoopThread() || !mSystem) return;
  BeginNested();
  // done is asked before the first wait, so a condition already met does not block. Closing is
  // asked in each round because an event may have requested a close, which itself waits for this
  // loop to leave.
  while (!done() && !Closing() && !mLoop->Stopped()) {
    mLoop->RunOnce(-1);
    OnReadable();
  }
  EndNested();
}

// --- drawing ------------------------------------------------------------------------------------------

bool IGraphicsLinux::DrawScreen(IRECT* rect) {
  if (!mWindow || !mBackBuffer || !rect) return false;
  mWindow->Put(mBackBuffer->getBits(), mBackBuffer->getRowSpan(), rect->L, rect->T, rect->W(), rect->H());
  if (mPlug) mPlug->OnDrawScreen(rect);
  return true;
}

bool IGraphicsLinux::DrawScreen(void*, IRECT* rect) { return DrawScreen(rect); }

bool IGraphicsLinux::DrawIText(IText* text, char* str, IRECT* rect) {
  if (!rect) return true;
  const LICE_Font font = FontOf(text);
  // Without a text style the string is drawn centred, in black and in FontOf's default font.
  const int align = !text                               ? LICE_TEXT_ALIGN_CENTER
                    : text->mAlign == IText::kAlignNear ? LICE_TEXT_ALIGN_LEFT
                    : text->mAlign == IText::kAlignFar  ? LICE_TEXT_ALIGN_RIGHT
                                                        : LICE_TEXT_ALIGN_CENTER;
  const IColor c = text ? text->mColor : IColor(255, 0, 0, 0);
  LICE_DrawText(BackBuffer(), DrawableText(str).c_str(), rect->L, rect->T, rect->W(), rect->H(), font,
                LICE_RGBA(c.R, c.G, c.B, c.A), align);
  return true;
}

int IGraphicsLinux::GetITextStringWidth(IText* text, const char* str) {
  return LICE_MeasureText(FontOf(text), DrawableText(str).c_str());
}

void IGraphicsLinux::Resize(int w, int h) {
  IGraphics::Resize(w, h);
  if (mBackBuffer) mBackBuffer->resize(w, h);
  if (mLoopRef) {
    // The window is touched only on the loop's thread; a call from elsewhere runs there and is
    // waited for. The test inside covers a loop still held after its window has gone.
    auto resize = [this, w, h] {
      if (mWindow) mWindow->MoveResize(0, 0, w, h);
    };
    if (mLoopRef->Loop().OnLoopThread())
      resize();
    else
      mLoopRef->Loop().RunSync(resize);
  }
}

// --- events -------------------------------------------------------------------------------------------

void IGraphicsLinux::HandleEvent(const WindowEvent& e) {
  // These events are handled even while a dialog is open. A close is only noted, because this runs
  // inside Dispatch; OnReadable calls FinishClosing afterwards. kExpose copies from the buffer
  // without asking any control to draw.
  switch (e.kind) {
    case WindowEvent::kExpose:
      if (mWindow && mBackBuffer)
        mWindow->Put(mBackBuffer->getBits(), mBackBuffer->getRowSpan(), e.x, e.y, e.w, e.h);
      return;
    case WindowEvent::kDestroyed:
    case WindowEvent::kCloseRequest:
      mWindowGone = true;
      return;
    case WindowEvent::kLeave:
      if (mTooltip) mTooltip->Hover(nullptr, 0, 0);
      return;
    case WindowEvent::kFocusOut:
      if (mTextEdit) EndTextEntry(TextFieldModel::kEndFocusLost);
      return;
    default:
      break;
  }
  if (mModalDepth > 0) return;  // a dialog is open: the editor takes no input meanwhile
  switch (e.kind) {
    case WindowEvent::kButtonPress: {
      // Earlier business is settled before the press reaches a control: the tooltip goes, and an
      // open text field commits or drops its value first.
      if (mTooltip) mTooltip->Hover(nullptr, 0, 0);
      if (mWindow) mWindow->TakeFocus();
      if (mTextEdit) EndTextEntry(TextFieldModel::kEndFocusLost);
      if (e.button == 1) {
        mLeftDown = true;
        IMouseMod mod = ModFromState(e.state);
        // A double click replaces the second OnMouseDown instead of following it.
        if (mClicks.Press(e.timeMs, e.x, e.y))
          OnMouseDblClick(e.x, e.y, &mod);
        else
          OnMouseDown(e.x, e.y, &mod);
      } else if (e.button == 3) {
        // A right press breaks the pair, so left, right, left is not a double click.
        mClicks.Reset();
        mRightDown = true;
        IMouseMod mod = ModFromState(e.state, true);
        OnMouseDown(e.x, e.y, &mod);
      } else if (const int d = WheelDelta(e.button)) {
        IMouseMod mod = ModFromState(e.state);
        OnMouseWheel(e.x, e.y, &mod, d);
      }
      // Set after the handler, which may have run a menu with motion events of its own, so that a
      // release delivered next is reported at the place of the press.
      mLastEventX = e.x;
      mLastEventY = e.y;
      DeliverSwallowedRelease();
      return;
    }
    case WindowEvent::kButtonRelease:
      // The flag ensures that a release already supplied by DeliverSwallowedRelease is not
      // reported a second time.
      if (e.button == 1 && mLeftDown) {
        mLeftDown = false;
        OnMouseUp(e.x, e.y);
      } else if (e.button == 3 && mRightDown) {
        mRightDown = false;
        OnRightMouseUp(e.x, e.y);
      }
      return;
    case WindowEvent::kMotion: {
      mLastEventX = e.x;
      mLastEventY = e.y;
      IMouseMod mod = ModFromState(e.state);
      // The left button wins over the others. With only the middle or right button held, the
      // motion is neither a drag nor a hover.
      if (e.state & kWindowButton1) {
        OnMouseDrag(e.x, e.y, &mod);
      } else if (!(e.state & (kWindowButton2 | kWindowButton3))) {
        OnMouseOver(e.x, e.y, &mod);
        UpdateTooltip(e.x, e.y, e.rootX, e.rootY);
      }
      return;
    }
    case WindowEvent::kKeyPress:
      HandleKey(e);
      return;
    default:
      return;
  }
}

bool IGraphicsLinux::HandleKey(const WindowEvent& e) {
  if (mTextEdit) {
    // An open field takes each key, repeats included, so typing does not reach OnKeyDown.
    const int end = mTextEdit->Key(e);
    if (end != TextFieldModel::kNoEnd) EndTextEntry(end);
    return true;
  }
  if (e.repeat) return false;  // passed on untouched
  char key = 0;
  if (!KeyFromText(e.text, &key)) return false;  // no character: not a key of the editor
  IMouseMod mod = ModFromState(e.state);
  return OnKeyDown(key, &mod);
}

void IGraphicsLinux::NoteMenuClosed() {
  mClicks.Reset();  // a menu in between: the next press starts a new click
  if (!mSystem) return;
  int rx = 0, ry = 0;
  unsigned state = 0;
  // If the pointer cannot be asked, state 0 counts the buttons as up, so a press is not left
  // hanging.
  if (!mSystem->QueryPointer(&rx, &ry, &state)) state = 0;
  // The menu may have taken the release that belongs to the press which opened it. It is only
  // noted here; HandleEvent delivers it when the press handler has returned.
  if (mLeftDown && !(state & kWindowButton1)) mReleasePending = true;
  if (mRightDown && !(state & kWindowButton3)) mReleasePending = true;
  mPendingState = state;
}

void IGraphicsLinux::DeliverSwallowedRelease() {
  if (!mReleasePending) return;
  // Cleared first, so that a handler called below can open another menu and have its release noted
  // again.
  mReleasePending = false;
  if (mLeftDown && !(mPendingState & kWindowButton1)) {
    mLeftDown = false;
    OnMouseUp(mLastEventX, mLastEventY);
  }
  if (mRightDown && !(mPendingState & kWindowButton3)) {
    mRightDown = false;
    OnRightMouseUp(mLastEventX, mLastEventY);
  }
}

void IGraphicsLinux::UpdateTooltip(int x, int y, int rootX, int rootY) {
  if (!mTooltip) return;
  IControl* found = nullptr;
  // Runs from the last control to the first. The first visible one holding the point ends the
  // search even if it has no tooltip, and so masks those before it. With R 50, x 49 is inside and
  // x 50 is not.
  for (int i = NControls() - 1; i >= 0; --i) {
    IControl* c = GetControl(i);
    if (c->mHide) continue;
    const IRECT& r = c->mRECT;
    if (x >= r.L && x < r.R && y >= r.T && y < r.B) {
      if (c->GetTooltip().GetLength() > 0) found = c;
      break;
    }
  }
  mTooltip->Hover(found, rootX, rootY);
}

bool IGraphicsLinux::TooltipShown() const { return mTooltip && mTooltip->Shown(); }

void IGraphicsLinux::SetTooltip(IControl*, WDL_String&) {
  // Nothing to register: hovering looks up the control's own tooltip text.
}

// --- value entry ---------------------------------------------------------------------------------------

void IGraphicsLinux::PromptUserInput(IControl* control, IParam* param) {
  if (!control) return;
  if (param && param->GetNDisplayTexts() > 0) {
    PopupMenu* menu = CreatePopupMenu();
    if (!menu) return;
    for (const std::string& item : PromptItems(*param)) {
      WDL_String text(item.c_str());
      menu->AddMenuItem(text, false);
    }
    const int chosen = menu->Show(GetWindow());
    delete menu;
    // Menu answers count from 1 and anything lower means no choice: answer 3 stands for value 2,
    // which GetNormalized converts for the control.
    if (chosen >= 1) control->SetValueFromUserInput(param->GetNormalized(double(chosen - 1)), 0);
    return;
  }
  const WDL_String text = control->GetBinding().GetStringValue(0);
  if (text.GetLength() < 1 || text.GetLength() > 31) return;
  ShowTextField(control);
}

void IGraphicsLinux::ShowTextField(IControl* control) {
  if (!mWindow || !mSystem) return;
  mTextEdit.reset();  // a field still open from an earlier entry goes, uncommitted
  mEdControl = nullptr;
  int x, y, w, h;
  TextFieldRect(control->mRECT, &x, &y, &w, &h);
  auto field = std::make_unique<TextField>(*mSystem, mWindow->Id(), x, y, w, h,
                                           control->GetBinding().GetStringValue(0).Get());
  // The local field is destroyed on return and mTextEdit stays null, so keys keep going to the
  // editor.
  if (!field->Valid()) return;
  mTextEdit = std::move(field);
  mEdControl = control;
  mClicks.Reset();
  // The focus goes to the editor window, not to the field: HandleKey passes the keys on, and a
  // loss of focus arrives as kFocusOut.
  mWindow->TakeFocus();
}

void IGraphicsLinux::EndTextEntry(int endCode) {
  if (!mTextEdit) return;
  // The text is copied before the field goes, and both members are cleared before the control is
  // called. If that call leads back here, the first test ends it.
  const std::string text = mTextEdit->Text();
  IControl* control = mEdControl;
  mTextEdit.reset();
  mEdControl = nullptr;
  if (control && EntryCommits(endCode, mPlug ? mPlug->GetHost() : -1)) {
    control->SetValueFromUserInput(WDL_String(text.c_str()), 0);
    control->SetRedraw();
  }
  if (mWindow) mWindow->TakeFocus();
}

// --- dialogs ---------------------------------------------------------------------------------------------

UILoop* IGraphicsLinux::WaitLoop(std::unique_ptr<UILoopReference>* hold) {
  // The editor's own loop serves only on its thread and with a window open. Otherwise hold keeps
  // the process loop alive, so the caller must keep hold until the dialog is over. Null means
  // there is no loop to wait in.
  if (mLoop && mLoop->OnLoopThread() && mSystem) return mLoop;
  // Not open: when called on the process loop's thread (a timer's callback), wait in that loop.
  try {
    *hold = std::make_unique<UILoopReference>();
    if ((*hold)->Loop().OnLoopThread()) return &(*hold)->Loop();
  } catch (const std::exception&) {}
  return nullptr;
}

std::function<bool()> IGraphicsLinux::DialogCancel(UILoop* loop) {
  // A dialog that does not wait in this editor's loop gets an empty function and is not cancelled
  // by the editor's closing.
  if (!loop || loop != mLoop) return nullptr;
  // A close of the editor (effEditClose, the instance going, the window destroyed or closed by
  // its user) must not wait for the user: the helper is ended and the dialog answers a cancel.
  return [this] { return mCloseRequested || mWindowGone; };
}

bool IGraphicsLinux::DialogRefused(UILoop* loop) const {
  return loop && loop == mLoop && (mCloseRequested || mWindowGone);
}

void IGraphicsLinux::BeginDialog(UILoop* loop) {
  // Raised before BeginNested, which delivers waiting events at once; otherwise a queued press
  // could still reach a control. EndDialog undoes the two in reverse order.
  ++mModalDepth;
  if (loop && loop == mLoop) BeginNested();
}

void IGraphicsLinux::EndDialog(UILoop* loop) {
  // mLoop cannot be cleared while the nested depth is up, so this test gives the same answer as
  // the one in BeginDialog.
  if (loop && loop == mLoop) EndNested();
  --mModalDepth;
}

int IGraphicsLinux::ShowMessageBox(const WDL_String& caption, const WDL_String& text,
                                   const WDL_String& iconFile, unsigned type) {
  std::string icon;
  // The icon is a file name inside the resource folder; without resources or a location the path
  // stays empty.
  if (iconFile.GetLength() > 0 && mPlug && mPlug->GetResources()) {
    char location[IPlugResources::kPathSize] = {};
    mPlug->GetResources()->GetResourcesLocation(location);
    if (location[0]) icon = std::string(location) + "/" + iconFile.Get();
  }
  std::unique_ptr<UILoopReference> hold;
  UILoop* loop = WaitLoop(&hold);
  if (DialogRefused(loop)) return 0;  // closing: no new box
  BeginDialog(loop);
  const int answer = dialogs::ShowMessageBox(caption.Get(), text.Get(), icon, type, loop, DialogCancel(loop));
  EndDialog(loop);
  return answer;
}

void IGraphicsLinux::ShowMessageWithoutWaiting(const WDL_String& caption, const WDL_String& text) {
  // Takes no loop and raises no depth, so the editor's input is not held back.
  dialogs::ShowMessageWithoutWaiting(caption.Get(), text.Get(), "");
}

bool IGraphicsLinux::PromptForFile(WDL_String* result, const WDL_String& title, EFileAction, char*,
                                   char* extensions) {
  if (!result) return false;
  std::unique_ptr<UILoopReference> hold;
  UILoop* loop = WaitLoop(&hold);
  std::string path;
  if (DialogRefused(loop)) return false;
  BeginDialog(loop);
  const bool ok = dialogs::ShowFilePanel(title.Get(), false, "", &path, loop, DialogCancel(loop),
                                         extensions ? extensions : "");
  EndDialog(loop);
  // After a cancel the result keeps its old text, whereas SaveFileAs empties it.
  if (ok) result->Set(path.c_str());
  return ok;
}

void IGraphicsLinux::SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char*,
                                char*) {
  if (!result || action != kFileSave) return;
  std::unique_ptr<UILoopReference> hold;
  UILoop* loop = WaitLoop(&hold);
  std::string path;
  if (DialogRefused(loop)) {
    result->Set("");
    return;
  }
  BeginDialog(loop);
  // The panel reads result, which is overwritten only afterwards, so the answer goes to a separate
  // string.
  const bool ok = dialogs::ShowFilePanel(title.Get(), true, result->Get(), &path, loop, DialogCancel(loop));
  EndDialog(loop);
  result->Set(ok ? path.c_str() : "");
}

bool IGraphicsLinux::OpenURL(const char* url, const char*, const char*, const char*) {
  if (!url) return false;
  std::unique_ptr<UILoopReference> hold;
  UILoop* loop = WaitLoop(&hold);
  if (DialogRefused(loop)) return false;
  BeginDialog(loop);
  const bool ok = dialogs::OpenUrl(url, loop, DialogCancel(loop));
  EndDialog(loop);
  return ok;
}

void IGraphicsLinux::HostPath(WDL_String* result) {
  const std::string file = ThisFile();
  if (result && !file.empty()) result->Set(file.c_str());
}

void IGraphicsLinux::PluginPath(WDL_String* result) {
  const std::string file = ThisFile();
  const size_t slash = file.rfind('/');
  // The slash is kept: /a/b/c.so gives /a/b/. If no path is known, result stays as it was.
  if (result && slash != std::string::npos) result->Set(file.substr(0, slash + 1).c_str());
}

// The caller owns the menu and deletes it, as PromptUserInput does, and must expect null while no
// window is open.
PopupMenu* IGraphicsLinux::CreatePopupMenu() { return mWindow ? new X11PopupMenu(this) : nullptr; }

// --- bitmaps ------------------------------------------------------------------------------------------------

LICE_IBitmap* IGraphicsLinux::OSLoadBitmap(int, const char* name) {
  // A null from here makes FinishLoad throw kLoadError.
  if (!mPlug || !mPlug->GetResources() || !name) return nullptr;
  char location[IPlugResources::kPathSize] = {};
  mPlug->GetResources()->GetResourcesLocation(location);
  if (!location[0]) return nullptr;
  return LICE_LoadPNG((std::string(location) + "/" + name).c_str());
}

LICE_IBitmap* IGraphicsLinux::OSLoadIcon(int, int size, const char* path) {
  return path ? LICE_LoadIcon(path, size) : nullptr;
}

// The null makes ExtractIconFromApplication throw kLoadError, unless the identifier is already
// cached with live pixels.
LICE_IBitmap* IGraphicsLinux::OSExtractIconFromApplication(int, int, const char*) {
  // Applications on Linux carry no icon of their own in a bundle.
  return nullptr;
}
