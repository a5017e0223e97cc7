// A bare VST 2.4 synth written straight on the ABI, for testing the host apart from the framework.
// Output: channel 0 holds the velocity / 127 of the sounding note (0 when none), channel 1 holds
// the note number / 127, each from the event's frame on. Every MIDI event is sent straight back
// with audioMasterProcessEvents; a SysEx event is sent back too. The state chunk is 'G' plus one
// byte of gain (0-255, the parameter's value); effSetChunk takes only that form.

#include <cstring>

#include "platform/VstAbi.h"

namespace {

// State of one plug-in instance. VSTPluginMain creates it and effClose deletes it; the host sees
// only the effect member, whose object pointer leads back here. The velocity and note carry over
// from block to block, while the pending changes are filled by effProcessEvents and used up by the
// next Render.
struct Synth {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  float velocity = 0, note = 0;
  // Pending changes within the current block: frame, velocity, note.
  int pendingCount = 0;
  // Offsets from the start of the block, in order of arrival.
  int pendingFrame[64];
  float pendingVelocity[64], pendingNote[64];
  float gain = 1.0f;
  // Kept in the instance because effGetChunk hands out a pointer to it: the bytes must outlive the
  // call, and the next effGetChunk writes over them.
  unsigned char chunk[2] = {'G', 255};
  double sampleRate = 0;
  int blockSize = 0;
};

Synth* Of(AEffect* e) { return static_cast<Synth*>(e->object); }

// Wraps the host's own event in a list of one, without a copy. The list is on the stack, so it is
// valid only during the callback. This runs before the block is rendered, so the event's offset
// still refers to the block about to come.
void SendBack(Synth* s, VstEvent* ev) {
  VstEvents list{};
  list.numEvents = 1;
  list.events[0] = ev;
  s->host(&s->effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
}

VstIntPtr Dispatcher(AEffect* e, VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  Synth* s = Of(e);
  switch (op) {
    case effClose:
      // The effect record is part of the instance, so the host's pointer to it is dead after this.
      delete s;
      return 0;
    case effSetSampleRate:
      s->sampleRate = opt;
      return 0;
    case effSetBlockSize:
      s->blockSize = int(value);
      return 0;
    case effGetEffectName:
      std::strcpy(static_cast<char*>(ptr), "Fixture Synth");
      return 1;
    case effGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Fixture Maker");
      return 1;
    case effGetProductString:
      std::strcpy(static_cast<char*>(ptr), "Fixture Product");
      return 1;
    case effGetVendorVersion:
      return 1234;
    case effGetVstVersion:
      return 2400;
    case effGetPlugCategory:
      return kPlugCategSynth;
    case effGetTailSize:
      return 7;
    // The three parameter texts are written but answered with 0, unlike the names above, which
    // answer 1.
    case effGetParamName:
      std::strcpy(static_cast<char*>(ptr), "Gain");
      return 0;
    case effGetParamLabel:
      std::strcpy(static_cast<char*>(ptr), "dB");
      return 0;
    case effGetParamDisplay:
      std::strcpy(static_cast<char*>(ptr), s->gain > 0.5f ? "loud" : "soft");
      return 0;
    case effGetProgram:
      return 0;
    case effGetProgramNameIndexed:
      if (index != 0) return 0;
      std::strcpy(static_cast<char*>(ptr), "Only Program");
      return 1;
    case effGetOutputProperties: {
      if (index < 0 || index > 1) return 0;
      VstPinProperties* pin = static_cast<VstPinProperties*>(ptr);
      std::strcpy(pin->label, index == 0 ? "Left" : "Right");
      pin->flags = kVstPinIsActive;
      return 1;
    }
    case effGetChunk:
      // Adding 0.5 rounds to the nearest byte: a gain of 0.5 gives 128 and 1.0 gives 255.
      s->chunk[1] = static_cast<unsigned char>(s->gain * 255.0f + 0.5f);
      *static_cast<void**>(ptr) = s->chunk;
      // The answer is the chunk's size in bytes.
      return 2;
    case effSetChunk: {
      const unsigned char* p = static_cast<const unsigned char*>(ptr);
      // The size is tested first, so an empty chunk is refused without reading its pointer. A
      // refusal leaves the gain as it was.
      if (value != 2 || p[0] != 'G') return 0;
      s->gain = p[1] / 255.0f;
      return 1;
    }
    case effProcessEvents: {
      VstEvents* list = static_cast<VstEvents*>(ptr);
      VstEvent* const* events = list->events;
      for (int i = 0; i < list->numEvents; ++i) {
        VstEvent* ev = events[i];
        // Comes before the filter below, so SysEx events, and MIDI events that find the 64 slots
        // full, are still echoed.
        SendBack(s, ev);
        if (ev->type != kVstMidiType || s->pendingCount == 64) continue;
        VstMidiEvent* m = reinterpret_cast<VstMidiEvent*>(ev);
        // Dropping the low four bits makes the channel irrelevant: 0x90 and 0x95 are both note-on.
        int status = static_cast<unsigned char>(m->midiData[0]) & 0xf0;
        int n = s->pendingCount++;
        s->pendingFrame[n] = m->deltaFrames;
        // A note-on with velocity 0 counts as a note-off. Each MIDI message that is no real
        // note-on stores zeros and so silences the output, whatever note it names.
        bool on = status == 0x90 && m->midiData[2] != 0;
        s->pendingVelocity[n] = on ? m->midiData[2] / 127.0f : 0.0f;
        s->pendingNote[n] = on ? m->midiData[1] / 127.0f : 0.0f;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// Walks the frames and the pending changes together, so changes must arrive in ascending frame
// order. A change at offset 1 in a block of 4 leaves frame 0 with the old values and gives frames
// 1 to 3 the new ones. When several share a frame, the last one wins.
template <typename T>
void Render(AEffect* e, T** out, VstInt32 frames) {
  Synth* s = Of(e);
  int next = 0;
  for (VstInt32 i = 0; i < frames; ++i) {
    while (next < s->pendingCount && s->pendingFrame[next] <= i) {
      s->velocity = s->pendingVelocity[next];
      s->note = s->pendingNote[next];
      ++next;
    }
    out[0][i] = T(s->velocity * s->gain);
    out[1][i] = T(s->note);
  }
  // Empties the list for the next block; a change whose offset lies beyond this block is dropped,
  // not carried over.
  s->pendingCount = 0;
}

void ProcessReplacing(AEffect* e, float**, float** out, VstInt32 frames) { Render(e, out, frames); }
void ProcessDouble(AEffect* e, double**, double** out, VstInt32 frames) { Render(e, out, frames); }
// Stores the value without limiting it to 0 to 1; other indexes are ignored.
void SetParameter(AEffect* e, VstInt32 index, float v) {
  if (index == 0) Of(e)->gain = v;
}
float GetParameter(AEffect* e, VstInt32 index) { return index == 0 ? Of(e)->gain : 0.0f; }

}  // namespace

// Declines when there is no callback or the host answers 0 for its version. Otherwise the returned
// record belongs to a new Synth that lives until the host sends effClose. Fields not set here,
// such as the input count, stay 0.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  Synth* s = new Synth;
  s->host = host;
  AEffect& e = s->effect;
  e.magic = kEffectMagic;
  e.dispatcher = Dispatcher;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.processReplacing = ProcessReplacing;
  e.processDoubleReplacing = ProcessDouble;
  e.numPrograms = 1;
  e.numParams = 1;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsIsSynth;
  e.uniqueID = VstFourCC('F', 'x', 'S', 'y');
  e.version = 7;
  // Of() relies on this pointer, so it must be set before the host makes its first call.
  e.object = s;
  e.ioRatio = 1.0f;
  return &e;
}
