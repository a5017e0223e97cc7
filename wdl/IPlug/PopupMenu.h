#pragma once
// The editor's popup menu: a short list of text items shown at the mouse position. Items are
// tagged 1, 2, 3 ... in the order they are added; Show answers the chosen tag, or 0 when
// nothing was chosen, and leaves the menu empty for its next use. The window layer implements
// it. Editor's thread only.
#include "wdl/IPlug/WDL_String.h"

class PopupMenu {
 public:
  PopupMenu() = default;
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  virtual ~PopupMenu() = default;

  virtual void AddMenuItem(WDL_String& text, bool checked) = 0;
  virtual int Show(void* view) = 0;
  virtual void ClearMenu() = 0;
};
