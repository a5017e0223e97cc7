#pragma once
// A narrow window-system interface for the editor: windows that show pixels and report input.
// The X11 implementation (OpenX11WindowSystem) keeps Xlib out of every caller; tests put a fake
// in its place.
//
// Threads: one WindowSystem (one display connection) is used by one thread only, the UI loop
// thread; every call below is made there. Dispatch is called when Fd() is readable.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One input or window event, in the coordinates of the window it is delivered to (origin
// top-left, y downward); rootX/rootY are screen coordinates.
struct WindowEvent {
  enum Kind {
    kButtonPress,
    kButtonRelease,
    kMotion,
    kKeyPress,
    kExpose,
    kFocusOut,
    kLeave,
    kDestroyed,     // the window is gone (destroyed by us, by the host, or with its parent)
    kCloseRequest,  // a top-level window's close button
  };
  Kind kind = kMotion;
  int x = 0, y = 0;
  int rootX = 0, rootY = 0;
  int w = 0, h = 0;     // kExpose: the area to show again
  unsigned state = 0;   // modifier and button mask (kShift ... kButton1 below)
  unsigned button = 0;  // 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 wheel left/right
  uint64_t timeMs = 0;  // server time of input events
  std::string text;     // kKeyPress: the characters the key produces (may be empty)
  unsigned long keysym = 0;
  bool repeat = false;  // kKeyPress: auto-repeat of a held key
};

// Modifier bits of WindowEvent::state (X11's values).
enum : unsigned {
  kWindowShift = 1u << 0,
  kWindowLock = 1u << 1,
  kWindowControl = 1u << 2,
  kWindowMod1 = 1u << 3,  // Alt
  kWindowMod4 = 1u << 6,  // Super
  kWindowButton1 = 1u << 8,
  kWindowButton2 = 1u << 9,
  kWindowButton3 = 1u << 10,
};

// Keysyms the editor's own widgets act on (X11's values).
enum : unsigned long {
  kKeyBackSpace = 0xff08,
  kKeyTab = 0xff09,
  kKeyReturn = 0xff0d,
  kKeyEscape = 0xff1b,
  kKeyHome = 0xff50,
  kKeyLeft = 0xff51,
  kKeyUp = 0xff52,
  kKeyRight = 0xff53,
  kKeyDown = 0xff54,
  kKeyEnd = 0xff57,
  kKeyKPEnter = 0xff8d,
  kKeyISOLeftTab = 0xfe20,
  kKeyDelete = 0xffff,
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnWindowEvent(const WindowEvent& event) = 0;
};

class PlatformWindow {
 public:
  enum Kind {
    kChild,     // inside a parent window (the host's, or one of ours)
    kTopLevel,  // a window of its own with a title
    kPopup,     // override-redirect at screen coordinates: menus, tooltips
    kInner,     // a child of one of our windows that leaves key presses to its parent
  };
  virtual ~PlatformWindow() = default;
  virtual unsigned long Id() const = 0;
  // False once the window is known to be gone; no request is sent to a dead window.
  virtual bool Alive() const = 0;
  // Shows pixels (premultiplied 32-bit words in the server's BGRA byte order, rows `stride`
  // words apart) of the rectangle (x, y, w, h), clipped to the window, at the same place.
  virtual void Put(const uint32_t* pixels, int stride, int x, int y, int w, int h) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void MoveResize(int x, int y, int w, int h) = 0;
  virtual void TakeFocus() = 0;
  // Whether the window is shown now: mapped, and so are all its ancestors (a host may hide its
  // own window, and ours with it, without a word to us). False for a dead window.
  virtual bool Viewable() { return Alive(); }
  // Pointer and keyboard grabs for a popup; false when the server refuses them.
  virtual bool Grab() = 0;
  virtual void Ungrab() = 0;
  // The window's pixels as the server holds them (0xAARRGGBB, alpha forced to 255), rows of
  // w words; empty when they cannot be read.
  virtual std::vector<uint32_t> ReadBack(int x, int y, int w, int h) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Readable when events wait; -1 when there is nothing to watch.
  virtual int Fd() const = 0;
  // Delivers every pending event to the listener of its window.
  virtual void Dispatch() = 0;
  // True when events have been read from the connection and wait in the window system's own
  // queue: Fd() is then not readable for them. Never reads or waits.
  virtual bool HasQueuedEvents() const { return false; }
  // parent 0 with kChild or kTopLevel: a top-level window. Null when the window cannot be made
  // (a parent that is gone, for example). The listener must outlive the window.
  virtual std::unique_ptr<PlatformWindow> CreateWindow(PlatformWindow::Kind kind, unsigned long parent, int x,
                                                       int y, int w, int h, const std::string& title,
                                                       WindowListener* listener) = 0;
  virtual void ScreenSize(int* w, int* h) const = 0;
  // Pointer position on the screen and the current modifier and button mask.
  virtual bool QueryPointer(int* rootX, int* rootY, unsigned* state) = 0;
  // Sends queued requests to the server.
  virtual void Flush() = 0;
};

// A connection to the display named by $DISPLAY, or null when there is none. Installs (once per
// process and plug-in file) an X error handler that never ends the process: errors on our own
// connections mark the window concerned dead; errors of other connections go to the handler
// that was installed before ours.
std::unique_ptr<WindowSystem> OpenX11WindowSystem();
