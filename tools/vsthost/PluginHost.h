#pragma once
// The test host's side of the VST 2.4 interface: loads one plug-in file, answers its callbacks,
// drives its dispatcher, renders audio block by block with MIDI in real blocks, and records the
// events the plug-in sends back.
//
// One PluginHost per process at a time: the host callback finds its host through a process-wide
// pointer, because a plug-in may call back before VSTPluginMain has returned its effect record.
// Everything runs on the thread that calls these methods (the "audio thread" and the "UI thread"
// of this host are one).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/VstAbi.h"
#include "tools/vsthost/HostEvent.h"

namespace vsthost {

// An event the plug-in sent back with audioMasterProcessEvents.
struct RecordedEvent {
  int64_t frame = 0;           // block start + deltaFrames
  VstInt32 type = 0;           // kVstMidiType, kVstSysExType or whatever the plug-in sent
  std::vector<uint8_t> bytes;  // MIDI: the four midiData bytes; SysEx: the dump
};

// Counts of the host callbacks the plug-in made, by opcode (for reports and tests).
struct CallbackCounts {
  int wantMidi = 0;
  int automate = 0;
  int beginEdit = 0;
  int endEdit = 0;
  int getTime = 0;
  int processEvents = 0;
  int updateDisplay = 0;
};

class PluginHost {
 public:
  PluginHost();
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Opens the file, finds the entry point and checks the effect record. False with a text that
  // names the file and the reason; nothing is left loaded then.
  bool Load(const std::string& path, std::string& error);
  // effOpen, then sample rate and block size.
  void Open(double sampleRate, int blockSize);
  // effMainsChanged(1)/(0) around rendering.
  void Resume();
  void Suspend();
  // effClose; safe to call twice. The plug-in file stays loaded until the process ends.
  void Close();

  AEffect* Effect() const { return mEffect; }
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  // A text request with a buffer far larger than the protocol's bound, always terminated.
  std::string DispatchText(VstInt32 opcode, VstInt32 index = 0);

  // Human-readable report of what the plug-in answers.
  std::string Report();

  bool SetProgram(int program, std::string& error);
  bool SetParameter(int index, float value, std::string& error);

  bool GetChunk(bool programChunk, std::vector<uint8_t>& bytes, std::string& error);
  // The plug-in's answer to effSetChunk: many plug-ins answer 0 even when they took the state,
  // so the caller decides what 0 means.
  VstIntPtr SetChunk(bool programChunk, const std::vector<uint8_t>& bytes);

  // Renders totalFrames frames (all numOutputs channels) with the events (sorted by frame) sent
  // through effProcessEvents before the block they fall in; events at or beyond totalFrames are
  // not sent. Uses processDoubleReplacing when asked and offered, else processReplacing, else the
  // accumulating process on zeroed buffers.
  bool Render(const std::vector<HostEvent>& events, int64_t totalFrames, bool useDouble,
              std::vector<std::vector<float>>& output, std::string& error);

  const std::vector<RecordedEvent>& SentEvents() const { return mSent; }
  const CallbackCounts& Counts() const { return mCounts; }

  static VstIntPtr Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                            float opt);

 private:
  VstIntPtr OnCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt);
  void RecordEvents(const VstEvents* events);
  void UpdateTime(int64_t samplePos);

  void* mLibrary = nullptr;
  AEffect* mEffect = nullptr;
  bool mOpen = false;
  bool mResumed = false;
  double mSampleRate = 44100.0;
  int mBlockSize = 512;
  int64_t mBlockStart = 0;
  VstTimeInfo mTime{};
  std::vector<RecordedEvent> mSent;
  CallbackCounts mCounts;
};

// The callback answers every host of this tool gives alike: the VST version, the vendor, the
// product (`product`), the vendor version, the host's can-dos and the current effect's id (that
// of `effect`, 0 before VSTPluginMain has returned). True, with *answer set, when `opcode` is one
// of them. Any thread.
bool CommonHostAnswer(const AEffect* effect, VstInt32 opcode, void* ptr, const char* product,
                      VstIntPtr* answer);

}  // namespace vsthost
