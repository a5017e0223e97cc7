// The Linux editor's rules that need no window: modifiers, wheel, double clicks, keys, the
// choice prompt's items, the text field's place, the commit rule, fonts and text bytes; and what
// an editor that was never opened answers.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Dialogs.h"
#include "tests/support/FakeDialogProgram.h"
#include "tests/support/TempFolder.h"

#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IGraphicsLinux.h"

using namespace linux_editor;

// fontconfig keeps a few matched patterns for the life of the process, out of LeakSanitizer's
// sight; the kit must not tear fontconfig down (the host process shares it), so the test says so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // Each line of this text is one rule: "leak:" and a pattern matched against the function, source
  // file and module names in a leak's allocation stack.
  return "leak:libfontconfig.so\n";
}

namespace {
// Appends the set flags in one fixed order, so a single string comparison checks all five and a
// flag that should be off shows up as an extra letter.
std::string ModText(const IMouseMod& m) {
  std::string s;
  if (m.L) s += "L";
  if (m.R) s += "R";
  if (m.S) s += "S";
  if (m.C) s += "C";
  if (m.A) s += "A";
  return s;
}
}  // namespace

// The expected text also pins what stays off: Super adds R beside L, while a right press gives R
// alone even with Shift, Control and Mod1 held.
TEST(LinuxEditorRules, ModifiersOfAnX11State) {
  struct Case {
    unsigned state;
    bool rightPress;
    const char* expected;
  } cases[] = {
      {0, false, "L"},
      {kWindowShift, false, "LS"},
      {kWindowControl, false, "LC"},
      {kWindowMod1, false, "LA"},
      {kWindowMod4, false, "LR"},
      {kWindowShift | kWindowMod4, false, "LRS"},  // Shift+Super drag
      {kWindowLock | kWindowButton1, false, "L"},  // Caps Lock and buttons play no part
      {kWindowShift | kWindowControl | kWindowMod1 | kWindowMod4, false, "LRSCA"},
      {0, true, "R"},
      {kWindowShift | kWindowControl | kWindowMod1, true, "R"},  // a right press ignores the keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(ModText(ModFromState(c.state, c.rightPress)), c.expected);
  }
}

TEST(LinuxEditorRules, WheelButtonsGiveTenPerNotch) {
  // X reports each wheel notch as a button press: 4 and 5 are vertical, 6 and 7 horizontal. Only
  // the vertical pair may give a delta; the other rows pin 0 for horizontal notches and ordinary
  // buttons.
  const std::pair<unsigned, int> cases[] = {{4, 10}, {5, -10}, {6, 0}, {7, 0},
                                            {1, 0},  {2, 0},   {3, 0}, {8, 0}};
  for (auto [button, delta] : cases) {
    SCOPED_TRACE(button);
    EXPECT_EQ(WheelDelta(button), delta);
  }
}

TEST(LinuxEditorRules, DoubleClicksNeedTimeAndPlace) {
  struct Press {
    uint64_t t;
    int x, y;
    bool dbl;
  };
  // The rows bracket both limits: 1400 - 1000 = 400 still pairs and 401 does not; a move of (2, 3)
  // is near enough and 5 sideways is too far. A double click uses up its pair, so the press at
  // 1200 is single although only 100 after the last, and 1300 pairs with it.
  struct Case {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"second press soon and near", {{1000, 10, 10, false}, {1300, 12, 13, true}}},
      {"exactly at the interval", {{1000, 10, 10, false}, {1400, 10, 10, true}}},
      {"too late", {{1000, 10, 10, false}, {1401, 10, 10, false}}},
      {"too far", {{1000, 10, 10, false}, {1100, 15, 10, false}}},
      {"a third press starts again",
       {{1000, 10, 10, false}, {1100, 10, 10, true}, {1200, 10, 10, false}, {1300, 10, 10, true}}},
      {"late press counts as a first one", {{1000, 1, 1, false}, {2000, 1, 1, false}, {2100, 1, 1, true}}},
      {"clock going back", {{1000, 1, 1, false}, {900, 1, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter carries state from press to press, so each row needs a fresh one and its presses
    // must be played in order.
    ClickCounter counter;
    for (const Press& p : c.presses) EXPECT_EQ(counter.Press(p.t, p.x, p.y), p.dbl) << p.t;
  }
}

TEST(LinuxEditorRules, KeysAreTheFirstCharacterOfTheText) {
  struct Case {
    // A std::string, not a char pointer, so that the row holding one NUL byte differs from the
    // empty row; both must answer false.
    std::string text;
    bool has;
    char key;
  } cases[] = {
      {"a", true, 'a'},
      {"A", true, 'A'},
      {"12", true, '1'},
      {"\r", true, '\r'},
      {"\x1b", true, '\x1b'},
      {"", false, 0},  // Shift, function keys: no character, not passed as key 0
      {std::string(1, '\0'), false, 0},
      {"\xc3\xa9", true, static_cast<char>(0xe9)},      // é cut to 8 bits
      {"\xe2\x82\xac", true, static_cast<char>(0xac)},  // € (U+20AC) cut to 8 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char key = 0;
    EXPECT_EQ(KeyFromText(c.text, &key), c.has);
    // The key is compared only after a true answer; what it holds after false is not pinned here.
    if (c.has) {
      EXPECT_EQ(key, c.key);
    }
  }
}

// Item i carries the text set for the value i, whatever order the texts were added in. In the
// second row 0.5 matches no whole value, so item 0 is empty and item 1 is "one". Each list is as
// long as the number of texts set, not the 3 given to InitEnum.
TEST(LinuxEditorRules, PromptItemsFollowTheDisplayTextsAtWholeValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, const char*>> texts;
    std::vector<std::string> items;
  } cases[] = {
      {"values 0, 1, 2", {{0, "Saw"}, {1, "Square"}, {2, "Noise"}}, {"Saw", "Square", "Noise"}},
      {"values 0.5 and 1: the first item is empty", {{0.5, "half"}, {1, "one"}}, {"", "one"}},
      {"out of order", {{1, "b"}, {0, "a"}}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parameter for each row, so that display texts from the row before cannot add items.
    IParam p;
    p.InitEnum("e", 0, 3);
    for (auto [v, t] : c.texts) p.SetDisplayText(v, t);
    EXPECT_EQ(PromptItems(p), c.items);
  }
}

// First row: the control is 60 wide with its centre at (130, 60), so the width is 60 + 30 = 90, x
// = 130 - 45 = 85 and y = 60 - 10 = 50. The second row shows that the place is not clamped: 5 - 20
// = -15 stays negative.
TEST(LinuxEditorRules, TextFieldIsThirtyWiderTwentyHighCentred) {
  struct Case {
    IRECT control;
    int x, y, w, h;
  } cases[] = {
      {IRECT(100, 50, 160, 70), 85, 50, 90, 20},
      {IRECT(0, 0, 10, 10), -15, -5, 40, 20},
      {IRECT(11, 20, 40, 33), -4, 16, 59, 20},  // centre (25.5, 26.5) truncates; 59 / 2 = 29
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control.L);
    int x, y, w, h;
    TextFieldRect(c.control, &x, &y, &w, &h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST(LinuxEditorRules, CommitCodesPerKeyAndHost) {
  struct Case {
    int code;
    int host;
    bool commits;
  } cases[] = {
      {16, 0, true},  {16, 1, true},  {16, -1, true},  // Return / KP_Enter
      {17, 0, false}, {17, 1, false},                  // Tab
      {23, 0, false}, {23, 1, false},                  // Escape
      {0, 1, true},                                    // focus loss in host 1
      {0, 0, false},  {0, 3, false},  {0, -1, false},  // focus loss elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " host " + std::to_string(c.host));
    // The host matters only for code 0, which commits in host 1 and not in 0, 3 or -1. The key
    // codes are tried with host 1 too, to show that it does not turn Tab or Escape into a commit.
    EXPECT_EQ(EntryCommits(c.code, c.host), c.commits);
  }
}

TEST(LinuxEditorRules, FontSizeIsThreeQuartersTruncated) {
  // 14 * 3 / 4 = 10.5 becomes 10 and 15 * 3 / 4 = 11.25 becomes 11. Size 1 gives 0, so a caller
  // can receive a pixel size of 0 from a size that is not 0.
  const std::pair<int, int> cases[] = {{14, 10}, {15, 11}, {12, 9}, {16, 12}, {1, 0}, {0, 0}, {40, 30}};
  for (auto [size, px] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(FontPixelSize(size), px);
  }
}

TEST(LinuxEditorRules, TextBytesAboveAsciiAreDrawnNotDropped) {
  // The degree sign's literal is split before the C because a hex escape takes in every hex digit
  // that follows, and C is one. As Latin-1, byte E9 is U+00E9, which UTF-8 writes as C3 A9.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // valid UTF-8 stays
      {"caf\xe9", "caf\xc3\xa9"},      // Latin-1 é
      {"\xb0"
       "C",
       "\xc2\xb0"
       "C"},                 // Latin-1 degree sign
      {"\xc3", "\xc3\x83"},  // a cut UTF-8 sequence: Latin-1
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DrawableText(c.in.c_str()), c.out);
  }
  EXPECT_EQ(DrawableText(nullptr), "");
}

// --- an editor that is never opened --------------------------------------------------------------

TEST(LinuxEditorHeadless, NeverOpenedNeedsNoDisplay) {
  const char* display = std::getenv("DISPLAY");
  // Copied into a string because the pointer from getenv may no longer be valid once the
  // environment changes.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  {
    RecordingPlug plug(3);
    // On the heap because AttachGraphics hands the editor to the plug-in, which owns it from then
    // on. The tests below that keep an editor on the stack never attach it.
    auto* editor = new IGraphicsLinux(&plug, 300, 200, 0);
    plug.AttachGraphics(editor);
    EXPECT_EQ(editor->FPS(), 24);
    EXPECT_FALSE(editor->WindowIsOpen());
    EXPECT_EQ(editor->GetWindow(), nullptr);
    EXPECT_EQ(editor->CreatePopupMenu(), nullptr);
    EXPECT_EQ(editor->GetPopupMenu(), nullptr);
    IRECT r(0, 0, 10, 10);
    EXPECT_FALSE(editor->DrawScreen(&r));
    // No display: the window cannot open, the box answers 0, panels false.
    EXPECT_EQ(editor->OpenWindow(nullptr), nullptr);
    EXPECT_FALSE(editor->WindowIsOpen());
    EXPECT_EQ(editor->ShowMessageBox("Caption", "Text", "", 1), 0);
    WDL_String path("keep");
    // A failed open panel leaves the caller's path alone, while a failed save below empties it.
    // The empty string is how a caller of SaveFileAs learns that no file was chosen.
    EXPECT_FALSE(editor->PromptForFile(&path, "Open", IGraphics::kFileOpen, nullptr, nullptr));
    EXPECT_STREQ(path.Get(), "keep");
    editor->SaveFileAs(&path, "Save", IGraphics::kFileSave, nullptr, nullptr);
    EXPECT_STREQ(path.Get(), "");
    EXPECT_FALSE(editor->OpenURL("http://localhost/", nullptr, nullptr, nullptr));
    EXPECT_FALSE(editor->PromptForColor(nullptr, nullptr));
    // Drawing into the back buffer works without a window.
    editor->Draw(&r);
  }
  // Restored only after the block has destroyed the plug-in, so the teardown also ran without a
  // display, and later tests in this process find the variable again.
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(LinuxEditorHeadless, SaveFileAsOnlyForTheSaveAction) {
  RecordingPlug plug(1);
  IGraphicsLinux editor(&plug, 10, 10, 0);
  WDL_String result("name.syx");
  // With an action other than saving, the name stays as it was; it is not emptied as it is when a
  // save fails.
  editor.SaveFileAs(&result, "t", IGraphics::kFileOpen, nullptr, nullptr);
  EXPECT_STREQ(result.Get(), "name.syx");
}

TEST(LinuxEditorHeadless, TheOpenPanelFiltersByItsFileTypeBesideAllFiles) {
  RecordingPlug plug(1);
  IGraphicsLinux editor(&plug, 10, 10, 0);
  // The program's output ends with a newline, as a real helper's does; the path compared below
  // must come back without it.
  FakeDialogProgram zenity(false, "/tmp/chosen.mid\n");
  const dialogs::Programs programs{zenity.Script(), "", ""};
  dialogs::SetProgramsForTesting(&programs);
  WDL_String path;
  char directory[] = "", extensions[] = "mid";
  ASSERT_TRUE(editor.PromptForFile(&path, "Thrummel import", IGraphics::kFileOpen, directory, extensions));
  EXPECT_STREQ(path.Get(), "/tmp/chosen.mid");
  // Each filter argument is a label, a bar and a pattern. The extension "mid" becomes the pattern
  // *.mid and serves as its own label.
  EXPECT_EQ(zenity.Recorded(),
            (std::vector<std::string>{"--file-selection", "--title=Thrummel import",
                                      "--file-filter=*.mid | *.mid", "--file-filter=All files | *"}));
  // Without file types the panel shows every file, as before.
  ASSERT_TRUE(editor.PromptForFile(&path, "Open", IGraphics::kFileOpen, nullptr, nullptr));
  // The exact match also shows that the record holds the latest run alone, not the arguments of
  // both.
  EXPECT_EQ(zenity.Recorded(), (std::vector<std::string>{"--file-selection", "--title=Open"}));
  // The replacement holds beyond this test's own objects, so it is withdrawn before the script
  // goes away.
  dialogs::SetProgramsForTesting(nullptr);
}

TEST(LinuxEditorHeadless, OpenUrlWithoutAnAddressAnswersFalse) {
  RecordingPlug plug(1);
  IGraphicsLinux editor(&plug, 10, 10, 0);
  EXPECT_FALSE(editor.OpenURL(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(editor.OpenURL("", nullptr, nullptr, nullptr));
}

TEST(LinuxEditorHeadless, PathsComeFromTheLoadedFile) {
  RecordingPlug plug(1);
  IGraphicsLinux editor(&plug, 10, 10, 0);
  WDL_String host, folder;
  editor.HostPath(&host);
  editor.PluginPath(&folder);
  // Linked into this test program: its own file and folder.
  const std::string h = host.Get(), f = folder.Get();
  // Needed before the comparisons: for an empty path rfind gives npos, npos + 1 wraps to 0, and
  // the folder check would pass on two empty strings.
  ASSERT_FALSE(h.empty());
  EXPECT_EQ(h.substr(h.rfind('/') + 1), "framework_linux_editor_test");
  // The folder keeps its trailing slash, so a file name can be appended directly.
  EXPECT_EQ(f, h.substr(0, h.rfind('/') + 1));
}

namespace {
// A plug-in whose resources lie in <folder>/Test.component/Contents/Resources.
struct PlugWithResources : RecordingPlug {
  explicit PlugWithResources(const std::string& folder) : RecordingPlug(1) {
    // Without this object the loaders answer null, as the first block of the next test expects.
    mResources = new IPlugResources(folder.c_str(), "Test.component", nullptr);
  }
};
}  // namespace

TEST(LinuxEditorHeadless, BitmapsLoadFromTheResourcesFolder) {
  // No resources object: null (never a path from the file-system root).
  {
    RecordingPlug plug(1);
    IGraphicsLinux editor(&plug, 10, 10, 0);
    EXPECT_EQ(editor.OSLoadBitmap(1, "knob.png"), nullptr);
    EXPECT_EQ(editor.OSLoadIcon(1, 16, nullptr), nullptr);
    EXPECT_EQ(editor.OSExtractIconFromApplication(1, 16, nullptr), nullptr);
  }
  TempFolder folder;
  const std::string resources = folder / "Test.component/Contents/Resources";
  std::filesystem::create_directories(resources);
  const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
  // Zeroed first because libpng's simplified API requires the fields not set below, its opaque
  // pointer among them, to start out null or 0.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  // The 8 is the row stride: 2 pixels of 4 bytes each.
  ASSERT_TRUE(png_image_write_to_file(&image, (resources + "/knob.png").c_str(), 0, pixels, 8, nullptr));
  std::ofstream(resources + "/broken.png") << "not a png";
  PlugWithResources plug(folder.Path());
  IGraphicsLinux editor(&plug, 10, 10, 0);
  // The caller owns the returned bitmap, hence the unique_ptr here and for the icon.
  std::unique_ptr<LICE_IBitmap> knob(editor.OSLoadBitmap(7, "knob.png"));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->getWidth(), 2);
  EXPECT_EQ(knob->getHeight(), 1);
  // LICE pixels read as 0xAARRGGBB, so the file's bytes 255, 0, 0, 255 in RGBA order must come
  // back as FF FF 00 00.
  EXPECT_EQ(LICE_GetPixel(knob.get(), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(editor.OSLoadBitmap(7, "missing.png"), nullptr);
  EXPECT_EQ(editor.OSLoadBitmap(7, "broken.png"), nullptr);
  // The icon is given by its full path, not by a resource name, and is scaled: the 2 pixel wide
  // image comes back 4 wide.
  std::unique_ptr<LICE_IBitmap> icon(editor.OSLoadIcon(1, 4, (resources + "/knob.png").c_str()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getWidth(), 4);
}

TEST(LinuxEditorHeadless, TextDrawsIntoTheBackBufferWithTheStyleColour) {
  RecordingPlug plug(1);
  auto* editor = new IGraphicsLinux(&plug, 120, 40, 0);
  plug.AttachGraphics(editor);
  IColor white(255, 255, 255, 255);
  IRECT all(0, 0, 120, 40);
  // A white ground makes every pixel known beforehand, so whatever is not pure red or white below
  // comes from blended glyph edges.
  editor->FillIRect(&white, &all, nullptr);
  IText style(28, IColor(255, 255, 0, 0), "Arial", IText::kStyleNormal, IText::kAlignNear);
  char text[] = "H\xe9";  // a Latin-1 byte must not make the text vanish
  EXPECT_TRUE(editor->DrawIText(&style, text, &all));
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const IColor c = editor->GetPoint(x, y);
      if (c.R == 255 && c.G == 0 && c.B == 0) ++red;
      EXPECT_TRUE((c.R == 255 && c.G == 0 && c.B == 0) || (c.R == 255 && c.G == 255 && c.B == 255))
          << "no anti-aliasing: only text and background colours, at " << x << "," << y;
    }
  // The colour check in the loop would pass on a blank buffer; this count proves that glyphs were
  // drawn.
  EXPECT_GT(red, 20);
  // The Latin-1 byte must add width, so measuring treats it as drawing does.
  EXPECT_GT(editor->GetITextStringWidth(&style, "H\xe9"), editor->GetITextStringWidth(&style, "H"));
  IText small(14);
  IText large(15);
  // Sizes 14 and 15 become 10 and 11 pixels; "at most" leaves room for a font whose widths agree
  // at both.
  EXPECT_LE(editor->GetITextStringWidth(&small, "WWWW"), editor->GetITextStringWidth(&large, "WWWW"));
}
