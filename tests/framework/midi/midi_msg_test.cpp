// MIDI messages: makers and readers.
#include <gtest/gtest.h>

#include <limits>

#include "wdl/IPlug/IPlugStructs.h"

namespace {
// Checks that the makers write complete MIDI messages and that the readers decode them. Makers
// turn notes or normalised values into status and data bytes, overwriting what the message held;
// readers go the other way and answer a marker such as -1 or kNone when the status does not fit.
// The makers write channel 0, while the readers accept a status with any channel tested here.
struct Bytes {
  int offset;
  int status, d1, d2;
};

void ExpectMsg(const IMidiMsg& m, Bytes b, const char* what) {
  EXPECT_EQ(m.mOffset, b.offset) << what;
  EXPECT_EQ(m.mStatus, b.status) << what;
  EXPECT_EQ(m.mData1, b.d1) << what;
  EXPECT_EQ(m.mData2, b.d2) << what;
}

TEST(IMidiMsgMakers, NotesOverwriteTheWholeMessage) {
  // Every field starts with a value that differs from the expected one, so a maker that skips a
  // field is caught. Note-off also has to clear the velocity to 0.
  IMidiMsg m(99, 0xF8, 7, 7);
  m.MakeNoteOnMsg(60, 100, 17);
  ExpectMsg(m, {17, 0x90, 60, 100}, "note on");
  m.MakeNoteOffMsg(61, 5);
  ExpectMsg(m, {5, 0x80, 61, 0}, "note off");
}

TEST(IMidiMsgMakers, ControlChangeClampsItsValue) {
  struct {
    double value;
    int d2;
  } cases[] = {{0.5, 63},  {0.0, 0},  {1.0, 127}, {0.999, 126},
               {1.5, 127}, {-0.5, 0}, {1e9, 127}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (auto c : cases) {
    IMidiMsg m(12, 0, 0, 0);
    // The value is scaled by 127 and cut, not rounded: 0.5 gives 63.5 and so 63, 0.999 gives
    // 126.87 and so 126. Not-a-number must end as 0, since converting it to an integer is
    // undefined.
    m.MakeControlChangeMsg(IMidiMsg::kModWheel, c.value);
    ExpectMsg(m, {0, 0xB0, 1, c.d2}, "cc");
  }
  IMidiMsg m;
  m.MakeControlChangeMsg(IMidiMsg::kAllNotesOff, 0.0);
  EXPECT_EQ(m.mData1, 123);
}

TEST(IMidiMsgMakers, PitchWheel) {
  struct {
    double value;
    int d1, d2;
  } cases[] = {{0.0, 0, 64},    {1.0, 127, 127}, {-1.0, 0, 0},      {0.5, 0, 96},   {-0.5, 0, 32},
               {2.0, 127, 127}, {-7.0, 0, 0},    {1e300, 127, 127}, {0.0001, 0, 64}};
  for (auto c : cases) {
    IMidiMsg m(3, 0, 0, 0);
    // The bend becomes a 14-bit number around 8192, low seven bits in data 1: 0.5 gives 8192 +
    // 4096 = 12288 = 96 * 128, hence 0 and 96. A bend of 1.0 would give 16384, one too many, and
    // is held at 16383, which is 127 and 127.
    m.MakePitchWheelMsg(c.value);
    ExpectMsg(m, {0, 0xE0, c.d1, c.d2}, "pitch");
  }
}

TEST(IMidiMsgReaders, StatusAndNumbers) {
  struct {
    int status;
    IMidiMsg::EStatusMsg kind;
    int note;
  } cases[] = {{0x95, IMidiMsg::kNoteOn, 60},         {0x80, IMidiMsg::kNoteOff, 60},
               {0xA3, IMidiMsg::kPolyAftertouch, 60}, {0xB0, IMidiMsg::kControlChange, -1},
               {0xC1, IMidiMsg::kProgramChange, -1},  {0xD0, IMidiMsg::kChannelAftertouch, -1},
               {0xEF, IMidiMsg::kPitchWheel, -1},     {0xF8, IMidiMsg::kNone, -1},
               {0xF0, IMidiMsg::kNone, -1},           {0x40, IMidiMsg::kNone, -1}};
  for (auto c : cases) {
    IMidiMsg m(0, static_cast<uint8_t>(c.status), 60, 5);
    // The high four bits pick the kind and the low four are the channel, so 0x95 is a note-on.
    // System messages from 0xF0 and bytes below 0x80 have no kind here.
    EXPECT_EQ(m.StatusMsg(), c.kind) << c.status;
    EXPECT_EQ(m.NoteNumber(), c.note) << c.status;
    EXPECT_EQ(m.ControlChangeIdx(), 60) << c.status;  // data 1 whatever the kind
  }
}

TEST(IMidiMsgReaders, PitchWheelAndControlChange) {
  EXPECT_EQ(IMidiMsg(0, 0xE0, 0, 64).PitchWheel(), 0.0);
  // 127 * 128 + 127 = 16383, and (16383 - 8192) / 8192 falls just short of 1, so a full upward
  // bend does not read back as 1.0.
  EXPECT_EQ(IMidiMsg(0, 0xE0, 127, 127).PitchWheel(), 8191.0 / 8192.0);
  EXPECT_EQ(IMidiMsg(0, 0xE3, 0, 0).PitchWheel(), -1.0);
  EXPECT_EQ(IMidiMsg(0, 0xB0, 0, 64).PitchWheel(), 0.0);

  IMidiMsg cc(0, 0xB2, 1, 127);
  EXPECT_EQ(cc.ControlChange(IMidiMsg::kModWheel), 1.0);
  // -1 means that the message is not a change of the controller asked for, which keeps it distinct
  // from a genuine value of 0 as in the last check.
  EXPECT_EQ(cc.ControlChange(IMidiMsg::kChannelVolume), -1.0);
  EXPECT_EQ(IMidiMsg(0, 0x90, 1, 127).ControlChange(IMidiMsg::kModWheel), -1.0);
  EXPECT_EQ(IMidiMsg(0, 0xB0, 7, 0).ControlChange(IMidiMsg::kChannelVolume), 0.0);
}
}  // namespace
