#pragma once
// A parameter menu: an invisible area that, clicked, offers the display texts of its parameter in
// the editor's popup menu, the current one ticked, and sets the parameter to the one chosen.
#include <string>
#include <vector>

#include "wdl/IPlug/IControl.h"

class Menu : public IControl {
 public:
  // A menu offers a choice only with two items or more; fewer are refused at load.
  static constexpr int kMinItems = 2;

  // The items are the parameter's display texts for min, min + step, ...; none without it.
  Menu(IPlugBase* plug, IRECT* rect, int paramIdx);

  bool Draw(IGraphics*) override { return true; }
  void OnMouseDown(int x, int y, IMouseMod* mod) override;

  int NItems() const { return static_cast<int>(mItems.size()); }
  const std::vector<std::string>& Items() const { return mItems; }

  std::vector<std::string> mItems;
};
