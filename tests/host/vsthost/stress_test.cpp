// The test host's stress mode as a user runs it: a well-behaved plug-in passes with a report; a
// plug-in that misbehaves fails the run, whose report names the --seed value that replays it; bad
// command lines are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/vsthost/ToolRunner.h"

namespace {
using testing_tools::RunResult;
using testing_tools::RunTool;
using testing_tools::TempDir;

// Runs the host with the fault set in this process's environment, which the child inherits through
// RunTool. The variable is removed afterwards so that it cannot reach a later run. An empty fault
// makes the faulty plug-in behave. The output is already in the result when the folder goes out of
// scope.
RunResult Stress(const std::string& fault, const std::vector<std::string>& args) {
  TempDir dir;
  setenv("FIXTURE_FAULT", fault.c_str(), 1);
  RunResult r = RunTool(VSTHOST_EXE, args, dir);
  unsetenv("FIXTURE_FAULT");
  return r;
}

TEST(StressMode, AWellBehavedPluginPassesWithAReport) {
  const RunResult r =
      Stress("", {"--stress", "1", "--seed", "11", "--no-allocation-check", TEST_PLUGIN, FIXTURE_FAULTY});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("stress: seed 11, 1 s, 2 plug-in file(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failures 0"), std::string::npos) << r.out;
  // A run that processed nothing would also report no failures, so a count of 0 blocks must not
  // appear.
  EXPECT_EQ(r.out.find("blocks 0,"), std::string::npos) << r.out;
}

struct FaultCase {
  const char* fault;
  const char* text;  // in the failure line
};

// Each case looks for a fragment of the failure line that belongs to its own fault, so a run that
// fails for some other reason does not pass. The seed must be in the error output too.
TEST(StressMode, EachMisbehaviourFailsTheRunWithItsSeed) {
  std::vector<FaultCase> cases = {
      {"loud", "is 10 (block of"},
      {"nan", "is nan (block of"},
      {"hang", "times real time (hang)"},
  };
#if defined(THRUMMEL_COUNT_ALLOCATIONS)
  // Added only in builds that define the allocation counter.
  cases.push_back({"allocate", "allocation(s) in a block of"});
#endif
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    const RunResult r = Stress(c.fault, {"--stress", "20", "--seed", "7", "--no-editor", FIXTURE_FAULTY});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("seed 7"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
}

// In turn: no plug-in file, a zero duration, a duration that is no number, a fractional seed, zero
// instances and an unknown option. All must end with exit code 2.
TEST(StressMode, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--stress", "5"},
      {"--stress", "0", FIXTURE_FAULTY},
      {"--stress", "ten", FIXTURE_FAULTY},
      {"--stress", "5", "--seed", "1.5", FIXTURE_FAULTY},
      {"--stress", "5", "--instances", "0", FIXTURE_FAULTY},
      {"--stress", "5", "--frobnicate", FIXTURE_FAULTY},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult r = Stress("", args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("thrummel_vsthost: "), std::string::npos) << r.err;
  }
  // This command line is well formed, so the failure to load gives exit code 1 and not 2.
  const RunResult missing = Stress("", {"--stress", "1", "/nonexistent/plugin.so"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot load /nonexistent/plugin.so"), std::string::npos) << missing.err;
}
}  // namespace
