// Shared by the control class tests: stacked bitmaps of solid frames made in memory, an editor
// that records its text, link, file and rotation calls, and a fixture that attaches controls to
// it and drives them with the editor's own mouse dispatch.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/graphics_fakes.h"
#include "wdl/lice/lice.h"

// A bitmap of n frames w x h each, stacked top to bottom; frame k (from 1) is the opaque colour
// FrameColour(k). The pixels live as long as the object.
class FrameStrip {
 public:
  static constexpr LICE_pixel FrameColour(int k) {
    return LICE_RGBA(10 * k, 255 - 10 * k, (37 * k) & 255, 255);
  }

  FrameStrip(int w, int h, int n) : mPixels(w, h * n) {
    for (int k = 1; k <= n; ++k)
      LICE_FillRect(&mPixels, 0, (k - 1) * h, w, h, FrameColour(k), 1.0f, LICE_BLIT_MODE_COPY);
    mBitmap = IBitmap(&mPixels, w, h * n, n, false);
  }
  IBitmap* Get() { return &mBitmap; }

 private:
  LICE_MemBitmap mPixels;
  IBitmap mBitmap;
};

// An editor whose text, link, file and rotation calls are recorded; text is 7 pixels per
// character wide.
class RecordingEditor : public TestEditor {
 public:
  using TestEditor::TestEditor;

  struct TextCall {
    std::string text;
    IRECT rect;
  };
  std::vector<TextCall> texts;
  std::vector<std::string> urls;       // "url|message", null arguments shown as (null)
  std::vector<bool> urlAnswers;        // answers of the successive OpenURL calls; false after
  std::vector<std::string> fileCalls;  // "action|directory|extensions|title"
  std::string fileChoice;              // what PromptForFile puts into its result
  bool fileAnswer = true;
  std::vector<std::string> rotations;  // "bitmap cx,cy angle yOffset" and "mask x,y angle"
  IControl* panelWatch = nullptr;      // drawn while the file panel is open

  static std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", v);
    return buf;
  }

  bool DrawIText(IText*, char* str, IRECT* rect) override {
    texts.push_back({str, *rect});
    return true;
  }
  int GetITextStringWidth(IText*, const char* str) override { return 7 * static_cast<int>(std::strlen(str)); }
  bool OpenURL(const char* url, const char* title, const char* confirm, const char* err) override {
    auto show = [](const char* s) { return s ? std::string(s) : std::string("(null)"); };
    urls.push_back(show(url) + "|" + show(title) + "|" + show(confirm) + "|" + show(err));
    const size_t i = urls.size() - 1;
    return i < urlAnswers.size() && urlAnswers[i];
  }
  bool PromptForFile(WDL_String* result, const WDL_String& title, EFileAction action, char* dir,
                     char* extensions) override {
    fileCalls.push_back(std::to_string(action) + "|" + dir + "|" + extensions + "|" + title.Get());
    if (panelWatch) {
      IRECT all(0, 0, Width(), Height());
      SetClip(all);
      panelWatch->Draw(this);
    }
    result->Set(fileChoice.c_str());
    return fileAnswer;
  }
  bool DrawRotatedBitmap(IBitmap* b, int cx, int cy, double angle, int yOffset,
                         const IChannelBlend* blend) override {
    rotations.push_back("bitmap " + std::to_string(cx) + "," + std::to_string(cy) + " " + Num(angle) + " " +
                        std::to_string(yOffset));
    return IGraphicsLice::DrawRotatedBitmap(b, cx, cy, angle, yOffset, blend);
  }
  bool DrawRotatedMask(IBitmap* base, IBitmap* mask, IBitmap* top, int x, int y, double angle,
                       const IChannelBlend* blend) override {
    rotations.push_back("mask " + std::to_string(x) + "," + std::to_string(y) + " " + Num(angle));
    return IGraphicsLice::DrawRotatedMask(base, mask, top, x, y, angle, blend);
  }
};

constexpr LICE_pixel kBackground = LICE_RGBA(0, 0, 200, 255);

struct ControlClassFixture : ::testing::Test {
  static constexpr int kW = 120, kH = 120;
  RecordingPlug plug{30};
  RecordingEditor* editor = nullptr;  // owned by the plug-in

  void SetUp() override {
    editor = new RecordingEditor(&plug, kW, kH);
    plug.AttachGraphics(editor);  // also makes the back buffer
    Clear();
  }

  template <class C>
  C* Add(C* control) {
    editor->AttachControl(control);
    return control;
  }

  void Clear() { LICE_Clear(editor->GetBackBuffer(), kBackground); }
  // One drawing pass over the whole window (hidden controls are skipped by the editor).
  void DrawAll() {
    IRECT all(0, 0, kW, kH);
    editor->Draw(&all);
  }
  LICE_pixel Px(int x, int y) const { return LICE_GetPixel(editor->GetBackBuffer(), x, y); }

  void Click(int x, int y, IMouseMod mod = IMouseMod(true)) {
    editor->OnMouseDown(x, y, &mod);
    editor->OnMouseUp(x, y);
  }
  void Press(int x, int y, IMouseMod mod = IMouseMod(true)) { editor->OnMouseDown(x, y, &mod); }
  void DragTo(int x, int y, IMouseMod mod = IMouseMod(true)) { editor->OnMouseDrag(x, y, &mod); }
  void Release(int x, int y) { editor->OnMouseUp(x, y); }
  void Wheel(int x, int y, int d, IMouseMod mod = IMouseMod()) { editor->OnMouseWheel(x, y, &mod, d); }

  // The values the controls sent to the plug-in since the last call.
  std::vector<std::pair<int, double>> TakePushes() {
    std::vector<std::pair<int, double>> pushes;
    pushes.swap(plug.fromGUI);
    plug.fromGUITexts.clear();
    return pushes;
  }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(plug.calls);
    return calls;
  }
  double Normalized(int param) { return plug.GetParam(param)->GetNormalized(); }
};
