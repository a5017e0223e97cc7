// A VST host callback that records what plug-ins ask of it, for in-process tests of the plug-in
// class and for tests that load the plug-in files with dlopen. One recorder per process; calls
// from every instance land in it, each with the effect record it came through (null while
// VSTPluginMain has not returned yet). Host threads and the UI loop may call concurrently: the
// record is guarded.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/VstAbi.h"
#include "tests/support/HostCall.h"

class RecordingHost {
 public:
  static RecordingHost& Get() {
    static RecordingHost host;
    return host;
  }

  static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt) {
    RecordingHost& host = Get();
    HostCall call{effect, opcode, index, value, ptr, opt, {}};
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetProductString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "Thrummel test host");
        return 1;
      case audioMasterGetVendorString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "Thrummel");
        return 1;
      case audioMasterProcessEvents: {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        if (events && events->numEvents > 0 && events->events[0]->type == kVstMidiType) {
          const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(events->events[0]);
          call.midi.assign(m->midiData, m->midiData + 3);
        }
        break;
      }
      case audioMasterGetTime:
        return 0;
      default:
        break;
    }
    std::lock_guard<std::mutex> lock(host.mMutex);
    host.mCalls.push_back(call);
    return opcode == audioMasterProcessEvents || opcode == audioMasterWantMidi ? 1 : 0;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
  }

  // The calls of one opcode, in order (from any effect when effect is null).
  std::vector<HostCall> Calls(VstInt32 opcode, const AEffect* effect = nullptr) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<HostCall> out;
    for (const HostCall& c : mCalls)
      if (c.opcode == opcode && (!effect || c.effect == effect)) out.push_back(c);
    return out;
  }

  // Begin-edit, automate and end-edit calls in order: "begin:16", "set:16=0.504", "end:16".
  std::vector<std::string> EditTrail(const AEffect* effect = nullptr) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> out;
    for (const HostCall& c : mCalls) {
      if (effect && c.effect != effect) continue;
      if (c.opcode == audioMasterBeginEdit) out.push_back("begin:" + std::to_string(c.index));
      if (c.opcode == audioMasterEndEdit) out.push_back("end:" + std::to_string(c.index));
      if (c.opcode == audioMasterAutomate) {
        char text[64];
        std::snprintf(text, sizeof(text), "set:%d=%.3f", c.index, static_cast<double>(c.opt));
        out.push_back(text);
      }
    }
    return out;
  }

 private:
  std::mutex mMutex;
  std::vector<HostCall> mCalls;
};
