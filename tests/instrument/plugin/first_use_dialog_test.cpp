// The first-use dialog's links on an editor double: they act only when the computer was online
// when the dialog was built, and a page that cannot be opened gives the notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/FirstUseDialog.h"
#include "tests/support/editor_services.h"

namespace {

// Takes the place of the browser: it keeps the requested addresses, a null one as an empty string,
// and answers with opens, so a test decides whether the page could be shown.
class LinkEditor : public ServicesEditor {
 public:
  using ServicesEditor::ServicesEditor;
  std::vector<std::string> urls;
  bool opens = true;
  bool OpenURL(const char* url, const char*, const char*, const char*) override {
    urls.push_back(url ? url : "");
    return opens;
  }
};

struct LinkCase {
  const char* name;
  bool online;
  bool browserOpens;
  int x, y;  // the click
  // Expected number of requests to open a page, followed by the texts of the message boxes.
  size_t urls;
  std::vector<std::string> notices;
};

}  // namespace

// The links begin at 214,81 and 312,81, so the clicks at 220,85 and 320,85 fall just inside them.
// Offline, a hit neither opens a page nor shows a notice. Online without a page, the notice comes
// without the editor being asked to open anything, so urls is 0 there too.
TEST(FirstUseDialogLinks, ActOnlyWhenOnlineAndTellWhenTheBrowserFails) {
  const LinkCase cases[] = {
      {"offline, first link", false, true, 220, 85, 0, {}},
      {"offline, second link", false, true, 320, 85, 0, {}},
      {"online, beside the links", true, true, 300, 120, 0, {}},
      // The test plug-in has no resources folder, so no page can be formed: the notice.
      {"online, no page to open", true, true, 220, 85, 0, {"Problem Launching Browser"}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlug plug;
    auto* editor = new LinkEditor(&plug, 1067, 600);
    editor->opens = c.browserOpens;
    plug.AttachGraphics(editor);
    IBitmap background(nullptr, 760, 420, 1), button(nullptr, 160, 96, 2), box(nullptr, 20, 40, 2);
    // Not attached to the editor, so the mouse calls go to it directly. It is declared after the
    // plug-in and the bitmaps it is given, and so is destroyed before them.
    BitmapOverlayDialogChecked dialog(&plug, 154, 4, &background, &button, &button, &box, 227, 174, 486, 174,
                                      341, 161, 214, 81, 312, 81, nullptr, "FirstUseDialogShow", "",
                                      c.online);
    EXPECT_EQ(dialog.ServerReachable(), c.online);
    dialog.OnMouseDown(c.x, c.y, nullptr);
    dialog.OnMouseUp(c.x, c.y);
    EXPECT_EQ(editor->urls.size(), c.urls);
    std::vector<std::string> notices;
    for (const auto& shown : editor->messageBoxes) notices.push_back(shown.text);
    EXPECT_EQ(notices, c.notices);
  }
}

TEST(FirstUseDialogLinks, AButtonActsOnlyWhenReleasedOverItself) {
  RecordingPlug plug;
  auto* editor = new LinkEditor(&plug, 1067, 600);
  plug.AttachGraphics(editor);
  IBitmap background(nullptr, 760, 420, 1), button(nullptr, 160, 96, 2), box(nullptr, 20, 40, 2);
  BitmapOverlayDialogChecked dialog(&plug, 154, 4, &background, &button, &button, &box, 227, 174, 486, 174,
                                    341, 161, 214, 81, 312, 81, nullptr, "FirstUseDialogShow", "", false);
  struct Case {
    const char* name;
    int downX, downY, upX, upY;
    bool hidden;
  } cases[] = {{"standard, released outside", 230, 180, 600, 400, false},
               {"controller, released over the other", 490, 180, 230, 180, false},
               {"standard, released over it", 230, 180, 300, 200, true}};
  // One dialog serves the three cases, so the one that hides it comes last. 230,180 lies in the
  // first button and 490,180 in the second; a press on one that is released over the other sets
  // off neither.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.OnMouseDown(c.downX, c.downY, nullptr);
    dialog.OnMouseUp(c.upX, c.upY);
    // Once the dialog is hidden, the first button's pressed state is left open.
    EXPECT_FALSE(dialog.Button1Pressed() && !c.hidden);
    EXPECT_FALSE(dialog.Button2Pressed());
    EXPECT_EQ(dialog.mHide.load(), c.hidden);
  }
}
