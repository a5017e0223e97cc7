// The test host's plug-in side, in process, against a bare synth written on the ABI: events reach
// the plug-in in the block they fall in with the right frame offsets, the output is what the
// plug-in wrote, what the plug-in sends back is recorded at absolute frames, and the state chunk
// goes both ways.

#include "tools/vsthost/PluginHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostOnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test uses a host without a
    // loaded plug-in.
    ASSERT_TRUE(host.Load(FIXTURE_SYNTH, error)) << error;
    // The small block makes an 11-frame render span three blocks, of 4, 4 and 3 frames, so block
    // offsets differ from absolute frames.
    host.Open(1000.0, 4);
  }
  vsthost::PluginHost host;
};

// Builds a short MIDI event and leaves the sysex flag at its default; the SysEx test sets that
// flag itself.
vsthost::HostEvent Midi(int64_t frame, std::vector<uint8_t> bytes) {
  vsthost::HostEvent e;
  e.frame = frame;
  e.bytes = std::move(bytes);
  return e;
}

// Frame 5 is offset 1 of the second block and frame 9 is offset 1 of the third. The note therefore
// sounds on frames 5 to 8: velocity 127 / 127 = 1 on channel 0 and 60 / 127 on channel 1. The loop
// runs the same render in float and in double, and the second render counts its frames from 0
// again.
TEST_F(HostOnFixture, EventsArriveInTheirBlockAtTheirOffset) {
  for (bool dbl : {false, true}) {
    std::vector<vsthost::HostEvent> events = {Midi(5, {0x90, 60, 127}), Midi(9, {0x80, 60, 0}),
                                              Midi(12, {0x90, 61, 127})};  // beyond the render
    std::vector<std::vector<float>> out;
    std::string error;
    ASSERT_TRUE(host.Render(events, 11, dbl, out, error)) << error;
    ASSERT_EQ(out.size(), 2u);
    const float n = 60.0f / 127.0f;
    EXPECT_EQ(out[0], (std::vector<float>{0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0})) << dbl;
    EXPECT_EQ(out[1], (std::vector<float>{0, 0, 0, 0, 0, n, n, n, n, 0, 0})) << dbl;
  }
  // Both renders' events came back, at absolute frames.
  ASSERT_EQ(host.SentEvents().size(), 4u);
  const int64_t frames[] = {5, 9, 5, 9};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(host.SentEvents()[i].frame, frames[i]);
    EXPECT_EQ(host.SentEvents()[i].type, kVstMidiType);
  }
  // The plug-in returns the ABI's four-byte MIDI field, so a three-byte message comes back with a
  // trailing 0.
  EXPECT_EQ(host.SentEvents()[0].bytes, (std::vector<uint8_t>{0x90, 60, 127, 0}));
  EXPECT_EQ(host.SentEvents()[1].bytes, (std::vector<uint8_t>{0x80, 60, 0, 0}));
  // The fixture makes one callback per event, two in each render; the event at frame 12 is not
  // delivered and so not echoed.
  EXPECT_EQ(host.Counts().processEvents, 4);
}

// The fixture echoes each event before it looks at the type, so a dump comes back although it
// changes nothing in the sound.
TEST_F(HostOnFixture, SysexGoesOutAsADumpAndComesBack) {
  vsthost::HostEvent dump;
  dump.frame = 2;
  dump.sysex = true;
  dump.bytes = {0xf0, 0x7e, 0x01, 0xf7};
  std::vector<std::vector<float>> out;
  std::string error;
  ASSERT_TRUE(host.Render({dump}, 4, false, out, error)) << error;
  ASSERT_EQ(host.SentEvents().size(), 1u);
  EXPECT_EQ(host.SentEvents()[0].type, kVstSysExType);
  EXPECT_EQ(host.SentEvents()[0].frame, 2);
  EXPECT_EQ(host.SentEvents()[0].bytes, dump.bytes);
}

TEST_F(HostOnFixture, StateChunkBothWays) {
  std::string error;
  ASSERT_TRUE(host.SetParameter(0, 0.5f, error)) << error;
  std::vector<uint8_t> state;
  ASSERT_TRUE(host.GetChunk(false, state, error)) << error;
  // The gain byte is 0.5 * 255 + 0.5 = 128, which is the fixture's rounding.
  EXPECT_EQ(state, (std::vector<uint8_t>{'G', 128}));
  EXPECT_EQ(host.SetChunk(false, {'G', 255}), 1);
  EXPECT_EQ(host.Effect()->getParameter(host.Effect(), 0), 1.0f);
  // A wrong first byte and an empty chunk are both refused with 0, and the gain must stay at the
  // 1.0 that the byte 255 set.
  EXPECT_EQ(host.SetChunk(false, {'X', 0}), 0);
  EXPECT_EQ(host.SetChunk(false, {}), 0);
  EXPECT_EQ(host.Effect()->getParameter(host.Effect(), 0), 1.0f);
}

// The fixture has one parameter and one program, so index 1 is the first bad one. It checks no
// values itself, so these refusals and their texts come from the host.
TEST_F(HostOnFixture, RejectsOutOfRangeRequests) {
  std::string error;
  EXPECT_FALSE(host.SetParameter(1, 0.5f, error));
  EXPECT_EQ(error, "parameter 1 is outside 0..0");
  EXPECT_FALSE(host.SetParameter(0, 1.5f, error));
  EXPECT_EQ(error, "parameter values are normalised: 0 to 1");
  EXPECT_FALSE(host.SetProgram(1, error));
  EXPECT_EQ(error, "program 1 is outside 0..0");
}

// The expected values mirror the fixture: the id is its four characters as hex bytes, and "loud"
// follows from the initial gain of 1.0 being above 0.5. The fixture answers 0 to the parameter
// text calls although it fills the buffer, so the report must not treat that 0 as "no text".
TEST_F(HostOnFixture, ReportsWhatThePluginAnswers) {
  EXPECT_EQ(host.Report(),
            "effect name: \"Fixture Synth\"\n"
            "vendor: \"Fixture Maker\"\n"
            "product: \"Fixture Product\"\n"
            "vendor version: 1234\n"
            "unique id: 'FxSy' (0x46785379)\n"
            "version: 7\n"
            "vst version: 2400\n"
            "category: 2 (synth)\n"
            "flags: 0x1130 CanReplacing ProgramChunks IsSynth CanDoubleReplacing\n"
            "inputs: 0\n"
            "outputs: 2\n"
            "initial delay: 0\n"
            "tail size: 7\n"
            "output 1: \"Left\" active\n"
            "output 2: \"Right\" active\n"
            "parameters: 1\n"
            "  0 \"Gain\" = 1.000000 \"loud\" \"dB\"\n"
            "programs: 1 (current 0)\n"
            "  0 \"Only Program\"\n");
}

TEST(HostLoad, RefusesWhatIsNoPlugin) {
  const struct {
    const char* path;
    std::string error;
  } cases[] = {
      {"/nonexistent/plugin.so",
       "cannot open plug-in file /nonexistent/plugin.so: No such file or directory"},
      {"/", "cannot open plug-in file /: it is a folder"},
      {FIXTURE_NOENTRY,
       std::string(FIXTURE_NOENTRY) + " is not a VST 2.4 plug-in: it exports no VSTPluginMain"},
      {FIXTURE_NULL, std::string(FIXTURE_NULL) + ": VSTPluginMain returned no effect record"},
  };
  for (const auto& c : cases) {
    // A new host for each path, so the null effect checked below cannot be left over from another
    // case.
    vsthost::PluginHost host;
    std::string error;
    EXPECT_FALSE(host.Load(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(host.Effect(), nullptr);
  }
}

}  // namespace
