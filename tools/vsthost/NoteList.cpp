/*
 * Turns a text note list into timed MIDI events, two for each item. ParseNoteList splits the text
 * at commas and each item at colons, checks the fields with ParseInt and ParseSeconds, and sorts
 * the result by frame. The first bad item fails the whole list and drops the events gathered so
 * far.
 */
#include "tools/vsthost/NoteList.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vsthost {

namespace {

bool ParseInt(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol leaves errno alone on success, so an old value would look like an overflow.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "60x" leaves end at the x and is
  // refused.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseSeconds(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  // An hour is far beyond what the host renders; it also keeps frame counts in range.
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > 3600) return false;
  out = v;
  return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline gives no part after a final separator. "60:0:" would yield two fields; the added empty
  // one makes three, and ParseSeconds then refuses it.
  if (!s.empty() && s.back() == sep) parts.push_back("");
  return parts;
}

}  // namespace

NoteListResult ParseNoteList(const std::string& text, double sampleRate) {
  NoteListResult r;
  if (text.empty()) {
    r.error = "empty note list";
    return r;
  }
  for (const std::string& item : Split(text, ',')) {
    std::vector<std::string> f = Split(item, ':');
    long note = 0, velocity = 100;
    double start = 0, length = 0;
    if ((f.size() != 3 && f.size() != 4) || !ParseInt(f[0], 0, 127, note) || !ParseSeconds(f[1], start) ||
        !ParseSeconds(f[2], length) || (f.size() == 4 && !ParseInt(f[3], 1, 127, velocity))) {
      r.error = "bad note \"" + item + "\" (want NOTE:START:LENGTH[:VELOCITY])";
      r.events.clear();
      return r;
    }
    HostEvent on, off;
    on.frame = static_cast<int64_t>(std::llround(start * sampleRate));
    on.bytes = {0x90, uint8_t(note), uint8_t(velocity)};
    // Rounds the end time as a whole, so rounding errors of start and length do not add up. At
    // 48000 Hz, start 0.5 and length 0.25 give frames 24000 and 36000.
    off.frame = static_cast<int64_t>(std::llround((start + length) * sampleRate));
    off.bytes = {0x80, uint8_t(note), 0};
    r.events.push_back(on);
    r.events.push_back(off);
  }
  // The sort keeps the given order within a frame, so a note of length 0 still has its note-on
  // before its note-off.
  SortEvents(r.events);
  r.ok = true;
  return r;
}

}  // namespace vsthost
