// effClose from a callback that our own UI loop made: the editor's event handler (a drag on the
// gain bar tells the host of the change) or its tick reaches the host, and the host closes the
// plug-in on that thread, with no host call of the plug-in on the stack. effClose returns, the
// handler finishes on the living object and editor, and both go once it has returned to the loop.
// (Run under ASan: the old wrapper deleted them under the handler.)
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "framework/vst/ClosingPlug.h"
#include "platform/UILoop.h"
#include "platform/WindowSystem.h"
#include "tests/support/Eventually.h"
#include "wdl/IPlug/IGraphicsLinux.h"

using namespace closing;

namespace {
// A window system without a display: events that the test queues are delivered by Dispatch, and
// its descriptor (an eventfd) is readable while some wait. One at a time (the test reaches it
// through a static pointer); it notes in gFakeGone that it was destroyed.
std::atomic<bool> gFakeGone{false};
std::atomic<bool> gMenuOpen{false};  // a popup (the editor's menu) is there

class FakeWindow : public PlatformWindow {
 public:
  FakeWindow(WindowListener* listener, bool popup) : mListener(listener), mPopup(popup) {
    if (popup) gMenuOpen = true;
  }
  ~FakeWindow() override {
    if (mPopup) gMenuOpen = false;
  }
  unsigned long Id() const override { return 0x1234; }
  bool Alive() const override { return true; }
  void Put(const uint32_t*, int, int, int, int, int) override {}
  void Show() override {}
  void Hide() override {}
  void MoveResize(int, int, int, int) override {}
  void TakeFocus() override {}
  bool Grab() override { return true; }
  void Ungrab() override {}
  std::vector<uint32_t> ReadBack(int, int, int, int) override { return {}; }
  WindowListener* mListener;
  const bool mPopup;
};

class FakeWindowSystem : public WindowSystem {
 public:
  FakeWindowSystem() : mFd(eventfd(0, EFD_NONBLOCK)) {
    sCurrent = this;
    gFakeGone = false;
  }
  ~FakeWindowSystem() override {
    close(mFd);
    sCurrent = nullptr;
    gFakeGone = true;
  }
  static std::unique_ptr<WindowSystem> Make() { return std::make_unique<FakeWindowSystem>(); }
  static FakeWindowSystem* Current() { return sCurrent; }

  void Queue(const WindowEvent& e) {
    mQueue.push_back(e);
    const uint64_t one = 1;
    if (write(mFd, &one, sizeof(one)) != sizeof(one)) ADD_FAILURE() << "eventfd write";
  }
  int Fd() const override { return mFd; }
  void Dispatch() override {
    uint64_t n = 0;
    if (read(mFd, &n, sizeof(n)) < 0) n = 0;
    // One event at a time, each read from this object afresh: a handler that destroyed the
    // window system under this call would be caught here.
    while (!mQueue.empty()) {
      const WindowEvent e = mQueue.front();
      mQueue.pop_front();
      if (mWindow) mWindow->mListener->OnWindowEvent(e);
    }
  }
  std::unique_ptr<PlatformWindow> CreateWindow(PlatformWindow::Kind kind, unsigned long, int, int, int, int,
                                               const std::string&, WindowListener* listener) override {
    auto w = std::make_unique<FakeWindow>(listener, kind == PlatformWindow::kPopup);
    if (kind != PlatformWindow::kPopup) mWindow = w.get();
    return w;
  }
  void ScreenSize(int* w, int* h) const override { *w = 1280, *h = 1024; }
  bool QueryPointer(int* x, int* y, unsigned* state) override {
    *x = *y = 0;
    *state = 0;
    return true;
  }
  void Flush() override {}

 private:
  int mFd;
  std::deque<WindowEvent> mQueue;
  FakeWindow* mWindow = nullptr;  // the editor's (events go to it alone); it outlives every Dispatch
  static inline FakeWindowSystem* sCurrent = nullptr;
};

// A host that answers the first callback with the opcode `closeOn` by closing the plug-in from
// inside it, and notes what it saw. One at a time.
class LoopClosingHost {
 public:
  explicit LoopClosingHost(VstInt32 closeOn) : mCloseOn(closeOn) { sCurrent = this; }
  ~LoopClosingHost() { sCurrent = nullptr; }
  LoopClosingHost(const LoopClosingHost&) = delete;
  LoopClosingHost& operator=(const LoopClosingHost&) = delete;
  static VstIntPtr Callback(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return sCurrent ? sCurrent->On(e, opcode) : 0;
  }

  int closes = 0;
  VstIntPtr closeAnswer = -1;
  bool aliveAfterClose = false;
  bool windowSystemAfterClose = false;  // the editor's connection was still there
  float paramAfterClose = -1.0f;

 private:
  VstIntPtr On(AEffect* e, VstInt32 opcode) {
    if (opcode != mCloseOn || closes > 0) return 0;
    ++closes;
    closeAnswer = e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    aliveAfterClose = !gDestroyed.load();
    windowSystemAfterClose = !gFakeGone.load();
    paramAfterClose = e->getParameter(e, TestPlug::kGain);
    return 0;
  }
  VstInt32 mCloseOn;
  static inline LoopClosingHost* sCurrent = nullptr;
};

// The test plug-in with its editor, noting its end in gDestroyed.
class EditorPlug : public TestPlug {
 public:
  static TestPlugConfig WithEditor() {
    TestPlugConfig c;
    c.editor = true;
    return c;
  }
  explicit EditorPlug(audioMasterCallback callback) : TestPlug(Info(callback), WithEditor()) {}
  ~EditorPlug() override { gDestroyed.store(true); }
};

WindowEvent Event(WindowEvent::Kind kind, int x, int y, unsigned state = 0, unsigned button = 0) {
  WindowEvent e;
  e.kind = kind;
  e.x = e.rootX = x;
  e.y = e.rootY = y;
  e.state = state;
  e.button = button;
  e.timeMs = 1000;
  return e;
}

// This thread dispatches a loop of its own (with a clock moved by hand) standing in for the
// process loop, and the editor connects to the fake window system.
class LoopClose : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    UILoop::SetProcessLoopForTesting(&loop);
    IGraphicsLinux::SetWindowSystemFactoryForTesting(&FakeWindowSystem::Make);
  }
  void TearDown() override {
    IGraphicsLinux::SetWindowSystemFactoryForTesting(nullptr);
    UILoop::SetProcessLoopForTesting(nullptr);
  }
  // effEditOpen from a function posted to the loop, as a host's GUI thread would reach it.
  void OpenEditor(AEffect* e) {
    VstIntPtr opened = 0;
    loop.Post([&] { opened = e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f); });
    loop.RunOnce(0);
    ASSERT_EQ(opened, 1);
    ASSERT_NE(FakeWindowSystem::Current(), nullptr);
  }

  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};
};
}  // namespace

TEST_F(LoopClose, EffCloseFromAnEditorEventsHostCallbackLeavesTheObjectToTheEventUntilItReturns) {
  LoopClosingHost host(audioMasterAutomate);
  auto* plug = new EditorPlug(&LoopClosingHost::Callback);
  AEffect* e = plug->GetAEffect();
  OpenEditor(e);
  // A press on the gain bar and a drag of 26 px (a tenth of its width) to the right: the drag
  // tells the host of the new gain (0.6), and the host closes the plug-in from that callback.
  FakeWindowSystem::Current()->Queue(Event(WindowEvent::kButtonPress, 100, 75, 0, 1));
  FakeWindowSystem::Current()->Queue(Event(WindowEvent::kMotion, 126, 75, kWindowButton1));
  FakeWindowSystem::Current()->Queue(Event(WindowEvent::kButtonRelease, 126, 75, kWindowButton1, 1));
  loop.RunOnce(0);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.closeAnswer, 0);
  EXPECT_TRUE(host.aliveAfterClose);
  EXPECT_TRUE(host.windowSystemAfterClose);
  EXPECT_EQ(host.paramAfterClose, 0.0f);  // refused: closing has begun
  EXPECT_TRUE(gDestroyed.load());         // once the event had returned to the loop
  EXPECT_TRUE(gFakeGone.load());
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);  // the editor let the loop go
  loop.RunOnce(0);                           // nothing of the instance is left on the loop
}

// The other way round: effClose from a host thread while an event of the editor is under way on
// the loop and waits in a menu. The loop's call is counted in, yet effClose does not wait for the
// menu's user: it closes the editor first (which ends the menu), then waits for the event to
// return, and only then deletes the object. (Run under TSan.)
TEST_F(LoopClose, EffCloseFromAHostThreadEndsTheEditorsMenuAndWaitsForTheEventToReturn) {
  FakeHost fakeHost;
  auto* plug = new EditorPlug(&FakeHost::Callback);
  AEffect* e = plug->GetAEffect();
  OpenEditor(e);
  // A press on the mode box offers the modes in a menu, which waits in a nested loop.
  FakeWindowSystem::Current()->Queue(Event(WindowEvent::kButtonPress, 50, 130, 0, 1));
  std::atomic<bool> closed{false};
  bool destroyedWhileMenuOpen = false;
  std::thread host([&] {
    if (!EventuallyTrue([] { return gMenuOpen.load(); })) return;
    destroyedWhileMenuOpen = gDestroyed.load();
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    closed = true;
  });
  loop.RunOnce(0);  // the press, the menu and its nested loop, until effClose ends it
  EXPECT_FALSE(gMenuOpen.load());
  const bool done = EventuallyTrue([&] {
    loop.RunOnce(1);  // effClose's checks that the editor has let go run here
    return closed.load();
  });
  if (!done) {
    host.detach();  // left behind, waiting for ever
    FAIL() << "effClose never returned";
  }
  host.join();
  EXPECT_FALSE(destroyedWhileMenuOpen);
  EXPECT_TRUE(gDestroyed.load());
  EXPECT_TRUE(gFakeGone.load());
  EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
}

// effClose from a loop callback (an editor event or the editor's tick) while a host thread's
// editor request, admitted before, has not started yet: that request waits for the loop (the
// window closes and opens on it), so the loop's thread, which deletes the object once the request
// has left, keeps serving the loop meanwhile. Both return and the instance goes. Here a thread of
// the test dispatches the loop, so that a hang on it shows as a failure. (Run under ASan and TSan.)
TEST_F(LoopClose, AnEditorRequestAdmittedBeforeEffCloseFromALoopCallbackIsServedAndBothReturn) {
  struct RequestCase {
    const char* name;
    VstInt32 opcode;
    // Makes the loop call the host with audioMasterAutomate (the host closes the plug-in there).
    void (*trigger)(UILoop* on, ManualUILoopClock* time, IPlugBase* plug);
    VstIntPtr answer;
  };
  // A drag on the gain bar tells the host of the change (the events are queued on the loop's
  // thread, which reads the queue).
  auto drag = [](UILoop* on, ManualUILoopClock*, IPlugBase*) {
    on->Post([] {
      FakeWindowSystem::Current()->Queue(Event(WindowEvent::kButtonPress, 100, 75, 0, 1));
      FakeWindowSystem::Current()->Queue(Event(WindowEvent::kMotion, 126, 75, kWindowButton1));
      FakeWindowSystem::Current()->Queue(Event(WindowEvent::kButtonRelease, 126, 75, kWindowButton1, 1));
    });
  };
  // A gain change from outside the editor, delivered (and told to the host) by the next tick.
  auto tick = [](UILoop* on, ManualUILoopClock* time, IPlugBase* plug) {
    plug->GetGUI()->UpdateParameterFromExternal(TestPlug::kGain, 0.6);
    time->AdvanceSeconds(1.0);
    on->Wake();
  };
  const RequestCase cases[] = {
      {"effEditOpen, effClose from a drag", effEditOpen, drag, 1},
      {"effEditClose, effClose from a drag", effEditClose, drag, 1},
      {"effEditOpen, effClose from a tick", effEditOpen, tick, 1},
      {"effEditClose, effClose from a tick", effEditClose, tick, 1},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    HookScope hooks;
    gHoldStep = IPlugVST::EntryStep::kCountedIn;
    LoopClosingHost host(audioMasterAutomate);
    auto* plug = new EditorPlug(&LoopClosingHost::Callback);
    AEffect* e = plug->GetAEffect();
    // Left to leak when the test fails, since a thread that never returned may still use it.
    auto* heldLoop = new UILoop(clock);
    UILoop::SetProcessLoopForTesting(heldLoop);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto loopDone = std::make_shared<std::atomic<bool>>(false);
    std::thread loopThread([heldLoop, stop, loopDone] {
      while (!stop->load()) heldLoop->RunOnce(1);
      loopDone->store(true);
    });
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f), 1);
    auto requestDone = std::make_shared<std::atomic<bool>>(false);
    auto answer = std::make_shared<std::atomic<VstIntPtr>>(-1);
    std::thread request([e, opcode = c.opcode, requestDone, answer] {
      tHeldThread = true;
      answer->store(e->dispatcher(e, opcode, 0, 0, nullptr, 0.0f));
      requestDone->store(true);
    });
    ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
    c.trigger(heldLoop, clock.get(), plug);
    ASSERT_TRUE(EventuallyTrue([] { return gCloseWaiting.load(); }));
    EXPECT_FALSE(gDestroyed.load());  // the request is still admitted
    gRelease = true;
    const bool returned = EventuallyTrue([&] { return requestDone->load() && gDestroyed.load(); });
    stop->store(true);
    if (!returned || !EventuallyTrue([&] { return loopDone->load(); })) {
      request.detach();  // left behind, waiting for ever
      loopThread.detach();
      UILoop::SetProcessLoopForTesting(&loop);
      ADD_FAILURE() << c.name << ": the request or the loop's pass that effClose came from never returned";
      continue;
    }
    request.join();
    loopThread.join();
    UILoop::SetProcessLoopForTesting(&loop);
    delete heldLoop;
    EXPECT_EQ(answer->load(), c.answer);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.closeAnswer, 0);
    EXPECT_TRUE(host.aliveAfterClose);
    EXPECT_TRUE(gDestroyed.load());
    EXPECT_TRUE(gFakeGone.load());
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
  }
}

// The same on the process loop's own thread, whose last user is the editor: the request lets go
// of the editor's use of the loop while the loop's thread still waits for it to leave. The loop
// must not stop and wait for its thread there; it ends by itself once the instance has gone.
TEST_F(LoopClose, AnEditorRequestLettingGoOfTheProcessLoopDuringEffCloseOnItsThreadReturns) {
  const VstInt32 requests[] = {effEditOpen, effEditClose};
  for (VstInt32 opcode : requests) {
    SCOPED_TRACE(opcode == effEditOpen ? "effEditOpen" : "effEditClose");
    HookScope hooks;
    gHoldStep = IPlugVST::EntryStep::kCountedIn;
    UILoop::SetProcessLoopForTesting(nullptr);
    LoopClosingHost host(audioMasterAutomate);
    auto* plug = new EditorPlug(&LoopClosingHost::Callback);
    AEffect* e = plug->GetAEffect();
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f), 1);
    ASSERT_EQ(UILoop::ProcessLoopUsers(), 1);
    auto requestDone = std::make_shared<std::atomic<bool>>(false);
    std::thread request([e, opcode, requestDone] {
      tHeldThread = true;
      e->dispatcher(e, opcode, 0, 0, nullptr, 0.0f);
      requestDone->store(true);
    });
    ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
    // The editor's next tick delivers the change and tells the host, which closes the plug-in.
    plug->GetGUI()->UpdateParameterFromExternal(TestPlug::kGain, 0.6);
    ASSERT_TRUE(EventuallyTrue([] { return gCloseWaiting.load(); }));
    gRelease = true;
    if (!EventuallyTrue([&] { return requestDone->load() && gDestroyed.load(); })) {
      request.detach();  // left behind, waiting for ever
      UILoop::SetProcessLoopForTesting(&loop);
      ADD_FAILURE() << "the request or the loop's pass that effClose came from never returned";
      continue;
    }
    request.join();
    EXPECT_TRUE(EventuallyTrue([] { return !UILoop::ProcessLoopThreadRunning(); }));
    EXPECT_EQ(UILoop::ProcessLoopUsers(), 0);
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(gFakeGone.load());
    UILoop::SetProcessLoopForTesting(&loop);
  }
}
