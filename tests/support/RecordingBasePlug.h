#pragma once
// A plug-in base (no host wrapper) with the host operations recorded instead of sent, and an editor
// double. The VST wrapper's own test plug-in is TestPlug (tests/framework/vst/).
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BarePlug.h"
#include "tests/support/graphics_fakes.h"
#include "wdl/IPlug/IPlugBase.h"

struct EditorLog {
  int prepDraws = 0;
  bool destroyed = false;
};

class TestGraphics : public TestEditor {
 public:
  TestGraphics(IPlugBase* plug, EditorLog* log) : TestEditor(plug, 300, 200), mLog(log) {}
  ~TestGraphics() override { mLog->destroyed = true; }
  void PrepDraw() override { ++mLog->prepDraws; }

 private:
  EditorLog* mLog;
};

struct PlugArgs {
  int nParams = 3;
  const char* channels = "0-2+0";
  int nPresets = 4;
  const char* type = "Instrument";
  bool mapping = false;
  int version = 0x0203;
  bool chunks = true;
  const char* name = "ThrummelStereo";
};

class RecordingBasePlug : public HostlessPlugBase {
 public:
  explicit RecordingBasePlug(const PlugArgs& a = PlugArgs(), IPlugResources* res = nullptr)
      : HostlessPlugBase(res, a.nParams, a.channels, a.nPresets, a.name, "Product", "Quillmar",
                         "https://example.invalid", "support@example.invalid", a.version, 0x57717435,
                         0x514c4d52, MakeGUID(), 0, true, a.chunks, a.type, a.mapping) {}

  static IPlugGUID MakeGUID() {
    IPlugGUID g;
    g.mWords[0] = 0xf2aee70d;
    g.mWords[1] = 0x00de4f4e;
    g.mWords[2] = 0x514c4d52;
    g.mWords[3] = 0x57717435;
    return g;
  }

  // Recorded host traffic, as "name:index" texts, and the render calls.
  std::vector<std::string> calls;
  std::vector<std::pair<int, double>> automation;
  std::vector<IMidiMsg> sentMidi;
  std::vector<int> paramChanges;
  std::vector<int> renderSizes;
  std::vector<std::pair<int, int>> renderPieces;  // piece start and host block length per render
  int sampleRateHooks = 0, blockSizeHooks = 0, resets = 0;

  void OnParamChange(int idx) override {
    IPlugBase::OnParamChange(idx);
    paramChanges.push_back(idx);
  }
  void Reset() override {
    IPlugBase::Reset();
    ++resets;
  }
  void OnSampleRateChanged() override { ++sampleRateHooks; }
  void OnBlockSizeChanged() override { ++blockSizeHooks; }
  using IPlugBase::ProcessDoubleReplacing;
  void ProcessDoubleReplacing(double** in, double** out, int n) override {
    renderSizes.push_back(n);
    renderPieces.emplace_back(GetPieceStart(), GetHostBlockFrames());
    if (renderHook)
      renderHook(in, out, n);
    else
      IPlugBase::ProcessDoubleReplacing(in, out, n);
  }
  void (*renderHook)(double**, double**, int) = nullptr;

  void BeginInformHostOfParamChange(int i) override { calls.push_back("begin:" + std::to_string(i)); }
  void InformHostOfParamChange(int i, double v) override { automation.emplace_back(i, v); }
  void EndInformHostOfParamChange(int i) override { calls.push_back("end:" + std::to_string(i)); }
  void InformHostOfProgramChange() override { calls.push_back("program"); }
  bool SendMidiMsg(IMidiMsg* m) override {
    sentMidi.push_back(*m);
    return true;
  }
  bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) override {
    for (int i = 0; i < msgs->GetSize(); ++i) SendMidiMsg(msgs->Get() + i);
    return true;
  }

  std::recursive_mutex& Mutex() { return mMutex; }
  double* InEntry(int i) { return mInData[static_cast<size_t>(i)]; }
  double* OutEntry(int i) { return mOutData[static_cast<size_t>(i)]; }
};
