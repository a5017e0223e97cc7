// A plug-in file loaded the way a host loads it: dlopen, then VSTPluginMain with the recording
// host's callback, then the dispatcher. Files stay loaded for the life of the process (their UI
// loop thread is joined when the last instance closes; unloading is the process's business).
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/VstAbi.h"
#include "tests/support/RecordingHost.h"

using PluginMain = AEffect* (*)(audioMasterCallback);

// The entry point of the file at path; null (with the loader's text in error) when it cannot be
// loaded or has none.
inline PluginMain LoadPluginMain(const std::string& path, std::string& error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    error = text ? text : "dlopen failed";
    return nullptr;
  }
  void* entry = dlsym(module, "VSTPluginMain");
  if (!entry) error = "no VSTPluginMain in " + path;
  return reinterpret_cast<PluginMain>(entry);
}

inline VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// effOpen, sample rate, block size, resume: what a host does before the first block.
inline void OpenEffect(AEffect* e, float rate = 44100.0f, int block = 512) {
  Dispatch(e, effOpen);
  Dispatch(e, effSetSampleRate, 0, 0, nullptr, rate);
  Dispatch(e, effSetBlockSize, 0, block);
  Dispatch(e, effMainsChanged, 0, 1);
}

inline std::string DispatchText(AEffect* e, VstInt32 opcode, VstInt32 index = 0) {
  char text[512] = {};
  Dispatch(e, opcode, index, 0, text);
  return text;
}

// Sends MIDI events (three bytes each) at the given frame offsets of the next block.
inline void SendMidi(AEffect* e, const std::vector<std::vector<unsigned char>>& messages,
                     const std::vector<int>& offsets) {
  std::vector<VstMidiEvent> events(messages.size());
  std::vector<VstEvent*> pointers;
  for (size_t i = 0; i < messages.size(); ++i) {
    VstMidiEvent& m = events[i];
    m = VstMidiEvent{};
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.deltaFrames = offsets[i];
    for (size_t b = 0; b < 3 && b < messages[i].size(); ++b)
      m.midiData[b] = static_cast<char>(messages[i][b]);
    pointers.push_back(reinterpret_cast<VstEvent*>(&m));
  }
  std::vector<unsigned char> storage(sizeof(VstEvents) + pointers.size() * sizeof(VstEvent*));
  VstEvents* list = reinterpret_cast<VstEvents*>(storage.data());
  list->numEvents = static_cast<VstInt32>(pointers.size());
  list->reserved = 0;
  for (size_t i = 0; i < pointers.size(); ++i) list->events[i] = pointers[i];
  Dispatch(e, effProcessEvents, 0, 0, list);
}

// One block through the host's single-precision entry; every output channel.
inline std::vector<std::vector<float>> RenderBlock(AEffect* e, int frames) {
  std::vector<std::vector<float>> out(static_cast<size_t>(e->numOutputs),
                                      std::vector<float>(static_cast<size_t>(frames), 0.0f));
  std::vector<float*> ptrs;
  for (auto& ch : out) ptrs.push_back(ch.data());
  e->processReplacing(e, nullptr, ptrs.data(), frames);
  return out;
}

inline std::vector<uint8_t> GetChunk(AEffect* e) {
  void* data = nullptr;
  const VstIntPtr size = Dispatch(e, effGetChunk, 0, 0, &data);
  if (size <= 0 || !data) return {};
  return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}
