// Scripted dialog and menu services for control tests: a popup menu that records what it holds
// and answers from a script, and a headless editor whose file panels and message boxes answer
// from scripts and record what they were asked. A hook runs while each of them is "open", so a
// test can look at the world from inside a modal wait (which locks are held, what was written).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/PopupMenu.h"

// A popup menu whose Show answers the next scripted tag (0, nothing chosen, once the script is
// used up) and, like the real menus, is empty afterwards.
class ScriptedMenu : public PopupMenu {
 public:
  struct Item {
    std::string text;
    bool checked;
  };

  std::vector<Item> items;               // what the menu holds now
  std::vector<std::vector<Item>> shown;  // the items of every Show, in order
  std::deque<int> answers;               // answers of the next Show calls
  std::function<void()> whileOpen;       // runs inside Show, before it answers
  std::vector<void*> views;              // the view argument of every Show

  void AddMenuItem(WDL_String& text, bool checked) override { items.push_back({text.Get(), checked}); }
  int Show(void* view) override {
    views.push_back(view);
    shown.push_back(items);
    if (whileOpen) whileOpen();
    int answer = 0;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    ClearMenu();
    return answer;
  }
  void ClearMenu() override { items.clear(); }

  // The texts of the n-th Show.
  std::vector<std::string> ShownTexts(size_t n) const {
    std::vector<std::string> texts;
    if (n < shown.size())
      for (const Item& i : shown[n]) texts.push_back(i.text);
    return texts;
  }
};

// A headless editor with scripted file panels, message boxes and one shared scripted menu.
// GetPopupMenu hands out `menu` (owned by the editor like any menu it makes) while `windowOpen`
// is set, as the real editor does only with a window.
class DialogEditor : public TestEditor {
 public:
  struct FileRequest {
    std::string kind;  // "open" or "save"
    std::string initial;
    std::string title;
    int action;
    std::string directory;
    std::string extensions;
  };
  struct Box {
    std::string caption;
    std::string text;
    std::string icon;
    unsigned type;
  };

  DialogEditor(IPlugBase* plug, int w, int h, std::string folder = "")
      : TestEditor(plug, w, h, std::move(folder)) {
    windowOpen = true;
  }

  std::vector<FileRequest> files;                // every open and save panel, in order
  std::deque<std::optional<std::string>> opens;  // open panels: a path, or cancelled (nullopt)
  std::deque<std::string> saves;                 // save panels: the chosen path; "" is cancelled
  std::vector<Box> boxes;
  std::deque<int> boxAnswers;             // message boxes: the answer; 0 once the script is used up
  std::function<void()> whileOpen;        // runs inside every panel and box
  ScriptedMenu* menu = new ScriptedMenu;  // handed to the editor on the first GetPopupMenu

  ~DialogEditor() override {
    if (!mMenuGiven) delete menu;
  }

  void* GetWindow() override { return windowOpen ? this : nullptr; }

  PopupMenu* CreatePopupMenu() override {
    if (!windowOpen || mMenuGiven) return nullptr;
    mMenuGiven = true;
    return menu;
  }

  bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                     char* extensions) override {
    files.push_back({"open", result ? result->Get() : "", title.Get(), action, directory ? directory : "",
                     extensions ? extensions : ""});
    if (whileOpen) whileOpen();
    if (opens.empty() || !opens.front()) {
      if (!opens.empty()) opens.pop_front();
      return false;
    }
    if (result) result->Set(opens.front()->c_str());
    opens.pop_front();
    return true;
  }

  void SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                  char* extensions) override {
    files.push_back({"save", result ? result->Get() : "", title.Get(), action, directory ? directory : "",
                     extensions ? extensions : ""});
    if (action != kFileSave) return;
    if (whileOpen) whileOpen();
    std::string chosen;
    if (!saves.empty()) {
      chosen = saves.front();
      saves.pop_front();
    }
    if (result) result->Set(chosen.c_str());
  }

  int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String& icon,
                     unsigned type) override {
    boxes.push_back({caption.Get(), text.Get(), icon.Get(), type});
    if (whileOpen) whileOpen();
    if (boxAnswers.empty()) return 0;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  }

 private:
  bool mMenuGiven = false;
};
