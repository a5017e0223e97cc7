#pragma once
// The modulation and pitch wheels: knobs drawn from a bitmap's frames that, with auto-return,
// spring back to their parameter's default when released (the pitch wheel to its centre).
#include "wdl/IPlug/IKnobControls.h"

class ModWheel : public IKnobMultiControl {
 public:
  ModWheel(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, EDirection direction,
           double gearing, bool discrete, bool autoReturn);

  // With auto-return: state 0 := its parameter's default, pushed.
  void OnMouseUp(int x, int y) override;

  bool mAutoReturn;
};
