#include "tests/framework/vst/TestPlug.h"

#include <cstring>
#include <stdexcept>
#include <thread>

namespace {
IPlugResources* NoResources() { return new IPlugResources(nullptr, nullptr, nullptr); }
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
}

void TestPlug::ProcessDoubleReplacing(double** /*inputs*/, double** outputs, int nFrames) {
  ++mProcessCalls;
  if (mThrowInProcess) throw std::runtime_error("render failed");
  if (mCheckMutexInProcess) mMutexHeldInProcess = !TryLockFromOtherThread();
  const double gain = GetParam(kGain)->Value();
  for (int c = 0; c < NOutChannels(); ++c) {
    const double v = (c + 1) * gain + (c == 1 ? mLastNote / 127.0 : 0.0);
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = v;
  }
}

void TestPlug::ProcessMidiMsg(IMidiMsg* msg) {
  IPlugVST::ProcessMidiMsg(msg);
  mMidiIn.push_back(*msg);
  // Only real note numbers: hosts may send data bytes above 127, which would push the output past
  // any sane level.
  if (msg->StatusMsg() == IMidiMsg::kNoteOn && msg->NoteNumber() >= 0 && msg->NoteNumber() < 128)
    mLastNote = msg->NoteNumber();
}

int TestPlug::UnserializeState(ByteChunk* chunk, int startPos, bool withParams) {
  mUnserializeStarts.push_back(startPos);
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
  std::thread other([&] {
    taken = mMutex.try_lock();
    if (taken) mMutex.unlock();
  });
  other.join();
  return taken;
}
