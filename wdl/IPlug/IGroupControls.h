#pragma once
// Controls that show one of several groups of other controls at a time, chosen by their value
// (from the host or the plug-in) or by clicking a tab area. They only refer to the controls of
// their groups: the editor owns those like every other control.
//
// Threads: SetValueFromPlug and Hide may come from any thread, like the base's; they call Hide on
// the grouped controls, which only store flags. Groups are added on the constructing thread
// before the editor is attached, and never removed.
#include <vector>

#include "wdl/IPlug/IControl.h"

// The selected group is trunc((number of groups - 1) * v + 0.5), clamped to the groups; the
// others are hidden. Draws nothing and ignores the mouse.
class IGroupControl : public IControl {
 public:
  IGroupControl(IPlugBase* plug, IRECT* rect, ParamBinding binding);

  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  bool Draw(IGraphics* graphics) override;
  using IControl::SetValueFromPlug;
  // Stores the value, then shows the selected group only (unless this control is hidden).
  void SetValueFromPlug(double value, int state) override;
  // Hiding hides every group; showing shows the selected one.
  void Hide(bool hide) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  // Hide(false) / Hide(true) on every control of group i; an index outside the groups does
  // nothing.
  void ShowGroup(int i);
  void HideGroup(int i);
  // The group the value selects; 0 when there are no groups.
  int GetSelection();

  // Appends a group (its controls already attached to the editor), hides it, then shows group 0.
  void AddGroup(const std::vector<IControl*>& group);
  int NGroups() const { return static_cast<int>(mGroups.size()); }

  int mSelected = 0;
  std::vector<std::vector<IControl*>> mGroups;  // controls not owned
};

// Group i is chosen by a click in tab area i, which sets the value i/(number of areas - 1) (0
// with a single area). Groups without an area of their own cannot be clicked to.
class IGroupControlSwitch : public IGroupControl {
 public:
  IGroupControlSwitch(IPlugBase* plug, IRECT* rect, const std::vector<IRECT>& targetAreas,
                      ParamBinding binding);

  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  std::vector<IRECT> mTargetAreas;  // one tab area per group
};
