// The instrument's controls on a headless editor with scripted services, over a plug-in that
// records what reaches it (and echoes each value back to the controls, as the plug-in does), and
// a display callback that records the parameters shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/UILoop.h"
#include "tests/support/editor_services.h"

class ControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = new ServicesEditor(&plug);
    plug.AttachGraphics(editor);
  }

  template <typename T>
  T* Attach(T* control) {
    editor->AttachControl(control);
    return control;
  }

  // The values that reached the plug-in, and forget them.
  std::vector<double> Pushed() {
    std::vector<double> v;
    for (const auto& p : plug.fromGUI) v.push_back(p.second);
    plug.fromGUI.clear();
    return v;
  }
  std::vector<std::string> HostCalls() { return std::exchange(plug.calls, {}); }

  // A display callback that records "shown:<parameter>".
  static void Show(void* data, int paramIdx) {
    static_cast<std::vector<std::string>*>(data)->push_back("shown:" + std::to_string(paramIdx));
  }

  // Frames drawn, in order, and forget them (frame from the source offset of the bitmap drawn).
  std::vector<int> DrawnFrames(IControl* c) {
    editor->drawn.clear();
    c->Draw(editor);
    std::vector<int> frames;
    for (const DrawnBitmap& d : editor->drawn) {
      const IBitmap& b = *d.bitmap;
      const int offset = b.mFramesAreHorizontal ? d.srcX : d.srcY;
      const int size = b.mFramesAreHorizontal ? b.FrameWidth() : b.FrameHeight();
      frames.push_back(b.N > 1 && size > 0 ? offset / size + 1 : 1);
    }
    return frames;
  }

  // Moves the manual clock to an absolute time in milliseconds and runs the timers due.
  void At(int64_t ms) {
    clock->AdvanceNs(ms * 1'000'000 - clock->NowNs());
    loop.RunOnce(0);
  }

  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};  // outlives the plug-in, its editor and the controls' timers
  RecordingPlug plug;
  ServicesEditor* editor = nullptr;  // owned by the plug-in
  std::vector<std::string> shown;    // the display callback's record
  IMouseMod left{true};
  IMouseMod right{false, true};
};
