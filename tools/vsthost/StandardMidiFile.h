#pragma once
// Reader for Standard MIDI Files (formats 0, 1 and 2) turning them into a list of events at
// absolute sample frames. Tempo changes of every track apply to all tracks (format 1 keeps them
// in the first track); format 2 tracks are merged like format 1. Meta events other than tempo
// are dropped; System Exclusive events (F0 ... F7) are kept as dumps; F7 escapes are dropped.
//
// The reader checks every length against the bytes it has and never reads past them: a
// truncated or malformed file gives an error text, not a partial result.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vsthost/HostEvent.h"

namespace vsthost {

struct MidiFileResult {
  bool ok = false;
  std::string error;  // set when !ok
  int format = 0;
  int tracks = 0;
  std::vector<HostEvent> events;  // sorted by frame
};

MidiFileResult ParseStandardMidiFile(const uint8_t* data, size_t size, double sampleRate);
MidiFileResult ReadStandardMidiFile(const std::string& path, double sampleRate);

}  // namespace vsthost
