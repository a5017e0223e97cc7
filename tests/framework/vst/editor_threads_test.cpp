// The editor's open, close and destroy paths through the wrapper from host threads, while the UI
// loop ticks the editor, takes the instance mutex for its own work and parameters change from
// another thread. (Without a display the editor cannot open; the paths still run.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/FakeHost.h"
#include "framework/vst/TestPlug.h"
#include "platform/UILoop.h"
#include "wdl/IPlug/IGraphicsLinux.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xlib.h>

// fontconfig keeps a few matched patterns for the life of the process, out of LeakSanitizer's
// sight; the kit must not tear fontconfig down (the host process shares it), so the test says so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {
IPlugInstanceInfo Info() {
  IPlugInstanceInfo info;
  info.mVSTHostCallback = &FakeHost::Callback;
  return info;
}

TestPlugConfig WithEditor() {
  TestPlugConfig c;
  c.editor = true;
  return c;
}

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

VstIntPtr Call(AEffect* e, VstInt32 op, void* ptr = nullptr) { return e->dispatcher(e, op, 0, 0, ptr, 0.0f); }

// A host keeps its own connection to the display while it opens editors. (Without any client an
// X server resets itself when the last one leaves, and refuses connections meanwhile.)
struct HostConnection {
  Display* d = HaveDisplay() ? XOpenDisplay(nullptr) : nullptr;
  ~HostConnection() {
    if (d) XCloseDisplay(d);
  }
};
}  // namespace

TEST(EditorThreads, OpenAndCloseFromAHostThreadWhileTheLoopTakesTheInstanceMutex) {
  HostConnection connection;
  FakeHost host;
  auto* plug = new TestPlug(Info(), WithEditor());
  AEffect* e = plug->GetAEffect();
  Call(e, effOpen);
  std::atomic<bool> stop{false};
  // Parameters from an automation thread (under the instance mutex, through the wrapper).
  std::thread automation([&] {
    for (int i = 0; !stop; ++i) {
      e->setParameter(e, TestPlug::kGain, float(i % 100) / 100.0f);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  // The loop's own work under the instance mutex, as the editor's engine calls do.
  UILoopReference loop;
  std::thread poster([&] {
    for (int i = 0; !stop; ++i) {
      loop.Loop().Post(
          [plug, i] { plug->SetParameterFromGUI(TestPlug::kHidden, (i % 2) ? 1.0 : 0.0, WDL_String()); });
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // no flood of the queue
    }
  });
  const VstIntPtr expected = HaveDisplay() ? 1 : 0;
  std::thread gui([&] {
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Call(e, effEditOpen), expected);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a few ticks
      EXPECT_EQ(Call(e, effEditClose), 1);
    }
  });
  gui.join();
  stop = true;
  automation.join();
  poster.join();
  EXPECT_FALSE(plug->GetGUI()->WindowIsOpen());
  EXPECT_EQ(plug->mGUIOpens, HaveDisplay() ? 8 : 0);
  EXPECT_EQ(plug->mGUICloses, 8);
  loop.Loop().RunSync([] {});  // the posted work has run before the plug-in goes
  Call(e, effClose);
}

TEST(EditorThreads, ClosingThePlugInWithItsEditorOpen) {
  HostConnection connection;
  FakeHost host;
  for (int round = 0; round < 3; ++round) {
    auto* plug = new TestPlug(Info(), WithEditor());
    AEffect* e = plug->GetAEffect();
    Call(e, effOpen);
    Call(e, effEditOpen);
    std::thread automation([&] {
      for (int i = 0; i < 2000; ++i) e->setParameter(e, TestPlug::kGain, float(i % 100) / 100.0f);
    });
    automation.join();
    // No effEditClose first: effClose takes the editor off the loop before the object goes.
    std::thread closer([&] { Call(e, effClose); });
    closer.join();
  }
}

TEST(EditorThreads, HostDestroysTheParentFromItsOwnThread) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  FakeHost host;
  auto* plug = new TestPlug(Info(), WithEditor());
  AEffect* e = plug->GetAEffect();
  Call(e, effOpen);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 4; ++i) {
    const Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    ASSERT_EQ(Call(e, effEditOpen, reinterpret_cast<void*>(parent)), 1);
    std::thread automation([&] {
      for (int k = 0; k < 500; ++k) e->setParameter(e, TestPlug::kGain, float(k % 100) / 100.0f);
    });
    // Hosts destroy the parent before or after effEditClose; both are safe.
    if (i % 2) {
      XDestroyWindow(d, parent);
      XSync(d, False);
      automation.join();
      EXPECT_EQ(Call(e, effEditClose), 1);
    } else {
      automation.join();
      EXPECT_EQ(Call(e, effEditClose), 1);
      XDestroyWindow(d, parent);
      XSync(d, False);
    }
  }
  XCloseDisplay(d);
  Call(e, effClose);
}
