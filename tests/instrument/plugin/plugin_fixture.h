// The plug-in class built in the test process on a stand-in resource folder, its timers on a UI
// loop with a manual clock that the test dispatches, its preferences in a temporary folder and
// its host calls recorded. Requests go through the effect record, as a host's do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/preset.h"
#include "instrument/Thrumplug.h"
#include "platform/Dialogs.h"
#include "platform/PreferenceStore.h"
#include "platform/UILoop.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThrummelComponent.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugResources.h"

class PlugFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UILoop::SetProcessLoopForTesting(&loop);
    // No dialog program: message boxes go to stderr and answer 0, whatever the display.
    dialogs::SetProgramsForTesting(&noPrograms);
    PreferenceStore::SetFolderForTesting(tmp / "config");
    RecordingHost::Get().Clear();
  }

  void TearDown() override {
    Close();
    UILoop::SetProcessLoopForTesting(nullptr);
    dialogs::SetProgramsForTesting(nullptr);
    PreferenceStore::SetFolderForTesting("");
  }

  // A new instance on a freshly written resource folder, opened as a host opens it.
  Thrumplug* Make(const ComponentOptions& options = {}, const ThrumplugBuild& build = kStereoBuild) {
    component::Write(tmp.Path(), build.mEffectName, options);
    return MakeOnly(build);
  }
  // A further instance on the resource folder already written.
  Thrumplug* MakeOnly(const ThrumplugBuild& build = kStereoBuild) {
    IPlugInstanceInfo info;
    info.mVSTHostCallback = hostCallback;
    const std::string bundle = std::string(build.mEffectName) + ".component";
    auto* p =
        new Thrumplug(info, new IPlugResources(tmp.Path().c_str(), bundle.c_str(), "Thrummel.xml"), build);
    AEffect* e = p->GetAEffect();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    if (!plug) {
      plug = p;
      effect = e;
    }
    return p;
  }

  static void CloseEffect(AEffect* e) {
    if (e) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  }
  void Close() {
    CloseEffect(effect);
    effect = nullptr;
    plug = nullptr;
  }

  // Moves the manual clock to an absolute time in milliseconds and runs what is due.
  void At(int64_t ms) {
    clock->AdvanceNs(ms * 1'000'000 - clock->NowNs());
    loop.RunOnce(0);
  }
  void Initialise() { At(clock->NowNs() / 1'000'000 + 600); }
  // n status ticks of 10 ms.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) At(clock->NowNs() / 1'000'000 + 10);
  }

  // A host parameter change (normalised).
  void SetParam(int id, float value, AEffect* e = nullptr) {
    AEffect* target = e ? e : effect;
    target->setParameter(target, id, value);
  }
  float GetParam(int id) { return effect->getParameter(effect, id); }
  // The plain value of a parameter, through the normalised form the host sees.
  double Plain(int id) { return plug->GetParam(id)->Value(); }

  void Midi(uint8_t status, uint8_t d1, uint8_t d2) {
    IMidiMsg msg(0, status, d1, d2);
    plug->ProcessMidiMsg(&msg);
  }

  // One block of the given length through the host's single-precision entry.
  std::vector<std::vector<float>> Render(int frames, AEffect* e = nullptr) {
    AEffect* target = e ? e : effect;
    std::vector<std::vector<float>> out(static_cast<size_t>(target->numOutputs),
                                        std::vector<float>(static_cast<size_t>(frames), 0.0f));
    std::vector<float*> ptrs;
    for (auto& ch : out) ptrs.push_back(ch.data());
    target->processReplacing(target, nullptr, ptrs.data(), frames);
    return out;
  }

  PRESET_MANAGER& Presets() { return *plug->GetPresetManager(); }

  // A description with a knob of parameter id at (100, 100), 24 x 90 pixels, dragged vertically.
  static ComponentOptions WithKnob(int id) {
    ComponentOptions options;
    options.extraControls =
        "<control class=\"IKnobMultiControl\" x=\"100\" y=\"100\" direction=\"Vertical\" gearing=\"3\">"
        "<resource fn=\"wheel.png\" stacks=\"65\" stack_direction=\"Vertical\"/>"
        "<param_binding id=\"" +
        std::to_string(id) + "\"/></control>\n";
    return options;
  }
  // Instances made from now on show no first-use dialog holding the mouse.
  static void SkipFirstUseDialog() {
    auto store = PreferenceStore::ForDomain("com.quillmar.vst.ThrummelStereo");
    store->SetBool("FirstUseDialogShow", true);
    store->Synchronize();
  }

  // The host callback instances made from now on are given.
  audioMasterCallback hostCallback = RecordingHost::Callback;
  TempFolder tmp;
  dialogs::Programs noPrograms;
  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};         // outlives every instance and its timers
  Thrumplug* plug = nullptr;  // owned by its effect record: effClose deletes it
  AEffect* effect = nullptr;
};
