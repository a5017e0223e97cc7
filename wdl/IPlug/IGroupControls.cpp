/*
 * Keeps one group of controls visible by hiding the controls of the others. A value arriving
 * through SetValueFromPlug is stored first and then turned into a group index by GetSelection. A
 * click on a tab works the other way round: it picks the index and writes the matching value to
 * the binding.
 */
#include "wdl/IPlug/IGroupControls.h"

#include <cmath>

// --- IGroupControl ------------------------------------------------------------------------------

IGroupControl::IGroupControl(IPlugBase* plug, IRECT* rect, ParamBinding binding)
    : IControl(plug, rect, std::move(binding), IChannelBlend(IChannelBlend::kBlendNone, 1.0f)) {}

void IGroupControl::OnMouseDblClick(int, int, IMouseMod*) {}
void IGroupControl::OnMouseWheel(int, int, IMouseMod*, int) {}
void IGroupControl::OnMouseDown(int, int, IMouseMod*) {}
bool IGroupControl::Draw(IGraphics*) { return true; }

void IGroupControl::AddGroup(const std::vector<IControl*>& group) {
  mGroups.push_back(group);
  // Hidden before group 0 is shown, so that the first group added, which is both, ends up visible.
  HideGroup(NGroups() - 1);
  ShowGroup(0);
}

void IGroupControl::ShowGroup(int i) {
  if (i < 0 || i >= NGroups()) return;
  for (IControl* c : mGroups[static_cast<size_t>(i)])
    if (c) c->Hide(false);
}

void IGroupControl::HideGroup(int i) {
  if (i < 0 || i >= NGroups()) return;
  for (IControl* c : mGroups[static_cast<size_t>(i)])
    if (c) c->Hide(true);
}

int IGroupControl::GetSelection() {
  const int n = NGroups();
  if (n < 2) return 0;
  // Rounds to the nearest group: with three groups 0.2 gives trunc(0.9) = 0 and 0.25 gives
  // trunc(1.0) = 1.
  const double s = std::trunc((n - 1) * mBinding.GetValue(0) + 0.5);
  if (!(s >= 0.0)) return 0;  // also NaN
  // Compared as a double, because casting one outside int's range is undefined.
  return s >= n - 1 ? n - 1 : static_cast<int>(s);
}

void IGroupControl::Hide(bool hide) {
  if (hide)
    for (int i = 0; i < NGroups(); ++i) HideGroup(i);
  else
    ShowGroup(GetSelection());
  mHide.store(hide);
  SetDirty(false);
  MarkDirtyAndRedraw();
}

void IGroupControl::SetValueFromPlug(double value, int state) {
  IControl::SetValueFromPlug(value, state);
  // While hidden, storing the value is enough: Hide(false) asks GetSelection again.
  if (mHide.load()) return;
  for (int i = 0; i < NGroups(); ++i) HideGroup(i);
  ShowGroup(GetSelection());
}

// --- IGroupControlSwitch ------------------------------------------------------------------------

IGroupControlSwitch::IGroupControlSwitch(IPlugBase* plug, IRECT* rect, const std::vector<IRECT>& targetAreas,
                                         ParamBinding binding)
    : IGroupControl(plug, rect, std::move(binding)), mTargetAreas(targetAreas) {}

void IGroupControlSwitch::OnMouseDblClick(int, int, IMouseMod*) {}
void IGroupControlSwitch::OnMouseWheel(int, int, IMouseMod*, int) {}

void IGroupControlSwitch::OnMouseDown(int x, int y, IMouseMod*) {
  const int areas = static_cast<int>(mTargetAreas.size());
  for (int i = 0; i < NGroups(); ++i) {
    // A group without a tab area of its own cannot be clicked to.
    if (i < areas && mTargetAreas[static_cast<size_t>(i)].Contains(x, y)) {
      mSelected = i;
      // Tab 1 of three stores 0.5, which GetSelection maps back to group 1 of three.
      mBinding.SetValue(0, areas > 1 ? double(i) / (areas - 1) : 0.0);
    } else {
      HideGroup(i);
    }
  }
  ShowGroup(mSelected);
  SetDirty(true);
}
