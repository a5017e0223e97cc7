/*
 * Drives one VST 2.4 plug-in through its whole life: Load obtains the effect record, Open sends
 * the rate and block size, Render feeds events and audio block by block, and Close ends the
 * effect. Calls into the plug-in go through the record's dispatcher or its function pointers.
 * Calls back from it arrive at the static Callback, which finds the host through sCurrent and
 * hands over to OnCallback. Both directions share the transport in mTime and the block start in
 * mBlockStart, so Render sets these before it calls the plug-in for a block.
 */
#include "tools/vsthost/PluginHost.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace vsthost {

namespace {

PluginHost* sCurrent = nullptr;  // the process's one host (see the header)

constexpr size_t kTextBuffer = 1024;  // far beyond every bound of the protocol
constexpr VstInt32 kMaxChannels = 64;
// 256 MiB. This and the next two limits bound sizes and counts that come from the plug-in, before
// the host copies or loops over that much data.
constexpr VstIntPtr kMaxChunkBytes = VstIntPtr(256) << 20;
constexpr VstInt32 kMaxEventsPerCall = 65536;
constexpr VstInt32 kMaxSysexBytes = 1 << 20;

const char* const kHostCanDo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                                  "receiveVstMidiEvent"};

// Reads the id from its top byte down, so 0x41424344 gives "ABCD". A byte outside printable ASCII
// becomes a question mark, which keeps the result at four characters.
std::string FourCC(VstInt32 id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((uint32_t(id) >> shift) & 0xff);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

// Cuts the text to fit and always terminates it: a capacity of 4 turns "abcdef" into "abc". The
// "%s" format keeps a percent sign in the text from being read as a conversion.
void CopyBounded(void* dst, const char* text, size_t capacity) {
  if (!dst || capacity == 0) return;
  std::snprintf(static_cast<char*>(dst), capacity, "%s", text);
}

// Texts from a plug-in are printed between quotes: control characters would garble the report.
std::string Printable(const std::string& s) {
  std::string out;
  // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would be
  // negative, compare below 32 and be replaced.
  for (char c : s) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
  return out;
}

}  // namespace

PluginHost::PluginHost() { sCurrent = this; }

// Close comes first because the plug-in may call back during effClose, and Callback needs sCurrent
// for that. The pointer is cleared only if it still names this host, so a host created later keeps
// its callbacks.
PluginHost::~PluginHost() {
  Close();
  if (sCurrent == this) sCurrent = nullptr;
}

// Ends any earlier effect first, then checks in steps: the file, the library, the entry point, the
// record's magic and the channel counts. mEffect is set only after all of them pass, so after a
// failure the other methods see no effect.
bool PluginHost::Load(const std::string& path, std::string& error) {
  Close();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot open plug-in file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot open plug-in file " + path + ": it is a folder";
    return false;
  }
  // A name without a slash would make dlopen search the library path instead of opening the file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // Clears any older error text, so that the message read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here with a message instead of in the middle of a
  // later call. RTLD_LOCAL keeps the plug-in's symbols from resolving references in libraries
  // loaded afterwards.
  mLibrary = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mLibrary) {
    const char* why = dlerror();
    error = path + " is not a loadable plug-in file: " + (why ? why : "unknown reason");
    return false;
  }
  // Only the VST 2.4 entry is called. (Some older Linux plug-ins export it as "main" alone; a
  // file's "main" may be anything, and calling it with a callback could crash the host.)
  const char* entryName = "VSTPluginMain";
  void* sym = dlsym(mLibrary, entryName);
  // dlsym also searches the file's dependencies: the entry must be the file's own.
  if (sym) {
    Dl_info info{};
    link_map* map = nullptr;
    // Compares the file that holds the symbol with the file just opened. If either lookup fails,
    // the owner is unknown and the symbol is treated as absent.
    if (dladdr(sym, &info) == 0 || dlinfo(mLibrary, RTLD_DI_LINKMAP, &map) != 0 || !map || !info.dli_fname ||
        std::strcmp(info.dli_fname, map->l_name) != 0)
      sym = nullptr;
  }
  if (!sym) {
    error = path + " is not a VST 2.4 plug-in: it exports no VSTPluginMain";
    dlclose(mLibrary);
    mLibrary = nullptr;
    return false;
  }
  VstPluginMainProc entry;
  static_assert(sizeof(entry) == sizeof(sym));
  // Copies the bits of the object pointer into a function pointer without a cast between the two
  // kinds; the assertion above makes sure that the sizes match.
  std::memcpy(&entry, &sym, sizeof(entry));
  // Must be set before the entry call, since the plug-in may already use the callback inside it.
  // mEffect is still null at that time, so a question for the current id is answered with 0.
  sCurrent = this;
  AEffect* effect = entry(&PluginHost::Callback);
  if (!effect) {
    error = path + ": " + entryName + " returned no effect record";
    dlclose(mLibrary);
    mLibrary = nullptr;
    return false;
  }
  // The magic number is checked before any other field is used. When it is wrong the record's
  // dispatcher is not called, not even for effClose.
  if (effect->magic != kEffectMagic || !effect->dispatcher) {
    error = path + ": " + entryName + " returned a record that is not a VST effect";
    dlclose(mLibrary);
    mLibrary = nullptr;
    return false;
  }
  if (effect->numInputs < 0 || effect->numInputs > kMaxChannels || effect->numOutputs < 0 ||
      effect->numOutputs > kMaxChannels) {
    error = path + ": the effect declares " + std::to_string(effect->numInputs) + " inputs and " +
            std::to_string(effect->numOutputs) + " outputs; this host handles 0 to " +
            std::to_string(kMaxChannels);
    // Goes straight to the record because Dispatch does nothing while mEffect is null.
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    mLibrary = nullptr;  // stays loaded, as after every effect (see Close)
    return false;
  }
  mEffect = effect;
  return true;
}

void PluginHost::Open(double sampleRate, int blockSize) {
  if (!mEffect) return;
  mSampleRate = sampleRate;
  mBlockSize = blockSize;
  // Comes before effOpen so that a plug-in asking for the time while it opens gets position 0 at
  // the new sample rate.
  UpdateTime(0);
  Dispatch(effOpen);
  mOpen = true;
  Dispatch(effSetSampleRate, 0, 0, nullptr, float(sampleRate));
  Dispatch(effSetBlockSize, 0, blockSize);
}

// mResumed keeps the on and off calls paired: a second Resume sends nothing, so Render can call
// this each time without restarting a plug-in that is already running.
void PluginHost::Resume() {
  if (mEffect && !mResumed) {
    Dispatch(effMainsChanged, 0, 1);
    mResumed = true;
  }
}

void PluginHost::Suspend() {
  if (mEffect && mResumed) {
    Dispatch(effMainsChanged, 0, 0);
    mResumed = false;
  }
}

void PluginHost::Close() {
  if (mEffect) {
    // The plug-in is switched off before it is closed. mEffect stays set until effClose returns,
    // because callbacks made during that call still read it; clearing it afterwards makes a second
    // Close harmless.
    Suspend();
    // effClose ends the effect whether or not effOpen came first.
    mEffect->dispatcher(mEffect, effClose, 0, 0, nullptr, 0.0f);
    mEffect = nullptr;
    mOpen = false;
  }
  // The file stays loaded until the process ends: libraries a plug-in pulls in may keep global
  // state that does not survive being unloaded (pixman's implementation tables, for one), and
  // unloading it would only leak that state.
  mLibrary = nullptr;
}

VstIntPtr PluginHost::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  if (!mEffect) return 0;
  return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

// The buffer starts zeroed, so a plug-in that ignores the request gives an empty string. The
// forced end byte limits an unterminated answer to 1023 characters.
std::string PluginHost::DispatchText(VstInt32 opcode, VstInt32 index) {
  char buffer[kTextBuffer] = {};
  Dispatch(opcode, index, 0, buffer, 0.0f);
  buffer[kTextBuffer - 1] = '\0';
  return buffer;
}

// Asks the plug-in afresh for each text and value, so the effect must be loaded; without one the
// report is empty. Texts pass through Printable so that each entry keeps to its own line.
std::string PluginHost::Report() {
  std::ostringstream out;
  if (!mEffect) return "";
  AEffect* e = mEffect;
  out << "effect name: \"" << Printable(DispatchText(effGetEffectName)) << "\"\n";
  out << "vendor: \"" << Printable(DispatchText(effGetVendorString)) << "\"\n";
  out << "product: \"" << Printable(DispatchText(effGetProductString)) << "\"\n";
  out << "vendor version: " << Dispatch(effGetVendorVersion) << "\n";
  char idHex[16];
  std::snprintf(idHex, sizeof idHex, "0x%08x", uint32_t(e->uniqueID));
  out << "unique id: '" << FourCC(e->uniqueID) << "' (" << idHex << ")\n";
  out << "version: " << e->version << "\n";
  out << "vst version: " << Dispatch(effGetVstVersion) << "\n";
  VstIntPtr category = Dispatch(effGetPlugCategory);
  out << "category: " << category
      << (category == kPlugCategSynth    ? " (synth)"
          : category == kPlugCategEffect ? " (effect)"
                                         : "")
      << "\n";
  char flagsHex[16];
  std::snprintf(flagsHex, sizeof flagsHex, "0x%x", uint32_t(e->flags));
  out << "flags: " << flagsHex;
  const std::pair<VstInt32, const char*> flagNames[] = {{effFlagsHasEditor, "HasEditor"},
                                                        {effFlagsCanMono, "CanMono"},
                                                        {effFlagsCanReplacing, "CanReplacing"},
                                                        {effFlagsProgramChunks, "ProgramChunks"},
                                                        {effFlagsIsSynth, "IsSynth"},
                                                        {effFlagsNoSoundInStop, "NoSoundInStop"},
                                                        {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
  for (const auto& [bit, name] : flagNames)
    if (e->flags & bit) out << " " << name;
  out << "\n";
  out << "inputs: " << e->numInputs << "\n";
  out << "outputs: " << e->numOutputs << "\n";
  out << "initial delay: " << e->initialDelay << "\n";
  out << "tail size: " << Dispatch(effGetTailSize) << "\n";
  // The first pass lists inputs, the second outputs. A channel whose properties the plug-in does
  // not supply is left out, and the printed numbers start at 1.
  for (int pass = 0; pass < 2; ++pass) {
    int count = pass == 0 ? e->numInputs : e->numOutputs;
    for (int i = 0; i < count; ++i) {
      VstPinProperties pin{};
      if (!Dispatch(pass == 0 ? effGetInputProperties : effGetOutputProperties, i, 0, &pin)) continue;
      pin.label[sizeof pin.label - 1] = '\0';
      out << (pass == 0 ? "input " : "output ") << i + 1 << ": \"" << Printable(pin.label) << "\"";
      if (pin.flags & kVstPinIsActive) out << " active";
      if (pin.flags & kVstPinIsStereo) out << " stereo";
      out << "\n";
    }
  }
  out << "parameters: " << e->numParams << "\n";
  // The cap of 4096 keeps a nonsensical parameter count from producing an endless report; the line
  // above still prints the declared count. The program list below has the same cap.
  for (int i = 0; i < e->numParams && i < 4096; ++i) {
    float value = e->getParameter ? e->getParameter(e, i) : 0.0f;
    char valueText[32];
    std::snprintf(valueText, sizeof valueText, "%.6f", double(value));
    out << "  " << i << " \"" << Printable(DispatchText(effGetParamName, i)) << "\" = " << valueText << " \""
        << Printable(DispatchText(effGetParamDisplay, i)) << "\" \""
        << Printable(DispatchText(effGetParamLabel, i)) << "\"\n";
  }
  out << "programs: " << e->numPrograms << " (current " << Dispatch(effGetProgram) << ")\n";
  for (int i = 0; i < e->numPrograms && i < 4096; ++i) {
    char name[kTextBuffer] = {};
    // A program for which the plug-in answers 0 is left out, so the list can be shorter than the
    // declared count.
    VstIntPtr ok = Dispatch(effGetProgramNameIndexed, i, -1, name);
    name[kTextBuffer - 1] = '\0';
    if (ok) out << "  " << i << " \"" << Printable(name) << "\"\n";
  }
  return out.str();
}

bool PluginHost::SetProgram(int program, std::string& error) {
  if (!mEffect) return false;
  if (program < 0 || program >= mEffect->numPrograms) {
    error =
        "program " + std::to_string(program) + " is outside 0.." + std::to_string(mEffect->numPrograms - 1);
    return false;
  }
  // The change is bracketed by begin and end calls, so the plug-in can tell when the switch starts
  // and when it is complete.
  Dispatch(effBeginSetProgram);
  Dispatch(effSetProgram, 0, program);
  Dispatch(effEndSetProgram);
  return true;
}

bool PluginHost::SetParameter(int index, float value, std::string& error) {
  if (!mEffect) return false;
  if (index < 0 || index >= mEffect->numParams || !mEffect->setParameter) {
    error = "parameter " + std::to_string(index) + " is outside 0.." + std::to_string(mEffect->numParams - 1);
    return false;
  }
  // Written as a negated range test so that NaN is refused too: both comparisons are false for
  // NaN, while a plain test for below 0 or above 1 would let it through.
  if (!(value >= 0.0f && value <= 1.0f)) {
    error = "parameter values are normalised: 0 to 1";
    return false;
  }
  mEffect->setParameter(mEffect, index, value);
  return true;
}

// The plug-in returns a size and sets data to memory of its own. The bytes are copied out at once,
// so the caller's vector does not depend on how long the plug-in keeps that memory. On failure the
// vector is left unchanged.
bool PluginHost::GetChunk(bool programChunk, std::vector<uint8_t>& bytes, std::string& error) {
  void* data = nullptr;
  VstIntPtr size = Dispatch(effGetChunk, programChunk ? 1 : 0, 0, &data);
  if (size <= 0 || !data) {
    error = "the plug-in gave no state chunk";
    return false;
  }
  if (size > kMaxChunkBytes) {
    error = "the plug-in's state chunk is implausibly large (" + std::to_string(size) + " bytes)";
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.assign(p, p + size);
  return true;
}

VstIntPtr PluginHost::SetChunk(bool programChunk, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy(bytes);  // the plug-in may keep the pointer only during the call
  // An empty vector may have a null data pointer. The extra byte gives the plug-in a valid
  // address, while the size passed below is still 0.
  if (copy.empty()) copy.push_back(0);
  return Dispatch(effSetChunk, programChunk ? 1 : 0, VstIntPtr(bytes.size()), copy.data());
}

// Positions count in quarter notes. At 44100 Hz, sample 132300 is 3 seconds, which gives 3 * 2 = 6
// quarter notes, and the bar began at floor(6 / 4) * 4 = 4.
void PluginHost::UpdateTime(int64_t samplePos) {
  // A steady transport: playing from 0 at 120 beats per minute in 4/4.
  mTime = VstTimeInfo{};
  mTime.samplePos = double(samplePos);
  mTime.sampleRate = mSampleRate;
  mTime.tempo = 120.0;
  mTime.ppqPos = double(samplePos) / mSampleRate * (mTime.tempo / 60.0);
  mTime.barStartPos = std::floor(mTime.ppqPos / 4.0) * 4.0;
  mTime.timeSigNumerator = 4;
  mTime.timeSigDenominator = 4;
  mTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

// Feeds silence to the inputs and collects each output channel as floats. The plug-in is left
// resumed at the end, and each call counts its frames from 0 again. The events must be sorted,
// because a single index walks through them once.
bool PluginHost::Render(const std::vector<HostEvent>& events, int64_t totalFrames, bool useDouble,
                        std::vector<std::vector<float>>& output, std::string& error) {
  if (!mEffect) return false;
  AEffect* e = mEffect;
  const int ins = e->numInputs, outs = e->numOutputs;
  // Needs both the flag and the function pointer, as either may be missing. A request for double
  // precision that cannot be met is an error and does not fall back to float.
  bool dbl = useDouble && (e->flags & effFlagsCanDoubleReplacing) && e->processDoubleReplacing;
  if (useDouble && !dbl) {
    error = "the plug-in offers no double-precision processing";
    return false;
  }
  bool replacing = (e->flags & effFlagsCanReplacing) && e->processReplacing;
  if (!dbl && !replacing && !e->process) {
    error = "the plug-in offers no process entry";
    return false;
  }
  // The loop below advances by this size, so the block size given to Open must be greater than 0.
  const size_t block = size_t(mBlockSize);
  std::vector<std::vector<float>> fin(size_t(ins), std::vector<float>(block, 0.0f));
  std::vector<std::vector<float>> fout(size_t(outs), std::vector<float>(block, 0.0f));
  std::vector<std::vector<double>> din(size_t(ins), std::vector<double>(block, 0.0));
  std::vector<std::vector<double>> dout(size_t(outs), std::vector<double>(block, 0.0));
  std::vector<float*> finPtr, foutPtr;
  std::vector<double*> dinPtr, doutPtr;
  for (auto& b : fin) finPtr.push_back(b.data());
  for (auto& b : fout) foutPtr.push_back(b.data());
  for (auto& b : din) dinPtr.push_back(b.data());
  for (auto& b : dout) doutPtr.push_back(b.data());
  // Hosts hand the plug-in non-null arrays even with no channels.
  float* fNone[1] = {nullptr};
  double* dNone[1] = {nullptr};

  output.assign(size_t(outs), std::vector<float>(size_t(totalFrames)));
  std::vector<VstMidiEvent> midi;
  std::vector<VstMidiSysexEvent> sysex;
  std::vector<VstIntPtr> listStorage;
  size_t next = 0;
  Resume();
  for (int64_t start = 0; start < totalFrames; start += int64_t(block)) {
    // The last block may be shorter: 1000 frames in blocks of 512 give 512 and then 488. The
    // buffers keep the full size and only the first n frames are used.
    const int n = int(std::min<int64_t>(int64_t(block), totalFrames - start));
    mBlockStart = start;
    UpdateTime(start);

    // The events from first up to next belong to this block. With a block starting at 512, an
    // event at frame 600 is taken here and sent with an offset of 600 - 512 = 88.
    size_t first = next;
    while (next < events.size() && events[next].frame < start + n) ++next;
    size_t count = next - first;
    if (count > 0) {
      // Both arrays get their full size before any address is taken. Growing them inside the loop
      // could move their elements and leave the slots pointing at freed memory.
      midi.assign(count, VstMidiEvent{});
      sysex.assign(count, VstMidiSysexEvent{});
      // VstEvents is a header (count, reserved) followed by as many event pointers as it holds.
      listStorage.assign(2 + std::max<size_t>(count, 2), 0);
      VstEvents* list = reinterpret_cast<VstEvents*>(listStorage.data());
      VstEvent** slots = reinterpret_cast<VstEvent**>(listStorage.data() + 2);
      list->numEvents = VstInt32(count);
      for (size_t i = 0; i < count; ++i) {
        const HostEvent& he = events[first + i];
        // An event that lies before the block, such as one with a negative frame, is sent at the
        // block's first sample, since offsets must not be negative.
        VstInt32 delta = VstInt32(std::max<int64_t>(0, he.frame - start));
        if (he.sysex) {
          VstMidiSysexEvent& s = sysex[i];
          s.type = kVstSysExType;
          s.byteSize = sizeof(VstMidiSysexEvent);
          s.deltaFrames = delta;
          s.dumpBytes = VstInt32(he.bytes.size());
          // Points into the caller's event without copying the dump. The const_cast is there only
          // because the protocol's field is not const.
          s.sysexDump = reinterpret_cast<char*>(const_cast<uint8_t*>(he.bytes.data()));
          slots[i] = reinterpret_cast<VstEvent*>(&s);
        } else {
          VstMidiEvent& m = midi[i];
          m.type = kVstMidiType;
          m.byteSize = sizeof(VstMidiEvent);
          m.deltaFrames = delta;
          for (size_t b = 0; b < he.bytes.size() && b < 3; ++b) m.midiData[b] = char(he.bytes[b]);
          slots[i] = reinterpret_cast<VstEvent*>(&m);
        }
      }
      Dispatch(effProcessEvents, 0, 0, list);
    }

    if (dbl) {
      // Clearing before each block means that a plug-in which leaves an output unwritten yields
      // silence, not a repeat of the block before.
      for (auto& b : dout) std::fill(b.begin(), b.end(), 0.0);
      e->processDoubleReplacing(e, ins ? dinPtr.data() : dNone, outs ? doutPtr.data() : dNone, n);
      for (int c = 0; c < outs; ++c)
        for (int i = 0; i < n; ++i) output[size_t(c)][size_t(start + i)] = float(dout[size_t(c)][size_t(i)]);
    } else {
      for (auto& b : fout) std::fill(b.begin(), b.end(), 0.0f);
      // The process fallback adds to what is in the buffers, so it depends on the clearing just
      // above.
      if (replacing)
        e->processReplacing(e, ins ? finPtr.data() : fNone, outs ? foutPtr.data() : fNone, n);
      else
        e->process(e, ins ? finPtr.data() : fNone, outs ? foutPtr.data() : fNone, n);
      for (int c = 0; c < outs; ++c)
        std::copy(fout[size_t(c)].begin(), fout[size_t(c)].begin() + n, output[size_t(c)].begin() + start);
    }
  }
  // Events the plug-in sends after the render are stamped from the end of the audio, not from the
  // start of the last block.
  mBlockStart = totalFrames;
  return true;
}

// Copies what the plug-in sent, since its event memory need not outlive the callback. Null entries
// are skipped, and an event of an unknown type is kept with its type and no bytes.
void PluginHost::RecordEvents(const VstEvents* events) {
  if (!events || events->numEvents <= 0) return;
  VstInt32 n = std::min(events->numEvents, kMaxEventsPerCall);
  VstEvent* const* list = events->events;  // read through the pointer: hosts' lists run longer
  for (VstInt32 i = 0; i < n; ++i) {
    const VstEvent* ev = list[i];
    if (!ev) continue;
    RecordedEvent r;
    // Turns the offset within the block into a position in the render: an offset of 10 in the
    // block starting at 512 gives frame 522.
    r.frame = mBlockStart + ev->deltaFrames;
    r.type = ev->type;
    if (ev->type == kVstMidiType) {
      const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(ev);
      for (char b : m->midiData) r.bytes.push_back(uint8_t(b));
    } else if (ev->type == kVstSysExType) {
      const VstMidiSysexEvent* s = reinterpret_cast<const VstMidiSysexEvent*>(ev);
      // A dump that is missing, empty or longer than 1 MiB is not copied, but the event is still
      // recorded, with empty bytes.
      if (s->sysexDump && s->dumpBytes > 0 && s->dumpBytes <= kMaxSysexBytes)
        r.bytes.assign(reinterpret_cast<const uint8_t*>(s->sysexDump),
                       reinterpret_cast<const uint8_t*>(s->sysexDump) + s->dumpBytes);
    }
    mSent.push_back(std::move(r));
  }
}

// The plug-in gets a plain function pointer with no room for an object, hence the static method
// and sCurrent. Without a host it still reports version 2400, meaning VST 2.4, and answers 0 to
// the rest.
VstIntPtr PluginHost::Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
  if (!sCurrent) return opcode == audioMasterVersion ? 2400 : 0;
  return sCurrent->OnCallback(effect, opcode, index, value, ptr, opt);
}

// Uses only its arguments and constants, so it touches no host state. The string requests write
// nothing when ptr is null but still answer 1.
bool CommonHostAnswer(const AEffect* effect, VstInt32 opcode, void* ptr, const char* product,
                      VstIntPtr* answer) {
  switch (opcode) {
    case audioMasterVersion:
      *answer = 2400;
      return true;
    case audioMasterCurrentId:
      *answer = effect ? effect->uniqueID : 0;
      return true;
    case audioMasterGetVendorString:
      CopyBounded(ptr, "Thrummel", kVstMaxVendorStrLen);
      *answer = 1;
      return true;
    case audioMasterGetProductString:
      CopyBounded(ptr, product, kVstMaxProductStrLen);
      *answer = 1;
      return true;
    case audioMasterGetVendorVersion:
      *answer = 1000;
      return true;
    case audioMasterCanDo:
      *answer = 0;
      // Only an exact match with the list gives 1. Any other text, or no text at all, gives 0, so
      // a new ability must be added to kHostCanDo to be announced.
      if (ptr)
        for (const char* text : kHostCanDo)
          if (std::strcmp(static_cast<const char*>(ptr), text) == 0) *answer = 1;
      return true;
    default:
      return false;
  }
}

// Tries the common answers first, using mEffect and not the record passed in by the plug-in. The
// rest depend on this host's state, and opcodes not listed get 0.
VstIntPtr PluginHost::OnCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  VstIntPtr answer = 0;
  if (CommonHostAnswer(mEffect, opcode, ptr, "thrummel_vsthost", &answer)) return answer;
  switch (opcode) {
    case audioMasterWantMidi:
      ++mCounts.wantMidi;
      return 1;
    case audioMasterGetTime:
      ++mCounts.getTime;
      // Hands out the address of the host's own record. Its contents change with each UpdateTime,
      // so the plug-in sees the position of the block being rendered.
      return reinterpret_cast<VstIntPtr>(&mTime);
    case audioMasterProcessEvents:
      ++mCounts.processEvents;
      RecordEvents(static_cast<const VstEvents*>(ptr));
      return 1;
    case audioMasterGetSampleRate:
      // The answer is an integer, so any fraction of the rate is dropped here; effSetSampleRate
      // and mTime carry it as floating point.
      return VstIntPtr(mSampleRate);
    case audioMasterGetBlockSize:
      return mBlockSize;
    case audioMasterAutomate:
      ++mCounts.automate;
      return 1;
    case audioMasterBeginEdit:
      ++mCounts.beginEdit;
      return 1;
    case audioMasterEndEdit:
      ++mCounts.endEdit;
      return 1;
    case audioMasterUpdateDisplay:
      ++mCounts.updateDisplay;
      return 1;
    default:
      return 0;
  }
}

}  // namespace vsthost
