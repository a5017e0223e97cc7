// The test host on the framework's test plug-in file: the report, a render with MIDI echoed back,
// and the wrapper's state chunks saved to a file and restored.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/vsthost/ToolRunner.h"

namespace {
using testing_tools::RunTool;
using testing_tools::Slurp;
using testing_tools::TempDir;

// Runs the tool with Mode set to 1 and compares the whole of stdout, so a changed word, order or
// number format in the report fails it. Parameter 1 therefore reads "Noise", while Gain, which no
// argument touches, reads 0.5. The flags line adds up bit by bit: 0x10 + 0x20 + 0x100 + 0x1000 =
// 0x1130, one bit for each name printed after it.
TEST(VstHostOnFrameworkPlugin, Report) {
  TempDir dir;
  testing_tools::RunResult r = RunTool(VSTHOST_EXE, {TEST_PLUGIN, "--param", "1=1"}, dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "effect name: \"Test Plug\"\n"
            "vendor: \"Thrummel Tests\"\n"
            "product: \"Test Plug Product\"\n"
            "vendor version: 2300\n"
            "unique id: 'TpV1' (0x54705631)\n"
            "version: 2300\n"
            "vst version: 2400\n"
            "category: 2 (synth)\n"
            "flags: 0x1130 CanReplacing ProgramChunks IsSynth CanDoubleReplacing\n"
            "inputs: 0\n"
            "outputs: 2\n"
            "initial delay: 0\n"
            "tail size: 1024\n"
            "output 1: \"Output 1\" active stereo\n"
            "output 2: \"Output 2\" active\n"
            "parameters: 3\n"
            "  0 \"Gain\" = 0.500000 \"0.50\" \"x\"\n"
            "  1 \"Mode\" = 1.000000 \"Noise\" \"\"\n"
            "  2 \"Hidden\" = 0.000000 \"Off\" \"\"\n"
            "programs: 3 (current 0)\n"
            "  0 \"- 0 -\"\n"
            "  1 \"- 1 -\"\n"
            "  2 \"- 2 -\"\n");
  EXPECT_EQ(r.err, "");
}

TEST(VstHostOnFrameworkPlugin, RenderEchoAndStateRoundTrip) {
  TempDir dir;
  // The note argument is NOTE:START:LENGTH:VELOCITY with times in seconds. At 8000 Hz the start
  // 0.02 is frame 160, the end 0.02 + 0.01 is frame 240, and the length 0.05 gives 400 frames.
  // Both events fall in the second block of 128, frames 128 to 255.
  testing_tools::RunResult r =
      RunTool(VSTHOST_EXE,
              {TEST_PLUGIN, "--rate", "8000", "--block", "128", "--notes", "60:0.02:0.01:90", "--length",
               "0.05", "--param", "0=0.25", "--out", dir / "out.wav", "--midi-out", dir / "events.txt",
               "--save-state", dir / "state.bin"},
              dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The peak comes from the right channel: 0.5 + 60/127 is about 0.972, or -0.24 dB.
  EXPECT_EQ(r.out, "rendered 400 frames, 2 channels\npeak: -0.24 dBFS\nevents sent back: 2\n");
  // Each note is echoed at the frame it was played.
  EXPECT_EQ(Slurp(dir / "events.txt"), "160 midi 90 3c 5a 00\n240 midi 80 3c 00 00\n");

  // The block holding the note-on renders its whole length with the note the plug-in last saw.
  SF_INFO info{};
  SNDFILE* f = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  // A fatal check, because the loop below indexes 800 samples, two interleaved channels of 400
  // frames.
  ASSERT_EQ(info.frames, 400);
  std::vector<float> s(800);
  ASSERT_EQ(sf_readf_float(f, s.data(), 400), 400);
  sf_close(f);
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(s[size_t(2 * i)], 0.25f) << i;
    // The step is at 128, the start of the block, and not at the note's own frame 160. It also
    // stays up after the note-off at 240, since the level follows the last note number seen.
    EXPECT_EQ(s[size_t(2 * i + 1)], i < 128 ? 0.5f : static_cast<float>(0.5 + 60 / 127.0)) << i;
  }

  std::string state = Slurp(dir / "state.bin");
  ASSERT_EQ(state.size(), 32u);
  // The length 8 is passed because the bytes include zeros, at which a string built from the bare
  // literal would end.
  EXPECT_EQ(state.substr(0, 8), std::string("\x74\x66\x66\x70\x00\x00\x01\x00", 8));

  testing_tools::RunResult again =
      RunTool(VSTHOST_EXE, {TEST_PLUGIN, "--load-state", dir / "state.bin", "--info"}, dir);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.substr(0, 23), "effSetChunk answered 1\n");
  EXPECT_NE(again.out.find("  0 \"Gain\" = 0.250000 \"0.25\" \"x\"\n"), std::string::npos) << again.out;

  // A header cut short is refused.
  std::ofstream(dir / "cut.bin", std::ios::binary) << state.substr(0, 6);
  testing_tools::RunResult cut =
      RunTool(VSTHOST_EXE, {TEST_PLUGIN, "--load-state", dir / "cut.bin", "--info"}, dir);
  // A refused chunk is still a successful run, so the refusal shows in the printed answer and in
  // Gain, which stays at 0.5 where the full state gave 0.25.
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_EQ(cut.out.substr(0, 23), "effSetChunk answered 0\n");
  EXPECT_NE(cut.out.find("  0 \"Gain\" = 0.500000 \"0.50\" \"x\"\n"), std::string::npos) << cut.out;
}

}  // namespace
