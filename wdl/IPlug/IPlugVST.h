#pragma once
// The VST 2.4 wrapper: turns an IPlugBase into a VST 2.4 plug-in. The effect record is embedded in
// the object and its object field points back at it; every host call arrives through the record's
// function pointers, takes the instance mutex and is carried into the base. The operations that
// the base leaves to a host wrapper are implemented here by calling the host back. This is the
// only file of the framework that speaks VST.
//
// Threads: the host may call the dispatcher, the parameter entries and the process entries from
// any thread; each request and each whole process block runs under the instance mutex, so the
// audio thread waits while a dispatcher request, a parameter change or an editor change holds it.
// No exception leaves an entry function: a request that throws answers 0, a block that throws
// leaves the host's buffers as they are. Once effClose has begun, other calls are refused (they
// answer 0 and do nothing); those admitted before it finish first, and only then is the object
// deleted. effClose made from inside one of the instance's own calls on the same thread (a host
// answering a callback) returns at once, and the object goes when the outermost of those calls
// has finished and left. Calls of our own UI loop into the instance (the editor's events and
// tick, the instance's timers) count in the same way, so effClose from a callback they make
// leaves the object to them too.
//
// The saved state is framed by an eight-byte header: int32 0x70666674, int32 0x00010000, both
// little-endian, then what SerializeState(chunk, true) appends. A chunk without the header is read
// as a bare state from its first byte.
#include <cstdint>
#include <vector>

#include "platform/VstAbi.h"
#include "wdl/IPlug/IPlugBase.h"

constexpr int32_t kVSTChunkMagic = 0x70666674;    // the bytes 74 66 66 70
constexpr int32_t kVSTChunkVersion = 0x00010000;  // the bytes 00 00 01 00

// Empties the chunk and writes the header.
void InitializeVSTChunk(ByteChunk* chunk);
// Reads the header at *pos: answers its version and moves *pos behind it. Without the magic (or
// with fewer than 4 bytes, or a negative *pos) answers 0 and leaves *pos; with the magic but fewer
// than 8 bytes answers 0 and sets *pos to -1.
int GetIPlugVerFromChunk(const ByteChunk* chunk, int* pos);

class IPlugVST : public IPlugBase {
 public:
  // The instance information (holding the host callback), then exactly the IPlugBase arguments.
  IPlugVST(IPlugInstanceInfo instanceInfo, const IPlugResources* resources, int nParams,
           const char* channelIOStr, int nPresets, const char* effectName, const char* productName,
           const char* mfrName, const char* mfrWeb, const char* mfrSupport, int vendorVersion, int uniqueID,
           int mfrID, IPlugGUID guid, int latency, bool plugDoesMidi, bool plugDoesChunks,
           const char* plugType, bool useMapping);
  ~IPlugVST() override;

  // --- IPlugBase operations that talk to the host ---
  // The three edit messages go to the host only for parameters that can be automated.
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfProgramChange() override;
  // Host time: 0 (or false) when the host gives no time information.
  int GetSamplePos() override;  // limited to 0 .. INT_MAX
  double GetTempo() override;
  double GetCurrentBeat() override;
  bool IsPlaying() override;
  void GetTimeSig(int* numerator, int* denominator) override;
  // Asks the host once (product string, vendor version), then answers the stored identifier.
  int GetHost() override;
  void ResizeGraphics(int w, int h) override;
  // Once per object, on the first effOpen.
  void HostSpecificInit() override;
  void AttachGraphics(IGraphics* graphics) override;
  void SetLatency(int samples) override;
  // One MIDI event to the host (from any thread that holds the instance mutex: the audio thread
  // during effProcessEvents or a block, or the editor's thread); true when the host answers 1.
  bool SendMidiMsg(IMidiMsg* msg) override;
  bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) override;

  virtual void UpdateHostAutomatableParameters() {}

  // Counted in as a pass from the UI loop (see EntryPass); call(data) runs even when refused
  // (effClose begun on another thread, which closes the editor before the object goes).
  void CallFromUILoop(void (*call)(void* data), void* data) override;

  // The record the entry point hands the host.
  AEffect* GetAEffect() { return &mAEffect; }
  bool DoesMIDI() const { return mDoesMIDI; }

  // One host call through the effect record, counted for effClose. The pass finds the instance by
  // the record's address alone, in a process-wide table, and counts itself in under the lock of
  // the record's bucket there; the count and the closing mark live apart from the object, so a
  // call that has only the record's address never reads the object unless it was admitted. Once
  // effClose has begun no pass is admitted (the call answers its fallback at once), and the object
  // goes only when every pass admitted before that has left. effClose made from inside one of this
  // instance's calls on the same thread (a host answering a callback) returns at once; the
  // outermost of those calls then finishes on the living object and deletes it as it leaves. Any
  // thread; the audio thread too (a short critical section and two atomic operations, no wait
  // unless it closes).
  //
  // A pass from the UI loop (fromLoop: an editor event or tick, a timer callback of the instance)
  // is counted apart: effClose waits for the host's passes to leave, then closes the editor (which
  // ends its menus and dialogs and waits for its events to return), then waits for the loop's
  // passes, so that it never waits for a modal wait of the loop. When the pass that finishes the
  // close is the loop's own, on the loop's thread, it serves the loop while it waits for the
  // host's passes (an editor request among them waits for the loop); the callbacks of the
  // instance dispatched meanwhile are refused and run as CallFromUILoop says.
  class Gate;  // one instance's count and closing mark
  class EntryPass {
   public:
    explicit EntryPass(AEffect* effect, bool fromLoop = false);
    ~EntryPass();
    EntryPass(const EntryPass&) = delete;
    EntryPass& operator=(const EntryPass&) = delete;
    // The instance, or null when the call is not admitted (or the record's object is null).
    IPlugVST* Plug() const;
    // effClose: no pass is admitted from now on; the instance goes when the outermost pass of it
    // on this thread leaves (this one, unless effClose came from inside another call).
    void Close();

   private:
    void Finish();
    AEffect* mEffect;
    Gate* mGate = nullptr;  // null when not admitted
    bool mFromLoop;
    EntryPass* mOuter = nullptr;  // the next pass further up this thread's stack
    bool mFinishOnLeave = false;
  };
  // For tests: the passes admitted and not yet left (effClose's own and the loop's included).
  int EntriesForTesting() const;
  bool ClosingForTesting() const;
  // The steps of an entry pass at which tests hold a host thread. kBeforeCountIn: the call has
  // the record's address and has touched nothing yet; kCountedIn: admitted; kBeforeLeave: the
  // call has run and is about to count itself out; kCloseWaiting: the closing thread is about to
  // wait for the other admitted passes to leave.
  enum class EntryStep { kBeforeCountIn, kCountedIn, kBeforeLeave, kCloseWaiting };
  using EntryHook = void (*)(EntryStep step, const AEffect* effect);
  // For tests: called at every step of every pass (null: nothing is called).
  static void SetEntryHookForTesting(EntryHook hook);

 protected:
  // Calls the host back; 0 without a host callback.
  VstIntPtr HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

 private:
  static VstIntPtr VSTDispatcher(AEffect* effect, VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr,
                                 float opt);
  static void VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 nFrames);
  static void VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 nFrames);
  static void VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs, VstInt32 nFrames);
  static float VSTGetParameter(AEffect* effect, VstInt32 idx);
  static void VSTSetParameter(AEffect* effect, VstInt32 idx, float value);

  // effEditOpen and effEditClose, without the instance mutex while the editor waits for the UI
  // loop (OnGUIOpen and OnGUIClose run under it).
  VstIntPtr EditorRequest(VstInt32 opCode, void* ptr);
  // Dispatcher requests under the instance mutex; effClose is handled by the caller. Dispatch
  // hands each opcode to the handler of its group; an opcode no handler knows answers 0.
  VstIntPtr Dispatch(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr DispatchSetup(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr DispatchProgram(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr DispatchParameter(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr DispatchState(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr DispatchInfo(VstInt32 opCode, VstInt32 idx, VstIntPtr value, void* ptr, float opt);
  VstIntPtr GetChunk(VstInt32 idx, void* ptr);
  VstIntPtr SetChunk(VstInt32 idx, VstIntPtr size, void* ptr);
  VstIntPtr ProcessEvents(const VstEvents* events);
  VstIntPtr CanDo(const char* text) const;
  VstIntPtr GetPinProperties(bool input, VstInt32 idx, VstPinProperties* pin) const;
  void SetSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out);
  // The host's time information with the given request flags, or null.
  const VstTimeInfo* GetTimeInfo(VstInt32 flags);
  void WantMIDI();
  void UpdateEditRect();

  ERect mEditRect{};
  audioMasterCallback mHostCallback;
  VstSpeakerArrangement mInputSpkrArr{};
  VstSpeakerArrangement mOutputSpkrArr{};
  bool mHostSpecificInitDone = false;
  bool mDoesMIDI;
  ByteChunk mState;      // program chunk: effGetChunk/effSetChunk with an index other than 0
  ByteChunk mBankState;  // bank chunk: index 0
  AEffect mAEffect{};
  Gate* mGate = nullptr;  // this instance's count and closing mark; freed with the instance
  // Audio thread, under the instance mutex: the host's double-precision buffers moved on by the
  // offset of the piece being rendered (blocks longer than the block size), one per channel.
  std::vector<double*> mInPieces;
  std::vector<double*> mOutPieces;
};
