// The test host's editor options on the framework's test plug-in with its small editor:
// --screenshot writes what the X server shows, --gui runs until its window goes, and the
// failures without an editor or a display.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/vsthost/ToolRunner.h"
#include "wdl/lice/lice.h"
#include "wdl/lice/lice_png.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/Xlib.h>

namespace {
using testing_tools::RunResult;
using testing_tools::RunTool;
using testing_tools::TempDir;

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// 0xRRGGBB of a loaded (opaque) image's pixel.
uint32_t Rgb(const LICE_IBitmap& b, int x, int y) { return LICE_GetPixel(&b, x, y) & 0xFFFFFFu; }

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), p)) out += buffer;
    pclose(p);
  }
  return out;
}

// How many child windows the X window with this id has (-1 when it cannot be asked).
int ChildCount(const std::string& id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return -1;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  const Window w = static_cast<Window>(std::stoul(id));
  const int count = XQueryTree(d, w, &root, &parent, &children, &n) ? static_cast<int>(n) : -1;
  if (children) XFree(children);
  XCloseDisplay(d);
  return count;
}
}  // namespace

TEST(VstHostEditor, HelpNamesTheEditorOptions) {
  TempDir dir;
  RunResult r = RunTool(VSTHOST_EXE, {"--help"}, dir);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--screenshot FILE"), std::string::npos);
  EXPECT_NE(r.out.find("--gui"), std::string::npos);
}

TEST(VstHostEditor, ScreenshotShowsTheEditorAsTheServerDrawsIt) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  TempDir dir;
  RunResult r =
      RunTool(VSTHOST_EXE, {TEST_EDITOR_PLUGIN, "--param", "0=0.25", "--screenshot", dir / "shot.png"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::unique_ptr<LICE_IBitmap> shot(LICE_LoadPNG((dir / "shot.png").c_str()));
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->getWidth(), 300);
  ASSERT_EQ(shot->getHeight(), 200);
  struct Point {
    const char* what;
    int x, y;
    uint32_t rgb;
  } points[] = {
      {"panel", 5, 5, 0x203060},
      {"panel, bottom right", 299, 199, 0x203060},
      {"gain bar at 0.25", 30, 75, 0xF09020},
      {"gain bar's last orange column", 84, 75, 0xF09020},
      {"gain bar's track", 85, 75, 0x505050},
      {"track's end", 279, 89, 0x505050},
      {"mode box", 22, 122, 0xFFFFFF},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(Rgb(*shot, p.x, p.y), p.rgb);
  }
  // The title is drawn in white without anti-aliasing: only panel and white pixels in its line.
  int white = 0;
  for (int y = 15; y < 45; ++y)
    for (int x = 20; x < 120; ++x) {
      const uint32_t c = Rgb(*shot, x, y);
      EXPECT_TRUE(c == 0xFFFFFF || c == 0x203060) << x << "," << y;
      white += c == 0xFFFFFF;
    }
  EXPECT_GT(white, 50);
}

TEST(VstHostEditor, GuiRunsUntilItsWindowGoes) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  TempDir dir;
  std::string exe = VSTHOST_EXE, plugin = TEST_EDITOR_PLUGIN, flag = "--gui";
  char* argv[] = {exe.data(), plugin.data(), flag.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, ::environ), 0);
  // The window appears under the plug-in's name; destroying it (as a window manager's close may)
  // ends the host, which closes the editor first.
  std::string id;
  for (int i = 0; i < 500 && id.empty(); ++i) {
    id = Output("xdotool search --name '^Test Plug$' 2>/dev/null");
    if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(id.empty());
  id = id.substr(0, id.find('\n'));
  // The host maps its window before it opens the editor in it: closing it before then would
  // (rightly) make the host fail. Wait for the editor's window inside it.
  for (int i = 0; i < 500 && ChildCount(id) < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(ChildCount(id), 1);
  EXPECT_EQ(std::system(("xdotool windowclose " + id).c_str()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(VstHostEditor, FailuresSayWhy) {
  TempDir dir;
  RunResult none = RunTool(VSTHOST_EXE, {TEST_PLUGIN, "--screenshot", dir / "x.png"}, dir);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "thrummel_vsthost: the plug-in has no editor\n");
  RunResult noFile = RunTool(VSTHOST_EXE, {TEST_EDITOR_PLUGIN, "--screenshot"}, dir);
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_EQ(noFile.err, "thrummel_vsthost: --screenshot wants a file\n");

  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  RunResult noDisplay = RunTool(VSTHOST_EXE, {TEST_EDITOR_PLUGIN, "--screenshot", dir / "x.png"}, dir);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(noDisplay.exitCode, 1);
  EXPECT_EQ(noDisplay.err, "thrummel_vsthost: cannot open the X display (is DISPLAY set?)\n");
}
