// An editor double with scripted window services for control tests: a popup menu that records
// its items and answers a chosen tag, text prompts, message boxes and file panels that answer
// what the test lined up, and a record of every bitmap drawn. Headless: no window, no X server.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "tests/support/graphics_fakes.h"

// What the editor's popup menu was given and what it answers. Owned by the editor double, so
// that a test can read it after the control has used the menu.
struct MenuScript {
  struct Item {
    std::string text;
    bool checked;
  };
  std::vector<Item> items;               // the menu being built (emptied by Show and ClearMenu)
  std::vector<std::vector<Item>> shown;  // every menu shown, in order
  std::deque<int> answers;               // tags that Show answers, first first; 0 once empty
  std::vector<void*> views;              // the view each Show was given
};

class ScriptedMenu : public PopupMenu {
 public:
  explicit ScriptedMenu(MenuScript* script) : mScript(script) {}
  void AddMenuItem(WDL_String& text, bool checked) override {
    mScript->items.push_back({text.Get(), checked});
  }
  int Show(void* view) override {
    mScript->shown.push_back(mScript->items);
    mScript->views.push_back(view);
    mScript->items.clear();
    if (mScript->answers.empty()) return 0;
    const int tag = mScript->answers.front();
    mScript->answers.pop_front();
    return tag;
  }
  void ClearMenu() override { mScript->items.clear(); }

 private:
  MenuScript* mScript;
};

// One DrawBitmap call with the source offset that the frame number became.
struct DrawnBitmap {
  const IBitmap* bitmap;  // the control's own bitmap object
  IRECT dest;
  int srcX, srcY;
  bool hasBlend;
  IChannelBlend blend;
};

class ServicesEditor : public TestEditor {
 public:
  ServicesEditor(IPlugBase* plug, int w = 800, int h = 600) : TestEditor(plug, w, h) {}

  MenuScript menu;
  bool menuAvailable = true;  // CreatePopupMenu answers null when false (no window)

  struct Prompt {
    IControl* control;
    IParam* param;
  };
  std::vector<Prompt> textPrompts;  // PromptUserInput calls

  struct MessageBox {
    std::string caption, text;
    unsigned type;
  };
  std::vector<MessageBox> messageBoxes;
  std::deque<int> messageBoxAnswers;  // answered in order; 0 once empty

  struct FilePanel {
    std::string title;
    EFileAction action;
    std::string directory, extensions;
  };
  std::vector<FilePanel> openPanels, savePanels;
  std::deque<std::string> openAnswers;  // paths chosen in PromptForFile; cancelled once empty
  std::deque<std::string> saveAnswers;  // paths chosen in SaveFileAs; empty text once empty

  std::vector<DrawnBitmap> drawn;
  int fakeWindow = 0;  // GetWindow answers its address

  void PromptUserInput(IControl* control, IParam* param) override { textPrompts.push_back({control, param}); }
  int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String&,
                     unsigned type) override {
    messageBoxes.push_back({caption.Get(), text.Get(), type});
    if (messageBoxAnswers.empty()) return 0;
    const int a = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return a;
  }
  bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                     char* extensions) override {
    openPanels.push_back({title.Get(), action, directory ? directory : "", extensions ? extensions : ""});
    if (openAnswers.empty()) {
      if (result) result->Set("");
      return false;
    }
    if (result) result->Set(openAnswers.front().c_str());
    openAnswers.pop_front();
    return true;
  }
  void SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                  char* extensions) override {
    savePanels.push_back({title.Get(), action, directory ? directory : "", extensions ? extensions : ""});
    std::string answer;
    if (!saveAnswers.empty()) {
      answer = saveAnswers.front();
      saveAnswers.pop_front();
    }
    if (result) result->Set(answer.c_str());
  }
  void* GetWindow() override { return &fakeWindow; }
  PopupMenu* CreatePopupMenu() override { return menuAvailable ? new ScriptedMenu(&menu) : nullptr; }

  using IGraphics::DrawBitmap;
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) override {
    drawn.push_back({bitmap, *dest, srcX, srcY, blend != nullptr, blend ? *blend : IChannelBlend()});
    return true;
  }
};
