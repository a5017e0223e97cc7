// An on-screen keyboard on a headless editor: white keys 24 x 100 and black keys 14 x 60 pixels
// (two frames each, stacked down), bound to an octave parameter, and helpers that read its notes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/Keyboard.h"
#include "tests/support/editor_services.h"

class KeyboardFixture : public ::testing::Test {
 protected:
  static constexpr int kLeft = 10, kTop = 50;
  static constexpr int kOctaveParam = 20;

  void SetUp() override {
    editor = new ServicesEditor(&plug);
    plug.GetParam(kOctaveParam)->Set(0.5);
    plug.AttachGraphics(editor);
    Keyboard::mLastWhiteKey = -1;
    Keyboard::mLastBlackKey = -1;
    for (int i = 0; i < Keyboard::kBitmapCount; ++i) bitmaps.emplace_back(nullptr, 30, 110, 1, false);
    for (int i = 0; i < 8; ++i) bitmaps[static_cast<size_t>(i)] = IBitmap(nullptr, 24, 200, 2, false);
    bitmaps[8] = IBitmap(nullptr, 14, 120, 2, false);
  }

  Keyboard* Make(int keys) {
    IRECT r(kLeft, kTop, kLeft + 24 * (keys * 7 / 12 + 1), kTop + 100);
    auto* kb = new Keyboard(&plug, &r, ParamBinding(&plug, kOctaveParam), bitmaps, keys);
    editor->AttachControl(kb);
    // As the plug-in does when its editor opens: octave 3.
    kb->SetValueFromPlug(plug.GetParam(kOctaveParam)->GetNormalized(), 0);
    return kb;
  }

  // Every queued message as "on 36 v64" or "off 36", emptying the queue.
  static std::vector<std::string> Drain(Keyboard* kb) {
    std::vector<std::string> out;
    IMidiMsg m;
    while (kb->TakeNote(m)) {
      if (m.StatusMsg() == IMidiMsg::kNoteOn)
        out.push_back("on " + std::to_string(m.mData1) + " v" + std::to_string(m.mData2));
      else if (m.StatusMsg() == IMidiMsg::kNoteOff)
        out.push_back("off " + std::to_string(m.mData1));
      else
        out.push_back("other");
    }
    return out;
  }

  // A point of white key i below the black keys (y kWhiteY), and of black key i (y kBlackY).
  static constexpr int kWhiteY = kTop + 80, kBlackY = kTop + 30;
  static int WhiteX(int i) { return kLeft + 24 * i + 12; }
  static int BlackX(const Keyboard* kb, int i) {
    const IRECT& r = kb->BlackKeys()[static_cast<size_t>(i)].rect;
    return (r.L + r.R) / 2;
  }

  RecordingPlug plug;
  ServicesEditor* editor = nullptr;  // owned by the plug-in
  std::vector<IBitmap> bitmaps;
  IMouseMod left{true};
};
