#pragma once
// The stress mode's liveness probe: plays one instance a short, known phrase and checks that it
// still plays. After a reset (all notes and sound off, sustain up, the wheels, breath and
// pressure at rest, on every channel) the instance must be silent; a note-on at a known frame must sound from that frame on
// (within the 64-frame chunk by which the engine may apply an event late, plus a short attack),
// keep sounding while held and be silent again (60 dB below its held peak, or -80 dBFS) within
// the release allowance after its note-off;
// a second held note must fall silent the same way after all-notes-off (controller 123). The held
// note's fundamental (found by autocorrelation) must be the one it has at 44.1 kHz, whatever the
// rate: times and pitches are in seconds and hertz at every rate.
//
// The plan varies how the phrase reaches the instance, as hosts do: the rate and the announced
// block size, host blocks longer than announced, the float or double path, 10,000 events in the
// block of a note-on or note-off, and an event beyond the end of the block before the note-on.
//
// Runs on the caller's thread, which must hold the instance alone (nothing else calls it).
#include <cstdint>
#include <string>

#include "platform/VstAbi.h"

namespace vsthost {

struct ProbePlan {
  double rate = 44100.0;
  int announcedBlock = 512;  // effSetBlockSize
  int hostBlock = 512;       // the blocks processed, longer than announced when it is larger
  bool useDouble = false;
  // 0: none; 1: 10,000 note-ons and note-offs of another note just before the note-on;
  // 2: 10,000 controllers (an unassigned one) just before the note-off.
  int flood = 0;
  bool lateEvent = false;  // an unassigned controller beyond the end of the block before the note-on
  int noteOffset = 0;      // where in its block the note-on lies (taken modulo the block)
  float peakLimit = 0.0f;  // when above 0, the phrase may not peak above it
  double pitchHz = 0.0;    // when above 0, the first note's fundamental (within kPitchCents)
};

// How far the first note's fundamental may lie from the plan's pitchHz, in cents.
constexpr double kPitchCents = 5.0;

struct ProbeOutcome {
  bool ok = false;
  std::string failure;  // what did not hold, with the plan
  float peak = 0.0f;    // the largest sample magnitude from the first note-on on
  double pitch = 0.0;   // the first note's fundamental in Hz, 0 when none was found
};

ProbeOutcome RunProbe(AEffect* effect, const ProbePlan& plan);

// The plan in a few words, for failure texts.
std::string DescribeProbe(const ProbePlan& plan);

}  // namespace vsthost
