// A bare VST 2.4 synth that misbehaves on purpose, for the stress mode's checks. Behaving, it
// plays a sine of 0.25 while a note is held (the last one; an event applies at its offset, one at
// or beyond the block's end at the end), silent after the note-off, all-notes-off or all-sound-off;
// it has two programs whose names the host may change.
// The environment variable FIXTURE_FAULT says how it misbehaves:
//   "loud": every sample is 10 (+20 dBFS); "nan": every sample is NaN; "allocate": every block
//   allocates; "hang": the tenth block sleeps for five seconds;
//   "deaf": after an event at or beyond the end of its block, no later event applies;
//   "drop": events beyond the first 1,024 of a block are lost;
//   "rename": a rename is ignored;
//   "programs": every 200th block renames program 1 by itself;
//   "startup": the first block half a second after opening selects program 0;
//   "prefs" (no fault): opening writes faulty/prefs in $XDG_CONFIG_HOME, as a plug-in storing
//   its preferences there does.
//   "lowrate": below 22.05 kHz it plays as if at 22.05 kHz (its pitch falls with the rate).
// Anything else: it behaves.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/VstAbi.h"

namespace {

struct Faulty {
  AEffect effect{};
  std::string fault;
  int blocks = 0;
  double rate = 44100.0;
  double phase = 0.0;
  int note = -1;  // the held note, -1 none
  bool deaf = false;
  // The block's events, applied by the next process call.
  static constexpr int kQueue = 16384;
  struct Event {
    int offset;
    unsigned char status, data1, data2;
  } queue[kQueue];
  int queued = 0;
  // The programs: the host's threads and the audio thread (with the "programs" and "startup"
  // faults) share them.
  std::mutex programs;
  int program = 0;
  char names[2][kVstMaxProgNameLen] = {"Init", "Second"};
  std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
  bool startupDone = false;
};

Faulty* Of(AEffect* e) { return static_cast<Faulty*>(e->object); }

void Apply(Faulty* f, const Faulty::Event& ev) {
  const int kind = ev.status & 0xF0;
  if (kind == 0x90 && ev.data2 > 0) {
    f->note = ev.data1;
  } else if ((kind == 0x80 || kind == 0x90) && ev.data1 == f->note) {
    f->note = -1;
  } else if (kind == 0xB0 && (ev.data1 == 123 || ev.data1 == 120)) {
    f->note = -1;
  }
}

VstIntPtr Dispatcher(AEffect* e, VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  Faulty* f = Of(e);
  std::unique_lock<std::mutex> lock(f->programs, std::defer_lock);
  if (op != effClose && op != effProcessEvents) lock.lock();
  switch (op) {
    case effClose:
      delete f;
      return 0;
    case effOpen:
      if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && f->fault == "prefs") {
        const std::string folder = std::string(config) + "/faulty";
        mkdir(folder.c_str(), 0700);
        if (FILE* prefs = std::fopen((folder + "/prefs").c_str(), "wb")) {
          std::fputs("opened\n", prefs);
          std::fclose(prefs);
        }
      }
      return 0;
    case effSetSampleRate:
      f->rate = opt;
      return 0;
    case effSetProgram:
      if (value >= 0 && value < 2) f->program = static_cast<int>(value);
      return 0;
    case effGetProgram:
      return f->program;
    case effSetProgramName:
      if (ptr && f->fault != "rename")
        std::snprintf(f->names[f->program], kVstMaxProgNameLen, "%s", static_cast<char*>(ptr));
      return 0;
    case effGetProgramName:
      if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxProgNameLen, "%s", f->names[f->program]);
      return 0;
    case effGetProgramNameIndexed:
      if (!ptr || index < 0 || index >= 2) return 0;
      std::snprintf(static_cast<char*>(ptr), kVstMaxProgNameLen, "%s", f->names[index]);
      return 1;
    case effProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      if (!events) return 0;
      for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* ev = events->events[i];
        if (!ev || ev->type != kVstMidiType) continue;
        if (f->fault == "drop" && i >= 1024) break;
        if (f->queued >= Faulty::kQueue) break;
        const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(ev);
        f->queue[f->queued++] = {m->deltaFrames, static_cast<unsigned char>(m->midiData[0]),
                                 static_cast<unsigned char>(m->midiData[1]),
                                 static_cast<unsigned char>(m->midiData[2])};
      }
      return 1;
    }
    default:
      return 0;
  }
}

template <typename T>
void Render(AEffect* e, T** out, VstInt32 frames) {
  Faulty* f = Of(e);
  ++f->blocks;
  if (f->fault == "hang" && f->blocks == 10) std::this_thread::sleep_for(std::chrono::seconds(5));
  if (f->fault == "allocate") {
    volatile char* scratch = new char[64];
    scratch[0] = 1;
    delete[] scratch;
  }
  if (f->fault == "programs" && f->blocks % 200 == 0) {
    std::lock_guard<std::mutex> lock(f->programs);
    std::snprintf(f->names[1], kVstMaxProgNameLen, "Changed");
  }
  if (f->fault == "startup" && !f->startupDone &&
      std::chrono::steady_clock::now() - f->opened > std::chrono::milliseconds(500)) {
    std::lock_guard<std::mutex> lock(f->programs);
    f->startupDone = true;
    f->program = 0;
  }
  int next = 0;
  const double rate = f->fault == "lowrate" ? std::max(f->rate, 22050.0) : f->rate;
  const double step = (rate > 0 && std::isfinite(rate)) ? 2.0 * M_PI * 440.0 / rate : 0.0;
  for (VstInt32 i = 0; i < frames; ++i) {
    while (next < f->queued && std::max(0, f->queue[next].offset) <= i) {
      if (!f->deaf) Apply(f, f->queue[next]);
      ++next;
    }
    T value = 0;
    if (f->note >= 0) {
      value = T(0.25 * std::sin(f->phase));
      f->phase = std::fmod(f->phase + step, 2.0 * M_PI);
    }
    if (f->fault == "loud") value = T(10);
    if (f->fault == "nan") value = T(std::nan(""));
    for (int c = 0; c < 2; ++c) out[c][i] = value;
  }
  // What lies at or beyond the end applies now (or, when deaf, ends all applying).
  for (; next < f->queued; ++next) {
    if (f->fault == "deaf" && !f->deaf) {
      f->deaf = true;
      f->note = -1;
    }
    if (!f->deaf) Apply(f, f->queue[next]);
  }
  f->queued = 0;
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
  e.numPrograms = 2;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsIsSynth;
  e.uniqueID = VstFourCC('F', 'x', 'F', 'y');
  e.object = f;
  e.ioRatio = 1.0f;
  return &e;
}
