/*
 * Copies the parameter's display texts once at construction; a mouse press then fills the shared
 * popup menu from them, shows it and writes the choice back through the binding. Item i and the
 * value i/(n - 1) stand for each other in both directions.
 */
#include "instrument/Menu.h"

#include <cmath>

#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugBase.h"
#include "wdl/IPlug/PopupMenu.h"

Menu::Menu(IPlugBase* plug, IRECT* rect, int paramIdx)
    : IControl(plug, rect, paramIdx, IChannelBlend(IChannelBlend::kBlendNone, 1.0f)) {
  // Without a plug-in or parameter the list stays empty, and OnMouseDown then opens no menu.
  const IParam* p = plug && paramIdx >= 0 ? static_cast<const IPlugBase*>(plug)->GetParam(paramIdx) : nullptr;
  if (!p) return;
  const int n = p->GetNDisplayTexts();
  for (int i = 0; i < n; ++i) {
    const char* text = p->GetDisplayText(p->GetMin() + i * p->GetStep());
    mItems.emplace_back(text ? text : "");
  }
}

void Menu::OnMouseDown(int, int, IMouseMod*) {
  const int n = NItems();
  IGraphics* graphics = mPlug ? mPlug->GetGUI() : nullptr;
  PopupMenu* menu = graphics && n > 0 ? graphics->GetPopupMenu() : nullptr;
  if (menu) {
    menu->ClearMenu();  // the menu is shared: nothing another control left behind
    const double v = mBinding.GetValue(0);
    // Ticks the nearest item: with 5 items a value of 0.6 gives floor(2.9) = 2, the third.
    const double ticked = n > 1 ? std::floor(v * (n - 1) + 0.5) : 0.0;
    for (int i = 0; i < n; ++i) {
      WDL_String text(mItems[static_cast<size_t>(i)].c_str());
      menu->AddMenuItem(text, double(i) == ticked);
    }
    // Tags count from 1, so tag 3 of 5 sets 0.5; a tag outside 1 to n changes nothing.
    const int tag = menu->Show(graphics->GetWindow());
    // One item (refused at load) has only the value 0 to give.
    if (tag > 0 && tag <= n) mBinding.SetValue(0, n > 1 ? double(tag - 1) / (n - 1) : 0.0);
  }
  SetDirty(true);
}
