#pragma once
// The test host's validation mode: several instances of one or more plug-in files in one process,
// rendered on an audio thread while other threads, at random moments, set parameters to any value
// (NaN and infinities too), send MIDI storms, select and rename programs, read every text, get
// and set good and bad state chunks, open, click through and close editors, change sample rate
// and block size (odd rates from 1e-30 Hz to 1 MHz too), and close and reopen instances. The audio
// thread sends events at, beyond and before the end of their block, sometimes 10,000 and more in
// one block, and processes blocks longer than the block size it announced, in both paths. Every
// block is checked (finite, below +12 dBFS, no allocation on the audio thread where the build can
// count them, no block longer than 100 times real time).
//
// The run goes in phases. After each, with the storm held, every instance is checked: the program
// selected right after it was opened is still current after the plug-in's start-up; unless the
// storm wrote, restored or selected a program on it in that phase (about half of the phases keep
// each instance's programs: the storm then only sends what cannot), its program names, its bank
// chunk and its current program are as at the start of the phase; a rename of its current program
// reads back; and the liveness probe (StressProbe.h), on a known state restored before it and
// with the instance's own state restored after, finds it playing. At the end every instance must
// restore a state saved before a storm of refused chunks byte for byte.
//
// Each thread draws its actions from a random generator of its own, started from the run's --seed
// value: the same value gives every thread the same actions again (their interleaving may differ).
#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

struct StressOptions {
  std::vector<std::string> plugins;  // plug-in files; several instances of each
  double seconds = 10.0;             // how long the threads act
  uint64_t seed = 1;
  int instancesPerPlugin = 2;
  bool checkAllocations = true;  // fail on an allocation on the audio thread (where counted)
  bool editors = true;           // open editors when a display is available
  bool probe = true;             // the liveness probe (off for a plug-in that plays no notes)
  // The check that a phase which kept an instance's programs left them as they were (off for a
  // plug-in whose refused chunks still change its state).
  bool programCheck = true;
};

struct StressReport {
  uint64_t instances = 0;  // instances created, reopenings included
  uint64_t blocks = 0;
  uint64_t frames = 0;
  uint64_t events = 0;  // MIDI and SysEx events sent
  uint64_t parameterSets = 0;
  uint64_t textReads = 0;
  uint64_t programChanges = 0;
  uint64_t renames = 0;
  uint64_t chunksGot = 0;
  uint64_t chunksSet = 0;
  uint64_t badChunks = 0;  // truncated or random chunks offered
  uint64_t editorOpens = 0;
  uint64_t clicks = 0;
  uint64_t rateChanges = 0;
  uint64_t reopens = 0;
  uint64_t audioAllocations = 0;
  uint64_t longBlocks = 0;       // blocks longer than the announced block size
  uint64_t floods = 0;           // blocks of 10,000 events or more
  uint64_t lateEventBlocks = 0;  // blocks with an event at or beyond their end
  uint64_t oddRates = 0;         // rate changes to an odd rate
  uint64_t phases = 0;
  uint64_t probes = 0;
  uint64_t programChecks = 0;  // phases checked to have kept an instance's programs
  bool allocationsCounted = false;
  bool editorsTried = false;
  uint64_t failures = 0;
  std::string failure;  // the first failure, with its thread, step and seed
};

// Runs the mode; false when a check failed (report.failure says which and where).
bool RunStress(const StressOptions& options, StressReport& report);

// Prints the report in a few lines.
std::string FormatStressReport(const StressOptions& options, const StressReport& report);

// The command line: thrummel_vsthost --stress SECONDS [--seed N] [--instances N]
// [--no-allocation-check] [--no-editor] [--no-probe] [--no-program-check] PLUGIN.so [PLUGIN.so ...]. Answers the exit code.
int StressMain(int argc, char** argv);

}  // namespace vsthost
