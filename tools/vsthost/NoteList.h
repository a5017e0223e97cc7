#pragma once
// The test host's note list: a comma-separated list of NOTE:START:LENGTH[:VELOCITY] items, NOTE
// a MIDI note number 0-127, START and LENGTH in seconds (decimal), VELOCITY 1-127 (default 100).
// Each item gives a note-on at START and a note-off (velocity 0) at START + LENGTH, on channel 1.

#include <string>
#include <vector>

#include "tools/vsthost/HostEvent.h"

namespace vsthost {

struct NoteListResult {
  bool ok = false;
  std::string error;
  std::vector<HostEvent> events;  // sorted by frame
};

NoteListResult ParseNoteList(const std::string& text, double sampleRate);

}  // namespace vsthost
