#pragma once
// One call a plug-in made to a test host's callback, as the host doubles record it.
#include <vector>

#include "platform/VstAbi.h"

struct HostCall {
  const AEffect* effect;  // the effect record it came through (null before VSTPluginMain returned)
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;  // as passed: valid only during the call
  float opt;
  std::vector<unsigned char> midi;  // audioMasterProcessEvents: the first MIDI event's bytes
};
