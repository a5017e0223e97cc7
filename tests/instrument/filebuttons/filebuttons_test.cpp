// The import, export and restore buttons, driven through a headless editor with scripted file
// panels, message boxes and popup menu, on a real engine writing and reading real patch files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/preset.h"
#include "instrument/FileButtons.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngine.h"
#include "tests/support/editor_services.h"

namespace {

using Pushes = std::vector<std::pair<int, double>>;
using Bytes = std::vector<unsigned char>;

// The expected host calls spell these indices out as text, such as "begin:53" or "end:52", so a
// change here has to be carried into those strings too.
constexpr int kImportParam = 53;
constexpr int kExportParam = 54;
constexpr int kRestoreParam = 52;

// A plug-in that can tell whether its instance mutex is held (by another thread than the one
// asking, which is the only way to ask a recursive mutex).
class LockPlug : public RecordingPlug {
 public:
  LockPlug() : RecordingPlug(60) {}
  // A helper thread tries the lock and gives it back at once, so asking leaves the mutex as it
  // was. The join comes before the return, so the thread has finished writing to got, a local
  // captured by reference, when it is read.
  bool MutexHeld() {
    bool got = false;
    std::thread([&] {
      got = mMutex.try_lock();
      if (got) mMutex.unlock();
    }).join();
    return !got;
  }
};

// A popup menu of the editor double that runs a hook while it is open.
class HookMenu : public ScriptedMenu {
 public:
  // The menu keeps the address of the hook, not a copy, so a hook assigned after the menu was
  // created still runs. The std::function must outlive the menu.
  HookMenu(MenuScript* script, const std::function<void()>* hook) : ScriptedMenu(script), mHook(hook) {}
  int Show(void* view) override {
    // The hook runs ahead of the scripted Show, so it sees the state as it was when the menu
    // opened. An unset hook is skipped, since calling an empty std::function throws.
    if (*mHook) (*mHook)();
    return ScriptedMenu::Show(view);
  }

 private:
  const std::function<void()>* mHook;
};

// The editor double with a hook that runs inside every modal wait (menu, panel, message box),
// and a record of what the panels were handed as their result text and the boxes as their icon.
class ModalEditor : public ServicesEditor {
 public:
  explicit ModalEditor(IPlugBase* plug) : ServicesEditor(plug, 200, 100) {}

  // One hook serves all three kinds of dialog, so what it records comes out in the order the
  // dialogs opened: for a restore, first the menu and then the message box.
  std::function<void()> whileOpen;
  // Open and save panels share panelStartTexts. A null result is recorded as an empty string, so
  // the two cannot be told apart here.
  std::vector<std::string> panelStartTexts, boxIcons;

  bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                     char* extensions) override {
    // The text is copied before the base class runs, because result is also where the panel's
    // answer goes and the proposed name could be lost by then.
    panelStartTexts.push_back(result ? result->Get() : "");
    if (whileOpen) whileOpen();
    return ServicesEditor::PromptForFile(result, title, action, directory, extensions);
  }
  void SaveFileAs(WDL_String* result, const WDL_String& title, EFileAction action, char* directory,
                  char* extensions) override {
    panelStartTexts.push_back(result ? result->Get() : "");
    if (whileOpen) whileOpen();
    ServicesEditor::SaveFileAs(result, title, action, directory, extensions);
  }
  int ShowMessageBox(const WDL_String& caption, const WDL_String& text, const WDL_String& icon,
                     unsigned type) override {
    boxIcons.push_back(icon.Get());
    if (whileOpen) whileOpen();
    return ServicesEditor::ShowMessageBox(caption, text, icon, type);
  }
  // Turning menuAvailable off makes this return null, the way the double plays an editor that has
  // no window to open a menu on.
  PopupMenu* CreatePopupMenu() override { return menuAvailable ? new HookMenu(&menu, &whileOpen) : nullptr; }
};

// The recording engine, with a hook inside its import and export callbacks.
class ButtonEngine : public TestEngine {
 public:
  // The base class records the status first, then the hook runs while the engine call is still in
  // progress, on the thread that made it. That is what lets a test ask whether the caller holds
  // the plug-in's mutex.
  void OnImportPreset(const char* status) override {
    TestEngine::OnImportPreset(status);
    if (inside) inside();
  }
  void OnExportPreset(bool ok) override {
    TestEngine::OnExportPreset(ok);
    if (inside) inside();
  }
  std::function<void()> inside;
};

// A file that cannot be opened gives an empty vector and no error, so callers check the size
// before they index into the result. Binary mode keeps line-end bytes unchanged on Windows.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates whatever was there, so a path can be reused for shorter contents. The stream
// is a temporary that closes at the end of the statement, which puts the bytes in the file before
// the function returns. An empty vector still creates an empty file.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns a copy, so the bytes can be compared after the engine has moved on to another program.
// The index is narrowed to 16 bits, so n has to lie between 0 and 65535.
Bytes Stored(ButtonEngine& e, int n) {
  const unsigned char* p = e.Presets().GetStoredPreset(static_cast<unsigned short>(n));
  return {p, p + PRESET_MANAGER::kPresetSize};
}

// A copy as well: a snapshot taken before an import stays as it was even if the import rewrites
// the buffer behind the pointer.
Bytes EditBuffer(ButtonEngine& e) {
  const unsigned char* p = e.Presets().GetEditBuffer();
  return {p, p + PRESET_MANAGER::kPresetSize};
}

// GoogleTest builds a new fixture for each test, so scripted answers, recorded calls and engine
// state do not carry over between tests. Within one test they do, which is why loops over a table
// clear the engine's records.
struct FileButtons : ::testing::Test {
  LockPlug plug;
  ModalEditor* editor = new ModalEditor(&plug);  // owned by the plug-in once attached
  ButtonEngine engine;
  TempFolder folder;
  // A two-frame button of 20 x 10 pixels (no pixels: nothing is drawn here).
  IBitmap bitmap{nullptr, 20, 20, 2, false};
  IMouseMod left{true};

  FileButtons() { plug.AttachGraphics(editor); }

  // The button sits at the origin and covers 20 x 10 pixels, so the point (5, 5) used by Click
  // falls inside it. With linked false the button has no engine to call.
  template <typename Button>
  Button* Make(int param, bool linked = true) {
    auto* b = new Button(&plug, 0, 0, ParamBinding(&plug, param), &bitmap);
    if (linked) b->SetEngine(&engine);
    editor->AttachControl(b);
    return b;
  }
  // The dialogs run inside these two calls, so answers must be queued and hooks set before Click.
  // With nothing queued the dialog counts as cancelled.
  void Click() {
    editor->OnMouseDown(5, 5, &left);
    editor->OnMouseUp(5, 5);
  }
  // The texts of the n-th menu shown.
  std::vector<std::string> Shown(size_t n) const {
    std::vector<std::string> texts;
    // An index past the last menu gives an empty list, so a comparison fails with a readable
    // message instead of reading out of bounds.
    if (n < editor->menu.shown.size())
      for (const MenuScript::Item& i : editor->menu.shown[n]) texts.push_back(i.text);
    return texts;
  }
  // A fresh plug-in and editor for one case of a table, the button bound to param.
  template <typename Button>
  Button* MakeFresh(std::unique_ptr<LockPlug>& p, ModalEditor*& ed, int param, bool linked = true) {
    // The new plug-in owns the editor, so ed is valid just as long as p is. The engine and the
    // bitmap still come from the fixture and are shared by all cases of a table.
    p = std::make_unique<LockPlug>();
    ed = new ModalEditor(p.get());
    p->AttachGraphics(ed);
    auto* b = new Button(p.get(), 0, 0, ParamBinding(p.get(), param), &bitmap);
    if (linked) b->SetEngine(&engine);
    ed->AttachControl(b);
    return b;
  }
};

// The order matters: a scripted menu answer counts from 1, so 1 picks the first text and 2 the
// second, while 0 means the menu was dismissed.
const std::vector<std::string> kExportItems = {"Export as keyboard", "Export as rack"};
const std::vector<std::string> kRestoreItems = {"Current Prog", "All Programs"};

// --- construction ---

TEST_F(FileButtons, BindToTheFirstStateOfTheGivenBindingOrToNothing) {
  // Two parameters, 7 and 9, go in; the button must keep 7 alone.
  ParamBinding two(&plug, 7);
  two.AddBinding(9);
  ImportButton bound(&plug, 3, 4, two, &bitmap);
  EXPECT_EQ(bound.mBinding.NStates(), 1);
  EXPECT_EQ(bound.mBinding.GetParamIdx(0), 7);
  // The bitmap is 20 x 20 with two frames stacked, so one frame is 20 x 10: from (3, 4) the right
  // edge is 3 + 20 = 23 and the bottom 4 + 10 = 14.
  EXPECT_EQ(bound.mRECT, IRECT(3, 4, 23, 14));
  EXPECT_EQ(bound.GetEngine(), nullptr);

  ExportButton unbound(&plug, 0, 0, ParamBinding(&plug), &bitmap);
  EXPECT_EQ(unbound.mBinding.NStates(), 1);
  // A binding without a parameter still has one state, whose index is -1, so code that reads state
  // 0 finds an entry.
  EXPECT_EQ(unbound.mBinding.GetParamIdx(0), -1);
  EXPECT_EQ(unbound.MenuTexts(), kExportItems);
  RestoreButton restore(&plug, 0, 0, ParamBinding(&plug), &bitmap);
  EXPECT_EQ(restore.MenuTexts(), kRestoreItems);
}

// --- import ---

TEST_F(FileButtons, ImportAsksForAPatchFileAndStepsItsValueAroundThePanel) {
  Make<ImportButton>(kImportParam);
  Pushes pushedWhileOpen;
  // Copies the pushes made so far at the moment the panel opens, which separates the step made by
  // the press from the one made by the release.
  editor->whileOpen = [&] { pushedWhileOpen = plug.fromGUI; };
  Click();  // nothing lined up: the panel is cancelled
  ASSERT_EQ(editor->openPanels.size(), 1u);
  EXPECT_EQ(editor->panelStartTexts, (std::vector<std::string>{""}));
  EXPECT_EQ(editor->openPanels[0].title, "Thrummel import");
  EXPECT_EQ(editor->openPanels[0].action, IGraphics::kFileOpen);
  EXPECT_EQ(editor->openPanels[0].directory, "");
  EXPECT_EQ(editor->openPanels[0].extensions, "mid");
  // The press stepped the two-frame switch to 1 before the panel; the release returned it to 0.
  EXPECT_EQ(pushedWhileOpen, (Pushes{{kImportParam, 1.0}}));
  EXPECT_EQ(plug.fromGUI, (Pushes{{kImportParam, 1.0}, {kImportParam, 0.0}}));
  // Both pushes fall within a single edit bracket, so the host sees one gesture and not two.
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"begin:53", "end:53"}));
  EXPECT_TRUE(engine.importStatus.empty());
}

TEST_F(FileButtons, ImportReachesTheEngineOnlyWithAChosenPathAndAnEngineLink) {
  const std::string patch = folder / "patch.mid";
  // The engine's own export supplies a valid file, so the "chosen" case can succeed and the
  // unlinked case fails to import for want of a link, not because of the file.
  engine.Presets().ExportPreset(patch.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  struct Case {
    const char* name;
    bool answered;
    std::string answer;
    bool linked;
    std::vector<std::string> imports;
  };
  // "cancelled" queues no answer at all, while "empty path" queues an empty one. Both must stop
  // before the engine.
  const Case cases[] = {
      {"cancelled", false, "", true, {}},
      {"empty path", true, "", true, {}},
      {"chosen", true, patch, true, {"Import ok"}},
      {"no engine link", true, patch, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LockPlug> p;
    ModalEditor* ed = nullptr;
    MakeFresh<ImportButton>(p, ed, kImportParam, c.linked);
    if (c.answered) ed->openAnswers.push_back(c.answer);
    // The engine outlives the cases, so a status left by the one before would be counted here.
    engine.importStatus.clear();
    ed->OnMouseDown(5, 5, &left);
    ed->OnMouseUp(5, 5);
    // The panel opens in all four cases, even without an engine link; the link matters once a path
    // has been chosen.
    EXPECT_EQ(ed->openPanels.size(), 1u);
    EXPECT_EQ(engine.importStatus, c.imports);
  }
}

TEST_F(FileButtons, ImportOfAnExportedFileLoadsItsProgram) {
  // Program 7 goes out as a rack file; program 0 is playing when it comes back in.
  engine.SetPreset(7);
  const std::string patch = folder / "seven.mid";
  engine.Presets().ExportPreset(patch.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  const Bytes seven = Stored(engine, 7);
  engine.SetPreset(0);
  // Makes sure the two programs differ. If they were equal, the comparison after the import would
  // pass even if nothing had been loaded.
  ASSERT_NE(EditBuffer(engine), seven);

  Make<ImportButton>(kImportParam);
  editor->openAnswers.push_back(patch);
  Click();
  EXPECT_EQ(engine.importStatus, (std::vector<std::string>{"Import ok"}));
  EXPECT_EQ(EditBuffer(engine), seven);
  EXPECT_STREQ(engine.Presets().GetCurrentNameRecord(), "Imported 0");
  // The import fills the edit buffer with the bytes of program 7 but leaves program 0 selected.
  EXPECT_EQ(engine.Presets().GetCurrentIndex(), 0);
}

TEST_F(FileButtons, ImportOfAMalformedFileChangesNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The first two share the start F0 00 2F 6B 01 and differ in what follows: 04 is neither layout
  // byte the export test expects (2 keyboard, 3 rack), while the second has a valid 03 and then a
  // dump type of 0x33. The MIDI file stops two bytes into the four-byte length of its header
  // chunk.
  const Case cases[] = {
      {"unknown layout", {0xF0, 0x00, 0x2F, 0x6B, 0x01, 0x04, 0x22, 0x01, 0x02, 0xF7}},
      {"unknown dump type", {0xF0, 0x00, 0x2F, 0x6B, 0x01, 0x03, 0x33, 0x01, 0x02, 0xF7}},
      {"truncated midi file", {'M', 'T', 'h', 'd', 0x00, 0x00}},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"empty", {}},
  };
  Make<ImportButton>(kImportParam);
  // Taken once, before the loop, so damage done by one file also shows up in the cases after it.
  const Bytes before = EditBuffer(engine);
  const std::string name = engine.Presets().GetCurrentNameRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / "bad.mid";
    WriteFile(path, c.bytes);
    engine.importStatus.clear();
    editor->openAnswers.push_back(path);
    Click();
    EXPECT_EQ(engine.importStatus, (std::vector<std::string>{"Invalid File"}));
    EXPECT_EQ(EditBuffer(engine), before);
    EXPECT_EQ(engine.Presets().GetCurrentNameRecord(), name);
  }
  // A path that names no file at all.
  engine.importStatus.clear();
  // The button passes the path on without looking for the file; it is the engine that reports the
  // failure, with the same status as for bad contents.
  editor->openAnswers.push_back(folder / "missing.mid");
  Click();
  EXPECT_EQ(engine.importStatus, (std::vector<std::string>{"Invalid File"}));
}

TEST_F(FileButtons, ImportHoldsTheInstanceMutexOnlyAroundTheEngineCall) {
  const std::string patch = folder / "patch.mid";
  engine.Presets().ExportPreset(patch.c_str(), DUMP_SINGLE, PRODUCT_KEYBOARD);
  Make<ImportButton>(kImportParam);
  std::vector<bool> heldInPanel, heldInEngine;
  // A panel stays open for as long as the user likes, and a mutex held that long would stall any
  // other thread that needs it. The two hooks sample the lock in the panel and in the engine
  // callback.
  editor->whileOpen = [&] { heldInPanel.push_back(plug.MutexHeld()); };
  engine.inside = [&] { heldInEngine.push_back(plug.MutexHeld()); };
  editor->openAnswers.push_back(patch);
  Click();
  EXPECT_EQ(heldInPanel, (std::vector<bool>{false}));
  EXPECT_EQ(heldInEngine, (std::vector<bool>{true}));
  EXPECT_FALSE(plug.MutexHeld());
}

// A named pipe without a writer, a folder or a device chosen in the import panel answers
// "Invalid File" at once: nothing waits for the pipe (which would otherwise keep the editor, and
// the instance mutex every audio block takes, until a writer came), nothing reads a device.
TEST_F(FileButtons, ImportOfAnythingButARegularFileAnswersInvalidFileAtOnce) {
  const std::string pipe = folder / "pipe.mid";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  Make<ImportButton>(kImportParam);
  const Bytes before = EditBuffer(engine);
  for (const std::string& path : {pipe, folder.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    engine.importStatus.clear();
    editor->openAnswers.push_back(path);
    std::atomic<bool> done{false};
    std::thread click([&] {
      Click();
      done = true;
    });
    const bool atOnce = EventuallyTrue([&] { return done.load(); });
    if (!done && path == pipe) close(open(pipe.c_str(), O_WRONLY));  // a writer lets a reader go on
    click.join();
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(engine.importStatus, (std::vector<std::string>{"Invalid File"}));
    EXPECT_EQ(EditBuffer(engine), before);
  }
}

// --- export ---

TEST_F(FileButtons, ExportWritesTheChosenLayoutToTheChosenPath) {
  struct Case {
    const char* name;
    int menuAnswer;
    const char* chosen;  // file name in the folder; null: the panel is cancelled
    size_t savePanels;
    size_t fileSize;  // 0: no file
    int layoutByte;
  };
  // A dismissed menu must end the export before the save panel, so the path queued in that case
  // goes unused. In the last case the menu is answered but the panel is not.
  const Case cases[] = {
      {"keyboard", 1, "k.mid", 1, 100, 2},
      {"rack", 2, "r.mid", 1, 104, 3},
      {"menu dismissed", 0, "x.mid", 0, 0, 0},
      {"save cancelled", 1, nullptr, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LockPlug> p;
    ModalEditor* ed = nullptr;
    ExportButton* b = MakeFresh<ExportButton>(p, ed, kExportParam);
    ed->menu.answers.push_back(c.menuAnswer);
    // A null name becomes an empty path, which the save panel reports as no choice.
    const std::string path = c.chosen ? folder / c.chosen : std::string();
    ed->saveAnswers.push_back(path);
    engine.exports.clear();
    ed->OnMouseDown(5, 5, &left);
    ed->OnMouseUp(5, 5);

    // These checks are ASSERTs because the lines below index into the lists and would read out of
    // bounds if the menu had not been shown.
    ASSERT_EQ(ed->menu.shown.size(), 1u);
    ASSERT_EQ(ed->menu.shown[0].size(), 2u);
    EXPECT_EQ(ed->menu.shown[0][0].text, "Export as keyboard");
    EXPECT_EQ(ed->menu.shown[0][1].text, "Export as rack");
    EXPECT_FALSE(ed->menu.shown[0][0].checked);
    EXPECT_FALSE(ed->menu.shown[0][1].checked);
    EXPECT_EQ(ed->menu.views, (std::vector<void*>{ed->GetWindow()}));
    ASSERT_EQ(ed->savePanels.size(), c.savePanels);
    if (c.savePanels) {
      EXPECT_EQ(ed->panelStartTexts, (std::vector<std::string>{"export.mid"}));
      EXPECT_EQ(ed->savePanels[0].title, "Thrummel export");
      EXPECT_EQ(ed->savePanels[0].action, IGraphics::kFileSave);
    }
    if (c.fileSize) {
      const Bytes file = ReadFile(path);
      // Stops the case before file[29] is read from a short or absent file. The offset adds up as
      // 14 bytes of header chunk and 8 of "MTrk" and length, then delta at 22, F0 at 23, its
      // length at 24, 00 2F 6B at 25 to 27, 01 at 28 and the layout at 29.
      ASSERT_EQ(file.size(), c.fileSize);
      // After the header chunk, "MTrk" and its length, delta 0, F0, the length, 00 2F 6B and 01.
      EXPECT_EQ(file[29], c.layoutByte);
      EXPECT_EQ(engine.exports, (std::vector<bool>{true}));
    } else {
      EXPECT_TRUE(engine.exports.empty());
      if (c.chosen) {
        EXPECT_FALSE(std::filesystem::exists(folder / c.chosen));
      }
    }
    // Neither the press nor the release pushes a value; the host sees one edit bracket.
    EXPECT_TRUE(p->fromGUI.empty());
    EXPECT_EQ(p->calls, (std::vector<std::string>{"begin:54", "end:54"}));
    // The button's own value stays at 0 whatever was picked, unlike the import button, which steps
    // to 1 and back.
    EXPECT_EQ(b->mBinding.GetValue(0), 0.0);
    EXPECT_TRUE(ed->openPanels.empty());
  }
}

// "export.mid" is the very name the panel starts with, so getting it back may mean that nobody
// chose anything. Writing to a relative path would put the file in whatever the working directory
// happens to be.
TEST_F(FileButtons, ExportWritesNothingUnlessThePanelAnsweredAFullPath) {
  // The proposed name left standing, or any other relative answer, is no choice of the user's.
  const char* answers[] = {"export.mid", "sub/export.mid"};
  ExportButton* b = Make<ExportButton>(kExportParam);
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    editor->menu.answers.push_back(2);
    editor->saveAnswers.push_back(answer);
    Click();
    EXPECT_TRUE(engine.exports.empty());
  }
  // Without an engine link the dialogs run and nothing is written.
  b->SetEngine(nullptr);
  editor->menu.answers.push_back(1);
  editor->saveAnswers.push_back(folder / "unlinked.mid");
  Click();
  // Two panels from the loop and one from the unlinked click: without an engine the button still
  // goes through its dialogs.
  EXPECT_EQ(editor->savePanels.size(), 3u);
  EXPECT_TRUE(engine.exports.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "unlinked.mid"));
}

TEST_F(FileButtons, ExportLeavesAnExistingFileAloneWhenTheReplacementIsDeclined) {
  // The save panel confirms before replacing a file; declining answers no path.
  const std::string path = folder / "keep.mid";
  // Four bytes, far from the 100 of a keyboard export, so the size alone tells which contents the
  // file has.
  const Bytes original = {'k', 'e', 'e', 'p'};
  WriteFile(path, original);
  Make<ExportButton>(kExportParam);
  editor->menu.answers.push_back(1);
  editor->saveAnswers.push_back("");
  Click();
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_TRUE(engine.exports.empty());
  // Confirmed: replaced by the export.
  editor->menu.answers.push_back(1);
  editor->saveAnswers.push_back(path);
  Click();
  // Exactly 100 also shows that the file was replaced: appending to the old contents would give
  // 104.
  EXPECT_EQ(ReadFile(path).size(), 100u);
}

TEST_F(FileButtons, ExportHoldsTheInstanceMutexOnlyAroundTheEngineCall) {
  Make<ExportButton>(kExportParam);
  std::vector<bool> heldInDialogs, heldInEngine;
  // The same hook fires for the menu and for the save panel, so one export leaves two entries.
  editor->whileOpen = [&] { heldInDialogs.push_back(plug.MutexHeld()); };
  engine.inside = [&] { heldInEngine.push_back(plug.MutexHeld()); };
  editor->menu.answers.push_back(2);
  editor->saveAnswers.push_back(folder / "locked.mid");
  Click();
  EXPECT_EQ(heldInDialogs, (std::vector<bool>{false, false}));  // the menu, then the save panel
  EXPECT_EQ(heldInEngine, (std::vector<bool>{true}));
  EXPECT_FALSE(plug.MutexHeld());
}

// The dump is made under the instance mutex and the file written after it is released: while the
// engine reports the export there is no file yet. The bytes are those of the engine's own export.
TEST_F(FileButtons, ExportWritesTheFileOnlyAfterReleasingTheMutex) {
  Make<ExportButton>(kExportParam);
  const std::string path = folder / "after.mid";
  std::vector<bool> existedInEngine;
  engine.inside = [&] { existedInEngine.push_back(std::filesystem::exists(path)); };
  editor->menu.answers.push_back(2);
  editor->saveAnswers.push_back(path);
  Click();
  EXPECT_EQ(existedInEngine, (std::vector<bool>{false}));
  engine.inside = nullptr;
  const std::string direct = folder / "direct.mid";
  engine.Presets().ExportPreset(direct.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  EXPECT_EQ(ReadFile(path).size(), 104u);
  EXPECT_EQ(ReadFile(path), ReadFile(direct));

  // A named pipe as the target: nothing waits for a reader, nothing is written.
  const std::string pipe = folder / "pipe.mid";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  editor->menu.answers.push_back(2);
  editor->saveAnswers.push_back(pipe);
  std::atomic<bool> done{false};
  std::thread click([&] {
    Click();
    done = true;
  });
  const bool atOnce = EventuallyTrue([&] { return done.load(); });
  int reader = -1;
  if (!done) reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // a reader lets a writer go on
  click.join();
  if (reader >= 0) close(reader);
  EXPECT_TRUE(atOnce);
}

TEST_F(FileButtons, MenusShowOnlyTheirOwnItemsEveryTime) {
  Make<ExportButton>(kExportParam);
  // Another control left an item in the shared menu without showing it.
  WDL_String stray("stray");
  editor->GetPopupMenu()->AddMenuItem(stray, true);
  Click();  // dismissed
  // The second click checks that the button's own items do not pile up: without clearing, the
  // second menu would list four texts instead of two.
  Click();
  ASSERT_EQ(editor->menu.shown.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Shown(i), kExportItems);
  }
  EXPECT_TRUE(editor->savePanels.empty());
}

TEST_F(FileButtons, WithoutAWindowTheMenuButtonsDoNothing) {
  editor->menuAvailable = false;
  Make<ExportButton>(kExportParam);
  Click();
  EXPECT_TRUE(editor->menu.shown.empty());
  EXPECT_TRUE(editor->savePanels.empty());
  EXPECT_TRUE(plug.fromGUI.empty());
}

// --- restore ---

TEST_F(FileButtons, RestorePushesTheConfirmedChoice) {
  struct Case {
    const char* name;
    int menuAnswer;
    int boxAnswer;
    size_t boxes;
    Pushes pushes;
  };
  // In the confirmed cases the pushed value is the menu answer divided by the two items: 1 gives
  // 0.5 and 2 gives 1.0. An answer of 3 matches no item and must not even raise the warning. Of
  // the box answers, 1 confirms; 7 and 0 push nothing.
  const Case cases[] = {
      {"current program, OK", 1, 1, 1, {{kRestoreParam, 0.5}}},
      {"all programs, OK", 2, 1, 1, {{kRestoreParam, 1.0}}},
      {"current program, Cancel", 1, 7, 1, {}},
      {"all programs, box closed", 2, 0, 1, {}},
      {"menu dismissed", 0, 1, 0, {}},
      {"answer past the items", 3, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LockPlug> p;
    ModalEditor* ed = nullptr;
    RestoreButton* b = MakeFresh<RestoreButton>(p, ed, kRestoreParam);
    ed->menu.answers.push_back(c.menuAnswer);
    ed->messageBoxAnswers.push_back(c.boxAnswer);
    ed->OnMouseDown(5, 5, &left);
    ed->OnMouseUp(5, 5);
    ASSERT_EQ(ed->menu.shown.size(), 1u);
    ASSERT_EQ(ed->menu.shown[0].size(), 2u);
    EXPECT_EQ(ed->menu.shown[0][0].text, "Current Prog");
    EXPECT_EQ(ed->menu.shown[0][1].text, "All Programs");
    ASSERT_EQ(ed->messageBoxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(ed->messageBoxes[0].caption, "Warning!");
      EXPECT_EQ(ed->messageBoxes[0].text,
                "This will overwrite ALL presets with factory data.\nAre you sure?");
      EXPECT_EQ(ed->boxIcons, (std::vector<std::string>{""}));
      EXPECT_EQ(ed->messageBoxes[0].type, 1u);
    }
    EXPECT_EQ(p->fromGUI, c.pushes);
    // The edit bracket is opened and closed even when the choice is abandoned, so the host is not
    // left with an unfinished gesture.
    EXPECT_EQ(p->calls, (std::vector<std::string>{"begin:52", "end:52"}));
    // The binding reads 0 even after 0.5 or 1.0 was pushed, so the next choice starts from the
    // same state.
    EXPECT_EQ(b->mBinding.GetValue(0), 0.0);
    EXPECT_TRUE(ed->openPanels.empty());
    EXPECT_TRUE(ed->savePanels.empty());
  }
}

TEST_F(FileButtons, RestoringTheSameChoiceTwicePushesTwice) {
  Make<RestoreButton>(kRestoreParam);
  for (int i = 0; i < 2; ++i) {
    editor->menu.answers.push_back(1);
    editor->messageBoxAnswers.push_back(1);
    Click();
  }
  // A button that kept 0.5 as its value could take the second identical choice for no change and
  // drop it. Both restores must reach the plug-in.
  EXPECT_EQ(plug.fromGUI, (Pushes{{kRestoreParam, 0.5}, {kRestoreParam, 0.5}}));
  EXPECT_EQ(editor->messageBoxes.size(), 2u);
  EXPECT_EQ(Shown(1), kRestoreItems);
}

TEST_F(FileButtons, RestoreIgnoresTheWheel) {
  RestoreButton* b = Make<RestoreButton>(kRestoreParam);
  IMouseMod none;
  // Both directions and larger steps are tried, since a wheel step that moved the value would push
  // a restore without the menu or the warning.
  for (int d : {1, -1, 3, -3}) {
    SCOPED_TRACE(d);
    editor->OnMouseWheel(5, 5, &none, d);
    EXPECT_TRUE(plug.fromGUI.empty());
    EXPECT_EQ(b->mBinding.GetValue(0), 0.0);
  }
  EXPECT_TRUE(editor->menu.shown.empty());
  EXPECT_TRUE(editor->messageBoxes.empty());
}

TEST_F(FileButtons, RestorePushesWithoutHoldingTheMutexAcrossItsDialogs) {
  Make<RestoreButton>(kRestoreParam);
  std::vector<bool> held;
  editor->whileOpen = [&] { held.push_back(plug.MutexHeld()); };
  editor->menu.answers.push_back(2);
  editor->messageBoxAnswers.push_back(1);
  Click();
  // Two entries prove that both dialogs ran the hook; an empty list would mean the lock had not
  // been sampled at all.
  EXPECT_EQ(held, (std::vector<bool>{false, false}));  // the menu, then the warning
  EXPECT_EQ(plug.fromGUI, (Pushes{{kRestoreParam, 1.0}}));
}

}  // namespace
