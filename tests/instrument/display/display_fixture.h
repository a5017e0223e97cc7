// A character display of eight cells on a headless editor, its revert timer on a loop with a
// manual clock, and helpers that read back which font frame was drawn into which cell.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "instrument/LCDText.h"
#include "platform/UILoop.h"
#include "tests/support/editor_services.h"

// A plug-in that counts the host's program-change notices.
class ProgramNoticePlug : public RecordingPlug {
 public:
  int programChanges = 0;
  void InformHostOfProgramChange() override { ++programChanges; }
};

class DisplayFixture : public ::testing::Test {
 protected:
  // 96 frames of 9 x 12 pixels stacked down: the font of every display line.
  static constexpr int kFrameW = 9, kFrameH = 12, kFrames = 96;
  static constexpr int kLeft = 40, kTop = 20, kSpacing = 1, kCells = 8;

  void SetUp() override {
    editor = new ServicesEditor(&plug);
    plug.AttachGraphics(editor);
  }

  // A display attached to the editor (which owns it).
  LCDText* MakeLine(IText::EAlign align, ParamBinding binding, int cells = kCells) {
    IRECT r(kLeft, kTop, kLeft + cells * (kSpacing + kFrameW + 1), kTop + kFrameH);
    auto* line = new LCDText(&plug, &r, font, kSpacing, cells, std::move(binding), align, &loop);
    editor->AttachControl(line);
    return line;
  }
  LCDText* MakeLine(IText::EAlign align = IText::kAlignNear) {
    return MakeLine(align, ParamBinding(&plug, 3));
  }

  // Moves the manual clock to an absolute time in milliseconds and runs what is due.
  void At(int64_t ms) {
    clock->AdvanceNs(ms * 1'000'000 - clock->NowNs());
    loop.RunOnce(0);
  }

  // "cell:frame" for every bitmap the line drew, in drawing order.
  std::vector<std::string> DrawnCells(LCDText* line) {
    editor->drawn.clear();
    line->Draw(editor);
    std::vector<std::string> out;
    for (const DrawnBitmap& d : editor->drawn) {
      EXPECT_EQ(d.dest.W(), kFrameW);
      EXPECT_EQ(d.dest.H(), kFrameH);
      EXPECT_EQ(d.dest.T, kTop);
      const int cell = (d.dest.L - kLeft) / (kFrameW + kSpacing);
      EXPECT_EQ((d.dest.L - kLeft) % (kFrameW + kSpacing), 0);
      out.push_back(std::to_string(cell) + ":" + std::to_string(d.srcY / kFrameH + 1));
    }
    return out;
  }

  std::shared_ptr<ManualUILoopClock> clock = std::make_shared<ManualUILoopClock>();
  UILoop loop{clock};  // outlives the plug-in, its editor and the displays' timers
  ProgramNoticePlug plug;
  ServicesEditor* editor = nullptr;  // owned by the plug-in
  IBitmap font{nullptr, kFrameW, kFrameH* kFrames, kFrames, false};
};
