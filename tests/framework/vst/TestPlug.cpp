/*
 * Gives the wrapper tests a small plug-in whose output can be worked out by hand and whose
 * overrides record what reached them. Requests arrive through IPlugVST; the overrides for resets,
 * parameter changes and activation run the base version first and then add to a counter or list
 * that the tests read back. Switches set by a test make Reset and rendering throw or the state
 * reader refuse. The gain and the last note received meet in ProcessDoubleReplacing, which fills
 * each channel with one constant level. The optional editor shows the gain and the mode through
 * controls bound to those parameters.
 */
#include "tests/framework/vst/TestPlug.h"

#include "wdl/IPlug/IControl.h"
#include "wdl/IPlug/IGraphicsLinux.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {
IPlugResources* NoResources() { return new IPlugResources(nullptr, nullptr, nullptr); }

class Panel : public IControl {
 public:
  // The -1 sits where the other controls pass a parameter index: the panel is bound to none.
  Panel(IPlugBase* plug, IRECT r) : IControl(plug, &r, -1) {}
  bool Draw(IGraphics* g) override {
    IColor blue(255, 0x20, 0x30, 0x60);
    g->FillIRect(&blue, &mRECT, nullptr);
    IText title(20, IColor(255, 255, 255, 255), "Arial", IText::kStyleBold, IText::kAlignNear);
    IRECT line(20, 15, 280, 45);
    char text[] = "Test Plug";
    return g->DrawIText(&title, text, &line);
  }
};

class GainBar : public IControl {
 public:
  GainBar(IPlugBase* plug, IRECT r, int param) : IControl(plug, &r, param) {}
  bool Draw(IGraphics* g) override {
    IColor grey(255, 0x50, 0x50, 0x50), orange(255, 0xF0, 0x90, 0x20);
    g->FillIRect(&grey, &mRECT, nullptr);
    IRECT fill = mRECT;
    // The bar from 20 to 280 is 260 wide, so a value of 0.5 puts the right edge at 20 + 130 = 150.
    // At 0 the fill is empty and is not drawn.
    fill.R = mRECT.L + static_cast<int>(mBinding.GetValue(0) * mRECT.W());
    if (fill.R > fill.L) g->FillIRect(&orange, &fill, nullptr);
    return true;
  }
  void OnMouseDrag(int, int, int dX, int, IMouseMod*) override {
    // Dragging is relative: 26 pixels on a 260-pixel bar add 0.1. The result is held within 0 to
    // 1.
    double v = mBinding.GetValue(0) + double(dX) / mRECT.W();
    mBinding.SetValue(0, v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    SetDirty(true);
  }
};

class ModeBox : public IControl {
 public:
  ModeBox(IPlugBase* plug, IRECT r, int param) : IControl(plug, &r, param) {}
  bool Draw(IGraphics* g) override {
    IColor white(255, 255, 255, 255);
    g->FillIRect(&white, &mRECT, nullptr);
    IText style(16, IColor(255, 0, 0, 0), "Arial", IText::kStyleNormal, IText::kAlignCenter);
    const IParam* p = mPlug->GetParam(mBinding.GetParamIdx(0));
    char text[64] = {};
    // The binding holds the normalised value, but the display text is looked up by the plain one,
    // so it is converted first. If the parameter is missing, the text stays empty.
    if (p) std::snprintf(text, sizeof(text), "%s", p->GetDisplayText(p->GetPlain(mBinding.GetValue(0))));
    IRECT line(mRECT.L, mRECT.T + 7, mRECT.R, mRECT.B);
    return g->DrawIText(&style, text, &line);
  }
  void OnMouseDown(int, int, IMouseMod*) override { PromptUserInput(); }
};
}  // namespace

TestPlug::TestPlug(IPlugInstanceInfo info, const TestPlugConfig& c)
    : IPlugVST(info, NoResources(), kNumParams, c.channelIO, c.presets, c.effectName, c.productName,
               c.mfrName, "https://example.invalid", "support@example.invalid", c.version, c.uniqueID,
               0x54687274, IPlugGUID(), 0, c.doesMidi, c.chunks, c.category, false) {
  GetParam(kGain)->InitDouble("Gain", 0.5, 0.0, 1.0, 0.01, true, false, "x");
  GetParam(kMode)->InitEnum("Mode", 0, 2);
  GetParam(kMode)->SetDisplayText(0, "Saw");
  GetParam(kMode)->SetDisplayText(1, "Square");
  GetParam(kMode)->SetDisplayText(2, "Noise");
  GetParam(kHidden)->InitBool("Hidden", false, false);
  if (c.editor) {
    auto* editor = new IGraphicsLinux(this, kEditorWidth, kEditorHeight, 0);
    // The panel fills the whole editor and is attached first, so that the other controls are drawn
    // over it.
    editor->AttachControl(new Panel(this, IRECT(0, 0, kEditorWidth, kEditorHeight)));
    editor->AttachControl(new GainBar(this, IRECT(20, 60, 280, 90), kGain));
    editor->AttachControl(new ModeBox(this, IRECT(20, 120, 140, 150), kMode));
    AttachGraphics(editor);
  }
}

void TestPlug::ProcessDoubleReplacing(double** /*inputs*/, double** outputs, int nFrames) {
  // Counted before the throw, so that tests can tell a failed render from one that never started.
  ++mProcessCalls;
  if (mThrowInProcess) throw std::runtime_error("render failed");
  if (mCheckMutexInProcess) mMutexHeldInProcess = !TryLockFromOtherThread();
  const double gain = GetParam(kGain)->Value();
  for (int c = 0; c < NOutChannels(); ++c) {
    // The first channel is the gain, the second twice the gain plus the note: gain 0.5 and note
    // 127 give 0.5 and 2.0. Different levels expose swapped channels.
    const double v = (c + 1) * gain + (c == 1 ? mLastNote / 127.0 : 0.0);
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = v;
  }
}

void TestPlug::ProcessMidiMsg(IMidiMsg* msg) {
  IPlugVST::ProcessMidiMsg(msg);
  // Every message is logged, including notes whose number is rejected below.
  mMidiIn.push_back(*msg);
  // Only real note numbers: hosts may send data bytes above 127, which would push the output past
  // any sane level.
  if (msg->StatusMsg() == IMidiMsg::kNoteOn && msg->NoteNumber() >= 0 && msg->NoteNumber() < 128)
    mLastNote = msg->NoteNumber();
}

int TestPlug::UnserializeState(ByteChunk* chunk, int startPos, bool withParams) {
  mUnserializeStarts.push_back(startPos);
  // The base reader runs even when the answer will be a refusal, so a refused chunk may already
  // have changed parameters.
  const int pos = IPlugVST::UnserializeState(chunk, startPos, withParams);
  return mRefuseState ? -1 : pos;
}

bool TestPlug::MidiNoteName(int noteNumber, char* name) {
  if (noteNumber != 60) return IPlugVST::MidiNoteName(noteNumber, name);
  std::strcpy(name, "Middle C");
  return true;
}

void TestPlug::Reset() {
  IPlugVST::Reset();
  ++mResets;
  // Thrown last, after the base reset and the count, so a failing reset is still counted.
  if (mThrowInReset) throw std::runtime_error("reset failed");
}

void TestPlug::OnParamChange(int paramIdx) {
  IPlugVST::OnParamChange(paramIdx);
  mParamChanges.push_back(paramIdx);
}

void TestPlug::OnActivate(bool active) {
  IPlugVST::OnActivate(active);
  ++(active ? mActivations : mDeactivations);
}

bool TestPlug::TryLockFromOtherThread() {
  bool taken = false;
  // The thread that holds the mutex cannot usefully test it itself, so another one tries. The join
  // ends that thread before taken is read, and a lock it obtained has been released by then.
  std::thread other([&] {
    taken = mMutex.try_lock();
    if (taken) mMutex.unlock();
  });
  other.join();
  return taken;
}
