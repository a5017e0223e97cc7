// The character display under threads: the host's and the audio thread's texts arrive while the
// editor draws and the revert timer fires; one revert timer restarted from two threads at once.
#include <atomic>
#include <set>
#include <thread>

#include "tests/instrument/display/display_fixture.h"

TEST_F(DisplayFixture, TextsFromTwoThreadsWhileTheEditorDrawsAndReverts) {
  LCDText* line = MakeLine(IText::kAlignCenter);
  line->SetText("HOME", true);
  const std::set<std::string> allowed = {
      std::string("  HOME\0\0\0\0  ", 12),
      std::string("  HOST\0\0\0\0  ", 12),
      std::string(" AUDIO\0\0\0 ", 10),
  };
  std::atomic<int> running{2};
  auto writer = [&](const char* text, bool persistent) {
    for (int i = 0; i < 3000; ++i) line->SetText(i % 2 ? text : "HOME", persistent && i % 2 == 0);
    running.fetch_sub(1);
  };
  std::thread host(writer, "HOST", false);
  std::thread audio(writer, "AUDIO", false);
  std::thread drawing([&] {
    while (running.load() > 0) {
      line->Draw(editor);
      const std::string shown = line->GetShownText();
      EXPECT_EQ(allowed.count(shown), 1u) << shown;
      editor->drawn.clear();
    }
  });
  // The test thread dispatches the loop: the revert fires now and then under the writers.
  while (running.load() > 0) {
    clock->AdvanceNs(700'000'000);
    loop.RunOnce(0);
  }
  host.join();
  audio.join();
  drawing.join();
  clock->AdvanceNs(3'000'000'000);
  loop.RunOnce(0);
  EXPECT_EQ(line->GetShownText(), std::string("  HOME\0\0\0\0  ", 12));
  EXPECT_FALSE(line->IsBusy());
}
