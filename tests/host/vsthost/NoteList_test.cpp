/*
 * Checks the text form of a note list: each item gives a note, a start and a length in seconds,
 * and an optional velocity. ParseNoteList turns an item into a note-on and a note-off at frames
 * counted at the given sample rate. One test fixes the events and their order, the other the exact
 * error text for each bad form.
 */
#include "tools/vsthost/NoteList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NoteList, ItemsBecomeNoteOnAndOffInFrameOrder) {
  // At 1000 frames per second the first item starts at 0.5 s = frame 500 and ends 0.25 s later at
  // 750. The second has no velocity, so 100 is used. It is written last but starts at 0, so its
  // note-on comes first.
  vsthost::NoteListResult r = vsthost::ParseNoteList("60:0.5:0.25:90,48:0:1", 1000.0);
  ASSERT_TRUE(r.ok) << r.error;
  struct E {
    int64_t frame;
    std::vector<uint8_t> bytes;
  };
  const std::vector<E> want = {
      {0, {0x90, 48, 100}}, {500, {0x90, 60, 90}}, {750, {0x80, 60, 0}}, {1000, {0x80, 48, 0}}};
  ASSERT_EQ(r.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.events[i].frame, want[i].frame) << i;
    EXPECT_EQ(r.events[i].bytes, want[i].bytes) << i;
    EXPECT_FALSE(r.events[i].sysex);
  }
}

TEST(NoteList, BadItemsAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "empty note list"},
      {"60:0", "bad note \"60:0\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"128:0:1", "bad note \"128:0:1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"-1:0:1", "bad note \"-1:0:1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:x:1", "bad note \"60:x:1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:-1", "bad note \"60:0:-1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:nan", "bad note \"60:0:nan\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:4000:1", "bad note \"60:4000:1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:1:0", "bad note \"60:0:1:0\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:1:128", "bad note \"60:0:1:128\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:1:1:1", "bad note \"60:0:1:1:1\" (want NOTE:START:LENGTH[:VELOCITY])"},
      {"60:0:1,", "bad note \"\" (want NOTE:START:LENGTH[:VELOCITY])"},
  };
  for (const auto& c : cases) {
    vsthost::NoteListResult r = vsthost::ParseNoteList(c.text, 44100.0);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
    // No events may be left behind even when an earlier item was good, as in "60:0:1,", where only
    // the empty item after the comma is bad.
    EXPECT_TRUE(r.events.empty()) << c.text;
  }
}

}  // namespace
