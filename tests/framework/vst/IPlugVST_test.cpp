// The wrapper in process, with variants of the test plug-in: flags by configuration, host
// identification and the stereo limit, speaker arrangements, host time, the edit and automation
// messages, chunks the plug-in refuses, the editor, exceptions, and the instance mutex.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/FakeHost.h"
#include "framework/vst/TestPlug.h"
#include "tests/support/graphics_fakes.h"

namespace {
IPlugInstanceInfo Info() {
  IPlugInstanceInfo info;
  info.mVSTHostCallback = &FakeHost::Callback;
  return info;
}

// Owns a plug-in until the test closes it through the dispatcher (effClose deletes it).
struct Plug {
  // `e` is initialised from `p`, which works because `p` is the first member declared; swapping
  // the two declarations would read `p` before it is set.
  explicit Plug(const TestPlugConfig& c = TestPlugConfig())
      : p(new TestPlug(Info(), c)), e(p->GetAEffect()) {}
  // There is no delete here, as effClose already ends the object. A test that closes the plug-in
  // itself must set `p` to null, or this would dispatch on a destroyed plug-in.
  ~Plug() {
    if (p) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  }
  VstIntPtr Call(VstInt32 op, VstInt32 idx = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, op, idx, value, ptr, opt);
  }
  TestPlug* p;
  AEffect* e;
};

// Checks that the AEffect record is filled from the configuration alone, before any host call. The
// category is matched without regard to case, and one other than an instrument, such as "reverb",
// is answered as an effect. With "1-1 2-2" the record carries the larger layout, 2 in and 2 out,
// and the mono layout shows only as effFlagsCanMono; the mono instrument does not get that flag.
TEST(VSTWrapper, FlagsFollowTheConfiguration) {
  FakeHost host;
  const struct {
    const char* what;
    const char* channelIO;
    const char* category;
    bool chunks;
    VstInt32 flags;
    VstIntPtr category_answer;
    VstInt32 ins, outs;
  } cases[] = {
      {"stereo instrument", "0-2+0", "Instrument", true,
       effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsIsSynth,
       kPlugCategSynth, 0, 2},
      {"mono instrument", "0-1+0", "instrument", true,
       effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsIsSynth,
       kPlugCategSynth, 0, 1},
      {"mono-capable effect without chunks", "1-1 2-2", "Effect", false,
       effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsCanMono, kPlugCategEffect, 2, 2},
      {"reverb", "2-2", "reverb", true,
       effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks, kPlugCategEffect, 2, 2},
  };
  for (const auto& c : cases) {
    TestPlugConfig config;
    config.channelIO = c.channelIO;
    config.category = c.category;
    config.chunks = c.chunks;
    Plug plug(config);
    EXPECT_EQ(plug.e->flags, c.flags) << c.what;
    EXPECT_EQ(plug.Call(effGetPlugCategory), c.category_answer) << c.what;
    EXPECT_EQ(plug.e->numInputs, c.ins) << c.what;
    EXPECT_EQ(plug.e->numOutputs, c.outs) << c.what;
    EXPECT_EQ(plug.e->object, plug.p) << c.what;
    // 1024 is the block size in force until the host sends effSetBlockSize.
    EXPECT_EQ(plug.p->GetBlockSize(), 1024) << c.what;
  }
}

// The vendor version arrives as decimal digit pairs and is stored with one byte per part: 60214 is
// 6, 02, 14 and becomes 0x06020e, since 14 is 0x0e. For the hosts limited to stereo, only the
// connection state of inputs 2 and 3 changes; the outputs and the channel counts in the record
// stay at 4.
TEST(VSTWrapper, OpenIdentifiesTheHostOnceAndLimitsSomeToStereo) {
  const struct {
    const char* product;
    VstIntPtr vendorVersion;
    int host;
    int hostVersion;
    bool thirdInputConnected;
  } cases[] = {
      {"Adobe Audition CS6", 50000, 16, 0x050000, false},
      {"forte 4", 40102, 14, 0x040102, false},
      {"Orion Platinum", 80105, 17, 0x080105, false},
      {"SAWStudio64", 10001, 19, 0x010001, false},
      {"REAPER", 60214, 1, 0x06020e, true},
      {"Fake Host", 10203, 0, 0x010203, true},
      {"", 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    // A new host per case starts the call counts at zero, so the counts of 1 below belong to this
    // case alone.
    FakeHost host;
    host.product = c.product;
    host.vendorVersion = c.vendorVersion;
    TestPlugConfig config;
    config.channelIO = "4-4";
    config.category = "Effect";
    Plug plug(config);
    EXPECT_EQ(plug.p->IsInChannelConnected(2), true) << c.product;
    plug.Call(effOpen);
    // The second open must not ask the host for its name and version again, yet it repeats the
    // parameter pass and the reset.
    plug.Call(effOpen);
    EXPECT_EQ(plug.p->GetHost(), c.host) << c.product;
    EXPECT_EQ(plug.p->GetHostVersion(), c.hostVersion) << c.product;
    EXPECT_EQ(host.Count(audioMasterGetProductString), 1) << c.product;
    EXPECT_EQ(host.Count(audioMasterGetVendorVersion), 1) << c.product;
    EXPECT_EQ(plug.p->IsInChannelConnected(1), true) << c.product;
    EXPECT_EQ(plug.p->IsInChannelConnected(2), c.thirdInputConnected) << c.product;
    EXPECT_EQ(plug.p->IsInChannelConnected(3), c.thirdInputConnected) << c.product;
    EXPECT_EQ(plug.p->IsOutChannelConnected(3), true) << c.product;
    EXPECT_EQ(plug.e->numInputs, 4);
    EXPECT_EQ(plug.e->numOutputs, 4);
    // effOpen pushed every parameter through OnParamChange in order, then Reset, each time.
    EXPECT_EQ(plug.p->mParamChanges, (std::vector<int>{0, 1, 2, 0, 1, 2})) << c.product;
    EXPECT_EQ(plug.p->mResets, 2) << c.product;
  }
}

// A channel counts as connected when its index is below the number the host gives. The number is
// not trusted: 1000 connects just the two channels that exist, and a negative one connects none.
// All cases run on one plug-in, so each arrangement has to replace the one before, switching
// channels on as well as off.
TEST(VSTWrapper, SpeakerArrangementConnectsChannelsWithinRange) {
  FakeHost host;
  TestPlugConfig config;
  config.channelIO = "2-2";
  config.category = "Effect";
  Plug plug(config);
  const struct {
    VstInt32 inChannels, outChannels;
    bool in0, in1, out0, out1;
  } cases[] = {
      {1, 1, true, false, true, false},        {2, 2, true, true, true, true},
      {0, 0, false, false, false, false},      {1000, 1000, true, true, true, true},
      {-7, INT_MAX, false, false, true, true}, {INT_MIN, 1, false, false, true, false},
  };
  for (const auto& c : cases) {
    VstSpeakerArrangement in{}, out{};
    in.numChannels = c.inChannels;
    out.numChannels = c.outChannels;
    // The input arrangement travels as an address in the value argument, the output arrangement in
    // the pointer argument.
    EXPECT_EQ(plug.Call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    EXPECT_EQ(plug.p->IsInChannelConnected(0), c.in0) << c.inChannels;
    EXPECT_EQ(plug.p->IsInChannelConnected(1), c.in1) << c.inChannels;
    EXPECT_EQ(plug.p->IsOutChannelConnected(0), c.out0) << c.outChannels;
    EXPECT_EQ(plug.p->IsOutChannelConnected(1), c.out1) << c.outChannels;
  }
  // Only the output arrangement given: inputs stay as they are.
  VstSpeakerArrangement out{};
  out.numChannels = 2;
  // The last case left both inputs and output 1 unconnected. Output 1 coming on while input 0
  // stays off shows that a missing input arrangement is skipped, not read as zero channels.
  plug.Call(effSetSpeakerArrangement, 0, 0, &out);
  EXPECT_EQ(plug.p->IsInChannelConnected(0), false);
  EXPECT_EQ(plug.p->IsOutChannelConnected(1), true);
}

TEST(VSTWrapper, HostTime) {
  FakeHost host;
  Plug plug;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Converting a double outside the int range is undefined in C++, so the position has to be
  // bounded first: 3e9 becomes INT_MAX, while negative values and NaN become 0. Values in range
  // lose their fraction, 1234.9 giving 1234.
  const struct {
    double samplePos;
    int want;
  } positions[] = {{0, 0},         {1234.9, 1234},   {-5, 0}, {2147483647.0, INT_MAX},
                   {3e9, INT_MAX}, {1e300, INT_MAX}, {nan, 0}};
  for (const auto& c : positions) {
    host.time.samplePos = c.samplePos;
    EXPECT_EQ(plug.p->GetSamplePos(), c.want) << c.samplePos;
  }
  // Drops the seven position queries above, so that the recorded calls line up with the
  // `requested` list further down.
  host.Clear();
  host.time.tempo = 133.5;
  host.time.flags = kVstTempoValid | kVstTransportPlaying;
  host.time.ppqPos = 7.25;
  EXPECT_EQ(plug.p->GetTempo(), 133.5);
  // The beat is answered although the flags carry no position bit; it follows ppqPos alone, with
  // negative values raised to 0.
  EXPECT_EQ(plug.p->GetCurrentBeat(), 7.25);
  EXPECT_EQ(plug.p->IsPlaying(), true);
  host.time.ppqPos = -1;
  EXPECT_EQ(plug.p->GetCurrentBeat(), 0.0);
  host.time.tempo = -3;
  EXPECT_EQ(plug.p->GetTempo(), 0.0);
  host.time.tempo = 133.5;
  // The tempo is a good value again, so the 0 that follows comes from the missing kVstTempoValid
  // flag and not from the number.
  host.time.flags = 0;
  EXPECT_EQ(plug.p->GetTempo(), 0.0);
  EXPECT_EQ(plug.p->IsPlaying(), false);

  // Starting at -1 proves that the query writes zeros when it has no signature, instead of leaving
  // the caller's variables alone.
  int num = -1, den = -1;
  host.time.timeSigNumerator = 7;
  host.time.timeSigDenominator = 8;
  plug.p->GetTimeSig(&num, &den);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 0);
  host.time.flags = kVstTimeSigValid;
  plug.p->GetTimeSig(&num, &den);
  EXPECT_EQ(num, 7);
  EXPECT_EQ(den, 8);
  // One bad part voids the whole signature: the numerator is still 7, but both come back as 0.
  host.time.timeSigDenominator = -8;
  plug.p->GetTimeSig(&num, &den);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 0);

  // Each query asks with index 0, its request flags as value, no pointer and opt 0.
  const std::vector<VstIntPtr> requested = {
      kVstTempoValid,  0, 0, 0, kVstTempoValid, kVstTempoValid, 0, kVstTimeSigValid, kVstTimeSigValid,
      kVstTimeSigValid};
  std::vector<HostCall> calls = host.Calls(audioMasterGetTime);
  // One entry per query since the Clear, in call order: tempo, beat, playing, beat, tempo twice,
  // playing, then three signatures. Adding a query above means adding its flags to the list.
  ASSERT_EQ(calls.size(), requested.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].value, requested[i]) << i;
    EXPECT_EQ(calls[i].index, 0);
    EXPECT_EQ(calls[i].ptr, nullptr);
    EXPECT_EQ(calls[i].opt, 0.0f);
  }

  // Without a time record from the host, the queries fall back to zero and "not playing".
  host.giveTime = false;
  EXPECT_EQ(plug.p->GetSamplePos(), 0);
  EXPECT_EQ(plug.p->GetTempo(), 0.0);
  EXPECT_EQ(plug.p->IsPlaying(), false);
}

TEST(VSTWrapper, EditAndAutomationMessagesOnlyForAutomatableParameters) {
  FakeHost host;
  Plug plug;
  // The indexes cover an automatable parameter, one that is not, and one past each end of the
  // list. Only the first may reach the host.
  for (int idx : {int(TestPlug::kGain), int(TestPlug::kHidden), 3, -1}) {
    plug.p->BeginInformHostOfParamChange(idx);
    plug.p->SetParameterFromGUI(idx, 0.3, WDL_String("0.30"));
    plug.p->EndInformHostOfParamChange(idx);
  }
  plug.p->InformHostOfProgramChange();
  // Three calls for the gain edit, in the order begin, automate, end, and one for the program
  // change. Anything sent for the other three indexes would raise the count.
  ASSERT_EQ(host.calls.size(), 4u);
  EXPECT_EQ(host.calls[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(host.calls[0].index, 0);
  EXPECT_EQ(host.calls[1].opcode, audioMasterAutomate);
  EXPECT_EQ(host.calls[1].index, 0);
  EXPECT_EQ(host.calls[1].opt, 0.3f);
  EXPECT_EQ(host.calls[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(host.calls[2].index, 0);
  EXPECT_EQ(host.calls[3].opcode, audioMasterUpdateDisplay);
  // The parameter that is not automatable still took the value.
  EXPECT_EQ(plug.p->GetParam(TestPlug::kHidden)->Value(), 0.0);
  // The parameter keeps the double 0.3, while the host was sent the float 0.3f; the stored value
  // does not pass through the narrower type.
  EXPECT_EQ(plug.p->GetParam(TestPlug::kGain)->Value(), 0.3);
}

TEST(VSTWrapper, SendMidiReportsRefusalButSendsEverything) {
  FakeHost host;
  Plug plug;
  IMidiMsg m(12, 0xb0, 7, 99);
  EXPECT_TRUE(plug.p->SendMidiMsg(&m));
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].deltaFrames, 12);
  // A message has three bytes, but the event's data field has four; the last must be zero and not
  // leftover memory.
  EXPECT_EQ(host.events[0].bytes, (std::vector<unsigned char>{0xb0, 7, 99, 0}));
  WDL_TypedBuf<IMidiMsg> list;
  // An empty list counts as success and adds no event, which the total further down relies on.
  EXPECT_TRUE(plug.p->SendMidiMsgs(&list));
  list.Add(IMidiMsg(0, 0x90, 1, 1));
  list.Add(IMidiMsg(1, 0x90, 2, 2));
  host.processEventsAnswer = 0;
  EXPECT_FALSE(plug.p->SendMidiMsg(&m));
  EXPECT_FALSE(plug.p->SendMidiMsgs(&list));
  // 1 accepted message, 1 refused and 2 from the refused list make 4: a refusal of the first list
  // entry does not stop the second from being sent.
  EXPECT_EQ(host.events.size(), 4u);
  host.processEventsAnswer = 1;
  EXPECT_TRUE(plug.p->SendMidiMsgs(&list));
}

// The header that starts a chunk: four magic bytes, then the version with its low byte first, so
// 00 00 01 00 reads as 0x00010000.
std::vector<unsigned char> Header() { return {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}; }

std::vector<unsigned char> Cat(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(VSTWrapper, NamesAreHandedOutWithinTheProtocolsBounds) {
  FakeHost host;
  const std::string longText(120, 'n');
  TestPlugConfig config;
  config.effectName = longText.c_str();
  config.mfrName = longText.c_str();
  config.productName = longText.c_str();
  Plug plug(config);
  const struct {
    VstInt32 opcode;
    size_t bound;  // bytes written, the terminator included
  } cases[] = {{effGetEffectName, kVstMaxEffectNameLen},
               {effGetVendorString, kVstMaxVendorStrLen},
               {effGetProductString, kVstMaxProductStrLen}};
  for (const auto& c : cases) {
    char buffer[256];
    // The filler makes a write past the bound visible. A name of 120 characters must be cut to
    // bound - 1 characters plus the terminator, leaving the byte at index `bound` untouched.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(plug.Call(c.opcode, 0, 0, buffer), 1) << c.opcode;
    EXPECT_EQ(std::string(buffer), std::string(c.bound - 1, 'n')) << c.opcode;
    EXPECT_EQ(buffer[c.bound], '#') << c.opcode;
  }
}

// A chunk cut off inside its header makes the header reader set the position to -1, so it must be
// turned away before the state reader runs; an empty `starts` list proves that. State begins at 8
// after a full header and at 0 without one. ModifyCurrentPreset runs for a program or a bare
// state, even a refused one, but not for a bank of the current version. The last row's version,
// 0x0000ffff, is just below 0x00010000, and its bank is handled like a single program.
TEST(VSTWrapper, SetChunkNeverHandsTheReaderANegativePosition) {
  FakeHost host;
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    VstIntPtr size;  // -1: the bytes' size
    bool refuse;
    VstInt32 index;
    VstIntPtr answer;
    std::vector<int> starts;  // positions the plug-in's state reader saw
    int modifyCalls;          // ModifyCurrentPreset calls
  } cases[] = {
      {"magic, 4 bytes", {0x74, 0x66, 0x66, 0x70}, -1, false, 0, 0, {}, 0},
      {"magic, 7 bytes", {0x74, 0x66, 0x66, 0x70, 0, 0, 1}, -1, false, 1, 0, {}, 0},
      {"negative size", Header(), -1000, false, 0, 0, {}, 0},
      {"size beyond any chunk", Header(), VstIntPtr(INT_MAX) + 1, false, 0, 0, {}, 0},
      {"bank with header, refused", Header(), -1, true, 0, 0, {8}, 0},
      {"program with header, refused", Header(), -1, true, 1, 0, {8}, 1},
      {"bank with header", Cat(Header(), std::vector<unsigned char>(24, 0)), -1, false, 0, 1, {8}, 0},
      {"program with header", Cat(Header(), std::vector<unsigned char>(24, 0)), -1, false, 1, 1, {8}, 1},
      {"bare state, refused", std::vector<unsigned char>(24, 0), -1, true, 0, 0, {0}, 1},
      {"bare state", std::vector<unsigned char>(24, 0), -1, false, 0, 1, {0}, 1},
      {"three bytes", {1, 2, 3}, -1, false, 0, 0, {0}, 1},
      {"older version in a bank", {0x74, 0x66, 0x66, 0x70, 0xff, 0xff, 0x00, 0x00}, -1, true, 0, 0, {8}, 1},
  };
  for (const auto& c : cases) {
    Plug plug;
    plug.p->mRefuseState = c.refuse;
    // The dispatcher takes a pointer to non-const data, while the case table is const, hence the
    // copy.
    std::vector<unsigned char> bytes = c.bytes;
    // Because -1 stands for the real size, a case that wants a negative size must use another
    // number, such as -1000.
    const VstIntPtr size = c.size == -1 ? VstIntPtr(bytes.size()) : c.size;
    EXPECT_EQ(plug.Call(effSetChunk, c.index, size, bytes.data()), c.answer) << c.what;
    EXPECT_EQ(plug.p->mUnserializeStarts, c.starts) << c.what;
    EXPECT_EQ(plug.p->mModifyCalls, c.modifyCalls) << c.what;
  }
}

// The position after the call tells three outcomes apart. A full header moves it on by 8; bytes
// without the magic leave it where it was with version 0, so the caller can read them as bare
// state; a magic without a whole version sets it to -1. A start of -1 stays -1, and a start of 6
// in an 8-byte chunk leaves too little for the magic, so it stays 6.
TEST(VSTWrapper, ChunkHeaderReader) {
  const struct {
    std::vector<unsigned char> bytes;
    int pos;
    int version;
    int posAfter;
  } cases[] = {
      {Header(), 0, 0x00010000, 8},
      {{0x74, 0x66, 0x66, 0x70, 0x02, 0x00, 0x03, 0x00, 9}, 0, 0x00030002, 8},
      {{9, 0x74, 0x66, 0x66, 0x70, 0, 0, 1, 0}, 1, 0x00010000, 9},
      {{0x70, 0x66, 0x66, 0x74, 0, 0, 1, 0}, 0, 0, 0},  // magic in the wrong byte order
      {{0x74, 0x66, 0x66}, 0, 0, 0},
      {{}, 0, 0, 0},
      {{0x74, 0x66, 0x66, 0x70, 0, 0}, 0, 0, -1},
      {Header(), -1, 0, -1},
      {Header(), 6, 0, 6},
  };
  for (const auto& c : cases) {
    ByteChunk chunk(c.bytes.data(), static_cast<int>(c.bytes.size()));
    int pos = c.pos;
    EXPECT_EQ(GetIPlugVerFromChunk(&chunk, &pos), c.version);
    EXPECT_EQ(pos, c.posAfter);
  }
  // The chunk is filled first to show that initialising replaces its content: the size must be 8,
  // not 3 + 8 = 11.
  ByteChunk chunk;
  chunk.AppendBytes(reinterpret_cast<const unsigned char*>("xyz"), 3);
  InitializeVSTChunk(&chunk);
  ASSERT_EQ(chunk.GetSize(), 8);
  const std::vector<unsigned char> header = Header();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), chunk.GetData()));
}

TEST(VSTWrapper, ProgramsWithoutChunksKeepTheEditedValues) {
  FakeHost host;
  TestPlugConfig config;
  config.chunks = false;
  Plug plug(config);
  // Without chunks, a program change first stores the current values in the program being left.
  // The second plug-in, which uses chunks, must not do so.
  plug.Call(effSetProgram, 0, 1);
  EXPECT_EQ(plug.p->mModifyCalls, 1);
  TestPlugConfig chunky;
  Plug other(chunky);
  other.Call(effSetProgram, 0, 1);
  EXPECT_EQ(other.p->mModifyCalls, 0);
  // A program number beyond the int range selects nothing.
  other.Call(effSetProgram, 0, VstIntPtr(1) << 32);
  // Cut to 32 bits, 1 << 32 would be 0 and select the first program. Program 1 staying selected
  // shows that the range is checked before the value is narrowed.
  EXPECT_EQ(other.Call(effGetProgram), 1);
}

TEST(VSTWrapper, HostRequestsReachTheHooks) {
  FakeHost host;
  Plug plug;
  plug.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  EXPECT_EQ(plug.p->GetSampleRate(), 48000.0);
  plug.Call(effSetBlockSize, 0, 256);
  EXPECT_EQ(plug.p->GetBlockSize(), 256);
  plug.Call(effMainsChanged, 0, 1);
  plug.Call(effMainsChanged, 0, 0);
  EXPECT_EQ(plug.p->mActivations, 1);
  EXPECT_EQ(plug.p->mDeactivations, 1);
  // The total over the rate, the block size and both mains switches; the plug-in has not been
  // opened, so no reset from effOpen is included.
  EXPECT_EQ(plug.p->mResets, 3);
  plug.Call(effIdle);
  plug.Call(effEditIdle);
  EXPECT_EQ(plug.p->mIdles, 2);
  plug.p->SetLatency(64);
  // The latency is written through to the record the host reads, without a call to the host, as
  // the empty call list below confirms.
  EXPECT_EQ(plug.e->initialDelay, 64);
  EXPECT_EQ(plug.p->GetLatency(), 64);
  EXPECT_TRUE(host.calls.empty());
}

// A rate the host sends that is not finite or not positive leaves the stored rate and calls no
// reset; the next request for the stored rate is then no change either.
TEST(VSTWrapper, ARefusedSampleRateChangesNothing) {
  FakeHost host;
  Plug plug;
  plug.Call(effSetSampleRate, 0, 0, nullptr, 44100.0f);
  // Taken after the valid rate was set, since that request may itself reset the plug-in.
  const int resets = plug.p->mResets;
  // NaN needs its own check, because any ordering comparison with it is false and a plain "not
  // above zero" test written as rate <= 0 would let it through. Infinity passes such a test too.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f,
                    -0.0f, -44100.0f}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(plug.Call(effSetSampleRate, 0, 0, nullptr, bad), 0);
    EXPECT_EQ(plug.p->GetSampleRate(), 44100.0);
    EXPECT_EQ(plug.p->mResets, resets);
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(VSTWrapper, NoMidiMeansNoMidiCanDoAndNoWantMidi) {
  FakeHost host;
  TestPlugConfig config;
  config.doesMidi = false;
  Plug plug(config);
  for (const char* text : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent"})
    EXPECT_EQ(plug.Call(effCanDo, 0, 0, const_cast<char*>(text)), 0) << text;
  EXPECT_EQ(plug.Call(effCanDo, 0, 0, const_cast<char*>("receiveVstTimeInfo")), 1);
  std::vector<float> l(4), r(4);
  float* outs[2] = {l.data(), r.data()};
  plug.e->processReplacing(plug.e, nullptr, outs, 4);
  // Counted after a block has run, so neither construction nor the first block has asked for MIDI.
  // The buffers began at zero, and the 0.5 in them shows that rendering still works.
  EXPECT_EQ(host.Count(audioMasterWantMidi), 0);
  EXPECT_EQ(l, std::vector<float>(4, 0.5f));
}

// An editor without a real window: OpenWindow answers a view only when told to.
class FakeEditor : public TestEditor {
 public:
  FakeEditor(IPlugBase* plug, bool opens) : TestEditor(plug, 640, 480), mOpens(opens) {}
  void PrepDraw() override {
    ++mPrepared;
    TestEditor::PrepDraw();
  }
  using IGraphics::OpenWindow;
  // Any non-null pointer passes for a window here, so the editor returns itself; null plays the
  // window that failed to open.
  void* OpenWindow(void* parent) override {
    mParent = parent;
    return mOpens ? this : nullptr;
  }
  void RemoveExternalParameterEventHandler() override {
    ++*mRemoved;
    TestEditor::RemoveExternalParameterEventHandler();
  }
  int mPrepared = 0;
  void* mParent = nullptr;
  bool mOpens;
  // Points to a counter owned by the test, because the editor is gone by the time the count is
  // read. It must be set before the handler is removed, as it is used without a null check.
  int* mRemoved = nullptr;
};

TEST(VSTWrapper, Editor) {
  FakeHost host;
  for (bool opens : {true, false}) {
    // Declared outside the inner scope so that it outlives the plug-in, whose closing at the end
    // of that scope raises it.
    int removed = 0;
    {
      Plug plug;
      auto* editor = new FakeEditor(plug.p, opens);
      editor->mRemoved = &removed;
      // Attaching no editor must leave the editor flag clear; the flag appears only with the real
      // one.
      plug.p->AttachGraphics(nullptr);
      EXPECT_EQ(plug.e->flags & effFlagsHasEditor, 0);
      plug.p->AttachGraphics(editor);
      EXPECT_EQ(plug.e->flags & effFlagsHasEditor, effFlagsHasEditor);
      EXPECT_EQ(editor->mPrepared, 1);
      ERect* rect = nullptr;
      EXPECT_EQ(plug.Call(effEditGetRect, 0, 0, &rect), 1);
      ASSERT_NE(rect, nullptr);
      EXPECT_EQ(rect->top, 0);
      EXPECT_EQ(rect->left, 0);
      EXPECT_EQ(rect->bottom, 480);
      EXPECT_EQ(rect->right, 640);
      EXPECT_EQ(plug.Call(effEditGetRect, 0, 0, nullptr), 0);
      int parent = 0;
      // The open hook runs only if a window came back. effEditClose below answers 1 and runs the
      // close hook in either case, even after a failed open.
      EXPECT_EQ(plug.Call(effEditOpen, 0, 0, &parent), opens ? 1 : 0);
      EXPECT_EQ(editor->mParent, &parent);
      EXPECT_EQ(plug.p->mGUIOpens, opens ? 1 : 0);
      EXPECT_EQ(plug.Call(effEditClose), 1);
      EXPECT_EQ(plug.p->mGUICloses, 1);
    }
    EXPECT_EQ(removed, 1);
  }
}

// An exception must not cross into the host, so a throwing hook turns into the answer 0. The count
// of three process calls shows that each entry was still entered after the one before it threw; a
// mutex left locked by an earlier throw would also show in the final check.
TEST(VSTWrapper, NoExceptionLeavesAnEntryAndTheMutexIsFreeAfterwards) {
  FakeHost host;
  Plug plug;
  plug.p->mThrowInReset = true;
  EXPECT_EQ(plug.Call(effSetSampleRate, 0, 0, nullptr, 96000.0f), 0);
  EXPECT_EQ(plug.Call(effOpen), 0);
  plug.p->mThrowInProcess = true;
  std::vector<float> l(4, 3.0f), r(4, 3.0f);
  float* outs[2] = {l.data(), r.data()};
  plug.e->processReplacing(plug.e, nullptr, outs, 4);
  plug.e->process(plug.e, nullptr, outs, 4);
  std::vector<double> dl(4), dr(4);
  double* douts[2] = {dl.data(), dr.data()};
  plug.e->processDoubleReplacing(plug.e, nullptr, douts, 4);
  EXPECT_EQ(plug.p->mProcessCalls, 3);
  // The attempt has to come from another thread, since a thread that still held the mutex could
  // not test that on itself.
  EXPECT_TRUE(plug.p->TryLockFromOtherThread());
}

TEST(VSTWrapper, EveryBlockHoldsTheInstanceMutex) {
  FakeHost host;
  Plug plug;
  plug.p->mCheckMutexInProcess = true;
  std::vector<float> l(4), r(4);
  float* outs[2] = {l.data(), r.data()};
  plug.e->processReplacing(plug.e, nullptr, outs, 4);
  EXPECT_TRUE(plug.p->mMutexHeldInProcess);
  // Cleared between the calls so that each of the three entries has to prove the lock for itself,
  // not inherit the result of the one before.
  plug.p->mMutexHeldInProcess = false;
  plug.e->process(plug.e, nullptr, outs, 4);
  EXPECT_TRUE(plug.p->mMutexHeldInProcess);
  plug.p->mMutexHeldInProcess = false;
  std::vector<double> dl(4), dr(4);
  double* douts[2] = {dl.data(), dr.data()};
  plug.e->processDoubleReplacing(plug.e, nullptr, douts, 4);
  EXPECT_TRUE(plug.p->mMutexHeldInProcess);
  EXPECT_TRUE(plug.p->TryLockFromOtherThread());
}

// A double-precision host block longer than the block size, with a channel the host left
// unconnected: that channel renders into a scratch buffer of the block size, so the block is
// rendered in pieces of at most the block size (a whole one would write past the scratch buffer).
TEST(VSTWrapper, LongDoubleBlocksAreRenderedInPiecesOfTheBlockSize) {
  FakeHost host;
  TestPlugConfig config;
  config.channelIO = "2-2";
  config.category = "Effect";
  Plug plug(config);
  plug.Call(effSetBlockSize, 0, 8);
  VstSpeakerArrangement in{}, out{};
  // Arrangements of one channel leave channel 1 unconnected on both sides, although the host
  // buffers passed below exist for both channels.
  in.numChannels = 1;
  out.numChannels = 1;
  ASSERT_EQ(plug.Call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  const double gain = plug.p->GetParam(0)->Value();
  // With a block size of 8, 9 frames take 8 + 1 and 20 take 8 + 8 + 4; 24 divides evenly and must
  // not cause an empty fourth call.
  const struct { int frames, calls; } cases[] = {{8, 1}, {9, 2}, {20, 3}, {24, 3}, {3, 1}};
  for (const auto& c : cases) {
    std::vector<double> il(c.frames, 0.25), ir(c.frames, 0.25), ol(c.frames, 9.0), orr(c.frames, 9.0);
    double* ins[2] = {il.data(), ir.data()};
    double* outs[2] = {ol.data(), orr.data()};
    plug.p->mProcessCalls = 0;
    plug.e->processDoubleReplacing(plug.e, ins, outs, c.frames);
    EXPECT_EQ(plug.p->mProcessCalls, c.calls) << c.frames;
    // The connected output got every frame; the unconnected one is left as the host gave it.
    EXPECT_EQ(ol, std::vector<double>(c.frames, gain)) << c.frames;
    EXPECT_EQ(orr, std::vector<double>(c.frames, 9.0)) << c.frames;
  }
}

TEST(VSTWrapper, RecordWithoutObjectAnswersNothing) {
  FakeHost host;
  Plug plug;
  // Only a copy loses its object, since the original record is still needed to close the plug-in
  // at the end.
  AEffect copy = *plug.e;
  copy.object = nullptr;
  EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(copy.getParameter(&copy, 0), 0.0f);
  copy.setParameter(&copy, 0, 1.0f);
  // Null buffers with 16 frames: the entry has to return before it looks at them.
  copy.processReplacing(&copy, nullptr, nullptr, 16);
  // The setParameter call on the copy asked for 1.0; the original still at 0.5 shows that it
  // reached no plug-in.
  EXPECT_EQ(plug.e->getParameter(plug.e, 0), 0.5f);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
