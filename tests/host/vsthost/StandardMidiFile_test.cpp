// The test host's Standard MIDI File reader: timing (tempo maps, SMPTE), message forms, and a
// clear error, never a partial result, for each way a file can be broken.

#include "tools/vsthost/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 14-byte header with its numbers high byte first: a division of 480 is 0x01E0 and
// becomes 0x01, 0xE0. The track count is the caller's, so a header can announce more tracks than
// follow it.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          uint8_t(format >> 8),
          uint8_t(format),
          uint8_t(tracks >> 8),
          uint8_t(tracks),
          uint8_t(division >> 8),
          uint8_t(division)};
}

// The id must have at least four characters. The length field is taken from the body and so fits
// it; cases with a chunk that is too short cut the finished file instead.
Bytes Chunk(const char* id, const Bytes& body) {
  uint32_t n = uint32_t(body.size());
  Bytes b = {uint8_t(id[0]),   uint8_t(id[1]),   uint8_t(id[2]),  uint8_t(id[3]),
             uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  for (uint8_t x : body) b.push_back(x);
  return b;
}

// The track count matches the list, but track bodies go in as given: a caller that wants an
// end-of-track event must append kEnd itself.
Bytes Smf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
  Bytes b = Header(format, uint16_t(tracks.size()), division);
  for (const Bytes& t : tracks) {
    Bytes c = Chunk("MTrk", t);
    b.insert(b.end(), c.begin(), c.end());
  }
  return b;
}

// Delta time 0, then the end-of-track meta event (0xff 0x2f) with length 0.
const Bytes kEnd = {0x00, 0xff, 0x2f, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// One event the reader must give: its frame at 44100 Hz and the whole message, status byte
// included. Running status must already be filled in, and a SysEx has its 0xf0 but not the length
// that follows it in the file.
struct Expected {
  int64_t frame;
  bool sysex;
  Bytes bytes;
};

// The name becomes part of the test's name, so it must be unique in the suite and hold only
// letters, digits and underscores.
struct GoodCase {
  const char* name;
  Bytes file;
  std::vector<Expected> events;
};

class SmfGood : public ::testing::TestWithParam<GoodCase> {};

// Events are compared by position, so those on the same frame must keep the expected order. Delta
// times in the cases hold seven bits per byte: 0x83 0x60 is 3 * 128 + 96 = 480 ticks, 0x81 0x70 is
// 240, 0x87 0x40 is 960 and 0x87 0x68 is 1000. In the tempo map case 240 ticks at 0.5 s per
// quarter give 11025 frames and 240 more at 1 s per quarter give 22050, together 33075. The
// running status case has no end-of-track event and must still be accepted.
TEST_P(SmfGood, GivesEventsAtFrames) {
  const GoodCase& c = GetParam();
  vsthost::MidiFileResult r = vsthost::ParseStandardMidiFile(c.file.data(), c.file.size(), 44100.0);
  ASSERT_TRUE(r.ok) << r.error;
  // Stops the test on a wrong count, so the loop cannot index past the end of the parsed events.
  ASSERT_EQ(r.events.size(), c.events.size());
  for (size_t i = 0; i < c.events.size(); ++i) {
    EXPECT_EQ(r.events[i].frame, c.events[i].frame) << "event " << i;
    EXPECT_EQ(r.events[i].sysex, c.events[i].sysex) << "event " << i;
    EXPECT_EQ(r.events[i].bytes, c.events[i].bytes) << "event " << i;
  }
}

// 480 ticks per quarter note; at the default 120 beats per minute a quarter is 0.5 s = 22050 frames.
INSTANTIATE_TEST_SUITE_P(
    Files, SmfGood,
    ::testing::Values(
        GoodCase{"DefaultTempo",
                 Smf(0, 480, {Cat({{0x00, 0x90, 0x3c, 0x64}, {0x83, 0x60, 0x80, 0x3c, 0x00}, kEnd})}),
                 {{0, false, {0x90, 0x3c, 0x64}}, {22050, false, {0x80, 0x3c, 0x00}}}},
        // Tempo 1,000,000 us per quarter (60 bpm): 480 ticks = 1 s.
        GoodCase{
            "TempoEvent",
            Smf(0, 480,
                {Cat({{0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40}, {0x83, 0x60, 0x90, 0x40, 0x50}, kEnd})}),
            {{44100, false, {0x90, 0x40, 0x50}}}},
        // Tempo change half-way: 240 ticks at 120 bpm (0.25 s) then 240 ticks at 60 bpm (0.5 s).
        GoodCase{"TempoMapOfFirstTrackRulesOthers",
                 Smf(1, 480,
                     {Cat({{0x81, 0x70, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40}, kEnd}),
                      Cat({{0x83, 0x60, 0x90, 0x30, 0x7f}, kEnd})}),
                 {{33075, false, {0x90, 0x30, 0x7f}}}},
        GoodCase{"RunningStatusAndOneDataByteMessages",
                 Smf(0, 480,
                     {Cat({{0x00, 0x90, 0x3c, 0x64},
                           {0x00, 0x3c, 0x00},
                           {0x00, 0xc3, 0x05},
                           {0x00, 0xd1, 0x22},
                           {0x00, 0xe0, 0x00, 0x40}})}),
                 {{0, false, {0x90, 0x3c, 0x64}},
                  {0, false, {0x90, 0x3c, 0x00}},
                  {0, false, {0xc3, 0x05}},
                  {0, false, {0xd1, 0x22}},
                  {0, false, {0xe0, 0x00, 0x40}}}},
        GoodCase{"SysexKeptEscapeDropped",
                 Smf(0, 480,
                     {Cat({{0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7},
                           {0x00, 0xf7, 0x02, 0xf8, 0xfa},
                           kEnd})}),
                 {{0, true, {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7}}}},
        // SMPTE: 25 frames per second, 40 ticks per frame = 1000 ticks per second.
        GoodCase{"SmpteDivision",
                 Smf(0, 0xe728, {Cat({{0x87, 0x68, 0x90, 0x3c, 0x64}, kEnd})}),
                 {{44100, false, {0x90, 0x3c, 0x64}}}},
        GoodCase{"UnknownChunkSkippedAndEndOfTrackEndsIt",
                 Cat({Header(0, 1, 480), Chunk("XYZW", {1, 2, 3}),
                      Chunk("MTrk", Cat({{0x00, 0x90, 0x3c, 0x64}, kEnd, {0x00, 0x90, 0x3d, 0x64}}))}),
                 {{0, false, {0x90, 0x3c, 0x64}}}},
        GoodCase{"TracksMergedInTimeOrder",
                 Smf(1, 480,
                     {Cat({{0x83, 0x60, 0x90, 0x01, 0x01}, kEnd}),
                      Cat({{0x00, 0x90, 0x02, 0x02}, {0x87, 0x40, 0x90, 0x03, 0x03}, kEnd})}),
                 {{0, false, {0x90, 0x02, 0x02}},
                  {22050, false, {0x90, 0x01, 0x01}},
                  {44100, false, {0x90, 0x03, 0x03}}}}),
    [](const ::testing::TestParamInfo<GoodCase>& i) { return std::string(i.param.name); });

// The error is the full text, not a fragment. Byte positions in it count from the start of the
// file, from 0, and track numbers count from 1.
struct BadCase {
  const char* name;
  Bytes file;
  const char* error;
};

class SmfBad : public ::testing::TestWithParam<BadCase> {};

// With track data from byte 22, a note cut after its first data byte is reported at 25, the place
// of the missing byte. In the second-track case the first track fills bytes 22 to 25 and the next
// chunk header 26 to 33, so the delta time is at 34 and the bad byte at 35. Changing an earlier
// part of such a file moves the number in its text.
TEST_P(SmfBad, FailsWithItsText) {
  const BadCase& c = GetParam();
  // For the empty case the size is 0 and data() may be null, so the parser must check the size
  // before it reads.
  vsthost::MidiFileResult r = vsthost::ParseStandardMidiFile(c.file.data(), c.file.size(), 44100.0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, c.error);
  // Holds for late errors too: a good first track must not leave events behind when the second one
  // fails.
  EXPECT_TRUE(r.events.empty());
}

// Works on its own copy. Keep must not exceed the size, as resize would then add zeros instead of
// cutting. Keeping 25 of the 30 bytes of a one-note file leaves 3 of the 8 bytes its track chunk
// announces.
Bytes Truncated(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// Track data starts at byte 22: 14 bytes of header, 8 of track chunk header.
INSTANTIATE_TEST_SUITE_P(
    Files, SmfBad,
    ::testing::Values(
        BadCase{"Empty", {}, "not a Standard MIDI File (no MThd header)"},
        BadCase{"WavFile", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a Standard MIDI File (no MThd header)"},
        BadCase{"HeaderCut", Truncated(Header(0, 1, 480), 12), "MIDI file header cut short"},
        BadCase{"FormatThree", Smf(3, 480, {kEnd}), "unknown MIDI file format 3"},
        BadCase{"NoTrack", Header(0, 0, 480), "MIDI file holds no track"},
        BadCase{"ZeroDivision", Smf(0, 0, {kEnd}), "MIDI file header gives 0 ticks per quarter note"},
        BadCase{"BadSmpte", Smf(0, 0xe700, {kEnd}), "bad SMPTE division in MIDI file header"},
        BadCase{"TrackMissing", Header(0, 1, 480), "MIDI file ends before track 1"},
        BadCase{"SecondTrackMissing", Cat({Header(1, 2, 480), Chunk("MTrk", kEnd)}),
                "MIDI file ends before track 2"},
        BadCase{"TrackLongerThanFile", Truncated(Smf(0, 480, {Cat({{0x00, 0x90, 0x3c, 0x64}, kEnd})}), 25),
                "MIDI file chunk cut short at byte 22"},
        BadCase{"DataWithoutStatus", Smf(0, 480, {Cat({{0x00, 0x3c, 0x64}, kEnd})}),
                "track 1: data byte without a status at byte 23"},
        BadCase{"DeltaTooLong", Smf(0, 480, {{0x81, 0x81, 0x81, 0x81, 0x00}}),
                "track 1: bad or cut delta time at byte 26"},
        BadCase{"NoteCut", Smf(0, 480, {{0x00, 0x90, 0x3c}}),
                "track 1: channel message cut short at byte 25"},
        BadCase{"StatusAsData", Smf(0, 480, {{0x00, 0x90, 0x3c, 0x90}}), "track 1: bad data byte at byte 25"},
        BadCase{"EventMissing", Smf(0, 480, {{0x00}}), "track 1: event missing after delta time at byte 23"},
        BadCase{"SysexCut", Smf(0, 480, {{0x00, 0xf0, 0x09, 0x7e}}),
                "track 1: System Exclusive data cut short at byte 25"},
        BadCase{"MetaCut", Smf(0, 480, {{0x00, 0xff, 0x51, 0x03, 0x07}}),
                "track 1: meta event data cut short at byte 26"},
        BadCase{"SystemCommonInFile", Smf(0, 480, {{0x00, 0xf2, 0x00, 0x00}}),
                "track 1: status byte not allowed in a MIDI file at byte 23"},
        BadCase{"ErrorInSecondTrack", Smf(1, 480, {kEnd, {0x00, 0x40}}),
                "track 2: data byte without a status at byte 35"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Goes through the reader that takes a path; the text must carry that path so that a user sees
// which file failed.
TEST(SmfFile, MissingFileNamesIt) {
  vsthost::MidiFileResult r = vsthost::ReadStandardMidiFile("/nonexistent/dir/song.mid", 44100.0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "cannot open MIDI file /nonexistent/dir/song.mid");
}

}  // namespace
