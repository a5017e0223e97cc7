// The X11 window system: one display connection per WindowSystem, windows with a listener each,
// pixels put with MIT-SHM when the server offers it (XPutImage otherwise), and an X error
// handler that never ends the process.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/WindowSystem.h"

namespace {
// Owns the display connection, turns its events into WindowEvent calls and lets each window object
// send its own requests. X11System finds a window by id in mWindows; a window enters that map in
// its constructor and leaves it in its destructor, so windows must be destroyed before their
// system. Failures arrive late, through OnXError, so code that needs an outcome compares the
// mErrors count around a round trip. Ids named in such errors collect in mDeadIds, which Alive()
// consults. gRegistryMutex is not recursive and the handler locks it, so no round trip may be made
// while holding it.
class X11System;

// --- the error handler --------------------------------------------------------------------------
// Xlib keeps one handler per process. Ours is installed while any of this file's connections is
// open; errors of our connections are recorded there, all others go to the handler we replaced.
std::mutex gRegistryMutex;
std::set<X11System*>* gSystems = nullptr;  // open connections of this plug-in file
// The handler found when ours was installed. It stays set for as long as ours may still be called,
// because OnXError forwards foreign errors to it.
XErrorHandler gPrevious = nullptr;
bool gInstalled = false;

int OnXError(Display* display, XErrorEvent* error);

// Keeps this file loaded for the rest of the process: our handler stays reachable even when a
// handler installed after it still chains to it.
void PinThisFile() {
  // dladdr finds the loaded file that contains OnXError. RTLD_NOLOAD then reopens that same file
  // without loading a second copy, and RTLD_NODELETE makes it stay mapped whatever is closed
  // later.
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&OnXError), &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE | RTLD_NOLOAD);
}

class X11Window;

class X11System final : public WindowSystem {
 public:
  explicit X11System(Display* display) : mDisplay(display) {
    mScreen = DefaultScreen(display);
    mRoot = RootWindow(display, mScreen);
    mVisual = DefaultVisual(display, mScreen);
    mDepth = DefaultDepth(display, mScreen);
    // False lets the server create the atom when no client has used the name yet, so both atoms
    // are valid ids to compare with.
    mDeleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    mProtocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    Bool supported = False;
    // With detectable auto-repeat a held key sends press, press, press and one release at the end,
    // instead of a release before every repeat. Dispatch relies on this to set
    // WindowEvent::repeat.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    // This tells only that the server knows the extension. Whether it can attach our memory is
    // found out by the first MakeShm, which clears mShm on failure.
    mShm = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (!gSystems) gSystems = new std::set<X11System*>();
    gSystems->insert(this);
    // gInstalled can still be true with no system open, when an earlier teardown left our handler
    // in a chain. Installing again then could make gPrevious lead back to OnXError, an endless
    // loop.
    if (!gInstalled) {
      gPrevious = XSetErrorHandler(OnXError);
      gInstalled = true;
    }
  }

  ~X11System() override {
    // Collects the errors still under way while this system is registered; after the erase they
    // would go to the previous handler. It must come before the lock, which OnXError takes as
    // well.
    XSync(mDisplay, False);
    {
      std::lock_guard<std::mutex> lock(gRegistryMutex);
      gSystems->erase(this);
      if (gSystems->empty() && gInstalled) {
        // Xlib offers no way to look at the current handler without setting one, so the old one is
        // put back first and the returned value shows whether ours was still on top.
        const XErrorHandler current = XSetErrorHandler(gPrevious);
        if (current != OnXError) {
          // Someone installed a handler after ours and may chain to it: leave theirs in place and
          // keep ours (and this file) alive.
          XSetErrorHandler(current);
          PinThisFile();
        } else {
          gInstalled = false;
          gPrevious = nullptr;
        }
      }
    }
    XCloseDisplay(mDisplay);
  }

  int Fd() const override { return ConnectionNumber(mDisplay); }
  void Dispatch() override;
  // Any round trip (an XSync of the MIT-SHM upload, a pointer query, a grab) reads the events
  // that arrived before its answer into Xlib's queue.
  bool HasQueuedEvents() const override { return XEventsQueued(mDisplay, QueuedAlready) > 0; }
  std::unique_ptr<PlatformWindow> CreateWindow(PlatformWindow::Kind kind, unsigned long parent, int x, int y,
                                               int w, int h, const std::string& title,
                                               WindowListener* listener) override;
  void ScreenSize(int* w, int* h) const override {
    *w = DisplayWidth(mDisplay, mScreen);
    *h = DisplayHeight(mDisplay, mScreen);
  }
  bool QueryPointer(int* rootX, int* rootY, unsigned* state) override {
    Window root, child;
    int wx, wy;
    unsigned mask = 0;
    // False means the pointer is on another screen of the display; state is then left untouched.
    if (!XQueryPointer(mDisplay, mRoot, &root, &child, rootX, rootY, &wx, &wy, &mask)) return false;
    *state = mask;
    return true;
  }
  void Flush() override { XFlush(mDisplay); }

  // Called by the error handler (gRegistryMutex held).
  void NoteError(const XErrorEvent& e) {
    // Counts errors of every kind, so SyncOk also notices those that say nothing about a window,
    // such as a refused XShmAttach.
    mErrors++;
    // For these two codes resourceid is the window or drawable the request named. Other errors,
    // such as BadMatch, leave the window alive.
    if (e.error_code == BadWindow || e.error_code == BadDrawable) mDeadIds.insert(e.resourceid);
    // One failed shared-memory request turns the method off for all windows of this connection;
    // Put then uses XPutImage. An opcode of 0 means the extension was not found and matches
    // nothing.
    if (e.request_code == mShmMajorOpcode && mShmMajorOpcode) mShmFailed = true;
  }
  // Sends everything, waits for the answers; true when no error came back meanwhile.
  bool SyncOk() {
    // The count is taken on entry, but errors of requests sent earlier and not yet answered are
    // counted too. A false result therefore means that something failed, not necessarily the last
    // request.
    const unsigned long before = mErrors;
    XSync(mDisplay, False);
    return mErrors == before;
  }
  bool IsDeadId(unsigned long id) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return mDeadIds.count(id) != 0;
  }
  // Drops the id from both tables, because Xlib may hand out the same id again and a new window
  // must not start out dead.
  void Forget(unsigned long id) {
    mWindows.erase(id);
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    mDeadIds.erase(id);
  }

  Display* mDisplay;
  int mScreen;
  Window mRoot;
  Visual* mVisual;
  int mDepth;
  Atom mDeleteAtom, mProtocolsAtom;
  bool mShm = false;
  bool mShmFailed = false;
  // The server assigns extension opcodes at run time, so OpenX11WindowSystem asks for this one
  // after construction.
  int mShmMajorOpcode = 0;
  unsigned long mErrors = 0;         // under gRegistryMutex in the handler; read on our thread
  std::set<unsigned long> mDeadIds;  // under gRegistryMutex
  // Not owning: the pointers belong to whoever holds the PlatformWindow.
  std::map<unsigned long, X11Window*> mWindows;
  std::set<unsigned> mKeysDown;  // keycodes held, to tell auto-repeats
};

// Looks for the connection among our open systems and records the error there; returning keeps the
// process running, where Xlib's default handler would exit.
int OnXError(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (gSystems)
      for (X11System* s : *gSystems)
        if (s->mDisplay == display) {
          s->NoteError(*error);
          return 0;
        }
    previous = gPrevious;
  }
  // Called after the lock is released, so a previous handler that takes its time or comes back
  // into this code does not block on gRegistryMutex.
  return previous ? previous(display, error) : 0;
}

class X11Window final : public PlatformWindow {
 public:
  X11Window(X11System& system, Window id, Kind kind, int w, int h, WindowListener* listener)
      : mSystem(system), mId(id), mKind(kind), mW(w), mH(h), mListener(listener) {
    mGC = XCreateGC(system.mDisplay, id, 0, nullptr);
    system.mWindows[id] = this;
  }

  // Shared memory and GC go first. The window is destroyed only when it still exists, since its
  // parent may have taken it along. The XSync brings in any late BadWindow before Forget; arriving
  // afterwards, it would leave the id marked dead for good.
  ~X11Window() override {
    Display* d = mSystem.mDisplay;
    ReleaseShm();
    XFreeGC(d, mGC);
    if (Alive()) XDestroyWindow(d, mId);
    XSync(d, False);
    mSystem.Forget(mId);
  }

  unsigned long Id() const override { return mId; }
  // Two sources: mDead is set when Dispatch reads the DestroyNotify, and the id table when a
  // request has already failed. Either may come first.
  bool Alive() const override { return !mDead && !mSystem.IsDeadId(mId); }
  void MarkDead() { mDead = true; }
  WindowListener* Listener() const { return mListener; }
  Kind WindowKind() const { return mKind; }

  void Put(const uint32_t* pixels, int stride, int x, int y, int w, int h) override {
    if (!Alive() || !pixels) return;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // pixels covers the window from its origin, so the right edge is also limited by the row
    // length. With mW 100, stride 80, x -10 and w 200, x0 is 0 and x1 is min(190, 80) = 80.
    const int x1 = std::min(x + w, std::min(mW, stride)), y1 = std::min(y + h, mH);
    if (x1 <= x0 || y1 <= y0) return;
    if (mSystem.mDepth != 24 && mSystem.mDepth != 32) return;  // only true-colour screens
    if (PutShm(pixels, stride, x0, y0, x1 - x0, y1 - y0)) return;
    // Wraps the caller's buffer without copying. The image begins at row 0 and is y1 rows high, so
    // the same x0, y0 serve as source and destination.
    XImage* image = XCreateImage(mSystem.mDisplay, mSystem.mVisual, static_cast<unsigned>(mSystem.mDepth),
                                 ZPixmap, 0, reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                                 static_cast<unsigned>(stride), static_cast<unsigned>(y1), 32, stride * 4);
    if (!image) return;
    // States how the bytes lie in memory, blue first; XPutImage swaps them if the server wants
    // another order.
    image->byte_order = LSBFirst;
    XPutImage(mSystem.mDisplay, mId, mGC, image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
    image->data = nullptr;  // the pixels stay the caller's
    XDestroyImage(image);
    XFlush(mSystem.mDisplay);
  }

  void Show() override {
    if (!Alive()) return;
    if (mKind == kPopup)
      XMapRaised(mSystem.mDisplay, mId);
    else
      XMapWindow(mSystem.mDisplay, mId);
    // Waits until the server has handled the map request. A window manager may still map a
    // top-level window later, so Viewable() can be false right after this.
    XSync(mSystem.mDisplay, False);
  }
  void Hide() override {
    // Only queued: it takes effect at the next flush or round trip.
    if (Alive()) XUnmapWindow(mSystem.mDisplay, mId);
  }
  void MoveResize(int x, int y, int w, int h) override {
    if (!Alive()) return;
    // The segment is sized for the old mW and mH; the next PutShm makes one that fits. The size is
    // kept at 1 or more because X rejects a zero width or height.
    ReleaseShm();
    mW = w > 0 ? w : 1;
    mH = h > 0 ? h : 1;
    XMoveResizeWindow(mSystem.mDisplay, mId, x, y, static_cast<unsigned>(mW), static_cast<unsigned>(mH));
  }
  void TakeFocus() override {
    // The server answers BadMatch if the window is not viewable. That is counted in mErrors, but
    // the window stays alive.
    if (Alive()) XSetInputFocus(mSystem.mDisplay, mId, RevertToParent, CurrentTime);
  }
  bool Viewable() override {
    if (!Alive()) return false;
    XWindowAttributes attributes;
    const unsigned long before = mSystem.mErrors;
    const Status ok = XGetWindowAttributes(mSystem.mDisplay, mId, &attributes);
    // map_state is IsUnviewable when the window is mapped but an ancestor is not, which is how a
    // hidden host window shows.
    return ok && mSystem.mErrors == before && attributes.map_state == IsViewable;
  }
  bool Grab() override {
    if (!Alive()) return false;
    Display* d = mSystem.mDisplay;
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    // With owner_events False, presses outside the popup are reported to it too, in its own
    // coordinates. For a popup at (500, 300), a click at (480, 310) arrives as x -20, y 10.
    if (XGrabPointer(d, mId, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
        GrabSuccess)
      return false;
    if (XGrabKeyboard(d, mId, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
      // Both grabs or none: a pointer grab left behind after a false result would keep the mouse
      // from all other clients.
      XUngrabPointer(d, CurrentTime);
      return false;
    }
    return true;
  }
  void Ungrab() override {
    XUngrabPointer(mSystem.mDisplay, CurrentTime);
    XUngrabKeyboard(mSystem.mDisplay, CurrentTime);
    // Without the flush the grabs would last until some later request happens to be sent.
    XFlush(mSystem.mDisplay);
  }
  std::vector<uint32_t> ReadBack(int x, int y, int w, int h) override {
    std::vector<uint32_t> out;
    if (!Alive() || w <= 0 || h <= 0) return out;
    XImage* image = XGetImage(mSystem.mDisplay, mId, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    // XGetImage gives null when the rectangle reaches outside the window or the window is not
    // viewable; the caller then gets an empty vector.
    if (!mSystem.SyncOk() || !image) {
      if (image) XDestroyImage(image);
      return out;
    }
    out.resize(size_t(w) * size_t(h));
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx)
        out[size_t(yy) * size_t(w) + size_t(xx)] =
            static_cast<uint32_t>(XGetPixel(image, xx, yy)) | 0xFF000000u;
    XDestroyImage(image);
    return out;
  }

 private:
  // Copies the rectangle into the shared image at its window position and asks the server to draw
  // from there. False means nothing was drawn and Put must go on with XPutImage, as it does for
  // popups.
  bool PutShm(const uint32_t* pixels, int stride, int x, int y, int w, int h) {
    if (!mSystem.mShm || mSystem.mShmFailed || mKind == kPopup) return false;
    if (!mShmImage && !MakeShm()) return false;
    // The server reads the segment after the request: the copy of the last put must be done
    // before the segment is written again. Waiting here rather than after the put lets the
    // server's copy overlap the next drawing pass.
    if (mShmPending) XSync(mSystem.mDisplay, False);
    const int iw = mShmImage->width;
    for (int yy = y; yy < y + h; ++yy)
      std::memcpy(reinterpret_cast<uint32_t*>(mShmImage->data) + size_t(yy) * size_t(iw) + size_t(x),
                  pixels + size_t(yy) * size_t(stride) + size_t(x), size_t(w) * 4);
    XShmPutImage(mSystem.mDisplay, mId, mGC, mShmImage, x, y, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), False);
    XFlush(mSystem.mDisplay);
    // The request has been sent but perhaps not carried out, so the segment must not be written or
    // freed before a round trip.
    mShmPending = true;
    return true;
  }
  // Builds a shared image of the window's size. Every failure path leaves mShmImage null and, once
  // an image was created, clears mShm, so later puts on this connection do not try again.
  bool MakeShm() {
    Display* d = mSystem.mDisplay;
    mShmImage = XShmCreateImage(d, mSystem.mVisual, static_cast<unsigned>(mSystem.mDepth), ZPixmap, nullptr,
                                &mShmInfo, static_cast<unsigned>(mW), static_cast<unsigned>(mH));
    if (!mShmImage) return false;
    // The row copy in PutShm moves 4-byte pixels, so another layout cannot be used.
    if (mShmImage->bits_per_pixel != 32) {
      XDestroyImage(mShmImage);
      mShmImage = nullptr;
      mSystem.mShm = false;
      return false;
    }
    mShmInfo.shmid = shmget(IPC_PRIVATE, size_t(mShmImage->bytes_per_line) * size_t(mH), IPC_CREAT | 0600);
    if (mShmInfo.shmid < 0) {
      XDestroyImage(mShmImage);
      mShmImage = nullptr;
      mSystem.mShm = false;
      return false;
    }
    mShmInfo.shmaddr = mShmImage->data = static_cast<char*>(shmat(mShmInfo.shmid, nullptr, 0));
    mShmInfo.readOnly = False;
    // XShmAttach only queues the request; a refusal by the server shows up in SyncOk. This must be
    // settled before the segment is marked for removal, as the server could otherwise be too late
    // to attach.
    const bool attached =
        mShmInfo.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &mShmInfo) && mSystem.SyncOk();
    // Marked for removal at once: the segment goes when both sides have detached.
    shmctl(mShmInfo.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (mShmInfo.shmaddr != reinterpret_cast<char*>(-1)) shmdt(mShmInfo.shmaddr);
      mShmImage->data = nullptr;
      XDestroyImage(mShmImage);
      mShmImage = nullptr;
      mSystem.mShm = false;  // a remote server, for example: XPutImage from now on
      return false;
    }
    mShmImage->byte_order = LSBFirst;
    mShmAttached = true;
    return true;
  }
  void ReleaseShm() {
    if (!mShmImage) return;
    mShmPending = false;
    if (mShmAttached) {
      XShmDetach(mSystem.mDisplay, &mShmInfo);
      // The server handles requests in order, so after this round trip it has finished any pending
      // put and let go of the segment.
      XSync(mSystem.mDisplay, False);
      shmdt(mShmInfo.shmaddr);
    }
    mShmImage->data = nullptr;
    XDestroyImage(mShmImage);
    mShmImage = nullptr;
    mShmAttached = false;
  }

  X11System& mSystem;
  Window mId;
  Kind mKind;
  // The size last asked for through this object, not read from the server. Put clips to it and
  // MakeShm allocates by it.
  int mW, mH;
  WindowListener* mListener;
  GC mGC;
  bool mDead = false;
  XImage* mShmImage = nullptr;
  XShmSegmentInfo mShmInfo{};
  bool mShmAttached = false;
  bool mShmPending = false;  // a put whose copy the server may not have made yet
};

// Latin-1 bytes (what XLookupString gives) as UTF-8.
std::string Latin1ToUtf8(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Reads events until none are pending, translates each and calls the listener directly. Events for
// ids not in mWindows are dropped, for example those still queued for a window whose object is
// gone.
void X11System::Dispatch() {
  while (XPending(mDisplay) > 0) {
    XEvent xe;
    XNextEvent(mDisplay, &xe);
    // Releases are not passed on. They are handled before the window lookup, so a key is forgotten
    // even if its window has gone meanwhile.
    if (xe.type == KeyRelease) {
      mKeysDown.erase(xe.xkey.keycode);
      continue;
    }
    // A key released while the focus was elsewhere sends us no release: forget what was held.
    if (xe.type == FocusIn || xe.type == FocusOut) mKeysDown.clear();
    auto it = mWindows.find(xe.xany.window);
    if (it == mWindows.end()) continue;
    X11Window* window = it->second;
    WindowEvent ev;
    switch (xe.type) {
      case ButtonPress:
      case ButtonRelease:
        ev.kind = xe.type == ButtonPress ? WindowEvent::kButtonPress : WindowEvent::kButtonRelease;
        ev.x = xe.xbutton.x;
        ev.y = xe.xbutton.y;
        ev.rootX = xe.xbutton.x_root;
        ev.rootY = xe.xbutton.y_root;
        ev.state = xe.xbutton.state;
        ev.button = xe.xbutton.button;
        ev.timeMs = xe.xbutton.time;
        break;
      case MotionNotify:
        ev.kind = WindowEvent::kMotion;
        ev.x = xe.xmotion.x;
        ev.y = xe.xmotion.y;
        ev.rootX = xe.xmotion.x_root;
        ev.rootY = xe.xmotion.y_root;
        ev.state = xe.xmotion.state;
        ev.timeMs = xe.xmotion.time;
        break;
      case KeyPress: {
        ev.kind = WindowEvent::kKeyPress;
        ev.x = xe.xkey.x;
        ev.y = xe.xkey.y;
        ev.state = xe.xkey.state;
        ev.timeMs = xe.xkey.time;
        // insert reports false when the keycode is already held: the first press gives repeat
        // false, the next one without a release between gives true.
        ev.repeat = !mKeysDown.insert(xe.xkey.keycode).second;
        char buffer[32];
        KeySym keysym = NoSymbol;
        const int n = XLookupString(&xe.xkey, buffer, sizeof(buffer), &keysym, nullptr);
        ev.keysym = keysym;
        ev.text = Latin1ToUtf8(buffer, n > 0 ? n : 0);
        break;
      }
      case Expose:
        ev.kind = WindowEvent::kExpose;
        ev.x = xe.xexpose.x;
        ev.y = xe.xexpose.y;
        ev.w = xe.xexpose.width;
        ev.h = xe.xexpose.height;
        break;
      case FocusOut:
        // Grabs (menus) and the focus moving into our own children, or the pointer-follows-focus
        // notices, are no loss of focus.
        if (xe.xfocus.mode == NotifyGrab || xe.xfocus.mode == NotifyUngrab) continue;
        if (xe.xfocus.detail == NotifyInferior || xe.xfocus.detail == NotifyPointer) continue;
        ev.kind = WindowEvent::kFocusOut;
        break;
      case LeaveNotify:
        ev.kind = WindowEvent::kLeave;
        break;
      case DestroyNotify:
        if (xe.xdestroywindow.window != window->Id()) continue;
        // Marked before the listener runs, so calls it makes on this window already find it dead.
        // The object itself remains until its owner deletes it.
        window->MarkDead();
        ev.kind = WindowEvent::kDestroyed;
        break;
      case ClientMessage:
        // Other client messages, and other protocols than the close button's, are ignored. The
        // window is not closed here; that is left to the listener.
        if (xe.xclient.message_type != mProtocolsAtom ||
            static_cast<Atom>(xe.xclient.data.l[0]) != mDeleteAtom)
          continue;
        ev.kind = WindowEvent::kCloseRequest;
        break;
      default:
        continue;
    }
    if (WindowListener* l = window->Listener()) l->OnWindowEvent(ev);
    // The listener may have destroyed windows; `it` and `window` are not used again.
  }
}

std::unique_ptr<PlatformWindow> X11System::CreateWindow(PlatformWindow::Kind kind, unsigned long parent,
                                                        int x, int y, int w, int h, const std::string& title,
                                                        WindowListener* listener) {
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  if (kind == PlatformWindow::kPopup || parent == 0) parent = 0;
  // A child or inner window without a parent has nowhere to go but the root, so it gets a title
  // and close button like a top-level one.
  const bool topLevel = kind == PlatformWindow::kTopLevel ||
                        ((kind == PlatformWindow::kChild || kind == PlatformWindow::kInner) && parent == 0);
  Window parentId = parent ? static_cast<Window>(parent) : mRoot;
  if (parent) {
    XWindowAttributes attributes;
    const unsigned long before = mErrors;
    const Status ok = XGetWindowAttributes(mDisplay, parentId, &attributes);
    // Checked first because the parent may belong to another process and can vanish at any time.
    if (!ok || mErrors != before) return nullptr;  // a parent that does not exist (any more)
  }
  XSetWindowAttributes a;
  std::memset(&a, 0, sizeof(a));
  // No background: the server does not paint exposed areas itself, so nothing flashes before the
  // next Put.
  a.background_pixmap = None;
  // Border pixel and colormap must be given explicitly. Their defaults are taken from the parent,
  // and creation fails with BadMatch if that window has another depth or visual.
  a.border_pixel = 0;
  a.colormap = DefaultColormap(mDisplay, mScreen);
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | FocusChangeMask | LeaveWindowMask | StructureNotifyMask;
  // A key press that a window does not select travels up to its parent, which is how an inner
  // window leaves the keys to it.
  if (kind == PlatformWindow::kInner) a.event_mask &= ~(KeyPressMask | KeyReleaseMask | FocusChangeMask);
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask;
  if (kind == PlatformWindow::kPopup) {
    // Keeps the window manager from placing or decorating the popup, so x and y hold as screen
    // coordinates.
    a.override_redirect = True;
    a.save_under = True;
    mask |= CWOverrideRedirect | CWSaveUnder;
  }
  const Window id = XCreateWindow(mDisplay, parentId, x, y, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, mDepth, InputOutput, mVisual, mask, &a);
  // XCreateWindow picks the id on the client side and returns at once, so a nonzero id proves
  // nothing until the server has answered.
  if (!SyncOk() || !id) {
    if (id && !IsDeadId(id)) XDestroyWindow(mDisplay, id);
    return nullptr;
  }
  if (topLevel) {
    XStoreName(mDisplay, id, title.c_str());
    XSetWMProtocols(mDisplay, id, &mDeleteAtom, 1);
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
      hints->flags = PMinSize | PMaxSize;
      // Equal minimum and maximum ask the window manager not to let the user resize the window.
      hints->min_width = hints->max_width = w;
      hints->min_height = hints->max_height = h;
      XSetWMNormalHints(mDisplay, id, hints);
      XFree(hints);
    }
  }
  return std::make_unique<X11Window>(*this, id, topLevel ? PlatformWindow::kTopLevel : kind, w, h, listener);
}
}  // namespace

std::unique_ptr<WindowSystem> OpenX11WindowSystem() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  auto system = std::make_unique<X11System>(display);
  int opcode = 0, event = 0, error = 0;
  // The opcode is needed before any window exists, so that NoteError can recognise the first
  // failing shared-memory request. The system already owns the display here and closes it when
  // destroyed.
  if (XQueryExtension(display, "MIT-SHM", &opcode, &event, &error)) system->mShmMajorOpcode = opcode;
  return system;
}
