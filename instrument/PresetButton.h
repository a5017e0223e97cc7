#pragma once
// The program step button: a contact that steps its value through the bitmap's frames at the
// press and, while held, sends 0.5 every 0.5 s (the plug-in steps programs on each), then 0 at
// the release.
//
// Threads: the editor's thread; the repeat fires on the UI loop's thread, which is the editor's.
#include <memory>

#include "instrument/Timer.h"
#include "wdl/IPlug/IBitmapControls.h"

class UILoop;

class PresetButton : public IContactControl {
 public:
  static constexpr float kRepeatSeconds = 0.5f;
  static constexpr double kRepeatValue = 0.5;

  // A null loop means the process UI loop; tests pass a loop with a manual clock.
  PresetButton(IPlugBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, UILoop* loop = nullptr);
  ~PresetButton() override;

  // Ignored: wheel ticks would step programs.
  void OnMouseWheel(int, int, IMouseMod*, int) override {}
  // Steps and pushes; the repeat starts only for a press that gets a release (not a press of the
  // right button alone, whose release never reaches the control).
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // Stops the repeat, then sends 0.
  void OnMouseUp(int x, int y) override;

  // The repeat timer fired: 0.5 goes to the plug-in and the next repeat starts.
  void OnTimer();
  static void TimedCallback(void* data);

  Timer& RepeatTimer() { return *mRepeatTimer; }

 private:
  std::unique_ptr<Timer> mRepeatTimer;
};
