// Construction: channel layouts, categories, names, versions, preset slots, hints and set-up hooks.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/RecordingBasePlug.h"

namespace {
// Replaces just the channel layout; the other arguments keep their PlugArgs defaults.
PlugArgs Channels(const char* s) {
  PlugArgs a;
  a.channels = s;
  return a;
}

// Each layout reads as inputs-outputs, with the side chain after the plus. With several
// configurations the plug-in reports the largest counts, so "1-1 2-2" gives 2 in and 2 out. A lone
// "1" still counts as one configuration, with no outputs, and empty text gives none.
TEST(IPlugBaseChannels, Layouts) {
  struct {
    const char* text;
    int configs, in, out, sc;
  } cases[] = {
      {"0-2+0", 1, 0, 2, 0}, {"0-1+0", 1, 0, 1, 0}, {"1-1 2-2", 2, 2, 2, 0},
      {"2-2+2", 1, 2, 2, 2}, {"1", 1, 1, 0, 0},     {"", 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    RecordingBasePlug p(Channels(c.text));
    EXPECT_EQ(p.NChannelIO(), c.configs) << c.text;
    EXPECT_EQ(p.NInChannels(), c.in) << c.text;
    EXPECT_EQ(p.NOutChannels(), c.out) << c.text;
    EXPECT_EQ(p.NSideChainChannels(), c.sc) << c.text;
    EXPECT_EQ(p.HasSideChain(), c.sc > 0) << c.text;
  }
  RecordingBasePlug two(Channels("1-1 2-2"));
  EXPECT_EQ(two.GetChannelIO(0)->mIn, 1);
  EXPECT_EQ(two.GetChannelIO(0)->mOut, 1);
  EXPECT_EQ(two.GetChannelIO(1)->mIn, 2);
  EXPECT_EQ(two.GetChannelIO(1)->mSideChainIn, 0);
  // One past the last configuration answers null, so callers can probe an index without checking
  // NChannelIO first.
  EXPECT_EQ(two.GetChannelIO(2), nullptr);
}

// A count of -1 matches anything. The default layout has no inputs and two outputs, so asking for
// one input or one output is refused.
TEST(IPlugBaseChannels, LegalIO) {
  RecordingBasePlug stereo;
  EXPECT_FALSE(stereo.LegalIO(1, -1, -1));
  EXPECT_TRUE(stereo.LegalIO(0, 2, 0));
  EXPECT_TRUE(stereo.LegalIO(-1, 2, -1));
  EXPECT_TRUE(stereo.LegalIO(-1, -1, -1));
  EXPECT_FALSE(stereo.LegalIO(0, 1, 0));
  RecordingBasePlug two(Channels("1-1 2-2"));
  EXPECT_TRUE(two.LegalIO(1, -1, -1));
  EXPECT_TRUE(two.LegalIO(2, 2, 0));
  // One input and two outputs both occur in this layout, but in different configurations. A single
  // configuration has to match all the given counts together.
  EXPECT_FALSE(two.LegalIO(1, 2, -1));
}

TEST(IPlugBaseChannels, LimitToStereoIOKeepsItsFlags) {
  RecordingBasePlug p(Channels("4-4"));
  // Inputs start connected and outputs disconnected, so the change to channels 2 and 3 shows on
  // both sides while channels 0 and 1 keep what was set here.
  p.SetInputChannelConnections(0, 4, true);
  p.SetOutputChannelConnections(0, 4, false);
  p.LimitToStereoIO();
  const bool in[4] = {true, true, false, false};
  const bool out[4] = {false, false, true, true};  // outputs from the third on become connected
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.IsInChannelConnected(i), in[i]) << i;
    EXPECT_EQ(p.IsOutChannelConnected(i), out[i]) << i;
  }
}

// Matching ignores case but needs the whole word: "instruments" falls back to category 0, as do
// unknown and null text. Only category 1 reports the type "Inst"; the effect categories 2 to 4
// still report "FX".
TEST(IPlugBaseIdentity, CategoryFromText) {
  struct {
    const char* text;
    int category;
    const char* type;
  } cases[] = {{"Instrument", 1, "Inst"}, {"iNsTrUmEnT", 1, "Inst"}, {"effect", 0, "FX"},
               {"EQ", 4, "FX"},           {"Reverb", 2, "FX"},       {"dynamics", 3, "FX"},
               {"Compressor", 3, "FX"},   {"synth", 0, "FX"},        {"instruments", 0, "FX"},
               {nullptr, 0, "FX"}};
  for (auto& c : cases) {
    PlugArgs a;
    a.type = c.text;
    RecordingBasePlug p(a);
    EXPECT_EQ(p.GetCategory(), c.category) << (c.text ? c.text : "(null)");
    char type[8];
    p.GetType(type);
    EXPECT_STREQ(type, c.type);
  }
}

TEST(IPlugBaseIdentity, NamesVersionsAndStartValues) {
  RecordingBasePlug p;
  EXPECT_STREQ(p.GetEffectName(), "ThrummelStereo");
  EXPECT_STREQ(p.GetMfrName(), "Quillmar");
  EXPECT_STREQ(p.GetProductName(), "Product");
  EXPECT_EQ(p.GetUniqueID(), 0x57717435);
  EXPECT_EQ(p.GetMfrID(), 0x514c4d52);
  EXPECT_EQ(p.GetSampleRate(), 44100.0);
  EXPECT_EQ(p.GetHost(), -1);
  EXPECT_EQ(p.GetHostVersion(), 0);
  EXPECT_EQ(p.GetBlockSize(), 0);
  EXPECT_TRUE(p.DoesStateChunks());
  EXPECT_EQ(p.GetCurrentPresetIdx(), 0);
  EXPECT_EQ(p.GetGUI(), nullptr);

  // The decimal form takes the second-lowest byte times 1000 plus the lowest byte times 100:
  // 0x0203 gives 2 x 1000 + 3 x 100 = 2300, and 0x020A gives 2000 + 1000 = 3000. The higher byte
  // 0x12 adds nothing. Passing false returns the number as stored.
  struct {
    int version;
    int effect;
  } versions[] = {{0x0203, 2300}, {0x120203, 2300}, {0x0100, 1000}, {0x020A, 3000}, {0, 0}};
  for (auto v : versions) {
    PlugArgs a;
    a.version = v.version;
    RecordingBasePlug q(a);
    EXPECT_EQ(q.GetEffectVersion(true), v.effect) << v.version;
    EXPECT_EQ(q.GetEffectVersion(false), v.version);
  }

  // Until this call the host is -1 with version 0. The name is turned into a host number, while
  // the version is kept as given.
  p.SetHost("REAPER", 0x050A00);
  EXPECT_EQ(p.GetHost(), 1);
  EXPECT_EQ(p.GetHostVersion(), 0x050A00);
}

TEST(IPlugBaseIdentity, LongNamesAreCut) {
  const std::string longName(200, 'n');
  PlugArgs a;
  a.name = longName.c_str();
  RecordingBasePlug q(a);
  char name[Linkweave::kTextBufferSize];
  q.GetName(name);
  EXPECT_EQ(std::string(name), std::string(127, 'n'));
  q.GetSaveName(name);
  // The cut applies to the effect name alone. The prefix of 11 characters comes on top, so the
  // save name has 138 characters and needs a buffer larger than the name limit.
  EXPECT_EQ(std::string(name), "Quillmar - " + std::string(127, 'n'));
}

TEST(IPlugBasePresets, HundredUninitialisedSlots) {
  PlugArgs a;
  a.nPresets = 100;
  RecordingBasePlug p(a);
  EXPECT_EQ(p.NPresets(), 100);
  EXPECT_STREQ(p.GetPresetName(0), "- 0 -");
  EXPECT_STREQ(p.GetPresetName(99), "- 99 -");
  // An index outside the slots yields an empty string and not null, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(p.GetPresetName(100), "");
  EXPECT_STREQ(p.GetPresetName(-1), "");
}

TEST(IPlugBaseParams, ParameterListAndHints) {
  PlugArgs a;
  a.nParams = 8;
  RecordingBasePlug p(a);
  EXPECT_EQ(p.NParams(), 8);
  EXPECT_EQ(p.GetParam(8), nullptr);
  EXPECT_EQ(p.GetParam(-1), nullptr);
  // Parameter 0 is left without an Init call on purpose: it exists but has no type, and its hint
  // below is 0.
  EXPECT_EQ(p.GetParam(0)->Type(), IParam::kTypeNone);
  p.GetParam(1)->InitBool("b", false);
  p.GetParam(2)->InitInt("i1", 0, 0, 1);
  p.GetParam(3)->InitInt("i127", 0, 0, 127);
  p.GetParam(4)->InitEnum("e", 0, 1);
  p.GetParam(5)->InitDouble("d0", 0.0, 0.0, 1.0, 0.0);  // a step of 0
  p.GetParam(6)->InitDouble("d", 0.0, 0.0, 1.0, 0.6);   // (int)(1 / 0.6) = 1
  p.GetParam(7)->InitDouble("dn", 0.0, 0.0, 1.0, -0.5);
  // Hint 2 goes to parameters with at most one whole step between their limits: the bool, the 0 to
  // 1 integer, the one-entry enum and the double with step 0.6. The 0 to 127 integer gets 1, and
  // so do the doubles whose step is zero or negative.
  const int hints[] = {0, 2, 2, 1, 2, 1, 2, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.GetParamControlHint(i), hints[i]) << i;
  // An index outside the list gets hint 2, although GetParam returns null for it.
  EXPECT_EQ(p.GetParamControlHint(8), 2);
  EXPECT_EQ(p.GetParamControlHint(-3), 2);
}

TEST(IPlugBaseHooks, SampleRateAndBlockSize) {
  RecordingBasePlug p;
  // This equals the rate the plug-in starts with, so the hook stays quiet; it runs only when the
  // stored rate changes.
  p.SetSampleRate(44100.0);
  EXPECT_EQ(p.sampleRateHooks, 0);
  p.SetSampleRate(48000.0);
  EXPECT_EQ(p.sampleRateHooks, 1);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);

  // A rate that is not finite or not positive is refused: nothing stored, no hook.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 0.0, -0.0, -44100.0}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(p.SetSampleRate(bad));
    EXPECT_EQ(p.GetSampleRate(), 48000.0);
  }
  EXPECT_EQ(p.sampleRateHooks, 1);
  // The result tells whether the rate was accepted, not whether it changed.
  EXPECT_TRUE(p.SetSampleRate(48000.0));  // still the rate stored: no change
  EXPECT_EQ(p.sampleRateHooks, 1);

  p.SetBlockSize(512);
  // Repeating the size must not run the hook a second time.
  p.SetBlockSize(512);
  EXPECT_EQ(p.blockSizeHooks, 1);
  for (int bad : {0, -1, -1024}) {
    p.SetBlockSize(bad);
    EXPECT_EQ(p.GetBlockSize(), 512) << bad;
  }
  EXPECT_EQ(p.blockSizeHooks, 1);
}

TEST(IPlugBaseHooks, MidiThruAndDefaults) {
  RecordingBasePlug p;
  IMidiMsg m(12, 0x90, 60, 100);
  // The base class handling forwards the message to the output with its offset and all three bytes
  // unchanged.
  p.ProcessMidiMsg(&m);
  ASSERT_EQ(p.sentMidi.size(), 1u);
  EXPECT_EQ(p.sentMidi[0].mOffset, 12);
  EXPECT_EQ(p.sentMidi[0].mStatus, 0x90);
  EXPECT_EQ(p.sentMidi[0].mData1, 60);
  EXPECT_EQ(p.sentMidi[0].mData2, 100);

  // Filled beforehand so that the empty string checked below proves the call cleared the buffer.
  char name[8] = "C4";
  EXPECT_FALSE(p.MidiNoteName(60, name));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(p.OnKeyDown('1', nullptr));

  // A reset reports each parameter to the change hook in index order and runs the reset hook once.
  p.OnParamReset();
  EXPECT_EQ(p.paramChanges, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(p.resets, 1);
}

TEST(IPlugBaseEditor, AttachGraphicsOwnsAndPreparesTheEditor) {
  // Declared outside the block so that it can still be read after the plug-in and its editor are
  // gone.
  EditorLog log;
  {
    RecordingBasePlug p;
    // Attaching null is accepted and leaves the plug-in without an editor.
    p.AttachGraphics(nullptr);
    EXPECT_EQ(p.GetGUI(), nullptr);
    auto* g = new TestGraphics(&p, &log);
    p.AttachGraphics(g);
    EXPECT_EQ(p.GetGUI(), g);
    EXPECT_EQ(log.prepDraws, 1);
    EXPECT_EQ(g->Width(), 300);
    EXPECT_EQ(g->FPS(), 24);
    // No controls are attached here, so the redraw has to cope with an empty editor.
    p.RedrawParamControls();
    EXPECT_FALSE(log.destroyed);
  }
  EXPECT_TRUE(log.destroyed);
}

TEST(IPlugBaseOwnership, ResourcesAreDeletedWithThePlugIn) {
  struct CountedResources : IPlugResources {
    explicit CountedResources(int* deaths)
        : IPlugResources("/tmp", "X.component", nullptr), mDeaths(deaths) {}
    ~CountedResources() override { ++*mDeaths; }
    int* mDeaths;
  };
  // The counter outlives the plug-in, whose destructor must delete the resources exactly once.
  int deaths = 0;
  {
    auto* res = new CountedResources(&deaths);
    RecordingBasePlug p(PlugArgs(), res);
    EXPECT_EQ(p.GetResources(), res);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(IPlugBaseEditor, SetParameterFromGUI) {
  RecordingBasePlug p;
  p.GetParam(1)->InitInt("Octave", 0, -2, 2);
  // The value is normalised: 0.75 over -2 to 2 is -2 + 0.75 x 4 = 1. The parameter stores that
  // plain value and the typed text, while the host is sent 0.75.
  p.SetParameterFromGUI(1, 0.75, WDL_String("typed"));
  EXPECT_EQ(p.GetParam(1)->Value(), 1.0);
  EXPECT_STREQ(p.GetParam(1)->GetText(), "typed");
  ASSERT_EQ(p.automation.size(), 1u);
  EXPECT_EQ(p.automation[0].first, 1);
  EXPECT_EQ(p.automation[0].second, 0.75);
  EXPECT_EQ(p.paramChanges, std::vector<int>{1});
  // The default plug-in has parameters 0 to 2, so 3 is the first index past the end. Neither bad
  // index may reach the host or the change hook.
  p.SetParameterFromGUI(3, 0.5, WDL_String());
  p.SetParameterFromGUI(-1, 0.5, WDL_String());
  EXPECT_EQ(p.automation.size(), 1u);
  EXPECT_EQ(p.paramChanges, std::vector<int>{1});
}
}  // namespace
