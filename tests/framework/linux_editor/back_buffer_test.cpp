// The Linux editor's back buffer lives only while its window is open: none when the plug-in
// attaches the editor, made when the window opens, freed when it closes, made again on reopening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IGraphicsLinux.h"
#include "wdl/lice/lice.h"

namespace {

TEST(LinuxEditorBackBuffer, ExistsOnlyWhileTheWindowIsOpen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  auto plug = std::make_unique<RecordingPlug>(2);
  auto* editor = new IGraphicsLinux(plug.get(), 320, 200, 0);
  plug->AttachGraphics(editor);  // the plug-in owns the editor
  EXPECT_EQ(editor->GetBackBuffer(), nullptr);
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    ASSERT_NE(editor->OpenWindow(nullptr), nullptr);
    const LICE_SysBitmap* back = editor->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getWidth(), 320);
    EXPECT_EQ(back->getHeight(), 200);
    editor->CloseWindow();
    EXPECT_EQ(editor->GetBackBuffer(), nullptr);
  }
}

// Without a window, drawing still has somewhere to go; the window's opening and closing then
// start and end with the editor's own buffer as before.
TEST(LinuxEditorBackBuffer, DrawingWithoutAWindowMakesOneThatTheNextClosingFrees) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  auto plug = std::make_unique<RecordingPlug>(2);
  auto* editor = new IGraphicsLinux(plug.get(), 40, 30, 0);
  plug->AttachGraphics(editor);
  const IColor red(255, 255, 0, 0);
  IRECT all(0, 0, 40, 30);
  editor->FillIRect(&red, &all, nullptr);
  ASSERT_NE(editor->GetBackBuffer(), nullptr);
  EXPECT_EQ(editor->GetPoint(5, 5), red);
  ASSERT_NE(editor->OpenWindow(nullptr), nullptr);
  editor->CloseWindow();
  EXPECT_EQ(editor->GetBackBuffer(), nullptr);
}

}  // namespace
