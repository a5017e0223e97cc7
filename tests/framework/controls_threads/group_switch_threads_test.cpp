// A group control switched by the host while the editor draws: the grouped controls' flags are
// stored from the host's thread without a data race, and the last value decides what is shown
// (this group runs under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IBitmapControls.h"
#include "wdl/IPlug/IGroupControls.h"

TEST(GroupSwitchThreads, TheHostSwitchesGroupsWhileTheEditorDraws) {
  RecordingPlug plug(4);
  auto* editor = new TestEditor(&plug, 60, 20);
  IRECT all(0, 0, 60, 20);
  auto* group = new IGroupControl(&plug, &all, ParamBinding(&plug, 0));
  editor->AttachControl(group);
  std::vector<std::vector<IControl*>> groups(3);
  for (int g = 0; g < 3; ++g) {
    IRECT r(g * 20, 0, g * 20 + 20, 20);
    IControl* c = new IInvisibleSwitchControl(&plug, &r, 1 + g);
    editor->AttachControl(c);
    groups[static_cast<size_t>(g)].push_back(c);
  }
  for (const auto& g : groups) group->AddGroup(g);
  plug.AttachGraphics(editor);

  std::atomic<bool> stop{false};
  std::thread ui([&] {
    while (!stop.load()) {
      IRECT r;
      if (editor->IsDirty(&r)) editor->Draw(&r);
      (void)editor->GetMouseControlIdx(30, 10);
    }
  });
  std::thread host([&] {
    for (int n = 0; n < 3000; ++n) editor->SetParameterFromPlug(0, (n % 3) / 2.0, true);
  });
  host.join();
  editor->SetParameterFromPlug(0, 1.0, true);
  stop.store(true);
  ui.join();

  EXPECT_TRUE(groups[0][0]->mHide);
  EXPECT_TRUE(groups[1][0]->mHide);
  EXPECT_FALSE(groups[2][0]->mHide);
}
