/*
 * Parses a MIDI file in two passes and gives events at sample frames. ReadTrack walks one track
 * chunk after another with a bounds-checked Cursor and appends raw events, stamped in ticks, to
 * one list. ParseStandardMidiFile then sorts that list by tick and walks it once, adding up
 * seconds under the tempo in force, so tempo changes shape the times but are not handed on. Errors
 * go through the result: Fail clears the events and sets the text, and the caller returns at once.
 */
#include "tools/vsthost/StandardMidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vsthost {

// The sort is stable, so events on one frame keep their order: a note-off before a note-on at
// frame 100 stays before it.
void SortEvents(std::vector<HostEvent>& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const HostEvent& a, const HostEvent& b) { return a.frame < b.frame; });
}

namespace {

// An event as read from a track, before ticks become frames.
struct RawEvent {
  uint64_t tick = 0;
  bool tempo = false;
  uint32_t microsPerQuarter = 0;
  HostEvent event;
};

// Skip, U16 and U32 leave the position alone when too few bytes are left; Vlq may have used up
// some before it fails.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  size_t Left() const { return mSize - mPos; }
  size_t Pos() const { return mPos; }
  bool Byte(uint8_t& b) {
    if (mPos >= mSize) return false;
    b = mData[mPos++];
    return true;
  }
  bool Peek(uint8_t& b) const {
    if (mPos >= mSize) return false;
    b = mData[mPos];
    return true;
  }
  bool Skip(size_t n) {
    if (n > Left()) return false;
    mPos += n;
    return true;
  }
  const uint8_t* Here() const { return mData + mPos; }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = (uint32_t(mData[mPos]) << 24) | (uint32_t(mData[mPos + 1]) << 16) | (uint32_t(mData[mPos + 2]) << 8) |
        uint32_t(mData[mPos + 3]);
    mPos += 4;
    return true;
  }
  bool U16(uint16_t& v) {
    if (Left() < 2) return false;
    v = uint16_t((mData[mPos] << 8) | mData[mPos + 1]);
    mPos += 2;
    return true;
  }
  // Variable-length quantity: at most four bytes, seven bits each.
  bool Vlq(uint32_t& v) {
    // Each byte pushes the earlier ones up seven bits: 81 48 gives (1 << 7) | 0x48 = 200.
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(b)) return false;
      v = (v << 7) | (b & 0x7f);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

bool Fail(MidiFileResult& r, const std::string& text) {
  r.ok = false;
  r.error = text;
  r.events.clear();
  return false;
}

std::string At(size_t pos) { return " at byte " + std::to_string(pos); }

// The cursor is a copy, so the caller's position stays at the chunk start and the caller skips the
// chunk itself; base turns positions in the chunk into positions in the file for the error texts.
bool ReadTrack(Cursor c, size_t base, int track, std::vector<RawEvent>& out, MidiFileResult& r) {
  uint64_t tick = 0;
  uint8_t running = 0;
  std::string where = "track " + std::to_string(track + 1) + ": ";
  while (c.Left() > 0) {
    uint32_t delta;
    if (!c.Vlq(delta)) return Fail(r, where + "bad or cut delta time" + At(base + c.Pos()));
    tick += delta;
    uint8_t status;
    if (!c.Peek(status)) return Fail(r, where + "event missing after delta time" + At(base + c.Pos()));
    if (status & 0x80) {
      // The status was only peeked at: under running status the byte is already the first data
      // byte and must stay unread for the loop below.
      c.Skip(1);
    } else {
      if (!running) return Fail(r, where + "data byte without a status" + At(base + c.Pos()));
      status = running;
    }
    if (status < 0xf0) {
      running = status;
      // Program change and channel pressure carry one data byte, the other channel messages two.
      int n = ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 1 : 2;
      RawEvent e;
      e.tick = tick;
      e.event.bytes.push_back(status);
      for (int i = 0; i < n; ++i) {
        uint8_t d;
        if (!c.Byte(d)) return Fail(r, where + "channel message cut short" + At(base + c.Pos()));
        if (d & 0x80) return Fail(r, where + "bad data byte" + At(base + c.Pos() - 1));
        e.event.bytes.push_back(d);
      }
      out.push_back(std::move(e));
    } else if (status == 0xf0 || status == 0xf7) {
      uint32_t len;
      if (!c.Vlq(len)) return Fail(r, where + "bad System Exclusive length" + At(base + c.Pos()));
      if (len > c.Left()) return Fail(r, where + "System Exclusive data cut short" + At(base + c.Pos()));
      if (status == 0xf0) {
        RawEvent e;
        e.tick = tick;
        e.event.sysex = true;
        // In the file the length stands between F0 and the data, so the F0 is put back in front of
        // the dump.
        e.event.bytes.push_back(0xf0);
        e.event.bytes.insert(e.event.bytes.end(), c.Here(), c.Here() + len);
        out.push_back(std::move(e));
      }
      c.Skip(len);
    } else if (status == 0xff) {
      uint8_t type;
      uint32_t len;
      if (!c.Byte(type) || !c.Vlq(len)) return Fail(r, where + "meta event cut short" + At(base + c.Pos()));
      if (len > c.Left()) return Fail(r, where + "meta event data cut short" + At(base + c.Pos()));
      if (type == 0x51 && len == 3) {
        const uint8_t* p = c.Here();
        RawEvent e;
        e.tick = tick;
        e.tempo = true;
        // Three bytes, high one first: 07 A1 20 is 500000 microseconds per quarter note, or 120
        // beats per minute.
        e.microsPerQuarter = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        out.push_back(std::move(e));
      }
      c.Skip(len);
      if (type == 0x2f) return true;  // end of track: what follows in the chunk is ignored
    } else {
      return Fail(r, where + "status byte not allowed in a MIDI file" + At(base + c.Pos() - 1));
    }
  }
  return true;
}

}  // namespace

MidiFileResult ParseStandardMidiFile(const uint8_t* data, size_t size, double sampleRate) {
  MidiFileResult r;
  Cursor c(data, size);
  uint32_t id, len;
  if (!c.U32(id) || id != 0x4d546864) {  // "MThd"
    Fail(r, "not a Standard MIDI File (no MThd header)");
    return r;
  }
  uint16_t format, ntracks, division;
  if (!c.U32(len) || len < 6 || len > c.Left() || !c.U16(format) || !c.U16(ntracks) || !c.U16(division)) {
    Fail(r, "MIDI file header cut short");
    return r;
  }
  // A header may be longer than the six bytes read; len >= 6 was checked above, so the subtraction
  // cannot wrap.
  c.Skip(len - 6);
  if (format > 2) {
    Fail(r, "unknown MIDI file format " + std::to_string(format));
    return r;
  }
  if (ntracks == 0) {
    Fail(r, "MIDI file holds no track");
    return r;
  }
  double secondsPerTickFixed = 0;  // SMPTE timing: a fixed time per tick, tempo plays no part
  if (division & 0x8000) {
    // The high byte holds the frame rate negated: E7 28 gives 25 frames of 40 ticks, so one tick
    // lasts 1 ms.
    int fps = -static_cast<int8_t>(division >> 8);
    int ticksPerFrame = division & 0xff;
    if (fps <= 0 || ticksPerFrame == 0) {
      Fail(r, "bad SMPTE division in MIDI file header");
      return r;
    }
    double rate = fps == 29 ? 29.97 : double(fps);
    secondsPerTickFixed = 1.0 / (rate * ticksPerFrame);
  } else if (division == 0) {
    Fail(r, "MIDI file header gives 0 ticks per quarter note");
    return r;
  }

  std::vector<RawEvent> raw;
  int track = 0;
  while (track < ntracks) {
    if (c.Left() == 0) {
      Fail(r, "MIDI file ends before track " + std::to_string(track + 1));
      return r;
    }
    uint32_t chunkId, chunkLen;
    if (!c.U32(chunkId) || !c.U32(chunkLen) || chunkLen > c.Left()) {
      Fail(r, "MIDI file chunk cut short" + At(c.Pos()));
      return r;
    }
    size_t base = c.Pos();
    if (chunkId == 0x4d54726b) {  // "MTrk"
      if (!ReadTrack(Cursor(c.Here(), chunkLen), base, track, raw, r)) return r;
      ++track;
    }
    c.Skip(chunkLen);  // other chunk kinds are skipped, as the format asks
  }

  // Tracks were appended one after another; the stable sort merges them and keeps, on equal ticks,
  // the lower track first and file order within a track.
  std::stable_sort(raw.begin(), raw.end(),
                   [](const RawEvent& a, const RawEvent& b) { return a.tick < b.tick; });
  double seconds = 0;
  uint64_t lastTick = 0;
  double microsPerQuarter = 500000;  // 120 beats per minute until a tempo event says otherwise
  for (RawEvent& e : raw) {
    double perTick =
        secondsPerTickFixed > 0 ? secondsPerTickFixed : microsPerQuarter * 1e-6 / double(division);
    // The stretch up to this event is charged at the tempo before it. With 480 ticks per quarter
    // at 500000, tick 960 falls at 1.0 s, frame 44100 at 44.1 kHz.
    seconds += double(e.tick - lastTick) * perTick;
    lastTick = e.tick;
    if (e.tempo) {
      if (e.microsPerQuarter > 0) microsPerQuarter = e.microsPerQuarter;
      continue;
    }
    // Rounded from the running total, so rounding errors do not pile up from event to event, and
    // the frames come out in order without another sort.
    e.event.frame = static_cast<int64_t>(std::llround(seconds * sampleRate));
    r.events.push_back(std::move(e.event));
  }
  r.ok = true;
  r.format = format;
  r.tracks = ntracks;
  return r;
}

MidiFileResult ReadStandardMidiFile(const std::string& path, double sampleRate) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    MidiFileResult r;
    r.error = "cannot open MIDI file " + path;
    return r;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    MidiFileResult r;
    r.error = "cannot read MIDI file " + path;
    return r;
  }
  MidiFileResult r = ParseStandardMidiFile(bytes.data(), bytes.size(), sampleRate);
  if (!r.ok) r.error = path + ": " + r.error;
  return r;
}

}  // namespace vsthost
