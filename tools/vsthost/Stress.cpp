#include "tools/vsthost/Stress.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>

#include "platform/VstAbi.h"
#include "tools/vsthost/AllocationCounter.h"
#include "tools/vsthost/PluginHost.h"
#include "tools/vsthost/RunFolder.h"
#include "tools/vsthost/StressProbe.h"

namespace vsthost {
namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int kMaxBlock = 8192;       // the largest block size announced
constexpr int kMaxHostBlock = 16384;  // the largest block processed: hosts exceed what they announce
constexpr int kMaxChannels = 8;
constexpr int kMaxEvents = 12000;  // a flood: more events in one block than any queue holds
constexpr int kMaxSysexEvents = 64;
constexpr int kMaxSysex = 600;
constexpr int kMaxSlots = 64;
// +12 dBFS: no sample of a sane instrument comes near it, whatever its settings.
constexpr float kCeiling = 3.9810717f;
// A block longer than this many times its own duration counts as a hang, with a floor that keeps
// a loaded machine's scheduling (and the sanitizers' slowness) from looking like one.
constexpr double kHangFactor = 100.0;
constexpr double kHangFloorSeconds = 2.0;

constexpr double kRates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
// Rates a host may set too, however odd: the output must stay finite, and the instance must play
// again once an ordinary rate is back.
constexpr double kOddRates[] = {1e-30,  0.5,    1.0,    2.0,     1000.0,  4000.0,
                                8000.0, 8500.0, 9000.0, 11025.0, 16000.0, 1e6};
// Rates the probe plays at: ordinary ones, and low ones where it must be no louder than at 22.05 kHz.
// At every one its note must have the pitch it has at 44.1 kHz.
constexpr double kProbeRates[] = {22050.0, 44100.0, 48000.0, 96000.0};
constexpr double kLowProbeRates[] = {8000.0, 8500.0, 9000.0, 11025.0, 16000.0};
constexpr int kProbeBlocks[] = {64, 128, 512, 1024};
// A low rate may make the probe at most this much louder than at 22.05 kHz (+3 dB).
constexpr float kLowRateHeadroom = 1.4125f;
// The instrument's own parameters (by the names the plug-in gives them) that a host may write
// while programs must stay as they are: they restore, compare, move wheels or set preferences, but
// never store or select a program. Writes to any other parameter edit or select one.
constexpr const char* kProgramNeutralNames[] = {
    "Restore", "Compare", "Mod Wheel", "Pitch Wheel", "Knob Mode", "Keypad Entry", "Tapperline Mapping"};
// The probe's patch: the parameters (by name, where the plug-in has them) that could make its note
// legitimately silent, late or long, set to an immediate, held, open sound.
constexpr std::pair<const char*, float> kProbePatch[] = {
    {"Amp Env Attack", 0.0f},   {"Amp Env Decay", 0.0f}, {"Amp Env Sustain", 1.0f}, {"Amp Env Release", 0.0f},
    {"Amp Env Velocity", 0.0f}, {"Filter Cutoff", 1.0f}, {"Portamento", 0.0f},      {"Compare", 0.0f}};
// A plug-in's deferred start-up (which may ignore parameter changes) is over after this long.
constexpr double kStartUpSeconds = 0.8;
constexpr int kBlocks[] = {1, 2, 3, 7, 16, 31, 64, 100, 128, 257, 512, 999, 1024, 2048, 4095, 8192};

// ---- failures -------------------------------------------------------------------------------------

struct Failures {
  std::mutex mutex;
  std::string first;
  std::atomic<uint64_t> count{0};
  std::atomic<bool> stop{false};
  uint64_t seed = 0;

  void Fail(const char* thread, uint64_t step, const std::string& text) {
    allocation::Pause pause;
    count.fetch_add(1);
    std::lock_guard<std::mutex> lock(mutex);
    // Only the first text is kept, since later failures may follow from it; they still add to
    // count. A text reads like "audio thread, step 12, seed 7: ...".
    if (first.empty())
      first = std::string(thread) + " thread, step " + std::to_string(step) + ", seed " +
              std::to_string(seed) + ": " + text;
    stop.store(true);
  }
};

// Storm phases: between phases every storm thread waits here while the checks run.
class Gate {
 public:
  // A storm thread between two actions: waits while a pause is asked for (or until the run stops).
  void Pass(const std::atomic<bool>& stop) {
    if (!mPause.load()) return;
    std::unique_lock<std::mutex> lock(mMutex);
    ++mParked;
    mChanged.notify_all();
    while (mPause.load() && !stop.load()) mChanged.wait_for(lock, std::chrono::milliseconds(20));
    --mParked;
  }
  bool Pausing() const { return mPause.load(); }
  // Asks for a pause and waits until `threads` threads wait (false when the run stopped first).
  bool Hold(int threads, const std::atomic<bool>& stop) {
    mPause.store(true);
    std::unique_lock<std::mutex> lock(mMutex);
    while (mParked < threads) {
      if (stop.load()) return false;
      mChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mMutex);
    mPause.store(false);
    mChanged.notify_all();
  }

 private:
  std::atomic<bool> mPause{false};
  std::mutex mMutex;
  std::condition_variable mChanged;
  int mParked = 0;
};

Gate gGate;

// ---- one instance ---------------------------------------------------------------------------------

// What the checks between phases hold of an instance's programs.
struct ProgramSnapshot {
  bool valid = false;
  std::vector<std::string> names;
  std::vector<uint8_t> bank;  // empty without chunks
  VstIntPtr current = 0;
};

struct Slot {
  std::string path;
  VstPluginMainProc entry = nullptr;
  // Shared by every thread that calls the plug-in; exclusive for closing, reopening and rate or
  // block changes (with processing suspended, as hosts do). A thread takes it shared only while
  // `closing` is false, so the exclusive side never starves.
  std::shared_mutex use;
  std::atomic<bool> closing{false};
  AEffect* effect = nullptr;  // under `use`
  std::atomic<AEffect*> published{nullptr};
  std::atomic<double> rate{44100.0};
  std::atomic<int> block{512};
  // Watchdog: when the current block started (ns on the steady clock, 0 when none runs) and how
  // long it may take.
  std::atomic<int64_t> blockStart{0};
  std::atomic<int64_t> blockBudget{0};
  // Programs. In a phase that keeps programs, the storm does nothing on this instance that writes,
  // restores or selects one; whatever else wrote or selected one this phase says so here.
  std::atomic<bool> keep{false};
  std::atomic<bool> wrote{false};
  std::atomic<bool> selected{false};
  // The editor had input this phase: the plug-in handles it on a thread of its own, maybe after
  // the phase has ended, so the next phase counts as having written and selected a program too.
  std::atomic<bool> clicked{false};
  ProgramSnapshot snapshot;  // at the start of the phase (checks only)
  // The program selected right after effOpen (-1: checked, or none) and when (steady ns).
  int openProgram = -1;
  int64_t openedNs = 0;
  // The indices of the parameters named in kProgramNeutralNames (fixed per file).
  std::vector<int> neutralParams;
};

// The probe's known state for a file: a bank chunk with the probe's patch, and the loudest the
// probe may be at a low rate.
struct FileProbe {
  std::vector<uint8_t> known;
  float lowRatePeakLimit = 0.0f;
  double pitchHz = 0.0;  // the probe note's fundamental at 44.1 kHz; 0 when it has none
};

std::array<Slot*, kMaxSlots> gSlots{};
std::atomic<int> gSlotCount{0};
VstTimeInfo gTime{};  // constant: 120 bpm in 4/4, stopped

// Null when the record is unknown, for instance while VSTPluginMain is still running; the callback
// then answers with default values.
Slot* SlotOf(AEffect* effect) {
  const int n = gSlotCount.load();
  for (int i = 0; i < n; ++i)
    if (gSlots[static_cast<size_t>(i)]->published.load() == effect) return gSlots[static_cast<size_t>(i)];
  return nullptr;
}

struct Counters {
  std::atomic<uint64_t> instances{0}, blocks{0}, frames{0}, events{0}, parameterSets{0}, textReads{0},
      programChanges{0}, renames{0}, chunksGot{0}, chunksSet{0}, badChunks{0}, editorOpens{0}, clicks{0},
      rateChanges{0}, reopens{0}, audioAllocations{0}, hostEvents{0}, longBlocks{0}, floods{0}, oddRates{0},
      lateEvents{0}, phases{0}, probes{0}, programChecks{0};
};
Counters gCount;

VstIntPtr StressCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  allocation::Pause pause;  // the host's own work is not the plug-in's allocation
  VstIntPtr answer = 0;
  if (CommonHostAnswer(effect, opcode, ptr, "thrummel_vsthost stress", &answer)) return answer;
  Slot* slot = effect ? SlotOf(effect) : nullptr;
  switch (opcode) {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
      // The plug-in changed a parameter or a program by itself (from its editor, say).
      if (slot) {
        slot->wrote.store(true);
        slot->selected.store(true);
      }
      return 1;
    case audioMasterWantMidi:
    case audioMasterSizeWindow:
      return 1;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&gTime);
    case audioMasterProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      if (events && events->numEvents > 0)
        gCount.hostEvents.fetch_add(static_cast<uint64_t>(events->numEvents), std::memory_order_relaxed);
      return 1;
    }
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(slot ? slot->rate.load() : 44100.0);
    case audioMasterGetBlockSize:
      return slot ? slot->block.load() : 512;
    default:
      return 0;
  }
}

VstIntPtr Dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Creates, checks and opens an instance at the slot's rate and block size, resumed; selects
// program `program` modulo the program count first when it is not negative (as a host restoring
// a session does). Exclusive use of the slot (or before any thread runs).
bool OpenInstance(Slot& slot, int program, std::string& error) {
  AEffect* e = slot.entry(StressCallback);
  if (!e || e->magic != kEffectMagic || !e->dispatcher) {
    error = slot.path + ": VSTPluginMain answered no effect";
    return false;
  }
  if (e->numOutputs > kMaxChannels || e->numInputs > kMaxChannels || e->numOutputs < 0 || e->numInputs < 0) {
    error = slot.path + ": more channels than the stress host has buffers for";
    return false;
  }
  slot.effect = e;
  slot.published.store(e);
  Dispatch(e, effOpen);
  Dispatch(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(slot.rate.load()));
  Dispatch(e, effSetBlockSize, 0, slot.block.load());
  slot.openProgram = -1;
  if (program >= 0 && e->numPrograms > 0) {
    slot.openProgram = program % e->numPrograms;
    Dispatch(e, effSetProgram, 0, slot.openProgram);
  }
  slot.openedNs = NowNs();
  Dispatch(e, effMainsChanged, 0, 1);
  gCount.instances.fetch_add(1);
  return true;
}

// Needs exclusive use of the slot, or no threads running. A slot without an effect, as a failed
// reopen leaves it, is passed over. The pointers are cleared after effClose, when the record may
// no longer be used, while callbacks made during the close still find the slot.
void CloseInstance(Slot& slot) {
  if (!slot.effect) return;
  Dispatch(slot.effect, effMainsChanged, 0, 0);
  Dispatch(slot.effect, effClose);
  slot.published.store(nullptr);
  slot.effect = nullptr;
}

// Shared use of a slot for one action; empty when the slot is being closed or reopened.
class Use {
 public:
  explicit Use(Slot& slot) : mSlot(slot) {
    // Turned away before touching the lock, so new readers cannot keep the lifecycle thread
    // waiting.
    if (slot.closing.load()) return;
    mLock = std::shared_lock<std::shared_mutex>(slot.use);
    // Checked again under the lock: closing may have been set between the first look and the lock,
    // and effect is only settled once the lock is held. It is null after a reopen that failed.
    if (slot.closing.load() || !slot.effect) mLock.unlock();
  }
  explicit operator bool() const { return mLock.owns_lock(); }
  AEffect* Effect() const { return mSlot.effect; }

 private:
  Slot& mSlot;
  std::shared_lock<std::shared_mutex> mLock;
};

// ---- random values ------------------------------------------------------------------------------

struct Random {
  // Each thread has a generator of its own, so no lock is needed and a seed repeats each thread's
  // numbers, though not the way the threads interleave.
  explicit Random(uint64_t seed) : engine(seed) {}
  std::mt19937_64 engine;
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine) < p; }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
  uint8_t Byte() { return static_cast<uint8_t>(Int(0, 255)); }
  // A parameter value a careless or hostile host might send.
  float ParameterValue() {
    // Seven of the ten draws pick a special value; the remaining three, 30 percent, give an
    // ordinary one from 0 to 1.
    switch (Int(0, 9)) {
      case 0:
        return 0.0f;
      case 1:
        return 1.0f;
      case 2:
        return std::numeric_limits<float>::quiet_NaN();
      case 3:
        return std::numeric_limits<float>::infinity();
      case 4:
        return -std::numeric_limits<float>::infinity();
      case 5:
        return static_cast<float>(Real(-1e6, 1e6));
      case 6:
        return static_cast<float>(Real(-2.0, 3.0));
      default:
        return static_cast<float>(Real(0.0, 1.0));
    }
  }
};

// One of the open slots, drawn by the thread's generator.
Slot& RandomSlot(Random& r) { return *gSlots[static_cast<size_t>(r.Int(0, gSlotCount.load() - 1))]; }

// Spreads one run seed over the threads: 0 is the setup, 1 to 5 the audio, parameter, program,
// editor and lifecycle threads, 6 the final check. Seed 0 gives thread 1 the value 7920 and thread
// 2 15839; unsigned overflow wraps by definition.
uint64_t ThreadSeed(uint64_t seed, uint64_t thread) {
  return seed * 0x9E3779B97F4A7C15ull + thread * 7919u + 1;
}

void SleepUs(Random& r, int maxUs) {
  std::this_thread::sleep_for(std::chrono::microseconds(r.Int(0, maxUs)));
}

// ---- the audio thread ---------------------------------------------------------------------------

struct EventList {
  VstInt32 numEvents = 0;
  VstIntPtr reserved = 0;
  VstEvent* events[kMaxEvents] = {};
};
// The plug-in receives an EventList as a VstEvents, so the pointer array must start at the same
// offset in both.
static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));

class AudioThread {
 public:
  AudioThread(Failures& failures, uint64_t seed, bool checkAllocations)
      : mFailures(failures), mRandom(ThreadSeed(seed, 1)), mCheckAllocations(checkAllocations) {
    for (auto& channel : mFloat) channel.assign(kMaxHostBlock, 0.0f);
    for (auto& channel : mDouble) channel.assign(kMaxHostBlock, 0.0);
    for (int c = 0; c < kMaxChannels; ++c) {
      mFloatPtrs[static_cast<size_t>(c)] = mFloat[static_cast<size_t>(c)].data();
      mDoublePtrs[static_cast<size_t>(c)] = mDouble[static_cast<size_t>(c)].data();
    }
    for (auto& dump : mSysexDumps) dump.assign(kMaxSysex, 0);
    mMidi.resize(kMaxEvents);
    mList = std::make_unique<EventList>();
    for (int i = 0; i < kMaxEvents; ++i)
      mList->events[i] = reinterpret_cast<VstEvent*>(&mMidi[static_cast<size_t>(i)]);
  }

  void Run() {
    uint64_t step = 0;
    while (!mFailures.stop.load()) {
      gGate.Pass(mFailures.stop);
      const int n = gSlotCount.load();
      bool rendered = false;
      for (int i = 0; i < n && !mFailures.stop.load() && !gGate.Pausing(); ++i) {
        Slot& slot = *gSlots[static_cast<size_t>(i)];
        Use use(slot);
        if (!use) continue;
        RenderOne(slot, use.Effect(), ++step);
        rendered = true;
      }
      if (!rendered) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  // An offset for an event of a block of `frames`: mostly inside it, some before it, at its end
  // and beyond it.
  int Offset(int frames) {
    if (mRandom.Chance(0.9)) return mRandom.Int(0, std::max(0, frames - 1));
    switch (mRandom.Int(0, 3)) {
      case 0:
        return mRandom.Int(-frames - 5, -1);
      case 1:
        return frames;
      default:
        return mRandom.Int(frames + 1, 3 * frames + 5);
    }
  }

  // Fills the block's events. With `keep`, only events that cannot write or select a program
  // (notes, pressure, pitch bend, the wheel, sustain and the all-off controllers, real-time
  // messages). Answers whether an event could write or select one.
  bool FillEvents(int frames, bool keep) {
    const bool flood = mRandom.Chance(0.01);
    const int count = flood                 ? mRandom.Int(10000, kMaxEvents)
                      : mRandom.Chance(0.3) ? 0
                                            : mRandom.Int(1, mRandom.Chance(0.1) ? 1100 : 24);
    if (flood) gCount.floods.fetch_add(1, std::memory_order_relaxed);
    bool programs = false, late = false;
    int sysexUsed = 0;
    for (int i = 0; i < count; ++i) {
      const int offset = Offset(frames);
      late = late || offset >= frames;
      if (!keep && mRandom.Chance(0.05) && sysexUsed < kMaxSysexEvents) {
        VstMidiSysexEvent& sx = mSysexEvents[static_cast<size_t>(sysexUsed)];
        std::vector<char>& dump = mSysexDumps[static_cast<size_t>(sysexUsed++)];
        const int len = mRandom.Int(0, kMaxSysex);
        for (int b = 0; b < len; ++b) dump[static_cast<size_t>(b)] = static_cast<char>(mRandom.Byte() & 0x7F);
        if (len > 0) dump[0] = static_cast<char>(0xF0);
        if (len > 1 && mRandom.Chance(0.7)) dump[static_cast<size_t>(len - 1)] = static_cast<char>(0xF7);
        sx = VstMidiSysexEvent{};
        sx.type = kVstSysExType;
        sx.byteSize = static_cast<VstInt32>(sizeof(VstMidiSysexEvent));
        sx.deltaFrames = offset;
        sx.dumpBytes = mRandom.Chance(0.05) ? -len : len;
        sx.sysexDump = mRandom.Chance(0.05) ? nullptr : dump.data();
        mList->events[i] = reinterpret_cast<VstEvent*>(&sx);
        programs = true;
        continue;
      }
      mList->events[i] = reinterpret_cast<VstEvent*>(&mMidi[static_cast<size_t>(i)]);
      VstMidiEvent& m = mMidi[static_cast<size_t>(i)];
      m = VstMidiEvent{};
      m.type = kVstMidiType;
      m.byteSize = static_cast<VstInt32>(sizeof(VstMidiEvent));
      m.deltaFrames = offset;
      const int channel = mRandom.Int(0, 15);
      uint8_t b0 = 0, b1 = static_cast<uint8_t>(mRandom.Int(0, 127)),
              b2 = static_cast<uint8_t>(mRandom.Int(0, 127));
      static constexpr uint8_t kKeptControllers[] = {1, 2, 64, 120, 121, 123};
      switch (mRandom.Int(0, keep ? 9 : 13)) {
        case 0:
        case 1:
        case 2:
          b0 = static_cast<uint8_t>(0x90 | channel);  // note on (velocity 0 is a note off)
          if (mRandom.Chance(0.15)) b2 = 0;
          break;
        case 3:
        case 4:
          b0 = static_cast<uint8_t>(0x80 | channel);
          break;
        case 5:
        case 6:
          b0 = static_cast<uint8_t>(0xB0 | channel);  // any controller, all-notes-off and friends too
          if (keep)
            b1 = kKeptControllers[mRandom.Int(0, static_cast<int>(std::size(kKeptControllers)) - 1)];
          else if (mRandom.Chance(0.1))
            b1 = static_cast<uint8_t>(mRandom.Chance(0.5) ? 123 : 120);
          programs = programs || !keep;
          break;
        case 7:
          b0 = static_cast<uint8_t>(0xE0 | channel);
          break;
        case 8:
          b0 = static_cast<uint8_t>(0xD0 | channel);
          break;
        case 9:
          b0 = static_cast<uint8_t>(keep ? mRandom.Int(0xF8, 0xFF) : (0xA0 | channel));
          break;
        case 10:
          b0 = static_cast<uint8_t>(0xC0 | channel);
          programs = true;
          break;
        case 11:  // running status: data bytes without a status byte
          b0 = static_cast<uint8_t>(mRandom.Int(0, 127));
          programs = true;
          break;
        case 12:  // truncated: a status whose data bytes are missing or out of range
          b0 = static_cast<uint8_t>(0x80 | (mRandom.Int(0, 7) << 4) | channel);
          b1 = mRandom.Byte();
          b2 = mRandom.Byte();
          programs = true;
          break;
        default:  // system messages, clock and transport among them
          b0 = static_cast<uint8_t>(mRandom.Int(0xF0, 0xFF));
          programs = true;
          break;
      }
      m.midiData[0] = static_cast<char>(b0);
      m.midiData[1] = static_cast<char>(b1);
      m.midiData[2] = static_cast<char>(b2);
    }
    mList->numEvents = count;
    if (late) gCount.lateEvents.fetch_add(1, std::memory_order_relaxed);
    return programs;
  }

  void RenderOne(Slot& slot, AEffect* e, uint64_t step) {
    const int block = std::clamp(slot.block.load(), 1, kMaxBlock);
    // Mostly the announced size, some shorter, some longer (hosts do not all keep to it).
    int frames = block;
    if (mRandom.Chance(0.05)) {
      frames = mRandom.Int(block + 1, std::min(kMaxHostBlock, std::max(4 * block, 4096)));
      gCount.longBlocks.fetch_add(1, std::memory_order_relaxed);
    } else if (mRandom.Chance(0.2)) {
      frames = mRandom.Int(1, block);
    }
    const double rate = slot.rate.load();
    if (FillEvents(frames, slot.keep.load())) {
      slot.wrote.store(true);
      slot.selected.store(true);
    }
    const bool useDouble =
        (e->flags & effFlagsCanDoubleReplacing) && e->processDoubleReplacing && mRandom.Chance(0.5);
    const int outs = e->numOutputs;
    for (int c = 0; c < outs; ++c) {
      std::fill_n(mFloat[static_cast<size_t>(c)].data(), frames, 0.0f);
      std::fill_n(mDouble[static_cast<size_t>(c)].data(), frames, 0.0);
    }
    const double budget = std::max(kHangFloorSeconds, kHangFactor * frames / rate);
    slot.blockBudget.store(static_cast<int64_t>(std::min(budget, 1e9) * 1e9));
    slot.blockStart.store(NowNs());
    const uint64_t before = allocation::Total();
    allocation::Watch(true);
    if (mList->numEvents > 0) Dispatch(e, effProcessEvents, 0, 0, mList.get());
    if (useDouble)
      e->processDoubleReplacing(e, mDoublePtrs.data(), mDoublePtrs.data(), frames);
    else if (e->processReplacing)
      e->processReplacing(e, mFloatPtrs.data(), mFloatPtrs.data(), frames);
    allocation::Watch(false);
    const uint64_t allocations = allocation::Total() - before;
    slot.blockStart.store(0);
    gCount.blocks.fetch_add(1, std::memory_order_relaxed);
    gCount.frames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    gCount.events.fetch_add(static_cast<uint64_t>(mList->numEvents), std::memory_order_relaxed);
    if (allocations) {
      gCount.audioAllocations.fetch_add(allocations);
      if (mCheckAllocations)
        mFailures.Fail("audio", step,
                       slot.path + ": " + std::to_string(allocations) + " allocation(s) in a block of " +
                           std::to_string(frames) + " frames");
    }
    for (int c = 0; c < outs; ++c)
      for (int i = 0; i < frames; ++i) {
        const double v = useDouble ? mDouble[static_cast<size_t>(c)][static_cast<size_t>(i)]
                                   : mFloat[static_cast<size_t>(c)][static_cast<size_t>(i)];
        if (!std::isfinite(v) || std::fabs(v) >= kCeiling) {
          char text[200];
          std::snprintf(text, sizeof text,
                        "sample %d of channel %d is %g (block of %d frames, announced %d, at %g Hz)", i, c, v,
                        frames, block, rate);
          mFailures.Fail("audio", step, slot.path + ": " + text);
          return;
        }
      }
  }

  Failures& mFailures;
  Random mRandom;
  bool mCheckAllocations;
  std::array<std::vector<float>, kMaxChannels> mFloat;
  std::array<std::vector<double>, kMaxChannels> mDouble;
  std::array<float*, kMaxChannels> mFloatPtrs{};
  std::array<double*, kMaxChannels> mDoublePtrs{};
  std::vector<VstMidiEvent> mMidi;
  std::array<VstMidiSysexEvent, kMaxSysexEvents> mSysexEvents{};
  std::array<std::vector<char>, kMaxSysexEvents> mSysexDumps;
  std::unique_ptr<EventList> mList;
};

// ---- parameters and texts -----------------------------------------------------------------------

// A host buffer for a text: empty, with a pattern behind the terminator, so a text written without
// one shows.
void Prefill(char* buffer, size_t size) {
  // A plug-in that writes "Gain" without a zero leaves "GainUUUU..." behind, with no zero in the
  // whole buffer, and Terminated finds that.
  std::memset(buffer, 0x55, size);
  buffer[0] = '\0';
}

// A text the plug-in wrote into a host buffer must end inside it.
bool Terminated(const char* buffer, size_t size) { return std::memchr(buffer, 0, size) != nullptr; }

void ParameterThread(Failures& failures, uint64_t seed) {
  Random r(ThreadSeed(seed, 2));
  uint64_t step = 0;
  char text[256];
  while (!failures.stop.load()) {
    gGate.Pass(failures.stop);
    Slot& slot = RandomSlot(r);
    Use use(slot);
    if (!use) {
      SleepUs(r, 500);
      continue;
    }
    AEffect* e = use.Effect();
    ++step;
    if (e->numParams <= 0) continue;
    if (r.Chance(0.7)) {
      // While programs are kept, only the neutral parameters; any other write edits, writes or
      // selects a program.
      const bool keep = slot.keep.load();
      const std::vector<int>& neutral = slot.neutralParams;
      if (keep && neutral.empty()) {
        SleepUs(r, 2000);
        continue;
      }
      const int burst = r.Int(1, 16);
      for (int i = 0; i < burst; ++i) {
        const int p = keep ? neutral[static_cast<size_t>(r.Int(0, static_cast<int>(neutral.size()) - 1))]
                           : r.Int(0, e->numParams - 1);
        if (std::find(neutral.begin(), neutral.end(), p) == neutral.end()) {
          slot.wrote.store(true);
          slot.selected.store(true);
        }
        e->setParameter(e, p, r.ParameterValue());
        gCount.parameterSets.fetch_add(1, std::memory_order_relaxed);
      }
    } else {
      for (int p = 0; p < e->numParams; ++p) {
        const float v = e->getParameter(e, p);
        if (!std::isfinite(v))
          failures.Fail("parameter", step,
                        slot.path + ": parameter " + std::to_string(p) + " reads as " + std::to_string(v));
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
          Prefill(text, sizeof text);
          Dispatch(e, opcode, p, 0, text);
          gCount.textReads.fetch_add(1, std::memory_order_relaxed);
          if (!Terminated(text, sizeof text))
            failures.Fail("parameter", step,
                          slot.path + ": an unterminated text for parameter " + std::to_string(p));
        }
        Dispatch(e, effCanBeAutomated, p);
      }
    }
    SleepUs(r, 2000);
  }
}

// ---- programs and chunks ------------------------------------------------------------------------

bool GetChunk(AEffect* e, bool program, std::vector<uint8_t>& bytes) {
  void* data = nullptr;
  const VstIntPtr size = Dispatch(e, effGetChunk, program ? 1 : 0, 0, &data);
  gCount.chunksGot.fetch_add(1, std::memory_order_relaxed);
  if (size <= 0 || !data) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The memory behind data belongs to the plug-in, which may reuse it on a later call, so the
  // bytes are copied at once.
  bytes.assign(p, p + size);
  return true;
}

// Taken by value: should the plug-in write into the buffer, the caller's saved chunk stays as it
// was.
void SetChunk(AEffect* e, bool program, std::vector<uint8_t> bytes) {
  // A copy the plug-in may not keep: hosts free their buffer after the call.
  Dispatch(e, effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(bytes.size()), bytes.data());
  gCount.chunksSet.fetch_add(1, std::memory_order_relaxed);
}

// A chunk no plug-in may take: cut short of a good one, or random bytes of another length.
std::vector<uint8_t> BadChunk(Random& r, const std::vector<uint8_t>& good) {
  std::vector<uint8_t> bad;
  if (!good.empty() && r.Chance(0.6)) {
    // The upper bound is size - 1, so the cut never yields the whole chunk: 5000 good bytes give 0
    // to 4999.
    bad.assign(good.begin(), good.begin() + r.Int(0, static_cast<int>(good.size()) - 1));
  } else {
    size_t size = static_cast<size_t>(r.Int(0, 9000));
    // Keeps the length different from the good chunk's; with no good chunk yet, an empty draw
    // becomes one byte.
    if (size == good.size()) ++size;
    bad.resize(size);
    for (auto& b : bad) b = r.Byte();
  }
  gCount.badChunks.fetch_add(1, std::memory_order_relaxed);
  return bad;
}

void ProgramThread(Failures& failures, uint64_t seed) {
  Random r(ThreadSeed(seed, 3));
  uint64_t step = 0;
  char text[256];
  std::vector<uint8_t> good[kMaxSlots];
  while (!failures.stop.load()) {
    gGate.Pass(failures.stop);
    const int n = gSlotCount.load();
    const int index = r.Int(0, n - 1);
    Slot& slot = *gSlots[static_cast<size_t>(index)];
    Use use(slot);
    if (!use) {
      SleepUs(r, 500);
      continue;
    }
    AEffect* e = use.Effect();
    ++step;
    // While programs are kept: read names, get chunks and offer bad ones only.
    static constexpr int kKeptActions[] = {3, 4, 5, 7};
    const int action = slot.keep.load() ? kKeptActions[r.Int(0, 3)] : r.Int(0, 7);
    if (action <= 1 || action == 6) slot.selected.store(true);
    if (action == 2 || action == 6) slot.wrote.store(true);
    switch (action) {
      case 0:
      case 1: {
        const int program =
            r.Chance(0.9) ? r.Int(0, std::max(0, e->numPrograms - 1)) : r.Int(-3, e->numPrograms + 3);
        Dispatch(e, effSetProgram, 0, program);
        gCount.programChanges.fetch_add(1, std::memory_order_relaxed);
        const VstIntPtr now = Dispatch(e, effGetProgram);
        if (e->numPrograms > 0 && (now < 0 || now >= e->numPrograms))
          failures.Fail("program", step, slot.path + ": current program " + std::to_string(now));
        break;
      }
      case 2: {
        char name[kVstMaxProgNameLen];
        const int len = r.Int(0, kVstMaxProgNameLen - 1);
        for (int i = 0; i < len; ++i) name[i] = static_cast<char>(r.Int(1, 255));
        name[len] = '\0';
        Dispatch(e, effSetProgramName, 0, 0, name);
        gCount.renames.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      case 3:
        for (int p = -1; p <= e->numPrograms; ++p) {
          Prefill(text, sizeof text);
          Dispatch(e, effGetProgramNameIndexed, p, 0, text);
          if (!Terminated(text, sizeof text))
            failures.Fail("program", step,
                          slot.path + ": an unterminated name for program " + std::to_string(p));
        }
        Prefill(text, sizeof text);
        Dispatch(e, effGetProgramName, 0, 0, text);
        if (!Terminated(text, sizeof text))
          failures.Fail("program", step, slot.path + ": an unterminated program name");
        break;
      case 4:
      case 5: {
        std::vector<uint8_t> bytes;
        if (GetChunk(e, r.Chance(0.2), bytes)) good[index] = bytes;
        break;
      }
      case 6:
        if (!good[index].empty()) SetChunk(e, false, good[index]);
        break;
      default:
        SetChunk(e, r.Chance(0.2), BadChunk(r, good[index]));
        break;
    }
    SleepUs(r, 3000);
  }
}

// ---- editors ------------------------------------------------------------------------------------

// Opens each instance's editor in a window of this thread and clicks, drags and scrolls through it
// with synthetic input from the X server's test extension (so grabs and menus see it as a user's).
// With a program path without any dialog helper, no click can start a dialog program.
void EditorThread(Failures& failures, uint64_t seed, Display* display) {
  Random r(ThreadSeed(seed, 4));
  uint64_t step = 0;
  int event = 0, error = 0, major = 0, minor = 0;
  const bool xtest = XTestQueryExtension(display, &event, &error, &major, &minor);
  while (!failures.stop.load()) {
    gGate.Pass(failures.stop);
    Slot& slot = RandomSlot(r);
    Use use(slot);
    if (!use) {
      SleepUs(r, 2000);
      continue;
    }
    AEffect* e = use.Effect();
    ++step;
    if (!(e->flags & effFlagsHasEditor)) {
      SleepUs(r, 5000);
      continue;
    }
    ERect* rect = nullptr;
    Dispatch(e, effEditGetRect, 0, 0, &rect);
    int w = 400, h = 300;
    if (rect) {
      w = std::clamp(rect->right - rect->left, 1, 4000);
      h = std::clamp(rect->bottom - rect->top, 1, 4000);
    }
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    if (!Dispatch(e, effEditOpen, 0, 0, reinterpret_cast<void*>(parent))) {
      XDestroyWindow(display, parent);
      XSync(display, False);
      failures.Fail("editor", step, slot.path + ": effEditOpen refused a parent window");
      continue;
    }
    gCount.editorOpens.fetch_add(1, std::memory_order_relaxed);
    const int actions = r.Int(0, 12);
    // A click may store, select or rename a program: none while this instance keeps its programs.
    const bool clicks = xtest && !slot.keep.load();
    if (clicks) {
      slot.wrote.store(true);
      slot.selected.store(true);
      slot.clicked.store(true);
    }
    for (int i = 0; i < actions && !failures.stop.load() && !gGate.Pausing(); ++i) {
      Dispatch(e, effEditIdle);
      if (clicks) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), r.Int(0, w - 1), r.Int(0, h - 1),
                              &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        const int kind = r.Int(0, 5);
        if (kind <= 2) {  // click or drag with the left button
          XTestFakeButtonEvent(display, 1, True, CurrentTime);
          if (kind == 2)
            XTestFakeMotionEvent(display, -1, rootX + r.Int(-60, 60), rootY + r.Int(-60, 60), CurrentTime);
          XTestFakeButtonEvent(display, 1, False, CurrentTime);
        } else if (kind == 3) {  // right click
          XTestFakeButtonEvent(display, 3, True, CurrentTime);
          XTestFakeButtonEvent(display, 3, False, CurrentTime);
        } else if (kind == 4) {  // a wheel notch
          const unsigned button = r.Chance(0.5) ? 4u : 5u;
          XTestFakeButtonEvent(display, button, True, CurrentTime);
          XTestFakeButtonEvent(display, button, False, CurrentTime);
        } else {  // Escape closes whatever menu a click opened
          const KeyCode escape = XKeysymToKeycode(display, XStringToKeysym("Escape"));
          XTestFakeKeyEvent(display, escape, True, CurrentTime);
          XTestFakeKeyEvent(display, escape, False, CurrentTime);
        }
        XSync(display, False);
        gCount.clicks.fetch_add(1, std::memory_order_relaxed);
      }
      SleepUs(r, 30000);
    }
    // Hosts close the editor and then destroy its parent, or destroy the parent first.
    if (r.Chance(0.25)) {
      XDestroyWindow(display, parent);
      XSync(display, False);
      Dispatch(e, effEditClose);
    } else {
      Dispatch(e, effEditClose);
      XDestroyWindow(display, parent);
      XSync(display, False);
    }
    SleepUs(r, 20000);
  }
}

// ---- rates, block sizes, closing and reopening --------------------------------------------------

void LifecycleThread(Failures& failures, uint64_t seed) {
  Random r(ThreadSeed(seed, 5));
  uint64_t step = 0;
  while (!failures.stop.load()) {
    // A nap of 50 to 400 ms, cut short when the storm pauses.
    const int64_t wake = NowNs() + static_cast<int64_t>(r.Int(50, 400)) * 1000000;
    while (NowNs() < wake && !failures.stop.load() && !gGate.Pausing())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gGate.Pass(failures.stop);
    if (failures.stop.load()) break;
    Slot& slot = RandomSlot(r);
    ++step;
    slot.closing.store(true);
    {
      std::unique_lock<std::shared_mutex> lock(slot.use);
      const bool odd = r.Chance(0.3);
      slot.rate.store(odd ? kOddRates[r.Int(0, static_cast<int>(std::size(kOddRates)) - 1)]
                          : kRates[r.Int(0, static_cast<int>(std::size(kRates)) - 1)]);
      if (odd) gCount.oddRates.fetch_add(1, std::memory_order_relaxed);
      slot.block.store(kBlocks[r.Int(0, static_cast<int>(std::size(kBlocks)) - 1)]);
      // Seldom on an instance that keeps its programs this phase: a new instance has programs of
      // its own (so the phase's check of kept programs is skipped), but checks the program it
      // selects on opening.
      if (r.Chance(slot.keep.load() ? 0.05 : 0.3)) {
        CloseInstance(slot);
        std::string error;
        // A new instance has its own programs, and selects one as a host restoring a session does.
        slot.wrote.store(true);
        slot.selected.store(false);
        if (!OpenInstance(slot, r.Int(0, 1 << 20), error)) failures.Fail("lifecycle", step, error);
        gCount.reopens.fetch_add(1, std::memory_order_relaxed);
      } else if (slot.effect) {
        AEffect* e = slot.effect;
        Dispatch(e, effMainsChanged, 0, 0);
        Dispatch(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(slot.rate.load()));
        Dispatch(e, effSetBlockSize, 0, slot.block.load());
        Dispatch(e, effMainsChanged, 0, 1);
        gCount.rateChanges.fetch_add(1, std::memory_order_relaxed);
      }
    }
    slot.closing.store(false);
  }
}

void Watchdog(Failures& failures, const std::atomic<bool>& done, RunFolder& folder) {
  while (!done.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int n = gSlotCount.load();
    for (int i = 0; i < n; ++i) {
      Slot& slot = *gSlots[static_cast<size_t>(i)];
      const int64_t start = slot.blockStart.load();
      if (start && NowNs() - start > slot.blockBudget.load()) {
        // The audio thread is stuck inside the plug-in: nothing can be joined, so report and leave.
        std::fprintf(stderr,
                     "stress: FAILED (seed %llu): %s: a block took more than %.0f times real time (hang)\n",
                     static_cast<unsigned long long>(failures.seed), slot.path.c_str(), kHangFactor);
        std::fflush(stderr);
        // Neither way out runs destructors.
        folder.Remove();
        // THRUMMEL_TRAP_HANGS=1 stops the process here instead, so a debugger shows every thread.
        if (const char* trap = std::getenv("THRUMMEL_TRAP_HANGS"); trap && trap[0] == '1') __builtin_trap();
        std::_Exit(1);
      }
    }
  }
}

// The end check: a state saved before a storm of refused chunks restores every program byte for
// byte, and the plug-in still answers a state after each refused one.
void CheckChunkRestore(Failures& failures, Slot& slot, Random& r) {
  AEffect* e = slot.effect;
  // Plug-ins that do not announce program chunks have no state to compare, so they are passed over
  // without a failure.
  if (!e || !(e->flags & effFlagsProgramChunks)) return;
  std::vector<uint8_t> saved, now;
  if (!GetChunk(e, false, saved)) {
    failures.Fail("final", 0, slot.path + ": effGetChunk answered nothing");
    return;
  }
  for (int i = 0; i < 40; ++i) {
    SetChunk(e, r.Chance(0.2), BadChunk(r, saved));
    if (!GetChunk(e, false, now)) {
      failures.Fail("final", static_cast<uint64_t>(i), slot.path + ": no state after a refused chunk");
      return;
    }
  }
  // Move away from the saved state too, then restore it.
  Dispatch(e, effSetProgram, 0, e->numPrograms > 1 ? 1 : 0);
  // The new name makes the state differ from the saved one in a plug-in that stores names, so
  // ignoring effSetChunk would show.
  char name[] = "moved away";
  Dispatch(e, effSetProgramName, 0, 0, name);
  SetChunk(e, false, saved);
  if (!GetChunk(e, false, now) || now != saved) {
    // Saved 10 20 30 40 against 10 20 99 40 gives 2; when one state is the start of the other, the
    // shorter length comes out.
    size_t at = 0;
    while (at < now.size() && at < saved.size() && now[at] == saved[at]) ++at;
    failures.Fail("final", 0,
                  slot.path + ": the saved state did not restore byte for byte (" +
                      std::to_string(saved.size()) + " bytes saved, " + std::to_string(now.size()) +
                      " after, first difference at byte " + std::to_string(at) + ")");
  }
}

// ---- the checks between storm phases ------------------------------------------------------------

std::vector<std::string> ProgramNames(AEffect* e) {
  std::vector<std::string> names;
  char text[256];
  for (int i = 0; i < std::min(e->numPrograms, 4096); ++i) {
    Prefill(text, sizeof text);
    Dispatch(e, effGetProgramNameIndexed, i, -1, text);
    text[sizeof text - 1] = '\0';
    names.emplace_back(text);
  }
  return names;
}

ProgramSnapshot TakeSnapshot(AEffect* e) {
  ProgramSnapshot s;
  s.valid = true;
  s.names = ProgramNames(e);
  if (e->flags & effFlagsProgramChunks) GetChunk(e, false, s.bank);
  s.current = Dispatch(e, effGetProgram);
  return s;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

int ParameterIndex(AEffect* e, const char* name) {
  char text[256];
  for (int p = 0; p < e->numParams; ++p) {
    Prefill(text, sizeof text);
    Dispatch(e, effGetParamName, p, 0, text);
    text[sizeof text - 1] = '\0';
    if (std::strcmp(text, name) == 0) return p;
  }
  return -1;
}

// Unless something wrote or selected a program this phase, the programs are as at its start:
// every name, the bank chunk byte for byte and the current program.
// The plug-in's own timers (keypad entry, a program button's repeat) run on while the storm is
// held, and say so through the host callback: the state is read before the marks, so a change the
// reading saw is one the marks saw too.
void CheckProgramsKept(Failures& failures, uint64_t phase, Slot& slot) {
  AEffect* e = slot.effect;
  if (!slot.snapshot.valid) return;
  const ProgramSnapshot now = TakeSnapshot(e);
  if (slot.wrote.load() || slot.selected.load()) return;
  const ProgramSnapshot& was = slot.snapshot;
  // A timer's change is reported just after it is made: a difference is a fault only when no
  // report follows it.
  if (now.current != was.current || now.names != was.names || now.bank != was.bank) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (slot.wrote.load() || slot.selected.load()) return;
  }
  gCount.programChecks.fetch_add(1, std::memory_order_relaxed);
  const std::string what = slot.path + ": with no program written, restored or selected, ";
  if (now.current != was.current) {
    failures.Fail("check", phase,
                  what + "the current program became " + std::to_string(now.current) + " (was " +
                      std::to_string(was.current) + ")");
    return;
  }
  for (size_t i = 0; i < std::min(now.names.size(), was.names.size()); ++i)
    if (now.names[i] != was.names[i]) {
      failures.Fail("check", phase,
                    what + "program " + std::to_string(i) + " is now named " + Quoted(now.names[i]) +
                        " (was " + Quoted(was.names[i]) + ")");
      return;
    }
  if (now.bank != was.bank) {
    size_t at = 0;
    while (at < now.bank.size() && at < was.bank.size() && now.bank[at] == was.bank[at]) ++at;
    failures.Fail("check", phase,
                  what + "the bank chunk changed (" + std::to_string(was.bank.size()) + " bytes before, " +
                      std::to_string(now.bank.size()) + " after, first difference at byte " +
                      std::to_string(at) + ")");
  }
}

// The program a host selected right after opening the instance is still the current one once the
// plug-in's deferred start-up is over, unless something selected another since.
void CheckOpenProgram(Failures& failures, uint64_t phase, Slot& slot) {
  if (slot.openProgram < 0) return;
  if (slot.selected.load()) {
    slot.openProgram = -1;
    return;
  }
  const int64_t wait = slot.openedNs + static_cast<int64_t>(kStartUpSeconds * 1e9) - NowNs();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
  const VstIntPtr now = Dispatch(slot.effect, effGetProgram);
  if (now != slot.openProgram)
    failures.Fail(
        "check", phase,
        slot.path + ": program " + std::to_string(slot.openProgram) +
            ", selected right after opening, is no longer the current one after the start-up (now " +
            std::to_string(now) + ")");
  slot.openProgram = -1;
}

// A host's rename of the current program reads back, by either call.
void CheckRename(Failures& failures, uint64_t phase, Slot& slot) {
  AEffect* e = slot.effect;
  if (e->numPrograms <= 0) return;
  char name[kVstMaxProgNameLen];
  std::snprintf(name, sizeof name, "Stress %llu", static_cast<unsigned long long>(phase % 100000));
  Dispatch(e, effSetProgramName, 0, 0, name);
  gCount.renames.fetch_add(1, std::memory_order_relaxed);
  char text[256];
  Prefill(text, sizeof text);
  Dispatch(e, effGetProgramName, 0, 0, text);
  text[sizeof text - 1] = '\0';
  const VstIntPtr current = Dispatch(e, effGetProgram);
  char indexed[256];
  Prefill(indexed, sizeof indexed);
  Dispatch(e, effGetProgramNameIndexed, static_cast<VstInt32>(current), -1, indexed);
  indexed[sizeof indexed - 1] = '\0';
  if (std::strcmp(text, name) != 0 || std::strcmp(indexed, name) != 0)
    failures.Fail("check", phase,
                  slot.path + ": program " + std::to_string(current) + " renamed " + Quoted(name) +
                      " reads back as " + Quoted(text) + " (effGetProgramName) and " + Quoted(indexed) +
                      " (effGetProgramNameIndexed)");
}

// The probe, on the file's known state; the instance's own state is saved before and restored
// after, byte for byte, so the probe leaves its programs as they were.
bool ProbeSlot(Failures& failures, uint64_t phase, Slot& slot, const FileProbe& file, Random& r) {
  AEffect* e = slot.effect;
  const bool chunks = (e->flags & effFlagsProgramChunks) && !file.known.empty();
  std::vector<uint8_t> saved;
  if (chunks) {
    if (!GetChunk(e, false, saved)) {
      failures.Fail("check", phase, slot.path + ": effGetChunk answered nothing before the probe");
      return false;
    }
    SetChunk(e, false, file.known);
  }
  ProbePlan plan;
  const bool low = r.Chance(0.2) && file.lowRatePeakLimit > 0.0f;
  plan.rate = low ? kLowProbeRates[r.Int(0, static_cast<int>(std::size(kLowProbeRates)) - 1)]
                  : kProbeRates[r.Int(0, static_cast<int>(std::size(kProbeRates)) - 1)];
  plan.peakLimit = low ? file.lowRatePeakLimit : 0.0f;
  plan.pitchHz = file.pitchHz;
  plan.announcedBlock = kProbeBlocks[r.Int(0, static_cast<int>(std::size(kProbeBlocks)) - 1)];
  plan.hostBlock = r.Chance(0.35) ? r.Int(plan.announcedBlock + 1, 8192) : plan.announcedBlock;
  plan.useDouble = r.Chance(0.5);
  plan.flood = r.Chance(0.4) ? r.Int(1, 2) : 0;
  plan.lateEvent = r.Chance(0.3);
  plan.noteOffset = r.Int(0, 1 << 20);
  slot.rate.store(plan.rate);
  slot.block.store(plan.announcedBlock);
  gCount.probes.fetch_add(1, std::memory_order_relaxed);
  const ProbeOutcome outcome = RunProbe(e, plan);
  if (!outcome.ok) {
    failures.Fail("check", phase, slot.path + ": " + outcome.failure);
    return false;
  }
  if (chunks) {
    SetChunk(e, false, saved);
    std::vector<uint8_t> now;
    if (!GetChunk(e, false, now) || now != saved) {
      failures.Fail("check", phase,
                    slot.path + ": the state saved before the probe did not restore byte for byte");
      return false;
    }
  }
  return true;
}

// A file's known state for the probe and its loudness at 22.05 kHz, on an instance of its own:
// the probe's patch is set once the plug-in's start-up is over, and the fresh instance must pass
// the probe (a file that plays no notes is stressed with --no-probe).
bool CalibrateProbe(Slot& slot, FileProbe& file, std::string& error) {
  AEffect* e = slot.effect;
  bool patch = false;
  for (const auto& [name, value] : kProbePatch)
    if (ParameterIndex(e, name) >= 0) patch = true;
  if (patch) {
    const int64_t wait = slot.openedNs + static_cast<int64_t>(kStartUpSeconds * 1e9) - NowNs();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    for (const auto& [name, value] : kProbePatch)
      if (const int p = ParameterIndex(e, name); p >= 0) e->setParameter(e, p, value);
  }
  if (e->flags & effFlagsProgramChunks) GetChunk(e, false, file.known);
  ProbePlan plan;
  ProbeOutcome outcome = RunProbe(e, plan);
  if (!outcome.ok) {
    error = slot.path +
            ": a fresh instance fails the probe (--no-probe for a plug-in that plays no notes): " +
            outcome.failure;
    return false;
  }
  file.pitchHz = outcome.pitch;
  plan.rate = 22050.0;
  plan.pitchHz = file.pitchHz;
  outcome = RunProbe(e, plan);
  if (!outcome.ok) {
    error = slot.path + ": a fresh instance fails the probe: " + outcome.failure;
    return false;
  }
  file.lowRatePeakLimit = outcome.peak * kLowRateHeadroom;
  return true;
}

// A set DISPLAY is only a hint; XOpenDisplay may still answer null, and the editor thread is then
// left out.
bool EditorDisplayUsable() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

}  // namespace

bool RunStress(const StressOptions& options, StressReport& report) {
  report = StressReport{};
  Failures failures;
  failures.seed = options.seed;
  gTime = VstTimeInfo{};
  gTime.sampleRate = 44100.0;
  gTime.tempo = 120.0;
  gTime.timeSigNumerator = 4;
  gTime.timeSigDenominator = 4;
  gTime.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;

  // The run's own folder, removed on every way out of the run (the watchdog's too). In it, an
  // empty folder PATH names, so that dialog helpers never start from a synthetic click, and the
  // folder the plug-ins keep their preferences in (random parameter values reach them) instead
  // of the user's.
  RunFolder folder;
  {
    std::string error;
    if (!folder.Make("thrummel-stress-", error)) {
      report.failure = error;
      return false;
    }
  }
  const std::string emptyPath = folder.Path() + "/no-helpers";
  const std::string configPath = folder.Path() + "/config";
  if (mkdir(emptyPath.c_str(), 0700) != 0 || mkdir(configPath.c_str(), 0700) != 0) {
    report.failure = "cannot make a folder in " + folder.Path() + ": " + std::strerror(errno);
    return false;
  }
  setenv("PATH", emptyPath.c_str(), 1);
  setenv("XDG_CONFIG_HOME", configPath.c_str(), 1);

  std::vector<std::unique_ptr<Slot>> slots;
  // One probe calibration instance per file, all opened first so their start-ups overlap.
  std::vector<std::unique_ptr<Slot>> calibration;
  std::vector<FileProbe> probes(options.plugins.size());
  std::vector<size_t> fileOf;
  Random setup(ThreadSeed(options.seed, 0));
  for (const std::string& path : options.plugins) {
    void* library = dlopen(path.find('/') == std::string::npos ? ("./" + path).c_str() : path.c_str(),
                           RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      report.failure = "cannot load " + path + ": " + dlerror();
      return false;
    }
    void* symbol = dlsym(library, "VSTPluginMain");
    if (!symbol) {
      report.failure = path + " exports no VSTPluginMain";
      return false;
    }
    VstPluginMainProc entry = nullptr;
    std::memcpy(&entry, &symbol, sizeof entry);
    auto slot = std::make_unique<Slot>();
    slot->path = path;
    slot->entry = entry;
    std::string error;
    if (options.probe && !OpenInstance(*slot, -1, error)) {
      report.failure = error;
      return false;
    }
    calibration.push_back(std::move(slot));
  }
  if (options.probe)
    for (size_t f = 0; f < calibration.size(); ++f) {
      std::string error;
      const bool ok = CalibrateProbe(*calibration[f], probes[f], error);
      CloseInstance(*calibration[f]);
      if (!ok) {
        report.failure = error;
        return false;
      }
    }
  for (size_t f = 0; f < options.plugins.size(); ++f) {
    for (int i = 0; i < options.instancesPerPlugin; ++i) {
      if (slots.size() >= kMaxSlots) break;
      auto slot = std::make_unique<Slot>();
      slot->path = options.plugins[f];
      slot->entry = calibration[f]->entry;
      slot->rate.store(kRates[setup.Int(0, static_cast<int>(std::size(kRates)) - 1)]);
      slot->block.store(kBlocks[setup.Int(0, static_cast<int>(std::size(kBlocks)) - 1)]);
      gSlots[slots.size()] = slot.get();
      std::string error;
      if (!OpenInstance(*slot, setup.Int(0, 1 << 20), error)) {
        report.failure = error;
        return false;
      }
      for (const char* name : kProgramNeutralNames)
        if (const int p = ParameterIndex(slot->effect, name); p >= 0) slot->neutralParams.push_back(p);
      // The first phase keeps every instance's programs: it checks the fresh ones and the program
      // selected on opening.
      slot->snapshot = TakeSnapshot(slot->effect);
      slot->keep.store(true);
      slots.push_back(std::move(slot));
      fileOf.push_back(f);
      gSlotCount.store(static_cast<int>(slots.size()));
    }
  }
  if (slots.empty()) {
    report.failure = "no plug-in to stress";
    return false;
  }

  Display* display = nullptr;
  if (options.editors && EditorDisplayUsable()) display = XOpenDisplay(nullptr);
  report.editorsTried = display != nullptr;
  report.allocationsCounted = allocation::Available();

  std::atomic<bool> done{false};
  std::thread watchdog(Watchdog, std::ref(failures), std::cref(done), std::ref(folder));
  AudioThread audio(failures, options.seed, options.checkAllocations && allocation::Available());
  std::vector<std::thread> threads;
  threads.emplace_back([&] { audio.Run(); });
  threads.emplace_back(ParameterThread, std::ref(failures), options.seed);
  threads.emplace_back(ProgramThread, std::ref(failures), options.seed);
  threads.emplace_back(LifecycleThread, std::ref(failures), options.seed);
  if (display) threads.emplace_back(EditorThread, std::ref(failures), options.seed, display);

  // Phases of 1 to 3 s; after each, with the storm held, every instance is checked.
  const int stormThreads = static_cast<int>(threads.size());
  const double phaseSeconds = std::clamp(options.seconds / 12.0, 1.0, 3.0);
  Random checks(ThreadSeed(options.seed, 7));
  const auto end = Clock::now() + std::chrono::duration<double>(options.seconds);
  uint64_t phase = 0;
  while (!failures.stop.load()) {
    const auto phaseEnd = std::min(end, Clock::now() + std::chrono::duration<double>(phaseSeconds));
    while (Clock::now() < phaseEnd && !failures.stop.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!gGate.Hold(stormThreads, failures.stop)) break;
    ++phase;
    gCount.phases.fetch_add(1, std::memory_order_relaxed);
    for (size_t i = 0; i < slots.size() && !failures.stop.load(); ++i) {
      Slot& slot = *slots[i];
      slot.closing.store(true);
      std::unique_lock<std::shared_mutex> lock(slot.use);
      if (slot.effect) {
        CheckOpenProgram(failures, phase, slot);
        if (!failures.stop.load() && options.programCheck) CheckProgramsKept(failures, phase, slot);
        if (!failures.stop.load()) CheckRename(failures, phase, slot);
        if (!failures.stop.load() && options.probe)
          ProbeSlot(failures, phase, slot, probes[fileOf[i]], checks);
      }
      // The marks start again before the next phase's snapshot is taken: a change the plug-in
      // makes by itself in between marks the next phase rather than being lost.
      const bool clicked = slot.clicked.exchange(false);
      slot.wrote.store(clicked);
      slot.selected.store(clicked);
      if (slot.effect) slot.snapshot = TakeSnapshot(slot.effect);
      slot.keep.store(checks.Chance(0.5));
      lock.unlock();
      slot.closing.store(false);
    }
    if (Clock::now() >= end) break;
    gGate.Release();
  }
  failures.stop.store(true);
  gGate.Release();
  for (auto& t : threads) t.join();
  done.store(true);
  watchdog.join();

  if (failures.count.load() == 0) {
    Random final(ThreadSeed(options.seed, 6));
    for (auto& slot : slots) CheckChunkRestore(failures, *slot, final);
  }
  for (auto& slot : slots) CloseInstance(*slot);
  gSlotCount.store(0);
  if (display) XCloseDisplay(display);

  report.instances = gCount.instances.load();
  report.blocks = gCount.blocks.load();
  report.frames = gCount.frames.load();
  report.events = gCount.events.load();
  report.parameterSets = gCount.parameterSets.load();
  report.textReads = gCount.textReads.load();
  report.programChanges = gCount.programChanges.load();
  report.renames = gCount.renames.load();
  report.chunksGot = gCount.chunksGot.load();
  report.chunksSet = gCount.chunksSet.load();
  report.badChunks = gCount.badChunks.load();
  report.editorOpens = gCount.editorOpens.load();
  report.clicks = gCount.clicks.load();
  report.rateChanges = gCount.rateChanges.load();
  report.reopens = gCount.reopens.load();
  report.audioAllocations = gCount.audioAllocations.load();
  report.longBlocks = gCount.longBlocks.load();
  report.floods = gCount.floods.load();
  report.lateEventBlocks = gCount.lateEvents.load();
  report.oddRates = gCount.oddRates.load();
  report.phases = gCount.phases.load();
  report.probes = gCount.probes.load();
  report.programChecks = gCount.programChecks.load();
  report.failures = failures.count.load();
  report.failure = failures.first;
  return report.failures == 0;
}

std::string FormatStressReport(const StressOptions& options, const StressReport& r) {
  char text[1800];
  std::snprintf(
      text, sizeof text,
      "stress: seed %llu, %.0f s, %zu plug-in file(s)\n"
      "  instances %llu (reopened %llu, rate/block changes %llu, odd rates %llu)\n"
      "  blocks %llu (longer than announced %llu, with events beyond their end %llu, floods of 10,000+ "
      "events %llu), frames %llu, events %llu\n"
      "  parameter sets %llu, texts read %llu, program changes %llu, renames %llu\n"
      "  chunks got %llu, set %llu (bad %llu)\n"
      "  editor opens %llu, clicks %llu%s\n"
      "  audio-thread allocations %llu%s\n"
      "  phases %llu, probes %llu%s, program checks %llu%s\n"
      "  failures %llu\n",
      static_cast<unsigned long long>(options.seed), options.seconds, options.plugins.size(),
      static_cast<unsigned long long>(r.instances), static_cast<unsigned long long>(r.reopens),
      static_cast<unsigned long long>(r.rateChanges), static_cast<unsigned long long>(r.oddRates),
      static_cast<unsigned long long>(r.blocks), static_cast<unsigned long long>(r.longBlocks),
      static_cast<unsigned long long>(r.lateEventBlocks), static_cast<unsigned long long>(r.floods),
      static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(r.events),
      static_cast<unsigned long long>(r.parameterSets), static_cast<unsigned long long>(r.textReads),
      static_cast<unsigned long long>(r.programChanges), static_cast<unsigned long long>(r.renames),
      static_cast<unsigned long long>(r.chunksGot), static_cast<unsigned long long>(r.chunksSet),
      static_cast<unsigned long long>(r.badChunks), static_cast<unsigned long long>(r.editorOpens),
      static_cast<unsigned long long>(r.clicks), r.editorsTried ? "" : " (no display: editors not opened)",
      static_cast<unsigned long long>(r.audioAllocations),
      r.allocationsCounted ? "" : " (not counted in this build)", static_cast<unsigned long long>(r.phases),
      static_cast<unsigned long long>(r.probes), options.probe ? "" : " (--no-probe)",
      static_cast<unsigned long long>(r.programChecks), options.programCheck ? "" : " (--no-program-check)",
      static_cast<unsigned long long>(r.failures));
  std::string out = text;
  if (!r.failure.empty()) out += "stress: FAILED: " + r.failure + "\n";
  return out;
}

int StressMain(int argc, char** argv) {
  StressOptions options;
  options.plugins.clear();
  bool haveSeconds = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](double lo, double hi, double& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      errno = 0;
      out = std::strtod(argv[++i], &end);
      return errno == 0 && end && *end == '\0' && out >= lo && out <= hi;
    };
    double v = 0;
    if (a == "--stress") {
      if (!number(0.1, 86400, v)) {
        std::fprintf(stderr, "thrummel_vsthost: --stress wants seconds from 0.1 to 86400\n");
        return 2;
      }
      options.seconds = v;
      haveSeconds = true;
    } else if (a == "--seed") {
      if (!number(0, 9007199254740992.0, v) || v != std::floor(v)) {
        std::fprintf(stderr, "thrummel_vsthost: --seed wants a whole number\n");
        return 2;
      }
      options.seed = static_cast<uint64_t>(v);
    } else if (a == "--instances") {
      if (!number(1, 16, v) || v != std::floor(v)) {
        std::fprintf(stderr, "thrummel_vsthost: --instances wants 1 to 16\n");
        return 2;
      }
      options.instancesPerPlugin = static_cast<int>(v);
    } else if (a == "--no-allocation-check") {
      options.checkAllocations = false;
    } else if (a == "--no-editor") {
      options.editors = false;
    } else if (a == "--no-probe") {
      options.probe = false;
    } else if (a == "--no-program-check") {
      options.programCheck = false;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "thrummel_vsthost: unknown stress option %s (see --help)\n", a.c_str());
      return 2;
    } else {
      options.plugins.push_back(a);
    }
  }
  if (!haveSeconds || options.plugins.empty()) {
    std::fprintf(stderr, "thrummel_vsthost: --stress SECONDS wants one or more plug-in files\n");
    return 2;
  }
  StressReport report;
  const bool ok = RunStress(options, report);
  std::fputs(FormatStressReport(options, report).c_str(), ok ? stdout : stderr);
  return ok ? 0 : 1;
}

}  // namespace vsthost
