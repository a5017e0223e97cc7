/*
 * Holds a plug-in's parameters, presets and channel wiring, and sits between the host, the editor
 * and the mapping server. A value change from the editor or the mapping server is stored in the
 * parameter first, then passed to the other parties, and ends in OnParamChange. For audio, the
 * host marks channels connected, sets the block size and attaches its buffers, and a
 * ProcessBuffers call then runs the render hook through RenderBlock. The hook reads plain arrays
 * of double pointers, whose entries lead either to host memory or to a channel's scratch buffer.
 * Presets are byte chunks of parameter values and are written and read through the live
 * parameters.
 */
#include "wdl/IPlug/IPlugBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "wdl/IPlug/Hosts.h"
#include "wdl/IPlug/IGraphics.h"
#include "wdl/IPlug/PlugUtil.h"

namespace {
// Compares without regard to case. The casts to unsigned char matter because tolower is undefined
// for negative char values other than EOF.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop ends as soon as one text does, so the two are equal only if both stand at their
  // terminator: "eq" against "eqx" compares 0 with 'x' and gives false.
  return *a == *b;
}

// Matches the whole text without regard to case, so "EQ" is found but "eq " is not. Null and
// unknown words count as an effect, and "compressor" shares the category of "dynamics".
int ParseCategory(const char* text) {
  if (!text) return IPlugBase::kCategoryEffect;
  struct Word {
    const char* word;
    int category;
  };
  static constexpr Word kWords[] = {
      {"effect", IPlugBase::kCategoryEffect},
      {"instrument", IPlugBase::kCategoryInstrument},
      {"eq", IPlugBase::kCategoryEQ},
      {"reverb", IPlugBase::kCategoryReverb},
      {"dynamics", IPlugBase::kCategoryDynamics},
      {"compressor", IPlugBase::kCategoryDynamics},
  };
  for (const Word& w : kWords)
    if (EqualNoCase(text, w.word)) return w.category;
  return IPlugBase::kCategoryEffect;
}

// Reads "%d-%d+%d" (an absent number counts 0) for every blank-separated configuration.
std::vector<IPlugBase::ChannelIO> ParseChannelIO(const char* text) {
  std::vector<IPlugBase::ChannelIO> out;
  const char* p = text;
  while (p && *p) {
    IPlugBase::ChannelIO io;
    // sscanf returns how many numbers it read before the pattern broke, and only those are stored.
    // "1-1 2-2+1" gives two entries, 1 in and 1 out without side chain, then 2 in, 2 out and 1
    // side-chain channel.
    int in = 0, outs = 0, sc = 0;
    const int n = std::sscanf(p, "%d-%d+%d", &in, &outs, &sc);
    if (n >= 1) io.mIn = in;
    if (n >= 2) io.mOut = outs;
    if (n >= 3) io.mSideChainIn = sc;
    out.push_back(io);
    // Steps just past the next blank. After a single trailing blank p stands on the terminator,
    // which ends the loop without adding an entry.
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  return out;
}
}  // namespace

// Takes ownership of the resources, which the destructor deletes. Parameters are created here as
// blanks of type kTypeNone and have to be given their type and range with the Init calls
// afterwards.
IPlugBase::IPlugBase(const IPlugResources* resources, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName, const char* mfrWeb,
                     const char* mfrSupport, int vendorVersion, int uniqueID, int mfrID, IPlugGUID guid,
                     int latency, bool /*plugDoesMidi*/, bool plugDoesChunks, const char* plugType,
                     bool useMapping)
    : mCategory(ParseCategory(plugType)),
      mResources(resources),
      mUniqueID(uniqueID),
      mMfrID(mfrID),
      mVersion(vendorVersion),
      mGUID(guid),
      mStateChunks(plugDoesChunks),
      mLatency(latency),
      mUseMapping(useMapping) {
  for (int i = 0; i < nPresets; ++i) mPresets.push_back(new IPreset(i));
  for (int i = 0; i < nParams; ++i) mParams.push_back(new IParam());

  CopyText(mEffectName, effectName, kNameSize);
  CopyText(mProductName, productName, kNameSize);
  CopyText(mMfrName, mfrName, kNameSize);
  CopyText(mMfrWeb, mfrWeb, kNameSize);
  CopyText(mMfrSupport, mfrSupport, kNameSize);

  mChannelIO = ParseChannelIO(channelIOStr);
  // Channels are created for the largest count found in any configuration, separately for each
  // kind. With "1-1 2-2+1" that makes 2 inputs, 2 outputs and 1 side-chain channel, and that one
  // entry is enough to set mHasSideChain.
  int nIn = 0, nOut = 0, nSC = 0;
  for (const ChannelIO& io : mChannelIO) {
    nIn = std::max(nIn, static_cast<int>(io.mIn));
    nOut = std::max(nOut, static_cast<int>(io.mOut));
    nSC = std::max(nSC, static_cast<int>(io.mSideChainIn));
  }
  mHasSideChain = nSC > 0;

  // The pointer arrays never change size again, so the channels may keep addresses of entries.
  mInData.assign(static_cast<size_t>(nIn), nullptr);
  mOutData.assign(static_cast<size_t>(nOut), nullptr);
  mSideChainData.assign(static_cast<size_t>(nSC), nullptr);
  for (int i = 0; i < nIn; ++i) {
    auto* ch = new InChannel();
    // The channel keeps the address of its entry in the pointer array, not the buffer itself.
    // Writing through mSrc or mDest therefore changes directly what the next render call receives.
    ch->mSrc = &mInData[static_cast<size_t>(i)];
    mInChannels.push_back(ch);
  }
  for (int i = 0; i < nOut; ++i) {
    auto* ch = new OutChannel();
    ch->mDest = &mOutData[static_cast<size_t>(i)];
    mOutChannels.push_back(ch);
  }
  for (int i = 0; i < nSC; ++i) {
    auto* ch = new InChannel();
    ch->mSrc = &mSideChainData[static_cast<size_t>(i)];
    mSideChainChannels.push_back(ch);
  }

  // Connecting comes last because the server can call the client methods from then on, and these
  // need the parameters and names set up above.
  if (mUseMapping) {
    mConnection = Linkweave::Connect(this, nullptr);
    mConnection->Initialize();
    mConnection->SetAutoFocus();
  }
}

// The editor goes first, while the parameters still exist. It is owned from AttachGraphics on, so
// whoever attached it must not delete it as well.
IPlugBase::~IPlugBase() {
  delete mGraphics;
  mGraphics = nullptr;
  delete mResources;
  mResources = nullptr;
  for (auto it = mParams.rbegin(); it != mParams.rend(); ++it) delete *it;
  mParams.clear();
  for (IPreset* p : mPresets) delete p;
  mPresets.clear();
  for (InChannel* c : mInChannels) delete c;
  for (OutChannel* c : mOutChannels) delete c;
  for (InChannel* c : mSideChainChannels) delete c;
  mInChannels.clear();
  mOutChannels.clear();
  mSideChainChannels.clear();
  mChannelIO.clear();
  if (mUseMapping) Linkweave::Disconnect(mConnection);
  mConnection = nullptr;
}

// --- Linkweave::Client ---

void IPlugBase::GetName(char* name) const { CopyText(name, mEffectName, kNameSize); }
void IPlugBase::GetMfr(char* name) const { CopyText(name, mMfrName, kNameSize); }
void IPlugBase::GetType(char* type) const { CopyText(type, IsInst() ? "Inst" : "FX", 8); }

// Hands over the four words of the identifier unchanged and in the same order.
Linkweave::GUID IPlugBase::GetGUID() const {
  return Linkweave::GUID(mGUID.mWords[0], mGUID.mWords[1], mGUID.mWords[2], mGUID.mWords[3]);
}

void IPlugBase::GetSaveName(char* name) const {
  std::string s = std::string(mMfrName) + " - " + mEffectName;
  CopyText(name, s.c_str(), Linkweave::kTextBufferSize);
}

void IPlugBase::GetInstanceName(char* name) const { GetName(name); }

bool IPlugBase::GetParamInfo(int index, Linkweave::ParamInfo& info) {
  const IParam* p = GetParam(index);
  if (!p) return false;
  CopyText(info.name, p->GetNameForHost(), sizeof(info.name));
  // Truncation toward zero of bounds that fit an int32.
  auto toInt = [](double v) {
    // The comparisons are negated so that NaN, for which each comparison is false, is caught here
    // and becomes INT32_MIN. Converting NaN or an out-of-range double to int32_t would be
    // undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
  };
  info.minimum = toInt(p->GetMin());
  info.maximum = toInt(p->GetMax());
  info.steps = toInt(p->GetStep());
  return true;
}

float IPlugBase::GetParamValue(int index, char* text) {
  const IParam* p = GetParam(index);
  if (!p) return 0.0f;
  // The value is read once, without the instance mutex, so that the text and the returned number
  // describe the same value even if another thread sets the parameter meanwhile.
  const double v = p->Value();
  if (text) p->GetDisplayForHost(v, false, text, Linkweave::kTextBufferSize);
  return static_cast<float>(p->GetNormalized(v));
}

// A change coming from the mapping server. The mutex is held to the end while OnParamChange locks
// it again on the same thread, so it has to be one that its owner may lock repeatedly. The
// parameter is set before anyone is told, so that OnParamChange already finds the new value.
void IPlugBase::SetParamValue(int index, float value) {
  IMutexLock lock(this);
  IParam* p = GetParam(index);
  if (!p) return;
  p->SetNormalized(value);
  if (mGraphics) mGraphics->SetParameterFromPlug(index, value, true);
  InformHostOfParamChange(index, value);
  OnParamChange(index);
}

// Gives 2 for parameters with just two positions and for unknown indices, 0 for parameters without
// a type, else 1.
int IPlugBase::GetParamControlHint(int index) const {
  const IParam* p = GetParam(index);
  if (!p) return 2;
  switch (p->Type()) {
    case IParam::kTypeNone:
      return 0;
    case IParam::kTypeBool:
      return 2;
    default: {
      const double step = p->GetStep();
      if (!(step > 0.0)) return 1;  // no steps to count
      // Counts the steps in the range. A range of 0 to 1 with step 1 gives 1 and so the hint 2,
      // while 0 to 10 with step 1 gives 10 and the hint 1.
      const double steps = (p->GetMax() - p->GetMin()) / step;
      return (steps >= 1.0 && steps < 2.0) ? 2 : 1;  // (int) of the count is exactly 1
    }
  }
}

// --- hooks ---

void IPlugBase::Reset() { IMutexLock lock(this); }

// Called after the parameter holds its new value. The event carries only the index, not the value.
void IPlugBase::OnParamChange(int paramIdx) {
  IMutexLock lock(this);
  if (mUseMapping && mConnection) mConnection->SendEvent(paramIdx, false);
}

// Default processing: copies each input to the output of the same number and silences outputs
// without an input. With 1 input and 2 outputs, output 0 gets the signal and output 1 zeros.
void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  const int nIn = NInChannels(), nOut = NOutChannels();
  if (!outputs || nFrames <= 0) return;
  for (int i = 0; i < nOut; ++i) {
    double* out = outputs[i];
    if (!out) continue;
    const double* in = (inputs && i < nIn) ? inputs[i] : nullptr;
    // memmove rather than memcpy, because a host may pass the same memory as input and output.
    if (in)
      std::memmove(out, in, sizeof(double) * static_cast<size_t>(nFrames));
    else
      std::memset(out, 0, sizeof(double) * static_cast<size_t>(nFrames));
  }
}

// RenderBlock calls this form when the plug-in has side-chain channels. The default leaves them
// unused and processes the main channels as usual.
void IPlugBase::ProcessDoubleReplacing(double** inputs, double** outputs, double** /*sideChain*/,
                                       int nFrames) {
  ProcessDoubleReplacing(inputs, outputs, nFrames);
}

void IPlugBase::OnActivate(bool /*active*/) { IMutexLock lock(this); }

// By default incoming MIDI is sent on unchanged.
void IPlugBase::ProcessMidiMsg(IMidiMsg* msg) { SendMidiMsg(msg); }

// False means there is no name for the note; the buffer is still terminated, so the caller can
// print it.
bool IPlugBase::MidiNoteName(int /*noteNumber*/, char* name) {
  if (name) *name = '\0';
  return false;
}

// Without parameters nothing is written and the call still succeeds.
bool IPlugBase::SerializeState(ByteChunk* chunk, bool withParams) {
  IMutexLock lock(this);
  return withParams ? SerializeParams(chunk) : true;
}

// Returns the position after what was read, where the caller goes on reading. Without parameters
// that is startPos itself, which matches SerializeState having written nothing.
int IPlugBase::UnserializeState(ByteChunk* chunk, int startPos, bool withParams) {
  IMutexLock lock(this);
  return withParams ? UnserializeParams(chunk, startPos) : startPos;
}

// The editor's counterpart of SetParamValue; it also keeps the text the editor shows. Host and
// editor get the value as it was passed in, not one read back from the parameter.
void IPlugBase::SetParameterFromGUI(int paramIdx, double normalizedValue, const WDL_String& text) {
  IMutexLock lock(this);
  IParam* p = GetParam(paramIdx);
  if (!p) return;
  p->SetNormalized(normalizedValue);
  p->SetText(text.Get());
  InformHostOfParamChange(paramIdx, normalizedValue);
  if (mGraphics) mGraphics->SetParameterFromGUI(paramIdx, normalizedValue);
  OnParamChange(paramIdx);
}

void IPlugBase::AttachGraphics(IGraphics* graphics) {
  if (!graphics) return;
  IMutexLock lock(this);  // the mapping server may already be calling SetParamValue
  mGraphics = graphics;
  // The controls get the current values before PrepDraw, so the editor does not start out from
  // values of its own.
  for (int i = 0; i < NParams(); ++i)
    mGraphics->SetParameterFromPlug(i, mParams[static_cast<size_t>(i)]->GetNormalized(), true);
  mGraphics->PrepDraw();
}

// --- base preset store ---

void IPlugBase::PruneUninitializedPresets() {
  std::vector<IPreset*> kept;
  for (IPreset* p : mPresets) {
    if (p->mInitialized)
      kept.push_back(p);
    else
      delete p;
  }
  mPresets.swap(kept);
}

// Restoring a slot that was never filled works the other way round: the current parameter values
// are stored in it and it becomes a named, initialised preset. For a filled slot its chunk is
// loaded into the parameters.
bool IPlugBase::RestorePreset(int idx) {
  if (idx < 0 || idx >= static_cast<int>(mPresets.size())) return false;
  IPreset* preset = mPresets[static_cast<size_t>(idx)];
  bool ok;
  if (!preset->mInitialized) {
    preset->mInitialized = true;
    int n = 0;
    // Numbers the new preset after the slots already named this way: with "user preset 1" and
    // "user preset 2" present, the next becomes "user preset 3".
    for (const IPreset* p : mPresets)
      if (std::strstr(p->mName, "user preset")) ++n;
    std::snprintf(preset->mName, sizeof(preset->mName), "%s %d", "user preset", n + 1);
    // The slot may still hold bytes (ModifyCurrentPreset, or a bank that marked it
    // uninitialised); it reads back from 0, so it must hold the current values alone.
    preset->mChunk.SetSize(0);
    ok = SerializeParams(&preset->mChunk);
  } else {
    ok = UnserializeParams(&preset->mChunk, 0) > 0;
  }
  // On failure the current index and the controls stay as they were.
  if (ok) {
    mCurrentPresetIdx = idx;
    RedrawParamControls();
  }
  return ok;
}

// An empty name is refused, since it would match the first slot without a name. Among presets of
// the same name the lowest index wins.
bool IPlugBase::RestorePreset(const char* name) {
  if (!name || !*name) return false;
  for (int i = 0; i < static_cast<int>(mPresets.size()); ++i)
    if (!std::strcmp(mPresets[static_cast<size_t>(i)]->mName, name)) return RestorePreset(i);
  return false;
}

const char* IPlugBase::GetPresetName(int idx) {
  if (idx < 0 || idx >= static_cast<int>(mPresets.size())) return "";
  return mPresets[static_cast<size_t>(idx)]->mName;
}

void IPlugBase::ModifyCurrentPreset(const char* name) {
  if (mCurrentPresetIdx < 0 || mCurrentPresetIdx >= static_cast<int>(mPresets.size())) return;
  IPreset* preset = mPresets[static_cast<size_t>(mCurrentPresetIdx)];
  // SerializeParams appends, so the old bytes must go first; otherwise the chunk would still begin
  // with the former values. A null or empty name keeps the present one.
  preset->mChunk.SetSize(0);
  SerializeParams(&preset->mChunk);
  if (name && *name) CopyText(preset->mName, name, sizeof(preset->mName));
}

// For each preset: the name length as int32, the name without terminator, one byte for
// initialised, and the parameter values only if that byte is 1. An empty slot named "Ab" takes 4 +
// 2 + 1 = 7 bytes. The number of presets is not stored, so the reader must have as many slots as
// the writer. UnserializePresets mirrors this layout, and the two must change together.
bool IPlugBase::SerializePresets(ByteChunk* chunk) {
  for (const IPreset* p : mPresets) {
    const int32_t n = static_cast<int32_t>(std::strlen(p->mName));
    chunk->AppendValue(&n);
    chunk->AppendBytes(reinterpret_cast<const unsigned char*>(p->mName), n);
    const unsigned char init = p->mInitialized ? 1 : 0;
    chunk->AppendValue(&init);
    if (p->mInitialized) chunk->AppendChunk(&p->mChunk);
  }
  return true;
}

// Returns the position after the last preset, or a negative number when the data ends early or is
// malformed. Presets read before the failure stay replaced.
int IPlugBase::UnserializePresets(ByteChunk* chunk, int startPos) {
  int pos = startPos;
  for (size_t i = 0; i < mPresets.size() && pos >= 0; ++i) {
    IPreset* preset = mPresets[i];
    int32_t n = 0;
    pos = chunk->ReadValue(&n, pos);
    // A name length must fit in what is left of the chunk.
    if (pos < 0 || n < 0 || n > chunk->GetSize() - pos) {
      pos = -1;
      break;
    }
    // A name longer than the slot allows is cut, but pos moves on by the full stored length, as
    // the next field begins there.
    const int kept = std::min(static_cast<int>(n), IPreset::kNameLen);
    std::memcpy(preset->mName, chunk->GetData() + pos, static_cast<size_t>(kept));
    preset->mName[kept] = '\0';
    pos += n;
    unsigned char init = 0;
    pos = chunk->ReadValue(&init, pos);
    if (pos < 0) break;
    preset->mInitialized = init != 0;
    if (preset->mInitialized) {
      // The values pass through the live parameters, which brings them into range, and the slot
      // then stores those values instead of the bytes from the bank. Loading a bank thus runs
      // OnParamReset once for each initialised preset.
      pos = UnserializeParams(chunk, pos);
      preset->mChunk.SetSize(0);
      SerializeParams(&preset->mChunk);
    }
  }
  // The loop leaves the parameters at the last preset it read, so the current preset has to be
  // loaded again.
  RestorePreset(mCurrentPresetIdx);
  return pos;
}

// --- parameters ---

IParam* IPlugBase::GetParam(int idx) {
  // Null for an index out of range. Callers rely on this to ignore indices that belong to no
  // parameter.
  return (idx >= 0 && idx < NParams()) ? mParams[static_cast<size_t>(idx)] : nullptr;
}

const IParam* IPlugBase::GetParam(int idx) const {
  return (idx >= 0 && idx < NParams()) ? mParams[static_cast<size_t>(idx)] : nullptr;
}

// Announces every parameter before Reset, so that a Reset which uses derived settings finds them
// all updated.
void IPlugBase::OnParamReset() {
  for (int i = 0; i < NParams(); ++i) OnParamChange(i);
  Reset();
}

// Passes plain values and false as the last argument, whereas AttachGraphics passes normalised
// values and true. The two must be changed as a pair.
void IPlugBase::RedrawParamControls() {
  if (!mGraphics) return;
  for (int i = 0; i < NParams(); ++i)
    mGraphics->SetParameterFromPlug(i, mParams[static_cast<size_t>(i)]->Value(), false);
}

// Writes one double per parameter in index order, with no count and no names. Inserting or
// reordering parameters therefore changes what existing chunks mean.
bool IPlugBase::SerializeParams(ByteChunk* chunk) {
  IMutexLock lock(this);
  for (const IParam* p : mParams) {
    const double v = p->Value();
    chunk->AppendValue(&v);
  }
  return true;
}

// The first value that cannot be read sets its parameter to 0, or to the nearest bound, and ends
// the loop with a negative position. With four parameters and 16 bytes, the first two are read,
// the third becomes 0 and the fourth keeps its value.
int IPlugBase::UnserializeParams(ByteChunk* chunk, int startPos) {
  IMutexLock lock(this);
  int pos = startPos;
  for (size_t i = 0; i < mParams.size() && pos >= 0; ++i) {
    IParam* p = mParams[i];
    double v = 0.0;
    pos = chunk->ReadValue(&v, pos);
    // A value that cannot be read, or is no number (NaN in a corrupt chunk), counts as 0.
    if (pos < 0 || std::isnan(v)) v = 0.0;
    // std::clamp would let NaN through because its comparisons are false, so NaN has to be
    // replaced before this. In a range of 20 to 20000 a substituted 0 becomes 20.
    p->Set(std::clamp(v, p->GetMin(), p->GetMax()));
  }
  // Runs after a failed read too, since some parameters may have changed by then.
  OnParamReset();
  return pos;
}

// --- channels and buffers ---

const IPlugBase::ChannelIO* IPlugBase::GetChannelIO(int i) const {
  return (i >= 0 && i < NChannelIO()) ? &mChannelIO[static_cast<size_t>(i)] : nullptr;
}

// A negative count means that any number will do. All three counts must fit the same
// configuration: with "1-1 2-2", 2 inputs and -1 for the rest is legal, but 1 input with 2 outputs
// is not.
bool IPlugBase::LegalIO(int nIn, int nOut, int nSideChainIn) const {
  for (const ChannelIO& io : mChannelIO) {
    if ((nIn < 0 || nIn == io.mIn) && (nOut < 0 || nOut == io.mOut) &&
        (nSideChainIn < 0 || nSideChainIn == io.mSideChainIn))
      return true;
  }
  return false;
}

void IPlugBase::LimitToStereoIO() {
  if (NInChannels() > 2) SetInputChannelConnections(2, NInChannels() - 2, false);
  if (NOutChannels() > 2) SetOutputChannelConnections(2, NOutChannels() - 2, true);
}

// Channels outside the existing range are ignored. Disconnecting points the entry at the channel's
// scratch buffer, so the render call does not get a stale host pointer; connecting only sets the
// flag, and the entry changes when buffers are attached.
void IPlugBase::SetInputChannelConnections(int idx, int n, bool connected) {
  const int end = std::min(idx + n, NInChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    InChannel* ch = mInChannels[static_cast<size_t>(i)];
    ch->mConnected = connected;
    if (!connected) *ch->mSrc = ch->mScratchBuf.data();
  }
}

void IPlugBase::SetOutputChannelConnections(int idx, int n, bool connected) {
  const int end = std::min(idx + n, NOutChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    OutChannel* ch = mOutChannels[static_cast<size_t>(i)];
    ch->mConnected = connected;
    if (!connected) *ch->mDest = ch->mScratchBuf.data();
  }
}

void IPlugBase::SetSideChainChannelConnections(int idx, int n, bool connected) {
  if (!mHasSideChain) return;
  const int end = std::min(idx + n, NSideChainChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    InChannel* ch = mSideChainChannels[static_cast<size_t>(i)];
    ch->mConnected = connected;
    if (!connected) *ch->mSrc = ch->mScratchBuf.data();
  }
}

bool IPlugBase::IsInChannelConnected(int chIdx) const {
  return chIdx >= 0 && chIdx < NInChannels() && mInChannels[static_cast<size_t>(chIdx)]->mConnected;
}

bool IPlugBase::IsOutChannelConnected(int chIdx) const {
  return chIdx >= 0 && chIdx < NOutChannels() && mOutChannels[static_cast<size_t>(chIdx)]->mConnected;
}

// ppData holds one pointer for each connected channel, and a skipped channel uses none up. If
// channel 1 of 0 to 2 is unconnected, ppData[1] belongs to channel 2. Only the pointers are kept,
// so the host's samples must stay valid until the processing call.
void IPlugBase::AttachInputBuffers(int idx, int n, float** ppData, int /*nFrames*/) {
  // The samples are converted block by block in ProcessBuffers(float, ...), which knows how much
  // the scratch buffers hold.
  const int end = std::min(idx + n, NInChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    InChannel* ch = mInChannels[static_cast<size_t>(i)];
    if (!ch->mConnected) continue;
    ch->mFSrc = ppData ? *ppData++ : nullptr;
    *ch->mSrc = ch->mScratchBuf.data();
  }
}

// Double samples need no conversion, so the plug-in reads the host's memory directly. Clearing
// mFSrc stops ProcessSingle from copying an earlier float buffer.
void IPlugBase::AttachInputBuffers(int idx, int n, double** ppData, int /*nFrames*/) {
  const int end = std::min(idx + n, NInChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    InChannel* ch = mInChannels[static_cast<size_t>(i)];
    if (!ch->mConnected) continue;
    ch->mFSrc = nullptr;
    *ch->mSrc = ppData ? *ppData++ : nullptr;
  }
}

// The plug-in renders into the scratch buffer, and ProcessSingle converts the result into mFDest
// afterwards.
void IPlugBase::AttachOutputBuffers(int idx, int n, float** ppData) {
  const int end = std::min(idx + n, NOutChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    OutChannel* ch = mOutChannels[static_cast<size_t>(i)];
    if (!ch->mConnected) continue;
    *ch->mDest = ch->mScratchBuf.data();
    ch->mFDest = ppData ? *ppData++ : nullptr;
  }
}

void IPlugBase::AttachOutputBuffers(int idx, int n, double** ppData) {
  const int end = std::min(idx + n, NOutChannels());
  for (int i = std::max(idx, 0); i < end; ++i) {
    OutChannel* ch = mOutChannels[static_cast<size_t>(i)];
    if (!ch->mConnected) continue;
    ch->mFDest = nullptr;
    *ch->mDest = ppData ? *ppData++ : nullptr;
  }
}

void IPlugBase::RenderBlock(int start, int nFrames, int blockFrames) {
  double** in = mInData.empty() ? nullptr : mInData.data();
  double** out = mOutData.empty() ? nullptr : mOutData.data();
  // The position within the host's block and that block's full length are set only for the
  // duration of the render call, so that the hook can place its piece in time. Outside it both are
  // 0.
  mPieceStart = start;
  mHostBlockFrames = blockFrames;
  if (mHasSideChain)
    ProcessDoubleReplacing(in, out, mSideChainData.empty() ? nullptr : mSideChainData.data(), nFrames);
  else
    ProcessDoubleReplacing(in, out, nFrames);
  mPieceStart = 0;
  mHostBlockFrames = 0;
}

void IPlugBase::ProcessBuffers(double, int nFrames) { ProcessBuffers(0.0, nFrames, 0, nFrames); }

// start and blockFrames describe a part of a longer host block. They are passed on so that the
// hook sees positions counted from the start of the whole block.
void IPlugBase::ProcessBuffers(double, int nFrames, int start, int blockFrames) {
  if (mUseMapping && mConnection) mConnection->Update();
  // Normally every channel renders straight from or into the host's buffers. A channel that is
  // unconnected renders from or into its scratch buffer, which holds only blockSize frames: then a
  // longer block is rendered in pieces of at most the block size, the host buffers of the other
  // channels advanced for each piece and put back afterwards.
  const int blockSize = mBlockSize;
  bool scratchInUse = false;
  for (const InChannel* ch : mInChannels) scratchInUse |= *ch->mSrc == ch->mScratchBuf.data();
  for (const OutChannel* ch : mOutChannels) scratchInUse |= *ch->mDest == ch->mScratchBuf.data();
  for (const InChannel* ch : mSideChainChannels) scratchInUse |= *ch->mSrc == ch->mScratchBuf.data();
  if (blockSize <= 0 || nFrames <= blockSize || !scratchInUse) {
    RenderBlock(start, nFrames, blockFrames);
    return;
  }
  // A null base marks an entry that stays at the start of its scratch buffer for every piece; the
  // others remember the host pointer they advance from.
  for (InChannel* ch : mInChannels)
    ch->mPieceBase = (ch->mConnected && *ch->mSrc != ch->mScratchBuf.data()) ? *ch->mSrc : nullptr;
  for (OutChannel* ch : mOutChannels)
    ch->mPieceBase = (ch->mConnected && *ch->mDest != ch->mScratchBuf.data()) ? *ch->mDest : nullptr;
  // With a block size of 512 and 1200 frames the pieces start at 0, 512 and 1024 and hold 512, 512
  // and 176 frames.
  for (int offset = 0; offset < nFrames; offset += blockSize) {
    for (InChannel* ch : mInChannels)
      if (ch->mPieceBase) *ch->mSrc = ch->mPieceBase + offset;
    for (OutChannel* ch : mOutChannels)
      if (ch->mPieceBase) *ch->mDest = ch->mPieceBase + offset;
    RenderBlock(start + offset, std::min(blockSize, nFrames - offset), blockFrames);
  }
  for (InChannel* ch : mInChannels)
    if (ch->mPieceBase) *ch->mSrc = ch->mPieceBase;
  for (OutChannel* ch : mOutChannels)
    if (ch->mPieceBase) *ch->mDest = ch->mPieceBase;
}

void IPlugBase::ProcessBuffers(float, int nFrames) { ProcessSingle(false, nFrames); }

void IPlugBase::ProcessBuffersAccumulating(float, int nFrames) { ProcessSingle(true, nFrames); }

// Float processing: converts inputs into the scratch buffers, renders, then converts outputs back.
// When accumulating, the result is added to what the host's buffer already holds.
void IPlugBase::ProcessSingle(bool accumulate, int nFrames) {
  if (mUseMapping && mConnection) mConnection->Update();
  if (nFrames <= 0) {
    // No frames to render or copy, but the render call still runs (with 0 frames): a host may
    // send such a block to deliver events, and the plug-in takes them then.
    RenderBlock(0, 0, 0);
    return;
  }
  const int blockSize = mBlockSize;
  if (blockSize <= 0) {
    // No scratch space: nothing can be rendered. Replacing outputs are silenced.
    if (!accumulate)
      for (OutChannel* ch : mOutChannels)
        if (ch->mConnected && ch->mFDest)
          std::memset(ch->mFDest, 0, sizeof(float) * static_cast<size_t>(nFrames));
    return;
  }
  // Blocks longer than the scratch buffers are rendered in pieces of at most the block size.
  for (int offset = 0; offset < nFrames; offset += blockSize) {
    const int n = std::min(blockSize, nFrames - offset);
    // Host pointers move on with the offset while each piece fills the scratch buffer from its
    // start, which is why n may not exceed the block size.
    for (InChannel* ch : mInChannels) {
      if (!ch->mConnected || !ch->mFSrc) continue;
      const float* src = ch->mFSrc + offset;
      double* dst = ch->mScratchBuf.data();
      for (int s = 0; s < n; ++s) dst[s] = src[s];
    }
    RenderBlock(offset, n, nFrames);
    for (OutChannel* ch : mOutChannels) {
      if (!ch->mConnected || !ch->mFDest) continue;
      const double* src = ch->mScratchBuf.data();
      float* dst = ch->mFDest + offset;
      if (accumulate)
        for (int s = 0; s < n; ++s) dst[s] += static_cast<float>(src[s]);
      else
        for (int s = 0; s < n; ++s) dst[s] = static_cast<float>(src[s]);
    }
  }
}

// Refuses NaN, infinity, zero and negative rates. Setting the present rate again succeeds without
// calling the hook.
bool IPlugBase::SetSampleRate(double sampleRate) {
  if (!std::isfinite(sampleRate) || !(sampleRate > 0.0)) return false;
  if (sampleRate == mSampleRate) return true;
  mSampleRate = sampleRate;
  OnSampleRateChanged();
  return true;
}

void IPlugBase::SetBlockSize(int blockSize) {
  if (blockSize <= 0 || blockSize == mBlockSize) return;
  const size_t n = static_cast<size_t>(blockSize);
  // assign may move the storage, which leaves earlier scratch addresses invalid. The entries of
  // connected channels are not updated here; they are set when buffers are attached.
  for (InChannel* ch : mInChannels) ch->mScratchBuf.assign(n, 0.0);
  for (OutChannel* ch : mOutChannels) ch->mScratchBuf.assign(n, 0.0);
  if (mHasSideChain)
    for (InChannel* ch : mSideChainChannels) ch->mScratchBuf.assign(n, 0.0);
  // Unconnected channels render from or into their own scratch buffer: point them at the new one.
  for (InChannel* ch : mInChannels)
    if (!ch->mConnected) *ch->mSrc = ch->mScratchBuf.data();
  for (OutChannel* ch : mOutChannels)
    if (!ch->mConnected) *ch->mDest = ch->mScratchBuf.data();
  for (InChannel* ch : mSideChainChannels)
    if (!ch->mConnected) *ch->mSrc = ch->mScratchBuf.data();
  // Stored after the buffers have been resized and before the hook, so that the hook sees a size
  // the scratch buffers already have.
  mBlockSize = blockSize;
  OnBlockSizeChanged();
}

void IPlugBase::SetHost(const char* productName, int version) {
  mHost = LookUpHost(productName);
  mHostVersion = version;
}

int IPlugBase::GetEffectVersion(bool decimal) const {
  if (!decimal) return mVersion;
  return ((mVersion >> 8) & 0xff) * 1000 + (mVersion & 0xff) * 100;
}
