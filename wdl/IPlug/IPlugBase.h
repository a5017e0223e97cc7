#pragma once
// The host-independent half of every plug-in object: parameters, the base preset store, channel
// layout and the buffers that carry audio between host and render call, the instance mutex, names
// and identifiers, the editor once attached, the resources object and the connection to the
// controller-mapping server, whose client it is. A host wrapper derives from it and implements
// the pure operations that talk to a host.
//
// Threads:
// - host threads: dispatcher requests, parameter get and set (the wrapper holds the instance mutex);
// - the audio thread: ProcessBuffers* and the Attach* calls before them (the wrapper holds the
//   instance mutex for the whole block; the block path allocates nothing);
// - the editor's thread: SetParameterFromGUI, OnKeyDown, Begin/EndInformHostOfParamChange;
// - the mapping server's threads: the Linkweave::Client operations. SetParamValue takes the
//   instance mutex; the read-only queries (names, GetParamInfo, GetParamValue) take none.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "wdl/IPlug/IParam.h"
#include "wdl/IPlug/IPlugResources.h"
#include "wdl/IPlug/IPlugStructs.h"
#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveClient.h"
#include "wdl/IPlug/LinkweaveSDK/include/Linkweave/LinkweaveConnection.h"
#include "wdl/IPlug/WDL_String.h"
#include "wdl/IPlug/WDL_TypedBuf.h"

class IGraphics;
struct IRECT;
struct IMouseMod;

class IPlugBase : public Linkweave::Client {
 public:
  static constexpr int kNameSize = 128;  // the five name texts: at most 127 characters

  enum ECategory {
    kCategoryEffect = 0,
    kCategoryInstrument = 1,
    kCategoryReverb = 2,
    kCategoryDynamics = 3,
    kCategoryEQ = 4
  };

  struct ChannelIO {
    int32_t mIn = 0;
    int32_t mOut = 0;
    int32_t mSideChainIn = 0;
  };

  struct InChannel {
    bool mConnected = false;
    double** mSrc = nullptr;       // its entry in the input or side-chain pointer array
    const float* mFSrc = nullptr;  // the host's single-precision buffer of the current block
    double* mPieceBase = nullptr;  // the host's double buffer while a long block renders in pieces
    std::vector<double> mScratchBuf;
  };

  struct OutChannel {
    bool mConnected = false;
    double** mDest = nullptr;      // its entry in the output pointer array
    float* mFDest = nullptr;       // the host's single-precision buffer of the current block
    double* mPieceBase = nullptr;  // the host's double buffer while a long block renders in pieces
    std::vector<double> mScratchBuf;
  };

  // Holds the instance mutex for a scope. Destroy() releases it early and clears the lock, so that
  // nothing is released when the scope ends (the object may be gone by then).
  class IMutexLock {
   public:
    explicit IMutexLock(IPlugBase* plug) : mMutex(&plug->mMutex) { mMutex->lock(); }
    ~IMutexLock() {
      if (mMutex) mMutex->unlock();
    }
    IMutexLock(const IMutexLock&) = delete;
    IMutexLock& operator=(const IMutexLock&) = delete;
    void Destroy() {
      if (mMutex) mMutex->unlock();
      mMutex = nullptr;
    }

   private:
    std::recursive_mutex* mMutex;
  };

  // Arguments in order: resources (owned from now on), parameter count, channel string such as
  // "0-2+0" (configurations "in-out+sidechain" separated by single blanks), preset count, effect
  // name, product name, maker name, maker web address, maker support address, version, unique
  // identifier, maker identifier, GUID, latency, handles MIDI (kept by the wrapper), state as a
  // chunk, category text, use the mapping server.
  IPlugBase(const IPlugResources* resources, int nParams, const char* channelIOStr, int nPresets,
            const char* effectName, const char* productName, const char* mfrName, const char* mfrWeb,
            const char* mfrSupport, int vendorVersion, int uniqueID, int mfrID, IPlugGUID guid, int latency,
            bool plugDoesMidi, bool plugDoesChunks, const char* plugType, bool useMapping);
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;
  ~IPlugBase() override;

  // --- Linkweave::Client (the mapping server; any of its threads) ---
  void GetName(char* name) const override;
  void GetMfr(char* name) const override;
  void GetType(char* type) const override;
  Linkweave::GUID GetGUID() const override;
  void GetSaveName(char* name) const override;
  void GetInstanceName(char* name) const override;
  void SaveInstanceName(const char* /*name*/) override {}
  int GetNumParams() const override { return NParams(); }
  bool GetParamInfo(int index, Linkweave::ParamInfo& info) override;
  // Writes the display text of the current value (at most Linkweave::kTextBufferSize bytes) and
  // answers the normalised value; 0 for an index outside the list.
  float GetParamValue(int index, char* text) override;
  void SetParamValue(int index, float value) override;
  Linkweave::Connection* GetConnection() override { return mUseMapping ? mConnection : nullptr; }
  int GetParamControlHint(int index) const override;

  // --- hooks and host operations ---
  virtual void Reset();
  virtual void OnParamChange(int paramIdx);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, double** sideChain, int nFrames);
  virtual void OnGUIOpen() {}
  virtual void OnGUIClose() {}
  virtual void OnIdle() {}
  // UI loop thread: runs call(data) as one call of our own UI loop into the instance (the
  // editor's events and tick, a timer of the instance or of one of its controls). A host wrapper
  // whose host may close the instance from inside one of our callbacks counts it in as it counts
  // a host call, so that the instance outlives it; here it just calls.
  virtual void CallFromUILoop(void (*call)(void* data), void* data) { call(data); }
  virtual void OnActivate(bool active);
  virtual void ProcessMidiMsg(IMidiMsg* msg);
  virtual bool MidiNoteName(int noteNumber, char* name);
  virtual bool SerializeState(ByteChunk* chunk, bool withParams);
  virtual int UnserializeState(ByteChunk* chunk, int startPos, bool withParams);
  // From controls on the editor's thread: sets the parameter, stores the text, informs the host,
  // updates the other bound controls, then OnParamChange.
  virtual void SetParameterFromGUI(int paramIdx, double normalizedValue, const WDL_String& text);
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfProgramChange() = 0;
  virtual void OnSampleRateChanged() {}
  virtual void OnBlockSizeChanged() {}
  virtual int GetSamplePos() = 0;
  virtual double GetTempo() = 0;
  virtual double GetCurrentBeat() = 0;
  virtual bool IsPlaying() = 0;
  virtual void GetTimeSig(int* numerator, int* denominator) = 0;
  virtual int GetHost() { return mHost; }
  virtual void ResizeGraphics(int w, int h) = 0;
  virtual void UserResizedWindow(IRECT* /*rect*/) {}
  virtual void OnDrawScreen(IRECT* /*rect*/) {}
  virtual bool OnKeyDown(char /*key*/, IMouseMod* /*mod*/) { return false; }
  virtual void HostSpecificInit() = 0;
  // Takes ownership of the editor (null is ignored) and sends it every parameter's value.
  virtual void AttachGraphics(IGraphics* graphics);
  virtual void SetLatency(int samples) { mLatency = samples; }
  virtual bool SendMidiMsg(IMidiMsg* msg) = 0;
  virtual bool SendMidiMsgs(WDL_TypedBuf<IMidiMsg>* msgs) = 0;
  virtual int NPresets() { return static_cast<int>(mPresets.size()); }
  virtual int GetCurrentPresetIdx() { return mCurrentPresetIdx; }
  virtual void PruneUninitializedPresets();
  virtual bool RestorePreset(int idx);
  virtual bool RestorePreset(const char* name);
  virtual const char* GetPresetName(int idx);
  virtual void ModifyCurrentPreset(const char* name = nullptr);
  virtual bool SerializePresets(ByteChunk* chunk);
  virtual int UnserializePresets(ByteChunk* chunk, int startPos);

  // --- non-virtual operations ---
  IParam* GetParam(int idx);
  const IParam* GetParam(int idx) const;
  int NParams() const { return static_cast<int>(mParams.size()); }
  IGraphics* GetGUI() const { return mGraphics; }
  const IPlugResources* GetResources() const { return mResources; }

  void OnParamReset();  // OnParamChange for every parameter in index order, then Reset

  // One block of nFrames; the first argument selects the precision. The wrapper holds the
  // instance mutex and has attached the host's buffers. Blocks longer than the block size are
  // rendered in sub-blocks of at most the block size (the scratch buffers hold no more). A
  // block of 0 frames still makes one render call, of 0 frames.
  void ProcessBuffers(double, int nFrames);
  // Frames start .. start + nFrames of a host block of blockFrames frames, through the host
  // buffers attached for this piece (the wrapper renders long double-precision blocks so).
  void ProcessBuffers(double, int nFrames, int start, int blockFrames);
  void ProcessBuffers(float, int nFrames);
  void ProcessBuffersAccumulating(float, int nFrames);
  void AttachInputBuffers(int idx, int n, float** ppData, int nFrames);
  void AttachInputBuffers(int idx, int n, double** ppData, int nFrames);
  void AttachOutputBuffers(int idx, int n, float** ppData);
  void AttachOutputBuffers(int idx, int n, double** ppData);
  void SetInputChannelConnections(int idx, int n, bool connected);
  void SetOutputChannelConnections(int idx, int n, bool connected);
  void SetSideChainChannelConnections(int idx, int n, bool connected);
  bool IsInChannelConnected(int chIdx) const;
  bool IsOutChannelConnected(int chIdx) const;
  void LimitToStereoIO();
  bool LegalIO(int nIn, int nOut, int nSideChainIn) const;
  int NInChannels() const { return static_cast<int>(mInChannels.size()); }
  int NOutChannels() const { return static_cast<int>(mOutChannels.size()); }
  int NSideChainChannels() const { return static_cast<int>(mSideChainChannels.size()); }
  int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }
  const ChannelIO* GetChannelIO(int i) const;
  bool HasSideChain() const { return mHasSideChain; }

  // A rate that differs from the stored one is stored and OnSampleRateChanged() follows. A rate
  // that is not finite or not positive is refused and changes nothing: the answer is false.
  bool SetSampleRate(double sampleRate);
  double GetSampleRate() const { return mSampleRate; }
  // Sizes the scratch buffers; sizes of 0 or less are ignored.
  void SetBlockSize(int blockSize);
  int GetBlockSize() const { return mBlockSize; }
  // Audio thread, inside the render call: the frame of the host's block at which the frames it
  // renders start, and that block's length (the offsets of the block's MIDI messages count from
  // its first frame). Both 0 outside a render call.
  int GetPieceStart() const { return mPieceStart; }
  int GetHostBlockFrames() const { return mHostBlockFrames; }
  int GetLatency() const { return mLatency; }

  void SetHost(const char* productName, int version);
  int GetHostVersion() const { return mHostVersion; }
  // The version; with decimal set, (bits 8-15) * 1000 + (bits 0-7) * 100.
  int GetEffectVersion(bool decimal) const;
  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int GetCategory() const { return mCategory; }
  bool IsInst() const { return mCategory == kCategoryInstrument; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool UsesMapping() const { return mUseMapping; }

  void RedrawParamControls();
  bool SerializeParams(ByteChunk* chunk);
  int UnserializeParams(ByteChunk* chunk, int startPos);

 protected:
  // Renders one (sub-)block, frames start .. start + nFrames of a host block of blockFrames
  // frames, through the render call with the current pointer arrays.
  void RenderBlock(int start, int nFrames, int blockFrames);
  void ProcessSingle(bool accumulate, int nFrames);

  std::vector<ChannelIO> mChannelIO;
  double mSampleRate = 44100.0;
  int mCategory = kCategoryEffect;
  const IPlugResources* mResources;  // owned
  char mEffectName[kNameSize] = {};
  char mProductName[kNameSize] = {};
  char mMfrName[kNameSize] = {};
  char mMfrWeb[kNameSize] = {};
  char mMfrSupport[kNameSize] = {};
  int mUniqueID;
  int mMfrID;
  int mVersion;
  IPlugGUID mGUID;
  // Set by the wrapper on a host thread, read by the editor's thread too.
  std::atomic<int> mHost{-1};
  std::atomic<int> mHostVersion{0};
  bool mStateChunks;
  bool mHasSideChain = false;
  int mBlockSize = 0;
  int mPieceStart = 0;       // audio thread, during the render call
  int mHostBlockFrames = 0;  // audio thread, during the render call
  int mLatency;
  std::vector<IParam*> mParams;    // owned
  IGraphics* mGraphics = nullptr;  // owned
  std::vector<IPreset*> mPresets;  // owned
  int mCurrentPresetIdx = 0;
  std::vector<double*> mInData, mOutData, mSideChainData;
  std::vector<InChannel*> mInChannels;         // owned
  std::vector<OutChannel*> mOutChannels;       // owned
  std::vector<InChannel*> mSideChainChannels;  // owned
  std::recursive_mutex mMutex;                 // the instance mutex
  bool mUseMapping;
  Linkweave::Connection* mConnection = nullptr;
};
