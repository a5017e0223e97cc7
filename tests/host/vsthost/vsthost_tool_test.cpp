// thrummel_vsthost as a user runs it: each wrong input gives one clear line and a non-zero exit,
// never a crash; a render writes the WAV, the events sent back and the state files exactly.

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

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
  // the file closed before the tool is started on it. Binary mode keeps them unchanged.
  std::ofstream(path, std::ios::binary) << bytes;
}

// In this table exit code 2 goes with a command line refused as such: no arguments, an unknown
// option, a bad option value, two options that exclude each other. Code 1 goes with an input that
// fails when it is used: plug-in, MIDI or state file, note list, program number. The last case
// names a broken MIDI file as well, yet expects the conflict message, so that check has to come
// before the file is read.
TEST(VstHostTool, WrongInputFailsWithOneClearLine) {
  TempDir dir;
  WriteBytes(dir / "text.so", "this is no shared object\n");
  WriteBytes(dir / "bad.mid", "MThd\0\0");
  const std::string host = VSTHOST_EXE;
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // whole stderr, or its start when the case ends in "..."
  } cases[] = {
      {{}, 2, "usage: thrummel_vsthost PLUGIN.so [options]\n..."},
      {{FIXTURE_SYNTH, "--bogus"}, 2, "thrummel_vsthost: unknown option --bogus (see --help)\n"},
      {{FIXTURE_SYNTH, "--block", "0"}, 2, "thrummel_vsthost: --block wants a block size from 1 to 8192\n"},
      {{FIXTURE_SYNTH, "--rate"}, 2, "thrummel_vsthost: --rate wants a sample rate from 8000 to 384000\n"},
      {{FIXTURE_SYNTH, "--param", "0"}, 2, "thrummel_vsthost: --param wants INDEX=VALUE\n"},
      {{dir / "missing.so"},
       1,
       "thrummel_vsthost: cannot open plug-in file " + (dir / "missing.so") +
           ": No such file or directory\n"},
      {{dir / "text.so"},
       1,
       "thrummel_vsthost: " + (dir / "text.so") + " is not a loadable plug-in file: ..."},
      {{FIXTURE_NOENTRY},
       1,
       "thrummel_vsthost: " + std::string(FIXTURE_NOENTRY) +
           " is not a VST 2.4 plug-in: it exports no VSTPluginMain\n"},
      {{FIXTURE_LEGACYMAIN},
       1,
       "thrummel_vsthost: " + std::string(FIXTURE_LEGACYMAIN) +
           " is not a VST 2.4 plug-in: it exports no VSTPluginMain\n"},
      {{FIXTURE_NULL},
       1,
       "thrummel_vsthost: " + std::string(FIXTURE_NULL) + ": VSTPluginMain returned no effect record\n"},
      {{FIXTURE_SYNTH, "--midi", dir / "bad.mid"},
       1,
       "thrummel_vsthost: " + (dir / "bad.mid") + ": MIDI file header cut short\n"},
      {{FIXTURE_SYNTH, "--midi", dir / "none.mid"},
       1,
       "thrummel_vsthost: cannot open MIDI file " + (dir / "none.mid") + "\n"},
      {{FIXTURE_SYNTH, "--notes", "60:0"},
       1,
       "thrummel_vsthost: bad note \"60:0\" (want NOTE:START:LENGTH[:VELOCITY])\n"},
      {{FIXTURE_SYNTH, "--load-state", dir / "none.bin"},
       1,
       "thrummel_vsthost: cannot read state file " + (dir / "none.bin") + "\n"},
      {{FIXTURE_SYNTH, "--program", "3"}, 1, "thrummel_vsthost: program 3 is outside 0..0\n"},
      {{FIXTURE_SYNTH, "--program-name", ""},
       2,
       "thrummel_vsthost: --program-name wants a name of 1 to 24 characters\n"},
      {{FIXTURE_SYNTH, "--program-name", "A name of 25 characters!!"},
       2,
       "thrummel_vsthost: --program-name wants a name of 1 to 24 characters\n"},
      {{FIXTURE_SYNTH, "--notes", "60:0:1", "--double", "--out", dir / "x.wav", "--midi", dir / "bad.mid"},
       2,
       "thrummel_vsthost: give --midi or --notes, not both\n"},
  };
  for (const auto& c : cases) {
    testing_tools::RunResult r = RunTool(host, c.args, dir);
    // The last argument names the failing case. An empty list has no back(), hence the substitute
    // text.
    std::string what = c.args.empty() ? "(no arguments)" : c.args.back();
    EXPECT_EQ(r.exitCode, c.exitCode) << what;
    // The size test must come first: on a shorter text size() - 3 would wrap around and compare()
    // would throw. The "..." itself is cut off before comparing; every other case must match the
    // whole stderr, so an extra line fails it.
    if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0)
      EXPECT_EQ(r.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3)) << what;
    else
      EXPECT_EQ(r.err, c.err) << what;
  }
}

// At 8000 Hz the note starts at frame 80 (0.01 s) and ends at 240 (0.02 s later), and 0.05 s makes
// 400 frames. None of the three is a multiple of the block size 64, so both events and the end
// fall inside a block.
TEST(VstHostTool, RendersWavEventsAndState) {
  TempDir dir;
  testing_tools::RunResult r =
      RunTool(VSTHOST_EXE,
              {FIXTURE_SYNTH, "--rate", "8000", "--block", "64", "--notes", "60:0.01:0.02:127", "--length",
               "0.05", "--param", "0=0.4", "--out", dir / "out.wav", "--midi-out", dir / "events.txt",
               "--save-state", dir / "state.bin"},
              dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The peak is that of the louder right channel: 60/127 = 0.472, which is -6.51 dB; the left
  // one's 0.4 would give -7.96.
  EXPECT_EQ(r.out,
            "rendered 400 frames, 2 channels\n"
            "peak: -6.51 dBFS\n"
            "events sent back: 2\n");
  EXPECT_EQ(r.err, "");
  // Each line is the frame, then the MIDI bytes in hex: 3c is note 60, 7f velocity 127.
  EXPECT_EQ(Slurp(dir / "events.txt"), "80 midi 90 3c 7f 00\n240 midi 80 3c 00 00\n");
  // 0.4 * 255 = 102 = 0x66, the second of exactly two bytes.
  EXPECT_EQ(Slurp(dir / "state.bin"), std::string("G\x66", 2));

  // libsndfile wants the format field zero when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open((dir / "out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.samplerate, 8000);
  EXPECT_EQ(info.channels, 2);
  ASSERT_EQ(info.frames, 400);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  // 400 frames of two interleaved channels; sf_readf_float counts frames, not single values.
  std::vector<float> samples(800);
  ASSERT_EQ(sf_readf_float(f, samples.data(), 400), 400);
  sf_close(f);
  for (int i = 0; i < 400; ++i) {
    // Frame 80 already sounds and frame 240 is silent again, so an event applied one frame early
    // or late fails here.
    bool on = i >= 80 && i < 240;
    EXPECT_EQ(samples[size_t(2 * i)], on ? 0.4f : 0.0f) << i;
    EXPECT_EQ(samples[size_t(2 * i + 1)], on ? 60.0f / 127.0f : 0.0f) << i;
  }

  // The saved state comes back: gain 102/255 shows as "soft".
  testing_tools::RunResult again =
      RunTool(VSTHOST_EXE, {FIXTURE_SYNTH, "--load-state", dir / "state.bin", "--info"}, dir);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("effSetChunk answered 1\n"), std::string::npos) << again.out;
  // This run passes no --param, so 0.4 can only come from the state file.
  EXPECT_NE(again.out.find("  0 \"Gain\" = 0.400000 \"soft\" \"dB\"\n"), std::string::npos) << again.out;

  WriteBytes(dir / "junk.bin", "junk");
  testing_tools::RunResult refused =
      RunTool(VSTHOST_EXE, {FIXTURE_SYNTH, "--load-state", dir / "junk.bin"}, dir);
  // A state the plug-in turns down is reported but does not fail the run, unlike a state file that
  // cannot be read, which exits with 1.
  EXPECT_EQ(refused.exitCode, 0);
  // 23 is the length of the expected line with its newline; the output after it is left open.
  EXPECT_EQ(refused.out.substr(0, 23), "effSetChunk answered 0\n");
}

TEST(VstHostTool, PlaysAMidiFile) {
  TempDir dir;
  // Format 0, 96 ticks per quarter at 120 bpm: 48 ticks = 0.25 s = 2000 frames at 8000 Hz.
  const unsigned char smf[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,   0,    1,
                               0,    96,   'M',  'T',  'r',  'k',  0,    0,    0,    12,  0x30, 0x90,
                               0x40, 0x7f, 0x30, 0x80, 0x40, 0x00, 0x00, 0xff, 0x2f, 0x00};
  // The length is passed because the data holds zero bytes: built from the pointer alone, the
  // string would end after "MThd".
  WriteBytes(dir / "song.mid", std::string(reinterpret_cast<const char*>(smf), sizeof smf));
  testing_tools::RunResult r = RunTool(VSTHOST_EXE,
                                       {FIXTURE_SYNTH, "--rate", "8000", "--midi", dir / "song.mid", "--tail",
                                        "0.1", "--double", "--midi-out", dir / "events.txt"},
                                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // No --length is given: the last event at frame 4000 plus the 0.1 s tail (800 frames) makes
  // 4800.
  EXPECT_EQ(r.out, "rendered 4800 frames, 2 channels\npeak: 0.00 dBFS\nevents sent back: 2\n");
  EXPECT_EQ(Slurp(dir / "events.txt"), "2000 midi 90 40 7f 00\n4000 midi 80 40 00 00\n");
}

}  // namespace
