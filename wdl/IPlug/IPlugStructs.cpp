/*
 * Builds and decodes three-byte MIDI messages, and keeps serialised state in a growable run of
 * bytes that is appended at the end and read by position. The makers set every field but limit
 * only the normalised values; the decoders test the status first and answer a fixed fallback for
 * other kinds of message.
 */
#include "wdl/IPlug/IPlugStructs.h"

#include <cstdio>

// --- IMidiMsg ---

void IMidiMsg::MakeNoteOnMsg(int noteNumber, int velocity, int offset) {
  mOffset = offset;
  mStatus = 0x90;
  mData1 = static_cast<uint8_t>(noteNumber);
  mData2 = static_cast<uint8_t>(velocity);
}

void IMidiMsg::MakeNoteOffMsg(int noteNumber, int offset) {
  mOffset = offset;
  mStatus = 0x80;
  mData1 = static_cast<uint8_t>(noteNumber);
  mData2 = 0;
}

void IMidiMsg::MakeControlChangeMsg(EControlChangeMsg idx, double value) {
  // Outside 0..1 (or NaN) the product would not fit a 7-bit data byte.
  if (!(value >= 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  mOffset = 0;
  mStatus = 0xB0;
  mData1 = static_cast<uint8_t>(idx);
  mData2 = static_cast<uint8_t>(static_cast<int>(value * 127.0));
}

void IMidiMsg::MakePitchWheelMsg(double value) {
  if (!(value >= -1.0)) value = -1.0;  // also keeps NaN and huge values out of the int conversion
  if (value > 1.0) value = 1.0;
  // A value of 1.0 gives 16384, one past the 14-bit range, so the limit below makes it 16383,
  // stored as 127 and 127; 0.0 gives 8192, stored as 0 and 64.
  int v = static_cast<int>(value * 8192.0) + 8192;
  if (v < 0) v = 0;
  if (v > 16383) v = 16383;
  mOffset = 0;
  mStatus = 0xE0;
  mData1 = static_cast<uint8_t>(v & 127);
  mData2 = static_cast<uint8_t>(v >> 7);
}

IMidiMsg::EStatusMsg IMidiMsg::StatusMsg() const {
  // The shift drops the channel bits: 0x93 gives 9, a note on. System messages (0xF0 and up) give
  // 15 and end as kNone.
  const unsigned kind = mStatus >> 4;
  return (kind >= kNoteOff && kind <= kPitchWheel) ? static_cast<EStatusMsg>(kind) : kNone;
}

int IMidiMsg::NoteNumber() const {
  switch (StatusMsg()) {
    case kNoteOff:
    case kNoteOn:
    case kPolyAftertouch:
      return mData1;
    default:
      return -1;
  }
}

double IMidiMsg::PitchWheel() const {
  if (StatusMsg() != kPitchWheel) return 0.0;
  return (mData1 + 128 * mData2 - 8192) / 8192.0;
}

double IMidiMsg::ControlChange(EControlChangeMsg idx) const {
  if (StatusMsg() == kControlChange && mData1 == static_cast<int>(idx)) return mData2 / 127.0;
  return -1.0;
}

// --- ByteChunk ---

ByteChunk::ByteChunk(const unsigned char* bytes, int size) {
  if (bytes && size > 0) AppendBytes(bytes, size);
}

// Needing 5000 bytes with less capacity reserves (1 + 2) * 4096 = 12288.
void ByteChunk::Reserve(size_t size) {
  // Grow with at least one granule of headroom so that small appends rarely reallocate.
  if (size > mBytes.capacity()) mBytes.reserve((size / kGranularity + 2) * kGranularity);
}

int ByteChunk::AppendBytes(const unsigned char* bytes, int n) {
  if (bytes && n > 0) {
    Reserve(mBytes.size() + static_cast<size_t>(n));
    mBytes.insert(mBytes.end(), bytes, bytes + n);
  }
  return GetSize();
}

int ByteChunk::ReadBytes(void* dest, int n, int startPos) const {
  // Subtracting n from the size, once n is known not to be negative, avoids the overflow that
  // startPos + n could cause.
  if (startPos < 0 || n < 0 || startPos > GetSize() - n) return -1;
  // An empty vector may have a null data pointer, so a zero-length read skips the copy.
  if (n > 0) std::memcpy(dest, mBytes.data() + startPos, static_cast<size_t>(n));
  return startPos + n;
}

void ByteChunk::SetSize(int size) {
  if (size <= 0) {
    mBytes.clear();
    return;
  }
  Reserve(static_cast<size_t>(size));
  mBytes.resize(static_cast<size_t>(size), 0);
}

// --- IPreset ---

IPreset::IPreset(int index) { std::snprintf(mName, sizeof(mName), "- %d -", index); }
