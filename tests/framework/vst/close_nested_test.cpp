// effClose from inside one of the plug-in's own calls: a host that answers a callback by closing
// the instance on the same thread. effClose returns, the call it came from finishes on the living
// object and answers as usual, and the object goes as the outermost of those calls leaves. (Run
// under ASan and TSan.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/vst/ClosingPlug.h"
#include "tests/support/Eventually.h"

using namespace closing;

namespace {
// A host that answers the first callback with the opcode `closeOn` by closing the plug-in from
// inside it, then asks for a parameter from there; with `nestOn` set, it first answers that
// callback with an effProcessEvents request that hands a SysEx event to the plug-in (which gives
// it back with audioMasterProcessEvents). One at a time: the callback finds it through a static
// pointer.
class ClosingHost {
 public:
  explicit ClosingHost(VstInt32 closeOn, VstInt32 nestOn = -1) : mCloseOn(closeOn), mNestOn(nestOn) {
    sCurrent = this;
  }
  ~ClosingHost() { sCurrent = nullptr; }
  ClosingHost(const ClosingHost&) = delete;
  ClosingHost& operator=(const ClosingHost&) = delete;

  static VstIntPtr Callback(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return sCurrent ? sCurrent->On(e, opcode) : 0;
  }

  int closes = 0;
  VstIntPtr closeAnswer = -1;
  bool aliveAfterClose = false;   // the object was still there when effClose had returned
  float paramAfterClose = -1.0f;  // getParameter from the same callback, after effClose
  VstIntPtr nestedAnswer = -1;    // the nested effProcessEvents request
  bool aliveAfterNested = false;

 private:
  VstIntPtr On(AEffect* e, VstInt32 opcode) {
    if (opcode == mNestOn && nestedAnswer == -1) {
      VstEvent sysex;
      std::memset(&sysex, 0, sizeof(sysex));
      sysex.type = kVstSysExType;
      sysex.byteSize = sizeof(sysex);
      VstEvents events;
      std::memset(&events, 0, sizeof(events));
      events.numEvents = 1;
      events.events[0] = &sysex;
      nestedAnswer = e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
      aliveAfterNested = !gDestroyed.load();
    }
    if (opcode == mCloseOn && closes == 0) {
      ++closes;
      closeAnswer = e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
      aliveAfterClose = !gDestroyed.load();
      paramAfterClose = e->getParameter(e, TestPlug::kGain);
    }
    return 0;
  }

  VstInt32 mCloseOn, mNestOn;
  static inline ClosingHost* sCurrent = nullptr;
};

// Runs the call on a thread of its own. False when it has not returned (effClose waiting for
// ever); that thread is then left behind.
bool Returns(std::function<void()> call) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([call, done] {
    call();
    done->store(true);
  });
  if (!EventuallyTrue([&] { return done->load(); })) {
    t.detach();
    return false;
  }
  t.join();
  return true;
}

struct NestedCase {
  const char* name;
  VstInt32 closeOn;  // the callback the host answers with effClose
  VstInt32 nestOn;   // the callback it first answers with effProcessEvents (-1: none)
  std::string (*call)(AEffect*);
  const char* answer;  // what the outer call gives (gain 0.5: outputs 0.5 and 1.0)
  std::vector<std::string> editorLog;
};

const NestedCase kNested[] = {
    {"processReplacing asks for MIDI",
     audioMasterWantMidi,
     -1,
     [](AEffect* e) { return Process<float>(e, e->processReplacing); },
     "0.5 1",
     {"close", "gone"}},
    {"process asks for MIDI",
     audioMasterWantMidi,
     -1,
     [](AEffect* e) { return Process<float>(e, e->process); },
     "0.75 1.25",
     {"close", "gone"}},
    {"processDoubleReplacing asks for MIDI",
     audioMasterWantMidi,
     -1,
     [](AEffect* e) { return Process<double>(e, e->processDoubleReplacing); },
     "0.5 1",
     {"close", "gone"}},
    // effOpen asks for the host's name, then resets every parameter (three changes).
    {"effOpen asks for the host's name",
     audioMasterGetProductString,
     -1,
     [](AEffect* e) {
       const VstIntPtr answer = e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
       return std::to_string(answer) + ", changes " + std::to_string(gParamChanges.load());
     },
     "0, changes 3",
     {"close", "gone"}},
    {"effEditOpen tells of a program change",
     audioMasterUpdateDisplay,
     -1,
     [](AEffect* e) { return std::to_string(e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0.0f)); },
     "1",
     {"open", "close", "gone"}},
    // Two levels: the block asks for MIDI, the host hands the plug-in an event inside that, and
    // closes it when the event comes back.
    {"events handed back inside a block's MIDI request",
     audioMasterProcessEvents,
     audioMasterWantMidi,
     [](AEffect* e) { return Process<float>(e, e->processReplacing); },
     "0.5 1",
     {"close", "gone"}},
};
}  // namespace

TEST(VSTNestedClose, EffCloseFromACallbackReturnsAndTheOuterCallFinishesOnTheLivingObject) {
  for (const NestedCase& c : kNested) {
    SCOPED_TRACE(c.name);
    ResetFlags();
    gRelease = true;  // nothing is held (effOpen's reset changes "Hidden" too)
    ClosingHost host(c.closeOn, c.nestOn);
    auto* plug = new ClosingPlug(&ClosingHost::Callback);
    plug->AttachGraphics(new LoggingEditor(plug));
    AEffect* e = plug->GetAEffect();
    std::string outcome;
    ASSERT_TRUE(Returns([&] { outcome = c.call(e); })) << "effClose never returned";
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.closeAnswer, 0);
    EXPECT_TRUE(host.aliveAfterClose);
    EXPECT_EQ(host.paramAfterClose, 0.0f);  // refused: closing has begun
    if (c.nestOn != -1) {
      EXPECT_EQ(host.nestedAnswer, 1);
      EXPECT_TRUE(host.aliveAfterNested);
    }
    EXPECT_EQ(outcome, c.answer);
    EXPECT_TRUE(gDestroyed.load());
    EXPECT_FALSE(gRanOnDestroyed.load());
    EXPECT_EQ(EditorLog(), c.editorLog);
  }
}

// A nested effClose while another thread's call is admitted: the outer block finishes, then waits
// for that call to leave before the object goes.
TEST(VSTNestedClose, TheOuterCallDeletesTheObjectOnlyAfterOtherThreadsCallsHaveLeft) {
  HookScope hooks;
  gHoldStep = IPlugVST::EntryStep::kCountedIn;
  ClosingHost host(audioMasterWantMidi);
  auto* plug = new ClosingPlug(&ClosingHost::Callback);
  AEffect* e = plug->GetAEffect();
  float held = -1.0f;
  std::thread other([&] {
    tHeldThread = true;
    held = e->getParameter(e, TestPlug::kGain);
  });
  ASSERT_TRUE(EventuallyTrue([] { return gHolding.load(); }));
  std::string outcome;
  std::thread audio([&] { outcome = Process<float>(e, e->processReplacing); });
  ASSERT_TRUE(EventuallyTrue([] { return gCloseWaiting.load(); }));
  EXPECT_EQ(host.closeAnswer, 0);
  EXPECT_FALSE(gDestroyed.load());
  gRelease = true;
  other.join();
  audio.join();
  EXPECT_EQ(held, 0.5f);
  EXPECT_EQ(outcome, "0.5 1");
  EXPECT_TRUE(gDestroyed.load());
  EXPECT_FALSE(gRanOnDestroyed.load());
}
