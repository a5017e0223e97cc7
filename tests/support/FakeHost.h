#pragma once
// A host callback for driving a plug-in in tests: records every call, keeps copies of the events
// the plug-in sends, and answers with what the test set up (product string, version, time).
// One FakeHost at a time per process: the callback finds it through a static pointer.
#include <cstring>
#include <string>
#include <vector>

#include "platform/VstAbi.h"
#include "tests/support/HostCall.h"

struct SentEvent {
  const VstEvent* original;  // the pointer the plug-in handed over
  VstInt32 type, byteSize, deltaFrames;
  std::vector<unsigned char> bytes;  // MIDI: the four midiData bytes
};

class FakeHost {
 public:
  FakeHost() { sCurrent = this; }
  ~FakeHost() { sCurrent = nullptr; }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt) {
    return sCurrent ? sCurrent->On(effect, opcode, index, value, ptr, opt) : 0;
  }

  int Count(VstInt32 opcode) const {
    int n = 0;
    for (const HostCall& c : calls) n += c.opcode == opcode;
    return n;
  }
  std::vector<HostCall> Calls(VstInt32 opcode) const {
    std::vector<HostCall> out;
    for (const HostCall& c : calls)
      if (c.opcode == opcode) out.push_back(c);
    return out;
  }
  void Clear() {
    calls.clear();
    events.clear();
  }

  std::vector<HostCall> calls;
  std::vector<SentEvent> events;
  std::string product = "Fake Host";
  VstIntPtr vendorVersion = 10203;
  bool giveTime = true;
  VstTimeInfo time{};
  VstIntPtr processEventsAnswer = 1;

 private:
  VstIntPtr On(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    calls.push_back({effect, opcode, index, value, ptr, opt, {}});
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetProductString:
        std::strncpy(static_cast<char*>(ptr), product.c_str(), 63);
        return 1;
      case audioMasterGetVendorVersion:
        return vendorVersion;
      case audioMasterGetTime:
        return giveTime ? reinterpret_cast<VstIntPtr>(&time) : 0;
      case audioMasterProcessEvents: {
        const VstEvents* list = static_cast<const VstEvents*>(ptr);
        VstEvent* const* evs = list->events;
        for (int i = 0; i < list->numEvents; ++i) {
          const VstEvent* e = evs[i];
          SentEvent s{e, e->type, e->byteSize, e->deltaFrames, {}};
          if (e->type == kVstMidiType) {
            const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(e);
            for (char b : m->midiData) s.bytes.push_back(static_cast<unsigned char>(b));
          }
          events.push_back(s);
        }
        return processEventsAnswer;
      }
      default:
        return 0;
    }
  }

  static inline FakeHost* sCurrent = nullptr;
};
