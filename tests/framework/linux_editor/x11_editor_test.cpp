// The Linux editor on a real X server (the test command runs under Xvfb): the window in a parent,
// its pixels as the server shows them, pointer and keys through XTest (xdotool), the host
// destroying the parent, popup menus, value entry and a modal dialog while the editor ticks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Dialogs.h"
#include "platform/TextField.h"
#include "platform/UILoop.h"
#include "tests/support/TempFolder.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IGraphicsLinux.h"

// Xlib last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// fontconfig keeps a few matched patterns for the life of the process, out of LeakSanitizer's
// sight; the kit must not tear fontconfig down (the host process shares it), so the test says so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {
constexpr int kW = 240, kH = 160;

// Waits (bounded) for a condition made true by the loop thread; the bound only keeps a broken
// build from hanging.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

void Xdo(const std::string& args) {
  const std::string command = "xdotool " + args;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A control that fills its rectangle: red below 0.5, green from 0.5. A press flips the value, a
// drag moves it by -dY / 100, both pushed to the plug-in; it can open the editor's shared menu.
class FillControl : public IControl {
 public:
  FillControl(IPlugBase* plug, IRECT r, int param) : IControl(plug, &r, param) {}
  bool Draw(IGraphics* g) override {
    ++draws;
    IColor c = mBinding.GetValue(0) < 0.5 ? IColor(255, 255, 0, 0) : IColor(255, 0, 255, 0);
    return g->FillIRect(&c, &mRECT, nullptr);
  }
  void OnMouseDown(int, int, IMouseMod* mod) override {
    ++downs;
    lastMod = *mod;
    if (menuItems > 0) {
      PopupMenu* m = mPlug->GetGUI()->GetPopupMenu();
      for (int i = 0; i < menuItems; ++i) {
        WDL_String t(("Item " + std::to_string(i + 1)).c_str());
        m->AddMenuItem(t, i == 1);
      }
      menuAnswer = m->Show(mPlug->GetGUI()->GetWindow());
      menuLeftItems = static_cast<X11PopupMenu*>(m)->NItems();
      return;
    }
    if (prompt) {
      PromptUserInput();
      return;
    }
    if (!mod->R) {
      mBinding.SetValue(0, mBinding.GetValue(0) < 0.5 ? 1.0 : 0.0);
      SetDirty(true);
    }
  }
  void OnMouseUp(int, int) override { ++ups; }
  void OnMouseDrag(int, int, int, int dY, IMouseMod*) override {
    double v = mBinding.GetValue(0) - dY / 100.0;
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    mBinding.SetValue(0, v);
    SetDirty(true);
  }
  void OnMouseDblClick(int, int, IMouseMod*) override { ++doubles; }
  void OnMouseWheel(int, int, IMouseMod*, int d) override { wheel += d; }

  std::atomic<int> downs{0}, ups{0}, doubles{0}, wheel{0}, draws{0};
  IMouseMod lastMod;
  int menuItems = 0;
  std::atomic<int> menuAnswer{-1};
  std::atomic<int> menuLeftItems{-1};
  bool prompt = false;
};

// The test's own connection, standing in for the host: makes parent windows, reads pixels.
struct HostDisplay {
  Display* d = XOpenDisplay(nullptr);
  ~HostDisplay() {
    if (d) XCloseDisplay(d);
  }
  Window MakeParent(int w, int h, int x = 0) {
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, 0, w, h, 0, 0, 0x000080);
    XMapWindow(d, win);
    XSync(d, False);
    return win;
  }
  // 0xRRGGBB of a window's pixel.
  uint32_t Pixel(Window w, int x, int y) {
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }
  int Children(Window w) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(d, w, &root, &parent, &children, &n);
    if (children) XFree(children);
    return static_cast<int>(n);
  }
};

struct X11Editor : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !host.d) GTEST_SKIP() << "no X display";
    plug = std::make_unique<RecordingPlug>(4);
    editor = new IGraphicsLinux(plug.get(), kW, kH, 0);
    IBitmap none;
    left = new FillControl(plug.get(), IRECT(10, 10, 110, 70), 0);
    right = new FillControl(plug.get(), IRECT(130, 10, 230, 70), 1);
    editor->AttachControl(left);
    editor->AttachControl(right);
    plug->AttachGraphics(editor);
  }
  void TearDown() override {
    // As the wrapper does on effClose: the editor leaves the loop before the plug-in goes.
    if (editor) editor->CloseWindow();
    plug.reset();
  }
  // Runs fn on the UI loop thread (where every call of an open editor belongs).
  void OnLoop(const std::function<void()>& fn) {
    UILoopReference ref;
    ref.Loop().RunSync(fn);
  }
  unsigned long OpenTopLevel() {
    void* handle = editor->OpenWindow(nullptr);
    EXPECT_NE(handle, nullptr);
    return editor->WindowId();
  }
  uint32_t EditorPixel(int x, int y) { return host.Pixel(editor->WindowId(), x, y); }
  uint32_t BackBufferPixel(int x, int y) {
    uint32_t p = 0;
    OnLoop([&] {
      const IColor c = editor->GetPoint(x, y);
      p = (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | uint32_t(c.B);
    });
    return p;
  }

  HostDisplay host;
  std::unique_ptr<RecordingPlug> plug;
  IGraphicsLinux* editor = nullptr;
  FillControl* left = nullptr;
  FillControl* right = nullptr;
};
}  // namespace

TEST_F(X11Editor, OpensAsAChildOfTheHostWindowAndShowsTheBackBuffer) {
  const Window parent = host.MakeParent(kW, kH);
  void* handle = editor->OpenWindow(reinterpret_cast<void*>(parent));
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(editor->WindowIsOpen());
  EXPECT_EQ(host.Children(parent), 1);
  right->SetValueFromPlug(1.0, 0);
  ASSERT_TRUE(Eventually([&] { return EditorPixel(150, 20) == 0x00FF00; }));
  // Every pixel of the window as the server shows it equals the back buffer.
  XImage* image = XGetImage(host.d, editor->WindowId(), 0, 0, kW, kH, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  std::vector<uint32_t> back;
  OnLoop([&] {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const IColor c = editor->GetPoint(x, y);
        back.push_back((uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | uint32_t(c.B));
      }
  });
  int differ = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF) != back[size_t(y * kW + x)]) ++differ;
  XDestroyImage(image);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(EditorPixel(20, 20), 0xFF0000u);
  editor->CloseWindow();
  EXPECT_FALSE(editor->WindowIsOpen());
  XSync(host.d, False);
  EXPECT_EQ(host.Children(parent), 0);
  XDestroyWindow(host.d, parent);
}

TEST_F(X11Editor, ExposeUploadsAgainWithoutDrawingControls) {
  OpenTopLevel();
  ASSERT_TRUE(Eventually([&] { return EditorPixel(20, 20) == 0xFF0000u; }));
  const int draws = left->draws;
  // Cover and uncover the editor: the server asks for the area again.
  Window cover = XCreateSimpleWindow(host.d, DefaultRootWindow(host.d), 0, 0, kW, kH, 0, 0, 0xFFFFFF);
  XSetWindowAttributes a;
  a.override_redirect = True;
  XChangeWindowAttributes(host.d, cover, CWOverrideRedirect, &a);
  XMapRaised(host.d, cover);
  XSync(host.d, False);
  XDestroyWindow(host.d, cover);
  XSync(host.d, False);
  EXPECT_TRUE(
      Eventually([&] { return EditorPixel(20, 20) == 0xFF0000u && EditorPixel(150, 20) == 0xFF0000u; }));
  EXPECT_EQ(left->draws, draws);
}

TEST_F(X11Editor, ClicksAndDragsChangeValuesWithBeginEndPairs) {
  OpenTopLevel();
  Xdo("mousemove --sync 50 40 click 1");
  ASSERT_TRUE(Eventually([&] { return left->ups == 1; }));
  EXPECT_TRUE(Eventually([&] { return EditorPixel(20, 20) == 0x00FF00u; }));
  OnLoop([&] { EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin:0", "end:0"})); });
  OnLoop([&] { plug->calls.clear(); });
  // A drag on the right control: its press sets it to 1, down by 30 pixels lowers it by 0.3.
  // (A pause first: a press soon after the click is a candidate for a double click.)
  Xdo("sleep 0.5 mousemove --sync 180 30 mousedown 1 sleep 0.1 mousemove --sync 180 45 sleep 0.1 mousemove "
      "--sync 180 "
      "60 sleep 0.1 mouseup 1");
  ASSERT_TRUE(Eventually([&] { return right->ups == 1; }))
      << right->downs << " presses, " << right->doubles << " double clicks";
  OnLoop([&] {
    EXPECT_NEAR(right->GetBinding().GetValue(0), 0.7, 1e-9);
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin:1", "end:1"}));
  });
}

// A round trip on the editor's connection (the XSync of the MIT-SHM upload, a pointer query)
// reads the events that arrived before its answer into Xlib's queue, and the socket has nothing
// more for them: the loop must deliver them before it sleeps on the socket again.
TEST_F(X11Editor, EventsThatARoundTripQueuedAreDeliveredWithoutFurtherInput) {
  auto clock = std::make_shared<ManualUILoopClock>();
  UILoop loop(clock);
  UILoop::SetProcessLoopForTesting(&loop);
  // This thread dispatches the loop; nothing runs on the editor's connection between passes.
  loop.Post([&] { OpenTopLevel(); });
  loop.RunOnce(0);
  const Window id = editor->WindowId();
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 10; ++i) {  // what opening brought (map, expose) is delivered first
    editor->GetPlatformWindow()->ReadBack(0, 0, 1, 1);
    loop.RunOnce(0);
  }
  const int downs = left->downs, ups = left->ups;
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xbutton.type = ButtonPress;
  e.xbutton.display = host.d;
  e.xbutton.window = id;
  e.xbutton.root = DefaultRootWindow(host.d);
  e.xbutton.x = 50;
  e.xbutton.y = 40;
  e.xbutton.button = Button1;
  e.xbutton.same_screen = True;
  XSendEvent(host.d, id, False, ButtonPressMask, &e);
  e.xbutton.type = ButtonRelease;
  e.xbutton.state = Button1Mask;
  XSendEvent(host.d, id, False, ButtonReleaseMask, &e);
  XSync(host.d, False);
  // The editor's round trip: its answer comes after both events, so both are in Xlib's queue now.
  ASSERT_FALSE(editor->GetPlatformWindow()->ReadBack(0, 0, 1, 1).empty());
  EXPECT_EQ(left->downs, downs);
  loop.RunOnce(0);  // no further socket data: the press and its release come from the queue
  EXPECT_EQ(left->downs, downs + 1);
  EXPECT_EQ(left->ups, ups + 1);
  loop.Post([&] { editor->CloseWindow(); });
  loop.RunOnce(0);
  EXPECT_FALSE(editor->WindowIsOpen());
  UILoop::SetProcessLoopForTesting(nullptr);
}

TEST_F(X11Editor, DoubleClickArrivesAsDownUpDoubleUp) {
  OpenTopLevel();
  Xdo("mousemove --sync 50 40 click --repeat 2 --delay 60 1");
  ASSERT_TRUE(Eventually([&] { return left->ups == 2; }));
  EXPECT_EQ(left->downs, 1);
  EXPECT_EQ(left->doubles, 1);
}

TEST_F(X11Editor, RightPressAndReleaseSendAMatchingEditPair) {
  OpenTopLevel();
  Xdo("mousemove --sync 50 40 keydown shift click 3 keyup shift");
  ASSERT_TRUE(Eventually([&] {
    bool done = false;
    OnLoop([&] { done = plug->calls.size() >= 2; });
    return done;
  }));
  OnLoop([&] {
    EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin:0", "end:0"}));
    EXPECT_TRUE(left->lastMod.R);
    EXPECT_FALSE(left->lastMod.L);
    EXPECT_FALSE(left->lastMod.S);
  });
  EXPECT_EQ(left->ups, 0);  // the right release is no OnMouseUp
}

TEST_F(X11Editor, WheelNotchesGiveTenEach) {
  OpenTopLevel();
  Xdo("mousemove --sync 50 40 click 4 click 4 click 5 click 6 click 7");
  ASSERT_TRUE(Eventually([&] { return left->wheel == 10; }));
}

TEST_F(X11Editor, KeysReachThePlugInAndKeysWithoutCharactersDoNot) {
  OpenTopLevel();
  Xdo("mousemove --sync 200 120 click 1");  // focus follows the click
  Xdo("key --delay 20 a shift+b F5 Shift_L 3");
  ASSERT_TRUE(Eventually([&] {
    bool done = false;
    OnLoop([&] { done = plug->calls.size() >= 3; });
    return done;
  }));
  OnLoop([&] { EXPECT_EQ(plug->calls, (std::vector<std::string>{"key:a", "key:B", "key:3"})); });
}

TEST_F(X11Editor, HostDestroyingTheParentLeavesTheProcessRunning) {
  const Window parent = host.MakeParent(kW, kH);
  ASSERT_NE(editor->OpenWindow(reinterpret_cast<void*>(parent)), nullptr);
  XDestroyWindow(host.d, parent);
  XSync(host.d, False);
  // The next ticks, values and events find a dead window and send it nothing.
  left->SetValueFromPlug(1.0, 0);
  EXPECT_TRUE(Eventually([&] {
    bool open = true;
    OnLoop([&] { open = editor->WindowIsOpen(); });
    return !open;
  }));
  editor->CloseWindow();
  // Opening again in a new parent works.
  const Window second = host.MakeParent(kW, kH);
  ASSERT_NE(editor->OpenWindow(reinterpret_cast<void*>(second)), nullptr);
  EXPECT_TRUE(Eventually([&] { return EditorPixel(20, 20) == 0x00FF00u; }));
  // A parent that is already gone: no window, no crash.
  editor->CloseWindow();
  XDestroyWindow(host.d, second);
  XSync(host.d, False);
  EXPECT_EQ(editor->OpenWindow(reinterpret_cast<void*>(second)), nullptr);
  EXPECT_EQ(editor->OpenWindow(reinterpret_cast<void*>(0x7fffff0)), nullptr);
}

TEST_F(X11Editor, ClosingFromTheLoopThreadItselfAndFromAMenu) {
  OpenTopLevel();
  OnLoop([&] { editor->CloseWindow(); });  // as a control's callback would
  EXPECT_FALSE(editor->WindowIsOpen());
  EXPECT_EQ(editor->GetWindow(), nullptr);
  OpenTopLevel();
  EXPECT_TRUE(editor->WindowIsOpen());
  // Closed while a menu is open on the loop thread: the menu ends, then the window goes.
  OnLoop([&] { left->menuItems = 2; });
  Xdo("mousemove --sync 50 40 click 1");
  EXPECT_TRUE(Eventually([&] { return host.Children(DefaultRootWindow(host.d)) >= 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  editor->CloseWindow();
  EXPECT_FALSE(editor->WindowIsOpen());
  EXPECT_EQ(left->menuAnswer, 0);
}

TEST_F(X11Editor, SeveralEditorsOpenAtOnce) {
  RecordingPlug other(2);
  auto* second = new IGraphicsLinux(&other, 100, 80, 30);
  auto* fill = new FillControl(&other, IRECT(0, 0, 100, 80), 0);
  second->AttachControl(fill);
  other.AttachGraphics(second);
  const Window p1 = host.MakeParent(kW, kH), p2 = host.MakeParent(100, 80, 400);
  ASSERT_NE(editor->OpenWindow(reinterpret_cast<void*>(p1)), nullptr);
  ASSERT_NE(second->OpenWindow(reinterpret_cast<void*>(p2)), nullptr);
  fill->SetValueFromPlug(1.0, 0);
  EXPECT_TRUE(Eventually([&] { return host.Pixel(second->WindowId(), 50, 40) == 0x00FF00u; }));
  EXPECT_TRUE(Eventually([&] { return EditorPixel(20, 20) == 0xFF0000u; }));
  XDestroyWindow(host.d, p2);
  XSync(host.d, False);
  right->SetValueFromPlug(1.0, 0);
  EXPECT_TRUE(Eventually([&] { return EditorPixel(150, 20) == 0x00FF00u; }));
  second->CloseWindow();
  editor->CloseWindow();
  XDestroyWindow(host.d, p1);
}

// --- the X error handler -------------------------------------------------------------------------------

namespace {
int gHostErrors = 0;
int HostHandler(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}
}  // namespace

TEST_F(X11Editor, ErrorHandlerChainsToTheHostsAndIsRemovedAgain) {
  gHostErrors = 0;
  XErrorHandler before = XSetErrorHandler(HostHandler);
  const Window parent = host.MakeParent(kW, kH);
  ASSERT_NE(editor->OpenWindow(reinterpret_cast<void*>(parent)), nullptr);
  // An error on the host's own connection still reaches the host's handler.
  XMapWindow(host.d, 0x1fffffe);
  XSync(host.d, False);
  EXPECT_EQ(gHostErrors, 1);
  // Errors on the editor's connection (its parent gone) are the editor's: nothing reaches the
  // host, nothing ends the process.
  XDestroyWindow(host.d, parent);
  XSync(host.d, False);
  for (int i = 0; i < 5; ++i) {
    left->SetValueFromPlug(i % 2 ? 1.0 : 0.0, 0);
    OnLoop([&] { editor->OnTick(); });
  }
  EXPECT_EQ(gHostErrors, 1);
  editor->CloseWindow();
  // With the last editor closed the host's handler is back in place.
  EXPECT_EQ(XSetErrorHandler(before), HostHandler);
}

// --- menus -------------------------------------------------------------------------------------------------

struct MenuCase {
  const char* name;
  const char* actions;  // after the press at (50, 40) that opens the menu
  int answer;
};

TEST_F(X11Editor, MenusAnswerTheChosenItemOnly) {
  const MenuCase cases[] = {
      // The menu opens one pixel below and right of the pointer; items are 20 pixels high.
      // A person's press-drag-release takes a moment; the pauses keep the release after the menu.
      {"press, drag, release on the second item", "mousedown 1 sleep 0.3 mousemove --sync 70 71 mouseup 1",
       2},
      {"click, then click the third item", "click 1 sleep 0.3 mousemove --sync 70 91 click 1", 3},
      {"click, arrow keys, Return", "click 1 sleep 0.3 key --delay 20 Down Down Return", 2},
      {"click, Escape", "click 1 sleep 0.3 key Escape", 0},
      {"click, then a click outside", "click 1 sleep 0.3 mousemove --sync 230 150 click 1", 0},
      {"press-drag-release outside, then Escape",
       "mousedown 1 sleep 0.3 mousemove --sync 230 150 mouseup 1 sleep 0.1 key Escape", 0},
      {"pointer over an item, then Escape: no choice", "click 1 sleep 0.3 mousemove --sync 70 71 key Escape",
       0},
  };
  OpenTopLevel();
  OnLoop([&] { left->menuItems = 3; });
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    left->menuAnswer = -1;
    const int ups = left->ups;
    OnLoop([&] { plug->calls.clear(); });
    // (--sync waits for the pointer to move: it starts elsewhere.)
    Xdo(std::string("mousemove --sync 5 150 sleep 0.5 mousemove --sync 50 40 ") + c.actions);
    ASSERT_TRUE(Eventually([&] { return left->menuAnswer != -1; }));
    EXPECT_EQ(left->menuAnswer, c.answer);
    EXPECT_EQ(left->menuLeftItems, 0);  // Show empties the menu
    // The release the menu swallowed still reaches the control: no capture stays, and the
    // begin-edit has its end-edit.
    ASSERT_TRUE(Eventually([&] { return left->ups == ups + 1; }));
    OnLoop([&] {
      EXPECT_EQ(plug->calls, (std::vector<std::string>{"begin:0", "end:0"}));
      EXPECT_EQ(editor->GetCaptureIdx(), -1);
    });
  }
}

// A host that hides its window (unmaps it) without closing the editor: an open menu ends
// unchosen and lets go of the pointer and the keyboard.
TEST_F(X11Editor, HidingTheHostWindowEndsAnOpenMenuAndItsGrabs) {
  const Window root = DefaultRootWindow(host.d);
  const Window parent = host.MakeParent(kW, kH);
  ASSERT_NE(editor->OpenWindow(reinterpret_cast<void*>(parent)), nullptr);
  OnLoop([&] { left->menuItems = 2; });
  const int windows = host.Children(root);
  Xdo("mousemove --sync 50 40 click 1");
  ASSERT_TRUE(Eventually([&] { return host.Children(root) == windows + 1; }));  // the menu's window
  // The menu holds the pointer: another client cannot grab it.
  EXPECT_EQ(XGrabPointer(host.d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime),
            AlreadyGrabbed);
  XUnmapWindow(host.d, parent);
  XSync(host.d, False);
  EXPECT_TRUE(Eventually([&] { return left->menuAnswer != -1; }));
  EXPECT_EQ(left->menuAnswer, 0);
  EXPECT_TRUE(Eventually([&] { return host.Children(root) == windows; }));
  EXPECT_EQ(XGrabPointer(host.d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime),
            GrabSuccess);
  EXPECT_EQ(XGrabKeyboard(host.d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XUngrabPointer(host.d, CurrentTime);
  XUngrabKeyboard(host.d, CurrentTime);
  XSync(host.d, False);
  // Shown again, the editor takes clicks as before.
  XMapWindow(host.d, parent);
  XSync(host.d, False);
  OnLoop([&] { left->menuItems = 0; });
  const int downs = left->downs;
  Xdo("mousemove --sync 60 45 click 1");
  EXPECT_TRUE(Eventually([&] { return left->downs == downs + 1; }));
  editor->CloseWindow();
  XDestroyWindow(host.d, parent);
}

TEST_F(X11Editor, MenuItemsTagsAndChecks) {
  OpenTopLevel();
  OnLoop([&] {
    PopupMenu* m = editor->CreatePopupMenu();
    ASSERT_NE(m, nullptr);
    auto* x = static_cast<X11PopupMenu*>(m);
    WDL_String a("a"), b("b"), empty("");
    m->AddMenuItem(a, false);
    m->AddMenuItem(b, true);
    m->AddMenuItem(empty, false);
    EXPECT_EQ(x->NItems(), 3);
    EXPECT_FALSE(x->ItemChecked(0));
    EXPECT_TRUE(x->ItemChecked(1));
    EXPECT_EQ(x->ItemText(2), "");
    m->ClearMenu();
    EXPECT_EQ(x->NItems(), 0);
    delete m;
  });
}

// --- value entry -------------------------------------------------------------------------------------------

TEST_F(X11Editor, ChoicePromptSetsThePlainValueOfTheChosenItem) {
  IParam* p = plug->GetParam(2);
  p->InitEnum("mode", 0, 2);
  p->SetDisplayText(0, "Saw");
  p->SetDisplayText(1, "Square");
  p->SetDisplayText(2, "Noise");
  auto* c = new FillControl(plug.get(), IRECT(10, 90, 110, 150), 2);
  c->prompt = true;
  editor->AttachControl(c);
  OpenTopLevel();
  Xdo("mousemove --sync 50 100 click 1 sleep 0.3 mousemove --sync 70 131 click 1");  // second item
  ASSERT_TRUE(Eventually([&] { return c->ups == 1; }));
  OnLoop([&] { EXPECT_DOUBLE_EQ(plug->GetParam(2)->Value(), 1.0); });
}

struct EntryCase {
  const char* name;
  const char* keys;
  int host;  // 1: the host whose focus loss commits
  bool focusLoss;
  bool commits;
};

TEST_F(X11Editor, TextEntryCommitsOnReturnOnlyAndFocusLossInHostOne) {
  const EntryCase cases[] = {
      {"Return", "key --delay 20 7 Return", 0, false, true},
      {"keypad Enter", "key --delay 20 7 KP_Enter", 0, false, true},
      {"Tab", "key --delay 20 7 Tab", 0, false, false},
      {"Escape", "key --delay 20 7 Escape", 0, false, false},
      {"focus loss elsewhere", "key --delay 20 7", 0, true, false},
      {"focus loss in host 1", "key --delay 20 7", 1, true, true},
  };
  IParam* p = plug->GetParam(3);
  p->InitDouble("level", 0.0, 0.0, 10.0, 0.1);
  auto* c = new FillControl(plug.get(), IRECT(130, 90, 230, 150), 3);
  c->prompt = true;
  editor->AttachControl(c);
  OpenTopLevel();
  for (const EntryCase& k : cases) {
    SCOPED_TRACE(k.name);
    plug->SetHost(k.host == 1 ? "REAPER" : "Some Host", 0);
    OnLoop([&] {
      c->GetBinding().SetValue(0, WDL_String("2.5"));
      c->GetBinding().SetValue(0, 0.25);
      plug->fromGUI.clear();
      plug->fromGUITexts.clear();
    });
    Xdo("mousemove --sync 5 150 sleep 0.5 mousemove --sync 180 120 click 1");
    ASSERT_TRUE(Eventually([&] {
      bool open = false;
      OnLoop([&] { open = editor->GetTextField() != nullptr; });
      return open;
    }));
    OnLoop([&] {
      // 30 px wider than the control, 20 high, centred on it; the whole text selected.
      ASSERT_EQ(editor->GetEditControl(), c);
      const TextFieldModel& m = editor->GetTextField()->Model();
      EXPECT_EQ(m.Text(), "2.5");
      EXPECT_EQ(m.SelectionStart(), 0u);
      EXPECT_EQ(m.SelectionEnd(), 3u);
    });
    Xdo(k.keys);
    if (k.focusLoss) {
      ASSERT_TRUE(Eventually([&] {
        bool typed = false;
        OnLoop([&] { typed = editor->GetTextField() && editor->GetTextField()->Text() == "7"; });
        return typed;
      }));
      OnLoop([&] { editor->EndTextEntry(TextFieldModel::kEndFocusLost); });
    }
    ASSERT_TRUE(Eventually([&] {
      bool open = true;
      OnLoop([&] { open = editor->GetTextField() != nullptr; });
      return !open;
    }));
    OnLoop([&] {
      if (k.commits) {
        ASSERT_EQ(plug->fromGUI.size(), 1u);
        EXPECT_EQ(plug->fromGUI[0].first, 3);
        EXPECT_EQ(plug->fromGUITexts.back(), "7");  // the typed text goes to the plug-in
      } else {
        EXPECT_TRUE(plug->fromGUI.empty());
      }
    });
  }
}

TEST_F(X11Editor, NoPromptForLongOrEmptyTexts) {
  auto* c = new FillControl(plug.get(), IRECT(130, 90, 230, 150), 3);
  editor->AttachControl(c);
  OpenTopLevel();
  const std::pair<std::string, bool> cases[] = {
      {std::string(31, 'x'), true}, {std::string(32, 'x'), false}, {"", false}};
  for (const auto& [text, opens] : cases) {
    SCOPED_TRACE(text.size());
    OnLoop([&] {
      c->GetBinding().SetValue(0, WDL_String(text.c_str()));
      editor->PromptUserInput(c, plug->GetParam(3));
      EXPECT_EQ(editor->GetTextField() != nullptr, opens);
      editor->EndTextEntry(TextFieldModel::kEndEscape);
    });
  }
}

// --- tooltips -------------------------------------------------------------------------------------------------

TEST_F(X11Editor, TooltipShowsAfterHoveringAndGoesOnMotionOut) {
  WDL_String tip("Left control");
  left->SetTooltipFromPlug(tip, 0);
  OpenTopLevel();
  Xdo("mousemove --sync 40 30 mousemove --sync 41 31");
  ASSERT_TRUE(Eventually([&] {
    bool shown = false;
    OnLoop([&] { shown = editor->TooltipShown(); });
    return shown;
  }));
  Xdo("mousemove --sync 120 120");
  EXPECT_TRUE(Eventually([&] {
    bool shown = true;
    OnLoop([&] { shown = editor->TooltipShown(); });
    return !shown;
  }));
}

// --- a modal dialog --------------------------------------------------------------------------------------------

TEST_F(X11Editor, EditorKeepsTickingWhileADialogIsOpen) {
  TempFolder folder;
  const std::string flag = folder.Path() + "/go";
  const std::string script = folder.Path() + "/zenity";
  {
    std::ofstream s(script);
    // Waits until the test lets it answer; then "Yes".
    s << "#!/bin/sh\nwhile [ ! -e '" << flag << "' ]; do sleep 0.02; done\nexit 0\n";
  }
  chmod(script.c_str(), 0755);
  dialogs::Programs programs{script, "", ""};
  dialogs::SetProgramsForTesting(&programs);
  OpenTopLevel();
  std::atomic<int> answer{-1};
  OnLoop([&] {
    UILoopReference ref;
    ref.Loop().Post([&] { answer = editor->ShowMessageBox("Caption", "Question?", "", 4); });
  });
  // While the box is open, values still reach the screen.
  right->SetValueFromPlug(1.0, 0);
  EXPECT_TRUE(Eventually([&] { return EditorPixel(150, 20) == 0x00FF00u; }));
  EXPECT_EQ(answer, -1);
  std::ofstream(flag).put('x');
  EXPECT_TRUE(Eventually([&] { return answer == 1; }));
  dialogs::SetProgramsForTesting(nullptr);
}

// The host closing the editor (effEditClose, or the instance going) while one of its dialogs
// waits for the user: the close does not wait; the helper is ended and the dialog answers a
// cancel. The helper here never answers.
TEST_F(X11Editor, ClosingTheEditorEndsAnOpenDialogAsACancel) {
  TempFolder folder;
  const std::string pidFile = folder.Path() + "/pid";
  const std::string script = folder.Path() + "/helper";
  {
    std::ofstream s(script);
    s << "#!/bin/sh\necho $$ > '" << pidFile << ".tmp'\nmv '" << pidFile << ".tmp' '" << pidFile
      << "'\nexec sleep 1000\n";
  }
  chmod(script.c_str(), 0755);
  dialogs::Programs programs{script, "", script};
  dialogs::SetProgramsForTesting(&programs);
  struct Case {
    const char* name;
    std::function<int(IGraphicsLinux*)> show;  // 0: the dialog's cancel answer
  } cases[] = {
      {"the restore warning (OK/Cancel)",
       [](IGraphicsLinux* g) { return g->ShowMessageBox("Restore", "Restore?", "", 1); }},
      {"the problem box (OK alone)",
       [](IGraphicsLinux* g) { return g->ShowMessageBox("Maker", "Problem Launching Browser", "", 0); }},
      {"the export panel",
       [](IGraphicsLinux* g) {
         WDL_String name("patch.mid");
         g->SaveFileAs(&name, WDL_String("Export"), IGraphics::kFileSave, nullptr, nullptr);
         return name.GetLength() > 0 ? 1 : 0;
       }},
      {"the import panel",
       [](IGraphicsLinux* g) {
         WDL_String path;
         return g->PromptForFile(&path, WDL_String("Import"), IGraphics::kFileOpen, nullptr, nullptr) ? 1 : 0;
       }},
      {"a page opening",
       [](IGraphicsLinux* g) { return g->OpenURL("http://localhost/", "", "", "") ? 1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(pidFile.c_str());
    OpenTopLevel();
    std::atomic<int> answer{-1};
    OnLoop([&] {
      UILoopReference ref;
      ref.Loop().Post([&] { answer = c.show(editor); });
    });
    int pid = 0;
    ASSERT_TRUE(Eventually([&] {
      std::ifstream in(pidFile);
      return static_cast<bool>(in >> pid) && pid > 0;
    }));
    std::atomic<bool> closed{false};
    std::thread hostThread([&] {
      editor->CloseWindow();
      closed = true;
    });
    const bool returned = Eventually([&] { return closed.load(); });
    if (!returned) kill(pid, SIGKILL);  // let a close that waits for the user go on
    hostThread.join();
    EXPECT_TRUE(returned) << "the close waited for the dialog";
    EXPECT_TRUE(Eventually([&] { return answer != -1; }));
    EXPECT_EQ(answer, 0);
    // The helper was ended and reaped: its pid is gone.
    EXPECT_TRUE(Eventually([&] { return kill(pid, 0) != 0 && errno == ESRCH; }));
    EXPECT_FALSE(editor->WindowIsOpen());
  }
  dialogs::SetProgramsForTesting(nullptr);
}
