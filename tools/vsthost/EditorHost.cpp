/*
 * Shows a top-level X11 window for an editor to open in, handles the window's events while the
 * editor idles, and saves its pixels as a PNG. Open comes first, as it makes the connection and
 * the window that the other methods use. RunUntilClosed and RunFor both loop on Pump, which turns
 * X events into the mClosed flag. Close destroys the window but keeps the connection, which the
 * destructor ends.
 */
#include "tools/vsthost/EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <thread>
#include <vector>

namespace vsthost {
namespace {
Display* D(void* d) { return static_cast<Display*>(d); }

// Errors on the host's own connection (a window already gone) are not fatal.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

EditorHost::~EditorHost() {
  Close();
  if (mDisplay) XCloseDisplay(D(mDisplay));
}

bool EditorHost::Open(int w, int h, const std::string& title, std::string& error) {
  if (w <= 0 || h <= 0) {
    error = "the plug-in's editor has no size";
    return false;
  }
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) {
    error = "cannot open the X display (is DISPLAY set?)";
    return false;
  }
  // Xlib keeps one error handler for the whole process, and its default one prints the error and
  // exits.
  XSetErrorHandler(IgnoreErrors);
  Display* d = D(mDisplay);
  mW = w;
  mH = h;
  mWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), 0, 0, 0);
  XStoreName(d, mWindow, title.c_str());
  // With this protocol set, the close button arrives as a ClientMessage that Pump can read, and
  // the window manager leaves the window itself alone.
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  mDeleteAtom = del;
  XSetWMProtocols(d, mWindow, &del, 1);
  // Selected before the window is mapped: otherwise the MapNotify could be missed and the loop
  // below would wait for it without end. The same mask brings the DestroyNotify that Pump looks
  // for.
  XSelectInput(d, mWindow, StructureNotifyMask);
  XMapWindow(d, mWindow);
  // Wait until the window is on the screen, so that the editor opens into a visible window.
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapNotify && e.xmap.window == mWindow) break;
  }
  return true;
}

bool EditorHost::Pump() {
  if (!mDisplay || mClosed) return false;
  Display* d = D(mDisplay);
  // XNextEvent blocks on an empty queue, so XPending is asked first.
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == DestroyNotify && e.xdestroywindow.window == mWindow) {
      mClosed = true;
      // With the id at 0, Close does not destroy the window a second time and SaveScreenshot
      // reports that it is gone.
      mWindow = 0;
    } else if (e.type == ClientMessage && static_cast<unsigned long>(e.xclient.data.l[0]) == mDeleteAtom) {
      // After a close request the window still exists, so its id stays for Close to destroy.
      mClosed = true;
    }
  }
  return !mClosed;
}

void EditorHost::RunUntilClosed(const std::function<void()>& idle) {
  while (Pump()) {
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void EditorHost::RunFor(int milliseconds, const std::function<void()>& idle) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (Pump() && std::chrono::steady_clock::now() < end) {
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool EditorHost::SaveScreenshot(const std::string& path, std::string& error) {
  if (!mDisplay || !mWindow) {
    error = "the editor window is gone";
    return false;
  }
  Display* d = D(mDisplay);
  // Sends the queued requests and waits until the server has handled them, before the pixels are
  // read.
  XSync(d, False);
  XImage* image =
      XGetImage(d, mWindow, 0, 0, static_cast<unsigned>(mW), static_cast<unsigned>(mH), AllPlanes, ZPixmap);
  if (!image) {
    error = "cannot read the editor window's pixels";
    return false;
  }
  std::vector<unsigned char> rgb(size_t(mW) * size_t(mH) * 3);
  for (int y = 0; y < mH; ++y)
    for (int x = 0; x < mW; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      // Rows follow one another without padding: in an image 4 pixels wide, x = 1, y = 2 starts at
      // byte (2 * 4 + 1) * 3 = 27.
      unsigned char* o = &rgb[(size_t(y) * size_t(mW) + size_t(x)) * 3];
      o[0] = static_cast<unsigned char>((p >> 16) & 0xFF);
      o[1] = static_cast<unsigned char>((p >> 8) & 0xFF);
      o[2] = static_cast<unsigned char>(p & 0xFF);
    }
  XDestroyImage(image);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(mW);
  png.height = static_cast<png_uint_32>(mH);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), mW * 3, nullptr)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void EditorHost::Close() {
  if (mDisplay && mWindow) {
    XDestroyWindow(D(mDisplay), mWindow);
    // Xlib buffers requests; the sync makes the destruction reach the server now.
    XSync(D(mDisplay), False);
  }
  mWindow = 0;
}

}  // namespace vsthost
