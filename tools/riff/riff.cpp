// Writes the demo riff as a Standard MIDI File (format 0, one track, 480 ticks per quarter note,
// 120 bpm): two bars of a sixteenth-note bass figure on each of the given factory programs, each
// section opened by a program change. Usage: thrummel_riff OUT.mid [PROGRAM ...] (0-99; default
// 0 10 20 28 52).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kSixteenth = kTicksPerQuarter / 4;

void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct Track {
  std::vector<uint8_t> bytes;
  uint32_t lastTick = 0;
  void Event(uint32_t tick, std::initializer_list<uint8_t> message) {
    PutVarLen(bytes, tick - lastTick);
    lastTick = tick;
    bytes.insert(bytes.end(), message);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: thrummel_riff OUT.mid [PROGRAM ...]\n");
    return 2;
  }
  std::vector<int> programs;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long p = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end || p < 0 || p > 99) {
      std::fprintf(stderr, "thrummel_riff: not a program number (0-99): %s\n", argv[i]);
      return 2;
    }
    programs.push_back(static_cast<int>(p));
  }
  if (programs.empty()) programs = {0, 10, 20, 28, 52};

  // One bar: note offsets from the root in sixteenths, 0 = rest; the octave jumps give the filter
  // envelopes something to do.
  struct Step {
    int note;    // MIDI note, 0 = rest
    int length;  // in sixteenths
    int velocity;
  };
  const Step bar[] = {{36, 1, 110}, {0, 1, 0},   {48, 1, 90},  {36, 1, 100}, {0, 1, 0},
                      {43, 1, 95},  {46, 1, 90}, {48, 2, 120}, {36, 1, 100}, {0, 1, 0},
                      {39, 1, 95},  {41, 1, 90}, {43, 2, 115}, {0, 1, 0}};

  Track track;
  track.Event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us per quarter: 120 bpm
  uint32_t tick = 0;
  for (int program : programs) {
    track.Event(tick, {0xC0, static_cast<uint8_t>(program)});
    for (int repeat = 0; repeat < 2; ++repeat) {
      for (const Step& s : bar) {
        const uint32_t length = static_cast<uint32_t>(s.length * kSixteenth);
        if (s.note) {
          track.Event(tick, {0x90, static_cast<uint8_t>(s.note), static_cast<uint8_t>(s.velocity)});
          track.Event(tick + length * 3 / 4, {0x80, static_cast<uint8_t>(s.note), 0});
        }
        tick += length;
      }
    }
    tick += kTicksPerQuarter;  // a beat of air between programs
  }
  track.Event(tick + kTicksPerQuarter * 2, {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  PutBE(file, 6, 4);
  PutBE(file, 0, 2);  // format 0
  PutBE(file, 1, 2);  // one track
  PutBE(file, kTicksPerQuarter, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  PutBE(file, static_cast<uint32_t>(track.bytes.size()), 4);
  file.insert(file.end(), track.bytes.begin(), track.bytes.end());

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "thrummel_riff: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
