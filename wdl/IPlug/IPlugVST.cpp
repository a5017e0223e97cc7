#include "wdl/IPlug/IPlugVST.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/UILoop.h"
#include "wdl/IPlug/Hosts.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/PlugUtil.h"

// One instance's admission, apart from the instance: in the table under its record's address
// from construction until effClose begins, freed by the pass that deletes the instance.
class IPlugVST::Gate {
 public:
  explicit Gate(IPlugVST* plug) : mPlug(plug), mRecord(plug->GetAEffect()) {}
  IPlugVST* const mPlug;
  const AEffect* const mRecord;       // the key: the address hosts call with
  Gate* mNext = nullptr;              // the next gate in the same bucket (under its lock)
  std::atomic<int> mEntries{0};       // host passes admitted and not yet left, on every thread
  std::atomic<int> mLoopEntries{0};   // the same for passes from the UI loop
  std::atomic<bool> mClosing{false};  // effClose has begun (for tests; the table no longer holds it)
};

namespace {
// Every living instance's gate by the address of its record, in chains from a fixed number of
// buckets, each with its own lock, so that instances in different buckets never wait for each
// other: the table allocates nothing and is never destroyed, so a host may still close an
// instance from its own static destructors after this file's have run. A bucket's lock is held
// only to look an address up and count the call in, to add or remove an instance, and to begin
// closing.
constexpr size_t kGateBuckets = 64;
struct GateBucket {
  std::mutex mutex;
  IPlugVST::Gate* head = nullptr;  // under mutex
};
GateBucket gGateBuckets[kGateBuckets];

GateBucket& BucketOf(const AEffect* record) {
  // Fibonacci hashing: the top six bits of the address times 2^64 / phi.
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record)) * 0x9E3779B97F4A7C15ull;
  return gGateBuckets[h >> 58];
}

// Under the bucket's lock.
IPlugVST::Gate* FindGate(const GateBucket& bucket, const AEffect* record) {
  IPlugVST::Gate* g = bucket.head;
  while (g && g->mRecord != record) g = g->mNext;
  return g;
}

void AddGate(GateBucket& bucket, IPlugVST::Gate* gate) {
  gate->mNext = bucket.head;
  bucket.head = gate;
}

void RemoveGate(GateBucket& bucket, const IPlugVST::Gate* gate) {
  for (IPlugVST::Gate** link = &bucket.head; *link; link = &(*link)->mNext)
    if (*link == gate) {
      *link = gate->mNext;
      return;
    }
}

std::atomic<IPlugVST::EntryHook> gEntryHook{nullptr};

// The innermost admitted pass of this thread; each pass links to the one further up the stack.
// Initial-exec: in a module loaded with dlopen, the default model has the C library allocate the
// module's thread-local block on a thread's first access, which would be the audio thread's first
// block. One pointer fits in the static space the loader keeps for such modules.
__attribute__((tls_model("initial-exec"))) thread_local IPlugVST::EntryPass* tInnermostPass = nullptr;

void Step(IPlugVST::EntryStep step, const AEffect* effect) {
  if (IPlugVST::EntryHook hook = gEntryHook.load(std::memory_order_acquire)) hook(step, effect);
}

constexpr VstIntPtr kVSTVersion = 2400;
constexpr VstIntPtr kTailSize = 1024;
constexpr VstIntPtr kVendorSpecificAnswer = 0xbeef;
constexpr VstIntPtr kCockosAnswer = 0xbeef0000;
constexpr int kDefaultBlockSize = 1024;
// Parameter texts: IParam keeps names, labels and display texts to 32 characters.
constexpr int kParamTextSize = IParam::kDisplayTextLen + 1;

// The guard every C entry point of the effect record shares: find the plug-in behind the record,
// count the call in (refused once effClose has begun), hold its instance mutex for the call, and
// never let an exception reach the host. Answers the call's result, or `fallback` when the record
// is no living instance's, when refused or when the call throws.
template <typename Result, typename Call>
Result Guarded(AEffect* effect, Result fallback, Call call) {
  IPlugVST::EntryPass pass(effect);
  IPlugVST* plug = pass.Plug();
  if (!plug) return fallback;
  try {
    IPlugBase::IMutexLock lock(plug);
    return call(plug);
  } catch (...) {
    return fallback;
  }
}

template <typename Call>
void Guarded(AEffect* effect, Call call) {
  IPlugVST::EntryPass pass(effect);
  IPlugVST* plug = pass.Plug();
  if (!plug) return;
  try {
    IPlugBase::IMutexLock lock(plug);
    call(plug);
  } catch (...) {}
}

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters. The bytes 74 66 66 70 give 0x70666674. Widening to uint32_t first keeps the shift by 24
// from running into a sign bit. The caller must make sure that four bytes are readable.
int32_t ReadInt32LE(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// The mirror of ReadInt32LE: the lowest byte goes first, so 0x00010000 is written as 00 00 01 00
// on any machine.
void AppendInt32LE(ByteChunk* chunk, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  chunk->AppendBytes(b, 4);
}
}  // namespace

void InitializeVSTChunk(ByteChunk* chunk) {
  chunk->SetSize(0);
  AppendInt32LE(chunk, kVSTChunkMagic);
  AppendInt32LE(chunk, kVSTChunkVersion);
}

int GetIPlugVerFromChunk(const ByteChunk* chunk, int* pos) {
  const int p = *pos;
  const int size = chunk->GetSize();
  // The order of the tests matters: a negative position is refused before it is used, and the
  // magic is read only once four bytes are known to be there. From position 0, a 3-byte chunk
  // leaves the position at 0 and counts as a bare state, while a 6-byte chunk that starts with the
  // magic passes here and is marked as cut short below.
  if (p < 0 || size - p < 4 || ReadInt32LE(chunk->GetData() + p) != kVSTChunkMagic) return 0;
  if (size - p < 8) {
    *pos = -1;
    return 0;
  }
  *pos = p + 8;
  return ReadInt32LE(chunk->GetData() + p + 4);
}

IPlugVST::IPlugVST(IPlugInstanceInfo instanceInfo, const IPlugResources* resources, int nParams,
                   const char* channelIOStr, int nPresets, const char* effectName, const char* productName,
                   const char* mfrName, const char* mfrWeb, const char* mfrSupport, int vendorVersion,
                   int uniqueID, int mfrID, IPlugGUID guid, int latency, bool plugDoesMidi,
                   bool plugDoesChunks, const char* plugType, bool useMapping)
    : IPlugBase(resources, nParams, channelIOStr, nPresets, effectName, productName, mfrName, mfrWeb,
                mfrSupport, vendorVersion, uniqueID, mfrID, guid, latency, plugDoesMidi, plugDoesChunks,
                plugType, useMapping),
      mHostCallback(instanceInfo.mVSTHostCallback),
      mDoesMIDI(plugDoesMidi) {
  std::memset(&mAEffect, 0, sizeof(mAEffect));
  mAEffect.magic = kEffectMagic;
  mAEffect.dispatcher = VSTDispatcher;
  mAEffect.process = VSTProcess;
  mAEffect.setParameter = VSTSetParameter;
  mAEffect.getParameter = VSTGetParameter;
  mAEffect.processReplacing = VSTProcessReplacing;
  mAEffect.processDoubleReplacing = VSTProcessDoubleReplacing;
  mAEffect.numPrograms = nPresets;
  mAEffect.numParams = nParams;
  mAEffect.numInputs = NInChannels();
  mAEffect.numOutputs = NOutChannels();
  mAEffect.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
  if (plugDoesChunks) mAEffect.flags |= effFlagsProgramChunks;
  if (LegalIO(1, -1, -1)) mAEffect.flags |= effFlagsCanMono;
  if (IsInst()) mAEffect.flags |= effFlagsIsSynth;
  mAEffect.initialDelay = latency;
  mAEffect.ioRatio = 1.0f;
  mAEffect.object = this;
  mAEffect.uniqueID = uniqueID;
  mAEffect.version = GetEffectVersion(true);

  std::memset(&mEditRect, 0, sizeof(mEditRect));
  std::memset(&mInputSpkrArr, 0, sizeof(mInputSpkrArr));
  std::memset(&mOutputSpkrArr, 0, sizeof(mOutputSpkrArr));
  mInputSpkrArr.numChannels = NInChannels();
  mOutputSpkrArr.numChannels = NOutChannels();

  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
  SetSideChainChannelConnections(0, NSideChainChannels(), false);
  SetBlockSize(kDefaultBlockSize);
  // The channel counts never change after construction: the piece pointers are sized once here
  // so that no block allocates.
  mInPieces.assign(static_cast<size_t>(NInChannels()), nullptr);
  mOutPieces.assign(static_cast<size_t>(NOutChannels()), nullptr);

  // Last: from here on a call through the record finds the instance.
  mGate = new Gate(this);
  GateBucket& bucket = BucketOf(mGate->mRecord);
  std::lock_guard<std::mutex> lock(bucket.mutex);
  AddGate(bucket, mGate);
}

IPlugVST::~IPlugVST() {
  // An instance deleted by its owner without effClose (or whose construction failed further on):
  // the record is no longer found, and no call is running through it.
  if (!mGate) return;
  {
    GateBucket& bucket = BucketOf(mGate->mRecord);
    std::lock_guard<std::mutex> lock(bucket.mutex);
    RemoveGate(bucket, mGate);
  }
  delete mGate;
}

// Passes the embedded record along so that the host can tell which effect is calling. The answer 0
// without a callback doubles as a null pointer in GetTimeInfo and as a failure in SendMidiMsg.
VstIntPtr IPlugVST::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return mHostCallback ? mHostCallback(&mAEffect, opcode, index, value, ptr, opt) : 0;
}

// --- operations toward the host ---

void IPlugVST::BeginInformHostOfParamChange(int paramIdx) {
  const IParam* p = GetParam(paramIdx);
  if (p && p->GetCanAutomate()) HostCallback(audioMasterBeginEdit, paramIdx, 0, nullptr, 0.0f);
}

// The new value travels in the callback's float argument and the parameter number in its index;
// the begin and end messages carry only the number.
void IPlugVST::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  const IParam* p = GetParam(paramIdx);
  if (p && p->GetCanAutomate())
    HostCallback(audioMasterAutomate, paramIdx, 0, nullptr, static_cast<float>(normalizedValue));
}

void IPlugVST::EndInformHostOfParamChange(int paramIdx) {
  const IParam* p = GetParam(paramIdx);
  if (p && p->GetCanAutomate()) HostCallback(audioMasterEndEdit, paramIdx, 0, nullptr, 0.0f);
}

void IPlugVST::InformHostOfProgramChange() { HostCallback(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f); }

// The request flags travel in the value argument, and the host's integer answer is really an
// address. The structure belongs to the host, so the callers read what they need at once and keep
// no pointer.
const VstTimeInfo* IPlugVST::GetTimeInfo(VstInt32 flags) {
  return reinterpret_cast<const VstTimeInfo*>(HostCallback(audioMasterGetTime, 0, flags, nullptr, 0.0f));
}

int IPlugVST::GetSamplePos() {
  const VstTimeInfo* t = GetTimeInfo(0);
  // The comparison is negated so that a position that is not a number also answers 0, because
  // every comparison with NaN is false. The upper limit below is needed because converting a
  // double beyond the int range is undefined.
  if (!t || !(t->samplePos >= 0.0)) return 0;
  // Long sessions pass positions beyond the int range: they stay at the largest position.
  if (t->samplePos >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(t->samplePos);
}

double IPlugVST::GetTempo() {
  // The tempo is asked for by flag and then used only if the host sets the same flag in its
  // answer, since a host may return the structure without filling that field.
  const VstTimeInfo* t = GetTimeInfo(kVstTempoValid);
  if (t && (t->flags & kVstTempoValid) && t->tempo >= 0.0) return t->tempo;
  return 0.0;
}

double IPlugVST::GetCurrentBeat() {
  const VstTimeInfo* t = GetTimeInfo(0);
  if (t && t->ppqPos >= 0.0) return t->ppqPos;
  return 0.0;
}

bool IPlugVST::IsPlaying() {
  const VstTimeInfo* t = GetTimeInfo(0);
  return t && (t->flags & kVstTransportPlaying);
}

void IPlugVST::GetTimeSig(int* numerator, int* denominator) {
  // Both results are cleared first, so a caller reads 0/0 whenever the host gives no valid
  // signature. Either pointer may be null if the caller wants only the other half.
  if (numerator) *numerator = 0;
  if (denominator) *denominator = 0;
  const VstTimeInfo* t = GetTimeInfo(kVstTimeSigValid);
  if (t && (t->flags & kVstTimeSigValid) && t->timeSigNumerator >= 0 && t->timeSigDenominator >= 0) {
    if (numerator) *numerator = t->timeSigNumerator;
    if (denominator) *denominator = t->timeSigDenominator;
  }
}

int IPlugVST::GetHost() {
  // The uninitialised value marks that the host has not been identified yet; SetHost below
  // replaces the mark, and later calls then return here without a callback.
  if (mHost != kHostUninit) return mHost;
  char product[256];
  // Clearing the buffer makes a host that writes nothing yield an empty name, and the terminator
  // forced into the last byte after the call bounds a name that fills the buffer.
  std::memset(product, 0, sizeof(product));
  HostCallback(audioMasterGetProductString, 0, 0, product, 0.0f);
  product[sizeof(product) - 1] = '\0';
  // The host's decimal version, e.g. 30201 for 3.2.1, becomes 0x030201.
  const int64_t v =
      std::clamp<int64_t>(HostCallback(audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f), INT_MIN, INT_MAX);
  const int64_t version = (v / 10000) * 65536 + ((v % 10000) / 100) * 256 + v % 100;
  SetHost(product, static_cast<int>(version));
  return mHost;
}

// Refreshes the rectangle that effEditGetRect hands out by address. It therefore has to run
// whenever an editor is attached or resized, and does nothing while there is none.
void IPlugVST::UpdateEditRect() {
  IGraphics* g = GetGUI();
  if (!g) return;
  mEditRect.top = 0;
  mEditRect.left = 0;
  mEditRect.bottom = static_cast<VstInt16>(g->Height());
  mEditRect.right = static_cast<VstInt16>(g->Width());
}

// The arguments are ignored because the size is read from the editor itself, which must already
// have its new size when this is called.
void IPlugVST::ResizeGraphics(int /*w*/, int /*h*/) { UpdateEditRect(); }

void IPlugVST::HostSpecificInit() {
  if (mHostSpecificInitDone) return;
  // Set before the work begins, so a repeated effOpen, or a call that comes back in from the steps
  // below, does not run them twice.
  mHostSpecificInitDone = true;
  switch (GetHost()) {
    case kHostForte:
    case kHostAudition:
    case kHostOrion:
    case kHostSAWStudio:
      LimitToStereoIO();
      break;
    default:
      break;
  }
  // The counts are copied only after the host-specific step, so that the record and both speaker
  // arrangements show the host the same numbers the base reports.
  mAEffect.numInputs = mInputSpkrArr.numChannels = NInChannels();
  mAEffect.numOutputs = mOutputSpkrArr.numChannels = NOutChannels();
}

void IPlugVST::AttachGraphics(IGraphics* graphics) {
  if (!graphics) return;
  // The base takes the editor first, because UpdateEditRect fetches it through GetGUI and would
  // otherwise leave the rectangle empty.
  IPlugBase::AttachGraphics(graphics);
  mAEffect.flags |= effFlagsHasEditor;
  UpdateEditRect();
}

void IPlugVST::SetLatency(int samples) {
  mAEffect.initialDelay = samples;
  IPlugBase::SetLatency(samples);
}

bool IPlugVST::SendMidiMsg(IMidiMsg* msg) {
  if (!msg) return false;
  VstMidiEvent ev;
  std::memset(&ev, 0, sizeof(ev));
  ev.type = kVstMidiType;
  ev.byteSize = sizeof(VstMidiEvent);
  ev.deltaFrames = msg->mOffset;
  ev.midiData[0] = static_cast<char>(msg->mStatus);
  ev.midiData[1] = static_cast<char>(msg->mData1);
  ev.midiData[2] = static_cast<char>(msg->mData2);
  // The list and its event live on the stack, so they are valid only for the duration of the
  // callback. One of the list's slots is used, and the message's offset becomes the event's frame
  // position in the block.
  VstEvents events;
  std::memset(&events, 0, sizeof(events));
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&ev);
  return HostCallback(audioMasterProcessEvents, 0, 0, &events, 0.0f) == 1;
}

bool IPlugVST::SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) {
  if (!msgs) return true;
  bool ok = true;
  IMidiMsg* m = msgs->Get();
  // The send stands to the left of the && on purpose: one failed message turns the result false
  // but does not keep the remaining ones from being sent. A null or empty list counts as success.
  for (int i = 0; i < msgs->GetSize(); ++i) ok = SendMidiMsg(&m[i]) && ok;
  return ok;
}

void IPlugVST::WantMIDI() {
  if (mDoesMIDI) HostCallback(audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

// --- dispatcher ---

VstIntPtr IPlugVST::VSTDispatcher(AEffect* effect, VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr,
                                  float opt) {
  EntryPass pass(effect);
  IPlugVST* plug = pass.Plug();
  if (!plug) return 0;
  try {
    // From here on no entry is admitted; the object goes as the pass leaves (see EntryPass).
    if (opCode == effClose) {
      pass.Close();
      return 0;
    }
    // Opening and closing the editor wait for the UI loop, whose callbacks may take the instance
    // mutex: they run without it.
    if (opCode == effEditOpen || opCode == effEditClose) return plug->EditorRequest(opCode, ptr);
    IMutexLock lock(plug);
    return plug->Dispatch(opCode, idx, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

// --- entry passes ---

void IPlugVST::SetEntryHookForTesting(EntryHook hook) { gEntryHook.store(hook, std::memory_order_release); }

int IPlugVST::EntriesForTesting() const {
  return mGate ? mGate->mEntries.load(std::memory_order_acquire) +
                     mGate->mLoopEntries.load(std::memory_order_acquire)
               : 0;
}

bool IPlugVST::ClosingForTesting() const { return mGate && mGate->mClosing.load(std::memory_order_acquire); }

IPlugVST::EntryPass::EntryPass(AEffect* effect, bool fromLoop) : mEffect(effect), mFromLoop(fromLoop) {
  // Nothing is read through the record until the table has admitted the call.
  Step(EntryStep::kBeforeCountIn, effect);
  try {
    GateBucket& bucket = BucketOf(effect);
    std::lock_guard<std::mutex> lock(bucket.mutex);
    // Null: no living instance's record, or effClose has begun.
    mGate = FindGate(bucket, effect);
    if (!mGate) return;
    // Under the lock, which effClose takes to begin closing: it sees every pass admitted before.
    (mFromLoop ? mGate->mLoopEntries : mGate->mEntries).fetch_add(1, std::memory_order_relaxed);
  } catch (...) {
    mGate = nullptr;
    return;
  }
  mOuter = tInnermostPass;
  tInnermostPass = this;
  Step(EntryStep::kCountedIn, effect);
}

IPlugVST::EntryPass::~EntryPass() {
  if (!mGate) return;
  Step(EntryStep::kBeforeLeave, mEffect);
  tInnermostPass = mOuter;
  if (mFinishOnLeave) {
    Finish();
    return;
  }
  // The last touch of the gate: the closing thread may free it as soon as the count drops.
  (mFromLoop ? mGate->mLoopEntries : mGate->mEntries).fetch_sub(1, std::memory_order_release);
}

// Once admitted the record is the living instance's and may be read: one whose object field has
// been cleared answers nothing.
IPlugVST* IPlugVST::EntryPass::Plug() const { return (mGate && mEffect->object) ? mGate->mPlug : nullptr; }

void IPlugVST::EntryPass::Close() {
  if (!mGate) return;
  {
    GateBucket& bucket = BucketOf(mGate->mRecord);
    std::lock_guard<std::mutex> lock(bucket.mutex);
    mGate->mClosing.store(true, std::memory_order_release);
    RemoveGate(bucket, mGate);
  }
  // From inside one of this instance's own calls on this thread (the host answered a callback
  // with effClose): waiting here would wait for this thread itself, and those calls still use the
  // object. The outermost of them deletes it as it leaves.
  EntryPass* outermost = this;
  for (EntryPass* p = mOuter; p; p = p->mOuter)
    if (p->mGate == mGate) outermost = p;
  outermost->mFinishOnLeave = true;
}

void IPlugVST::EntryPass::Finish() {
  IPlugVST* plug = mGate->mPlug;
  Step(EntryStep::kCloseWaiting, mEffect);
  // The host passes admitted on other threads before closing began (running, or waiting for the
  // instance mutex) finish on the living object. None of them waits for this thread, which holds
  // nothing of the instance any more; an editor request among them has left the editor before
  // this one closes it. (This pass itself is counted among the host's or the loop's.)
  const int self = mFromLoop ? 0 : 1;
  // On the UI loop's thread, a host pass may itself wait for the loop (an editor request opening
  // or closing the window there): the loop is served meanwhile, in nested passes, as a modal menu
  // serves it. The callbacks of this instance that they dispatch are refused by the gate (the
  // instance is out of the table) and never reach this point. The loop is held for the whole
  // close, so that a host request letting go of the editor's use does not stop it and wait for
  // this thread; the last use, if this one, goes on this thread at the end.
  UILoop* loop = nullptr;
  if (mFromLoop) {
    try {
      loop = UILoop::AcquireIfOnLoopThread();
    } catch (...) {}
  }
  while (mGate->mEntries.load(std::memory_order_acquire) > self) {
    if (!loop) {
      std::this_thread::yield();
      continue;
    }
    try {
      loop->RunOnce(1);  // at most 1 ms asleep: a host pass leaving does not wake the loop
    } catch (...) {
      std::this_thread::yield();
    }
  }
  try {
    if (IGraphics* g = plug->GetGUI()) {
      {
        IMutexLock lock(plug);
        g->RemoveExternalParameterEventHandler();
      }
      // The editor leaves the UI loop before the object goes, so no tick runs on a dying plug-in.
      // Its menus and dialogs end, and its events under way on the loop return first.
      g->CloseWindow();
    }
  } catch (...) {}
  // The loop's passes (timer callbacks, events of an editor that closed meanwhile) finish too.
  // On the loop thread none is left: this pass was the outermost of them there.
  while (mGate->mLoopEntries.load(std::memory_order_acquire) > 1 - self) std::this_thread::yield();
  Gate* gate = mGate;
  plug->mGate = nullptr;  // already out of the table
  delete plug;
  delete gate;
  if (loop) UILoop::Release();
}

void IPlugVST::CallFromUILoop(void (*call)(void* data), void* data) {
  EntryPass pass(&mAEffect, true);
  call(data);
  // Nothing of the object after this: leaving may delete it (effClose from inside the call).
}

VstIntPtr IPlugVST::EditorRequest(VstInt32 opCode, void* ptr) {
  IGraphics* g = GetGUI();
  if (!g) return 0;
  if (opCode == effEditOpen) {
    // The host's window id comes in the pointer; null asks for a window of the editor's own.
    if (!g->OpenWindow(ptr)) return 0;
    IMutexLock lock(this);
    OnGUIOpen();
    return 1;
  }
  {
    // The braces end the lock before CloseWindow below. Holding it there could deadlock, with this
    // thread waiting for the UI loop and a UI callback waiting for the mutex.
    IMutexLock lock(this);
    OnGUIClose();
  }
  // The host destroys its window after this request: the editor's window and tick go now, and
  // the next effEditOpen opens a fresh one.
  g->CloseWindow();
  return 1;
}

VstIntPtr IPlugVST::Dispatch(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt) {
  // An opcode has to be listed both here and in the handler of its group. One that is added only
  // to a handler never reaches it and answers 0.
  switch (opCode) {
    case effEditIdle:
    case effIdle:
      OnIdle();
      return 0;
    case effOpen:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
      return DispatchSetup(opCode, idx, value, ptr, opt);
    case effSetProgram:
    case effGetProgram:
    case effSetProgramName:
    case effGetProgramName:
    case effGetProgramNameIndexed:
      return DispatchProgram(opCode, idx, value, ptr, opt);
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effCanBeAutomated:
    case effVendorSpecific:
      return DispatchParameter(opCode, idx, value, ptr, opt);
    case effGetChunk:
    case effSetChunk:
    case effProcessEvents:
    case effEditGetRect:
      return DispatchState(opCode, idx, value, ptr, opt);
    case effIdentify:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effGetPlugCategory:
    case effSetSpeakerArrangement:
    case effGetSpeakerArrangement:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effGetVendorVersion:
    case effCanDo:
    case effGetTailSize:
    case effGetVstVersion:
    case effGetMidiKeyName:
      return DispatchInfo(opCode, idx, value, ptr, opt);
    default:
      return 0;
  }
}

// EffOpen, sample rate, block size, activation.
VstIntPtr IPlugVST::DispatchSetup(VstInt32 opCode, VstInt32 /*idx*/, VstIntPtr value, void* /*ptr*/,
                                  float opt) {
  switch (opCode) {
    case effOpen:
      HostSpecificInit();
      OnParamReset();
      return 0;

    case effSetSampleRate:
      // A refused rate (not finite, not positive) leaves everything as it was.
      if (SetSampleRate(opt)) Reset();
      return 0;

    case effSetBlockSize:
      SetBlockSize(static_cast<int>(value));
      Reset();
      return 0;

    case effMainsChanged:
      if (value)
        OnActivate(true);
      else {
        OnActivate(false);
        Reset();
      }
      return 0;

    default:
      return 0;
  }
}

// Programs: selection and names.
VstIntPtr IPlugVST::DispatchProgram(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr,
                                    float /*opt*/) {
  switch (opCode) {
    case effSetProgram:
      // Without state chunks the current preset is brought up to date before the switch; after
      // RestorePreset the current preset would be a different one.
      if (!DoesStateChunks()) ModifyCurrentPreset(nullptr);
      // A program number beyond the int range is no program: RestorePreset ignores -1.
      RestorePreset((value >= INT_MIN && value <= INT_MAX) ? static_cast<int>(value) : -1);
      return 0;

    case effGetProgram:
      return GetCurrentPresetIdx();

    case effSetProgramName:
      if (ptr) ModifyCurrentPreset(static_cast<const char*>(ptr));
      return 0;

    case effGetProgramName:
      if (ptr) CopyText(static_cast<char*>(ptr), GetPresetName(GetCurrentPresetIdx()), kVstMaxProgNameLen);
      return 0;

    case effGetProgramNameIndexed: {
      if (!ptr) return 0;
      char* name = static_cast<char*>(ptr);
      // An index outside the presets still gets an empty string, so the host never reads a stale
      // buffer. A valid index answers 1 only if the preset's name is not empty.
      if (idx < 0 || idx >= NPresets()) {
        name[0] = '\0';
        return 0;
      }
      CopyText(name, GetPresetName(idx), kVstMaxProgNameLen);
      return name[0] ? 1 : 0;
    }

    default:
      return 0;
  }
}

// Parameter texts and flags.
VstIntPtr IPlugVST::DispatchParameter(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt) {
  switch (opCode) {
    case effGetParamLabel:
      if (ptr)
        if (const IParam* p = GetParam(idx))
          CopyText(static_cast<char*>(ptr), p->GetLabelForHost(), kParamTextSize);
      return 0;

    case effGetParamDisplay:
      if (ptr)
        if (const IParam* p = GetParam(idx))
          p->GetDisplayForHost(p->Value(), false, static_cast<char*>(ptr), kParamTextSize);
      return 0;

    case effGetParamName:
      if (ptr)
        if (const IParam* p = GetParam(idx))
          CopyText(static_cast<char*>(ptr), p->GetNameForHost(), kParamTextSize);
      return 0;

    case effCanBeAutomated: {
      const IParam* p = GetParam(idx);
      return (p && p->GetCanAutomate()) ? 1 : 0;
    }

    case effVendorSpecific:
      // The vendor-specific display request: the text of a normalised value given in opt.
      if (idx == effGetParamDisplay && ptr) {
        // The index is compared at full width before it is narrowed to int; otherwise 4294967296
        // would turn into parameter 0 where VstIntPtr has 64 bits. An index out of range leaves
        // the text buffer untouched but still gets the fixed answer, which tells the host that the
        // request is known.
        if (value >= 0 && value < NParams())
          GetParam(static_cast<int>(value))
              ->GetDisplayForHost(opt, true, static_cast<char*>(ptr), kParamTextSize);
        return kVendorSpecificAnswer;
      }
      return 0;

    default:
      return 0;
  }
}

// State chunks and events.
VstIntPtr IPlugVST::DispatchState(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float /*opt*/) {
  switch (opCode) {
    case effGetChunk:
      return GetChunk(idx, ptr);

    case effSetChunk:
      return SetChunk(idx, value, ptr);

    case effProcessEvents:
      return ProcessEvents(static_cast<const VstEvents*>(ptr));

    case effEditGetRect:
      // The host receives the address of a member, not a copy, so the rectangle stays owned by the
      // plug-in and changes with later resizes.
      if (ptr && GetGUI()) {
        *static_cast<ERect**>(ptr) = &mEditRect;
        return 1;
      }
      return 0;

    default:
      return 0;
  }
}

// What the plug-in is: names, pins, category, capabilities.
VstIntPtr IPlugVST::DispatchInfo(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float /*opt*/) {
  switch (opCode) {
    case effIdentify:
      return VstFourCC('W', 'q', 'E', 'f');

    case effGetInputProperties:
      return GetPinProperties(true, idx, static_cast<VstPinProperties*>(ptr));

    case effGetOutputProperties:
      return GetPinProperties(false, idx, static_cast<VstPinProperties*>(ptr));

    case effGetPlugCategory:
      return (mAEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;

    case effSetSpeakerArrangement:
      // The two arrangements come by different routes: the input one as an address inside the
      // integer value, the output one in ptr. Either may be null, which leaves that side's
      // connections alone.
      SetSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                            static_cast<const VstSpeakerArrangement*>(ptr));
      return 1;

    case effGetSpeakerArrangement:
      if (value) *reinterpret_cast<VstSpeakerArrangement**>(value) = &mInputSpkrArr;
      if (ptr) *static_cast<VstSpeakerArrangement**>(ptr) = &mOutputSpkrArr;
      return 1;

    case effGetEffectName:
      if (!ptr) return 0;
      CopyText(static_cast<char*>(ptr), GetEffectName(), kVstMaxEffectNameLen);
      return 1;

    case effGetVendorString:
      if (!ptr) return 0;
      CopyText(static_cast<char*>(ptr), GetMfrName(), kVstMaxVendorStrLen);
      return 1;

    case effGetProductString:
      if (!ptr) return 0;
      CopyText(static_cast<char*>(ptr), GetProductName(), kVstMaxProductStrLen);
      return 1;

    case effGetVendorVersion:
      return GetEffectVersion(true);

    case effCanDo:
      return CanDo(static_cast<const char*>(ptr));

    case effGetTailSize:
      return kTailSize;

    case effGetVstVersion:
      return kVSTVersion;

    case effGetMidiKeyName: {
      if (!ptr) return 0;
      MidiKeyName* key = static_cast<MidiKeyName*>(ptr);
      // Cleared first, so the host finds an empty name if MidiNoteName supplies none.
      key->keyName[0] = '\0';
      return MidiNoteName(key->thisKeyNumber, key->keyName) ? 1 : 0;
    }

    default:
      return 0;
  }
}

VstIntPtr IPlugVST::CanDo(const char* text) const {
  if (!text) return 0;
  if (!std::strcmp(text, "receiveVstTimeInfo")) return 1;
  // The event capabilities are claimed only by a plug-in built with MIDI; for others,
  // "sendVstEvents" falls through to the final 0 like any unknown text.
  if (mDoesMIDI) {
    static const char* const kMIDI[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                        "receiveVstMidiEvent"};
    for (const char* s : kMIDI)
      if (!std::strcmp(text, s)) return 1;
  }
  if (!std::strcmp(text, "hasCockosExtensions") || !std::strcmp(text, "hasCockosViewAsConfig"))
    return kCockosAnswer;
  return 0;
}

VstIntPtr IPlugVST::GetPinProperties(bool input, VstInt32 idx, VstPinProperties* pin) const {
  const int count = input ? NInChannels() : NOutChannels();
  if (idx < 0 || !pin || idx >= count) return 0;
  pin->flags = kVstPinIsActive;
  // Indices count from 0 and labels from 1: index 0 becomes "Input 1" with the stereo flag, index
  // 1 "Input 2" without it, index 2 "Input 3" with it again.
  if (idx % 2 == 0) pin->flags |= kVstPinIsStereo;
  std::snprintf(pin->label, sizeof(pin->label), input ? "Input %d" : "Output %d", idx + 1);
  return 1;
}

void IPlugVST::SetSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out) {
  // The host's channel count is limited to the channels this plug-in has.
  if (in) {
    // With two inputs, a host count of 1 connects channel 0 and disconnects channel 1. A count of
    // 6 is cut to 2, which leaves the second call zero channels, and a negative count disconnects
    // both.
    const int n = std::clamp(static_cast<int>(in->numChannels), 0, NInChannels());
    SetInputChannelConnections(0, n, true);
    SetInputChannelConnections(n, NInChannels() - n, false);
  }
  if (out) {
    const int n = std::clamp(static_cast<int>(out->numChannels), 0, NOutChannels());
    SetOutputChannelConnections(0, n, true);
    SetOutputChannelConnections(n, NOutChannels() - n, false);
  }
}

VstIntPtr IPlugVST::GetChunk(VstInt32 idx, void* ptr) {
  if (!ptr) return 0;
  // Index 0 means the whole bank, anything else the current program. Each kind has its own member
  // buffer, because the host is given a pointer into it: the memory must outlive this call, and it
  // stays usable only until the next get or set request of the same kind.
  const bool bank = idx == 0;
  ByteChunk* chunk = bank ? &mBankState : &mState;
  InitializeVSTChunk(chunk);
  // The base's preset store takes the current parameters; its presets are not part of the chunk
  // (SerializeState writes what a plug-in stores: for the instrument, the engine's state block).
  if (bank) ModifyCurrentPreset(nullptr);
  if (!SerializeState(chunk, true) || chunk->GetSize() == 0) return 0;
  *static_cast<void**>(ptr) = chunk->GetData();
  return chunk->GetSize();
}

VstIntPtr IPlugVST::SetChunk(VstInt32 idx, VstIntPtr size, void* ptr) {
  // A negative size, or one no chunk can hold, is no state.
  if (!ptr || size < 0 || size > INT_MAX) return 0;
  const bool bank = idx == 0;
  ByteChunk* chunk = bank ? &mBankState : &mState;
  chunk->SetSize(static_cast<int>(size));
  if (size > 0) std::memcpy(chunk->GetData(), ptr, static_cast<size_t>(size));
  int pos = 0;
  // For a bare state the version is 0 and the position stays 0, so reading starts at the first
  // byte; with a full header it starts at byte 8.
  const int version = GetIPlugVerFromChunk(chunk, &pos);
  // A header cut short is refused before the state reader sees it.
  if (pos < 0) return 0;
  pos = UnserializeState(chunk, pos, true);
  // The current preset is left as read only for a bank whose header carries at least the current
  // version. Program chunks, and banks with no header or an older version, update it from the
  // state just loaded.
  if (!(bank && version >= kVSTChunkVersion)) ModifyCurrentPreset(nullptr);
  if (pos < 0) return 0;
  RedrawParamControls();
  return 1;
}

VstIntPtr IPlugVST::ProcessEvents(const VstEvents* events) {
  if (!events) return 0;
  // Read through a pointer: hosts pass lists longer than the record's two slots.
  VstEvent* const* list = events->events;
  for (VstInt32 i = 0; i < events->numEvents; ++i) {
    VstEvent* ev = list[i];
    if (!ev) continue;
    if (ev->type == kVstMidiType) {
      const VstMidiEvent* m = reinterpret_cast<const VstMidiEvent*>(ev);
      // The data bytes are plain char, which may be signed: without the cast to uint8_t a status
      // of 0x90 could arrive as -112.
      IMidiMsg msg(m->deltaFrames, static_cast<uint8_t>(m->midiData[0]), static_cast<uint8_t>(m->midiData[1]),
                   static_cast<uint8_t>(m->midiData[2]));
      ProcessMidiMsg(&msg);
    } else {
      // Events of other types are handed back to the host one at a time, in a temporary list that
      // lasts only for the callback.
      VstEvents one;
      std::memset(&one, 0, sizeof(one));
      one.numEvents = 1;
      one.events[0] = ev;
      HostCallback(audioMasterProcessEvents, 0, 0, &one, 0.0f);
    }
  }
  return 1;
}

// --- process and parameter entries ---

void IPlugVST::VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 nFrames) {
  // Buffers are attached anew for each block, as the host may pass different pointers every time,
  // and processing must come after both. The type of the first processing argument selects single
  // or double precision.
  Guarded(effect, [&](IPlugVST* plug) {
    plug->WantMIDI();
    plug->AttachInputBuffers(0, plug->NInChannels(), inputs, nFrames);
    plug->AttachOutputBuffers(0, plug->NOutChannels(), outputs);
    plug->ProcessBuffersAccumulating(0.0f, nFrames);
  });
}

void IPlugVST::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 nFrames) {
  Guarded(effect, [&](IPlugVST* plug) {
    plug->WantMIDI();
    plug->AttachInputBuffers(0, plug->NInChannels(), inputs, nFrames);
    plug->AttachOutputBuffers(0, plug->NOutChannels(), outputs);
    plug->ProcessBuffers(0.0f, nFrames);
  });
}

void IPlugVST::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs,
                                         VstInt32 nFrames) {
  Guarded(effect, [&](IPlugVST* plug) {
    plug->WantMIDI();
    const int blockSize = plug->GetBlockSize();
    if (nFrames <= blockSize) {
      plug->AttachInputBuffers(0, plug->NInChannels(), inputs, nFrames);
      plug->AttachOutputBuffers(0, plug->NOutChannels(), outputs);
      plug->ProcessBuffers(0.0, nFrames);
      return;
    }
    // Channels that are not connected render from and into scratch buffers of the block size, so
    // a host block longer than that is rendered in pieces of at most the block size (as the
    // single-precision entries do), each through host pointers moved on by the piece's offset.
    for (int offset = 0; offset < nFrames; offset += blockSize) {
      const int n = std::min(blockSize, nFrames - offset);
      for (size_t c = 0; c < plug->mInPieces.size(); ++c)
        plug->mInPieces[c] = (inputs && inputs[c]) ? inputs[c] + offset : nullptr;
      for (size_t c = 0; c < plug->mOutPieces.size(); ++c)
        plug->mOutPieces[c] = (outputs && outputs[c]) ? outputs[c] + offset : nullptr;
      plug->AttachInputBuffers(0, plug->NInChannels(), inputs ? plug->mInPieces.data() : nullptr, n);
      plug->AttachOutputBuffers(0, plug->NOutChannels(), outputs ? plug->mOutPieces.data() : nullptr);
      plug->ProcessBuffers(0.0, n, offset, nFrames);
    }
  });
}

float IPlugVST::VSTGetParameter(AEffect* effect, VstInt32 idx) {
  return Guarded(effect, 0.0f, [&](IPlugVST* plug) {
    const IParam* p = plug->GetParam(idx);
    return p ? static_cast<float>(p->GetNormalized()) : 0.0f;
  });
}

void IPlugVST::VSTSetParameter(AEffect* effect, VstInt32 idx, float value) {
  Guarded(effect, [&](IPlugVST* plug) {
    IParam* p = plug->GetParam(idx);
    if (!p) return;
    // A value that is no number counts as 0 (as in a state chunk), never as the parameter's value;
    // values beyond 0..1 count as its ends, so no host value leaves a parameter outside its range
    // (integer parameters would otherwise hold whatever the host's value scales to).
    p->SetNormalized(std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0));
    // The plug-in is told after the value is stored, so OnParamChange can read it. The editor then
    // gets the value read back from the parameter rather than the host's raw number, and so shows
    // what is really in effect.
    plug->OnParamChange(idx);
    if (IGraphics* g = plug->GetGUI()) g->SetParameterFromPlug(idx, p->GetNormalized(), true);
  });
}
