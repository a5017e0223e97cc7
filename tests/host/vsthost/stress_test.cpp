// The test host's stress mode as a user runs it: a well-behaved plug-in passes with a report; a
// plug-in that misbehaves (in a block, or by no longer playing, or by losing its programs) fails
// the run, whose report names the --seed value that replays it; bad command lines are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/vsthost/ToolRunner.h"
#include "tests/support/ScopedEnv.h"

namespace {
using testing_tools::RunResult;
using testing_tools::RunTool;
using testing_tools::TempDir;

// Variables set for the run only, beside FIXTURE_FAULT.
using Environment = std::vector<std::pair<const char*, std::string>>;

RunResult Stress(const std::string& fault, const std::vector<std::string>& args,
                 const Environment& env = {}) {
  TempDir dir;
  setenv("FIXTURE_FAULT", fault.c_str(), 1);
  std::vector<std::unique_ptr<ScopedEnv>> scoped;
  for (const auto& [name, value] : env) scoped.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
  RunResult r = RunTool(VSTHOST_EXE, args, dir);
  scoped.clear();
  unsetenv("FIXTURE_FAULT");
  return r;
}

// The names in a folder, sorted, one a line (none: empty).
std::string Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += name + "\n";
  return out;
}

TEST(StressMode, AWellBehavedPluginPassesWithAReport) {
  // The framework's test plug-in plays no notes, and its base state reader applies what a cut chunk
  // holds: it is stressed without the probe and the program check.
  const RunResult r = Stress("", {"--stress", "1", "--seed", "11", "--no-allocation-check", "--no-probe",
                                  "--no-program-check", TEST_PLUGIN, FIXTURE_FAULTY});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("stress: seed 11, 1 s, 2 plug-in file(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failures 0"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("blocks 0 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probes 0 (--no-probe)"), std::string::npos) << r.out;
}

TEST(StressMode, APluginThatKeepsPlayingAndKeepsItsProgramsPassesTheChecksOfEveryPhase) {
  const RunResult r = Stress("", {"--stress", "4", "--seed", "5", "--no-allocation-check", FIXTURE_FAULTY});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("failures 0"), std::string::npos) << r.out;
  // Every phase probes both instances; some phases keep their programs.
  unsigned long long phases = 0, probes = 0, checks = 0;
  const size_t at = r.out.find("  phases ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "  phases %llu, probes %llu, program checks %llu", &phases,
                        &probes, &checks),
            3)
      << r.out;
  EXPECT_GE(phases, 3u);
  EXPECT_EQ(probes, 2 * phases);
  EXPECT_GT(checks, 0u);
  for (const char* behaviour :
       {"longer than announced 0,", "beyond their end 0,", "floods of 10,000+ events 0)"})
    EXPECT_EQ(r.out.find(behaviour), std::string::npos) << behaviour << "\n" << r.out;
}

#if defined(THRUMMEL_COUNT_ALLOCATIONS)
TEST(StressMode, TheInstrumentsFilesAllocateNothingOnTheAudioThreadFromItsFirstBlockOn) {
  // A fresh audio thread's first block is where a loaded module's lazily made per-thread storage
  // would be allocated; every block of the run is counted.
  const RunResult r =
      Stress("", {"--stress", "1", "--seed", "20270104", "--no-editor", STEREO_PLUGIN, MONO_PLUGIN});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("audio-thread allocations 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failures 0"), std::string::npos) << r.out;
}
#endif

struct FaultCase {
  const char* fault;
  const char* text;  // in the failure line
};

TEST(StressMode, EachMisbehaviourFailsTheRunWithItsSeed) {
  std::vector<FaultCase> cases = {
      {"loud", "is 10 (block of"},
      {"nan", "is nan (block of"},
      {"hang", "times real time (hang)"},
  };
#if defined(THRUMMEL_COUNT_ALLOCATIONS)
  cases.push_back({"allocate", "allocation(s) in a block of"});
#endif
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // Without the probe, which would find these first.
    const RunResult r =
        Stress(c.fault, {"--stress", "20", "--seed", "7", "--no-editor", "--no-probe", FIXTURE_FAULTY});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("seed 7"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
}

TEST(StressMode, AnInstanceThatStopsPlayingOrLosesItsProgramsFailsACheckBetweenPhases) {
  const std::vector<FaultCase> cases = {
      {"deaf", "never sounded (deaf)"},
      {"drop", ", 10,000 "},  // found by a probe whose block holds a flood
      {"rename", "renamed \"Stress 1\" reads back as"},
      {"programs", "program 1 is now named \"Changed\" (was \"Second\")"},
      {"startup", "selected right after opening, is no longer the current one after the start-up (now 0)"},
      {"lowrate", "Hz, not at 440.00 Hz as at 44.1 kHz ("},  // found by a probe below 22.05 kHz
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    const RunResult r = Stress(c.fault, {"--stress", "20", "--seed", "3", "--no-editor", FIXTURE_FAULTY});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("seed 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
}

TEST(StressMode, APluginThatDoesNotPlayTheProbeFailsAtTheStartUnlessTheProbeIsOff) {
  const RunResult r = Stress("", {"--stress", "1", "--seed", "3", "--no-editor", TEST_PLUGIN});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("a fresh instance fails the probe (--no-probe for a plug-in that plays no notes)"),
            std::string::npos)
      << r.err;
}

// However a run ends, the temp folder and the user's configuration folder hold nothing it made:
// the helper-less PATH folder and the preferences the plug-ins store live in a folder of the
// run's own, removed at the end.
TEST(StressMode, EveryRunLeavesTheTempFolderAndTheUsersConfigurationAsItFoundThem) {
  struct EndCase {
    const char* end;
    const char* fault;
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<EndCase> cases = {
      {"passes, the plug-in storing preferences",
       "prefs",
       {"--stress", "1", "--seed", "11", "--no-allocation-check", "--no-probe", "--no-program-check",
        "--no-editor", FIXTURE_FAULTY},
       0},
      {"fails in a block",
       "loud",
       {"--stress", "20", "--seed", "7", "--no-editor", "--no-probe", FIXTURE_FAULTY},
       1},
      {"hangs (the watchdog ends the process)",
       "hang",
       {"--stress", "20", "--seed", "7", "--no-editor", "--no-probe", FIXTURE_FAULTY},
       1},
      {"fails the probe before the storm",
       "",
       {"--stress", "1", "--seed", "3", "--no-editor", TEST_PLUGIN},
       1},
      {"cannot load a file", "", {"--stress", "1", "/nonexistent/plugin.so"}, 1},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.end);
    TempDir dir;
    const std::string temp = dir / "temp", config = dir / "config";
    std::filesystem::create_directory(temp);
    std::filesystem::create_directory(config);
    const RunResult r = Stress(c.fault, c.args, {{"TMPDIR", temp}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(Names(temp), "");
    EXPECT_EQ(Names(config), "");
  }
}

TEST(StressMode, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--stress", "5"},
      {"--stress", "0", FIXTURE_FAULTY},
      {"--stress", "ten", FIXTURE_FAULTY},
      {"--stress", "5", "--seed", "1.5", FIXTURE_FAULTY},
      {"--stress", "5", "--instances", "0", FIXTURE_FAULTY},
      {"--stress", "5", "--frobnicate", FIXTURE_FAULTY},
      {"--stress", "5", "--no-probe=1", FIXTURE_FAULTY},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult r = Stress("", args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("thrummel_vsthost: "), std::string::npos) << r.err;
  }
  const RunResult missing = Stress("", {"--stress", "1", "/nonexistent/plugin.so"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot load /nonexistent/plugin.so"), std::string::npos) << missing.err;
}
}  // namespace
