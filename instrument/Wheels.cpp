/*
 * Springs the wheel back on mouse release: with auto-return, binding state 0 takes its default
 * again and the control is marked dirty; without it, releasing changes nothing.
 */
#include "instrument/Wheels.h"

ModWheel::ModWheel(IPlugBase* plug, int x, int y, ParamBinding binding, IBitmap* bitmap, EDirection direction,
                   double gearing, bool discrete, bool autoReturn)
    : IKnobMultiControl(plug, x, y, std::move(binding), bitmap, direction, gearing, discrete),
      mAutoReturn(autoReturn) {}

void ModWheel::OnMouseUp(int, int) {
  if (!mAutoReturn) return;
  const double d = mBinding.GetDefaultValue(0);
  if (d < 0.0) return;  // unbound: no default to return to
  mBinding.SetValue(0, d);
  SetDirty(true);
}
