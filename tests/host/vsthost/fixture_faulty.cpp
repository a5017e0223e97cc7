// A bare VST 2.4 synth that misbehaves on purpose, for the stress mode's checks: the environment
// variable FIXTURE_FAULT says how. "loud": every sample is 10 (+20 dBFS); "nan": every sample is
// NaN; "allocate": every block allocates; "hang": the tenth block sleeps for five seconds;
// anything else: silence, and it behaves.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/VstAbi.h"

namespace {

struct Faulty {
  AEffect effect{};
  std::string fault;
  int blocks = 0;
};

Faulty* Of(AEffect* e) { return static_cast<Faulty*>(e->object); }

VstIntPtr Dispatcher(AEffect* e, VstInt32 op, VstInt32, VstIntPtr, void*, float) {
  if (op == effClose) delete Of(e);
  return 0;
}

template <typename T>
void Render(AEffect* e, T** out, VstInt32 frames) {
  Faulty* f = Of(e);
  T value = 0;
  if (f->fault == "loud") value = T(10);
  if (f->fault == "nan") value = T(std::nan(""));
  if (f->fault == "allocate") {
    volatile char* scratch = new char[64];
    scratch[0] = 1;
    delete[] scratch;
  }
  if (f->fault == "hang" && ++f->blocks == 10) std::this_thread::sleep_for(std::chrono::seconds(5));
  for (int c = 0; c < 2; ++c)
    for (VstInt32 i = 0; i < frames; ++i) out[c][i] = value;
}

void ProcessReplacing(AEffect* e, float**, float** out, VstInt32 frames) { Render(e, out, frames); }
void ProcessDouble(AEffect* e, double**, double** out, VstInt32 frames) { Render(e, out, frames); }
void SetParameter(AEffect*, VstInt32, float) {}
float GetParameter(AEffect*, VstInt32) { return 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  Faulty* f = new Faulty;
  const char* fault = std::getenv("FIXTURE_FAULT");
  f->fault = fault ? fault : "";
  AEffect& e = f->effect;
  e.magic = kEffectMagic;
  e.dispatcher = Dispatcher;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.processReplacing = ProcessReplacing;
  e.processDoubleReplacing = ProcessDouble;
  e.numPrograms = 1;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsIsSynth;
  e.uniqueID = VstFourCC('F', 'x', 'F', 'y');
  e.object = f;
  e.ioRatio = 1.0f;
  return &e;
}
