#pragma once
// One timed event of the test host's schedule: a short MIDI message or a System Exclusive dump,
// at an absolute sample frame from the start of the render.

#include <cstdint>
#include <vector>

namespace vsthost {

struct HostEvent {
  int64_t frame = 0;
  bool sysex = false;          // bytes hold a whole dump starting with F0
  std::vector<uint8_t> bytes;  // a channel message has 1 to 3 bytes
};

// Sorts by frame, keeping the given order among events of one frame.
void SortEvents(std::vector<HostEvent>& events);

}  // namespace vsthost
