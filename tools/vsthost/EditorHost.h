#pragma once
// The test host's editor window: a top-level X11 window of the host's own that the plug-in's editor
// opens inside (its window id goes to effEditOpen, as a Linux host passes it), a loop that idles
// the editor until the window is closed, and a screenshot of the window's pixels as PNG.
//
// Everything runs on the thread that calls these methods.
#include <functional>
#include <string>

namespace vsthost {

class EditorHost {
 public:
  EditorHost() = default;
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Connects to $DISPLAY and shows a w x h window titled title. False with a reason.
  bool Open(int w, int h, const std::string& title, std::string& error);
  unsigned long WindowId() const { return mWindow; }
  // Calls idle about every 20 ms until the window is closed (its close button, or destroyed by
  // someone else).
  void RunUntilClosed(const std::function<void()>& idle);
  // Calls idle for about the given time, handling the window's events.
  void RunFor(int milliseconds, const std::function<void()>& idle);
  // The window's pixels as the X server shows them (the editor's window included), as an RGB PNG.
  bool SaveScreenshot(const std::string& path, std::string& error);
  // Destroys the window (as a host does after effEditClose).
  void Close();

 private:
  bool Pump();  // false once the window is gone or closed

  void* mDisplay = nullptr;  // Display*
  unsigned long mWindow = 0;
  unsigned long mDeleteAtom = 0;
  int mW = 0, mH = 0;
  bool mClosed = false;
};

}  // namespace vsthost
