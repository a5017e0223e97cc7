// effClose from a host callback that one of the instance's timers made on the UI loop (the status
// tick ending an edit gesture, a held program button stepping on): effClose returns, the timer's
// callback finishes on the living object, and the object goes once it has returned to the loop.
// (Run under ASan: the old wrapper deleted the object under the callback.)
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "tests/instrument/plugin/plugin_fixture.h"
#include "wdl/IPlug/IGraphics.h"

namespace {
std::atomic<bool> gGone{false};

// The plug-in class, noting its end.
class NotingThrumplug : public Thrumplug {
 public:
  using Thrumplug::Thrumplug;
  ~NotingThrumplug() override { gGone = true; }
};

// Answers as the recording host does; once armed, answers the first callback with the opcode
// `closeOn` by closing the plug-in from inside it. One at a time.
struct ClosingHost {
  VstInt32 closeOn = -1;
  bool armed = false;
  int closes = 0;
  VstIntPtr closeAnswer = -1;
  bool aliveAfterClose = false;
  float paramAfterClose = -1.0f;

  static inline ClosingHost* sCurrent = nullptr;
  static VstIntPtr Callback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt) {
    const VstIntPtr answer = RecordingHost::Callback(e, opcode, index, value, ptr, opt);
    ClosingHost* h = sCurrent;
    if (h && h->armed && opcode == h->closeOn && h->closes == 0) {
      ++h->closes;
      h->closeAnswer = e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
      h->aliveAfterClose = !gGone.load();
      h->paramAfterClose = e->getParameter(e, 7);
    }
    return answer;
  }
};

// A program-up button at (300, 300), 24 x 90 pixels.
constexpr const char* kProgramButton =
    "<control class=\"PresetButton\" x=\"300\" y=\"300\">"
    "<resource fn=\"wheel.png\" stacks=\"2\" stack_direction=\"Vertical\"/>"
    "<param_binding id=\"60\"/></control>\n";

class TimerCloseTest : public PlugFixture {
 protected:
  NotingThrumplug* MakeClosing(const ComponentOptions& options) {
    component::Write(tmp.Path(), kStereoBuild.mEffectName, options);
    IPlugInstanceInfo info;
    info.mVSTHostCallback = ClosingHost::Callback;
    const std::string bundle = std::string(kStereoBuild.mEffectName) + ".component";
    auto* p = new NotingThrumplug(
        info, new IPlugResources(tmp.Path().c_str(), bundle.c_str(), "Thrummel.xml"), kStereoBuild);
    AEffect* e = p->GetAEffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    return p;
  }
};

struct TimerCase {
  const char* name;
  VstInt32 closeOn;
  ComponentOptions options;
  // Starts what the timer will bring to the host (before the host is armed).
  std::function<void(Thrumplug*)> start;
  int runMs;  // the loop time run afterwards
};
}  // namespace

TEST_F(TimerCloseTest, EffCloseFromATimersHostCallbackLeavesTheObjectToTheTimerUntilItReturns) {
  SkipFirstUseDialog();
  ComponentOptions withButton;
  withButton.extraControls = kProgramButton;
  const TimerCase cases[] = {
      // A touch from the mapping server opens a gesture; 500 status ticks of quiet end it.
      {"status tick ends an edit gesture",
       audioMasterEndEdit,
       {},
       [](Thrumplug* p) { p->TouchParam(16); },
       5010},
      // A held program button steps on every 0.5 s; each step tells the host of the program.
      {"held program button steps on", audioMasterUpdateDisplay, withButton,
       [](Thrumplug* p) {
         IMouseMod left(true);
         p->GetGUI()->OnMouseDown(310, 310, &left);
       },
       600},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.name);
    gGone = false;
    ClosingHost host;
    host.closeOn = c.closeOn;
    ClosingHost::sCurrent = &host;
    Thrumplug* p = MakeClosing(c.options);
    Initialise();
    c.start(p);
    host.armed = true;
    for (int ms = 0; ms < c.runMs && !gGone.load(); ms += 10) At(clock->NowNs() / 1'000'000 + 10);
    ClosingHost::sCurrent = nullptr;
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(host.closeAnswer, 0);
    EXPECT_TRUE(host.aliveAfterClose);
    EXPECT_EQ(host.paramAfterClose, 0.0f);  // refused: closing has begun
    EXPECT_TRUE(gGone.load());              // once the callback had returned to the loop
    if (!gGone.load()) CloseEffect(p->GetAEffect());
    At(clock->NowNs() / 1'000'000 + 1000);  // nothing of the instance is left on the loop
  }
}
