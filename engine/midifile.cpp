/*
 * Writes one program as a System Exclusive dump inside a MIDI file, and finds such dumps in MIDI
 * or raw bytes to import them as user presets. Writing gathers everything in mOut, so the track
 * length can be filled in afterwards, and Save then sends it to the file if there is one. For
 * reading, ProcessMidi walks the chunks, ProcessTrack and ProcessRawSysEx look for F0, and
 * ProcessSysEx checks the header, unpacks the nibbles and imports. These scans share mPosition,
 * mLimit and mAtEnd, so each loop keeps its own position and sets the shared ones again on every
 * pass.
 */
#include "engine/midifile.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kSysExStart = 0xF0;
constexpr int kSysExEnd = 0xF7;

// Each patch byte travels as two nibbles, since data bytes inside System Exclusive must stay below
// 0x80.
int NibbleCount(int layout) {
  return layout == PRODUCT_KEYBOARD ? 2 * PRESET_MANAGER::kKeyboardSize : 2 * PRESET_MANAGER::kPresetSize;
}

// Patches in a bank dump: 7 of the keyboard layout (slots 40..46), 60 of the rack (40..99).
int BankCount(int layout) { return layout == PRODUCT_KEYBOARD ? 7 : 60; }
constexpr int kFirstBankSlot = 40;

}  // namespace

CMidiFile::CMidiFile(const char* path, PRESET_MANAGER* manager, const char* mode) {
  // The status starts as a failure and changes when ProcessSysEx imports a complete dump. Its 12
  // characters and the terminator fill the 13 bytes of mStatus exactly.
  std::snprintf(mStatus, sizeof mStatus, "%s", "Invalid File");
  if (manager == nullptr) return;
  mManager = manager;
  mRecognised = false;
  if (path == nullptr || mode == nullptr) return;
  if (mode[0] == 'r') {
    if (!ReadWholeFile(path, mOwned)) return;
    mReadable = true;
    mData = mOwned.empty() ? nullptr : mOwned.data();
    mFileSize = static_cast<long>(mOwned.size());
    mLimit = mFileSize;
    return;
  }
  mFile = std::fopen(path, mode);
  mWriting = mFile != nullptr;
}

CMidiFile::CMidiFile(PRESET_MANAGER* manager) {
  std::snprintf(mStatus, sizeof mStatus, "%s", "Invalid File");
  if (manager == nullptr) return;
  mManager = manager;
  mWriting = true;
}

CMidiFile::CMidiFile(const unsigned char* data, size_t size, PRESET_MANAGER* manager) {
  std::snprintf(mStatus, sizeof mStatus, "%s", "Invalid File");
  if (manager == nullptr) return;
  mManager = manager;
  mRecognised = false;
  // The same refusal as for a file of that size, so both entries judge equal bytes alike.
  if (size > kMaxFileSize) return;
  mReadable = true;
  if (data != nullptr && size > 0) {
    mData = data;
    mFileSize = static_cast<long>(size);
  }
  mLimit = mFileSize;
}

CMidiFile::~CMidiFile() {
  if (mFile != nullptr) std::fclose(mFile);
}

bool CMidiFile::ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // Read to the end rather than trusting a size asked beforehand: the file may change meanwhile,
  // and a pipe has none.
  bool ok = true;
  unsigned char chunk[4096];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got > 0) {
      // Checked before the append, so the vector stays within the limit; a file of exactly
      // kMaxFileSize bytes passes.
      if (bytes.size() + got > kMaxFileSize) {
        ok = false;
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A short read means the end of the file or an error, and ferror tells them apart.
    if (got < sizeof chunk) {
      if (std::ferror(file) != 0) ok = false;
      break;
    }
  }
  std::fclose(file);
  if (!ok) bytes.clear();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Low-level access

int CMidiFile::ReadByte() {
  // mAtEnd stays set until a scan clears it, so a caller can read several bytes and test once.
  if (mData == nullptr || mPosition >= mLimit || mPosition >= mFileSize) {
    mAtEnd = true;
    return -1;
  }
  return mData[mPosition++];
}

long CMidiFile::Tell() const { return mPosition; }

// Clamps to the whole buffer, not to mLimit, and leaves mAtEnd as it is.
void CMidiFile::Seek(long position) {
  if (!mReadable) return;
  if (position < 0) position = 0;
  if (position > mFileSize) position = mFileSize;
  mPosition = position;
}

void CMidiFile::WriteByte(int byte) {
  if (!mWriting) return;
  const unsigned char b = static_cast<unsigned char>(byte & 0xFF);
  // Overwrites inside the existing output and appends at its end, which lets WriteTrack go back to
  // fill in the length.
  if (mOutPosition < mOut.size())
    mOut[mOutPosition] = b;
  else
    mOut.push_back(b);
  ++mOutPosition;
}

void CMidiFile::WriteBytes(const void* bytes, size_t count) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) WriteByte(p[i]);
}

// Big-endian, as MIDI files require: 960 in two bytes becomes 03 C0.
void CMidiFile::WriteInt(unsigned int value, int count) {
  for (int i = count - 1; i >= 0; --i) WriteByte(static_cast<int>((value >> (8 * i)) & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// Writing

void CMidiFile::Save(eDumpType dumpType, eProductType layout) {
  mDumpType = dumpType;
  mLayout = layout;
  if (!mWriting) return;
  WriteBytes("MThd", 4);
  WriteInt(6, 4);
  WriteInt(0, 2);    // format 0
  WriteInt(1, 2);    // one track
  WriteInt(960, 2);  // ticks per quarter note
  WriteTrack();
  // A file gets the whole dump at once, written at the end of the save.
  if (mFile != nullptr) {
    if (!mOut.empty()) std::fwrite(mOut.data(), 1, mOut.size(), mFile);
    std::fflush(mFile);
  }
}

void CMidiFile::WriteTrack() {
  if (!mWriting) return;
  WriteBytes("MTrk", 4);
  const size_t lengthAt = mOutPosition;
  WriteInt(0, 4);  // placeholder, written once the events are out
  unsigned int length = 0;
  if (mDumpType == DUMP_SINGLE) length += static_cast<unsigned int>(WriteCurrentProgram());
  const uint8_t endOfTrack[4] = {0x00, 0xFF, 0x2F, 0x00};
  WriteBytes(endOfTrack, sizeof endOfTrack);
  length += sizeof endOfTrack;
  // The length covers the events and the end marker, but not the tag or the length field itself.
  // The position must return to the end, or a later write would overwrite the events.
  const size_t end = mOutPosition;
  mOutPosition = lengthAt;
  WriteInt(length, 4);
  mOutPosition = end;
}

int CMidiFile::WriteCurrentProgram() {
  if (!mWriting || mManager == nullptr) return 0;
  const eProductType layout = mLayout == PRODUCT_KEYBOARD ? PRODUCT_KEYBOARD : PRODUCT_RACK;
  const int patchBytes =
      layout == PRODUCT_KEYBOARD ? PRESET_MANAGER::kKeyboardSize : PRESET_MANAGER::kPresetSize;
  const unsigned char* data = mManager->GetCurrentPresetData(nullptr, layout);
  const size_t start = mOutPosition;
  WriteByte(0);  // delta time
  WriteByte(kSysExStart);
  // Counts what follows the length: two nibbles per patch byte, plus 7 for the three manufacturer
  // bytes, the 01, the layout, the dump type and the closing F7.
  WriteVarLen(static_cast<unsigned int>(2 * patchBytes + 7));
  for (uint8_t b : kManufacturer) WriteByte(b);
  WriteByte(0x01);
  WriteByte(layout);
  WriteByte(DUMP_SINGLE);
  // High nibble first: A7 goes out as 0A 07, the order ProcessSysEx expects.
  for (int i = 0; i < patchBytes; ++i) {
    WriteByte(data[i] >> 4);
    WriteByte(data[i] & 0x0F);
  }
  WriteByte(kSysExEnd);
  return static_cast<int>(mOutPosition - start);
}

// Seven-bit groups are split off lowest first and written in reverse, with the top bit set on all
// but the last byte: 207 gives 4F and 01, written as 81 4F. Five groups hold any 32-bit value, and
// zero still yields one byte.
void CMidiFile::WriteVarLen(unsigned int value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && count < 5);
  while (count > 0) {
    --count;
    WriteByte(groups[count] | (count > 0 ? 0x80 : 0x00));
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

unsigned int CMidiFile::ReadVarLen() {
  // The bytes 81 4F read back as (1 << 7) | 0x4F = 207. If the data ends early, the bits gathered
  // so far are returned.
  unsigned int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = ReadByte();
    if (c < 0) break;
    value = (value << 7) | static_cast<unsigned int>(c & 0x7F);
    if ((c & 0x80) == 0) break;
  }
  return value;
}

unsigned int CMidiFile::ReadInt(int count) {
  if (count > 4) count = 4;
  unsigned int value = 0;
  for (int i = 0; i < count; ++i) {
    const int c = ReadByte();
    // Four FF bytes give the same value, so a caller must look at mAtEnd to recognise the end.
    if (c < 0) return 0xFFFFFFFFu;
    value = (value << 8) | static_cast<unsigned int>(c);
  }
  return value;
}

bool CMidiFile::IsMidiFile() {
  if (!mReadable) return false;
  Seek(0);
  mLimit = mFileSize;
  mAtEnd = false;
  // The chunk tag, compared byte by byte as it is read.
  static constexpr char kHeaderTag[] = "MThd";
  bool result = true;
  for (int i = 0; i < 4; ++i)
    if (ReadByte() != static_cast<unsigned char>(kHeaderTag[i])) result = false;
  if (mAtEnd) result = false;
  // Rewinding and clearing mAtEnd let a scan start afterwards as if nothing had been read.
  Seek(0);
  mAtEnd = false;
  return result;
}

bool CMidiFile::IsQuillmarSysEx() {
  if (!mReadable) return false;
  Seek(0);
  mLimit = mFileSize;
  mAtEnd = false;
  GetQuillmarMessage();
  Seek(0);
  mAtEnd = false;
  return mRecognised;
}

void CMidiFile::GetQuillmarMessage() {
  mRecognised = false;
  const long at = Tell();
  const int first = ReadByte();
  if (first < 0) return;
  // ProcessSysEx arrives here past the F0, while a check from the start of the bytes is still on
  // it. Any other first byte is put back, because it has to be compared as the first manufacturer
  // byte.
  if (first != kSysExStart) Seek(at);  // the header may come with or without its F0
  for (uint8_t expected : kManufacturer)
    if (ReadByte() != expected) return;
  if (ReadByte() < 0) return;  // written as 01, not checked
  const int layout = ReadByte();
  if (layout != PRODUCT_KEYBOARD && layout != PRODUCT_RACK) return;
  mLayout = layout;
  const int dumpType = ReadByte();
  if (dumpType != DUMP_BANK && dumpType != DUMP_SINGLE) return;
  mDumpType = dumpType;
  mRecognised = true;
}

void CMidiFile::ProcessMidi() {
  if (!mReadable) return;
  long position = 0;
  for (;;) {
    mLimit = mFileSize;
    mAtEnd = false;
    Seek(position);
    if (mFileSize - position < 8) break;  // no room for another chunk header
    char id[4];
    for (char& c : id) c = static_cast<char>(ReadByte());
    const unsigned int length = ReadInt(4);
    if (mAtEnd) break;
    const long dataStart = position + 8;
    // The stored length can be anything up to 0xFFFFFFFF, so the sum is formed in 64 bits and cut
    // to the file size. A chunk of length 6 at position 0 ends at 14. Even a length of 0 advances
    // past the 8 header bytes, so the loop ends.
    const long long end = static_cast<long long>(dataStart) + length;
    const long chunkEnd = end > mFileSize ? mFileSize : static_cast<long>(end);
    if (std::memcmp(id, "MTrk", 4) == 0) {
      Seek(dataStart);
      ProcessTrack(static_cast<unsigned int>(chunkEnd - dataStart));
    }
    position = chunkEnd;
    if (position >= mFileSize) break;
  }
  mLimit = mFileSize;
}

// Delta times and other events are not decoded: the track is stepped through byte by byte until an
// F0 turns up. mLimit keeps a dump from reading past the track into the next chunk.
void CMidiFile::ProcessTrack(unsigned int length) {
  if (!mReadable) return;
  const long start = Tell();
  const long long end = static_cast<long long>(start) + length;
  const long trackEnd = end > mFileSize ? mFileSize : static_cast<long>(end);
  long position = start;
  while (position < trackEnd) {
    mLimit = trackEnd;
    mAtEnd = false;
    Seek(position);
    const int c = ReadByte();
    if (c < 0) break;
    if (c == kSysExStart) {
      Seek(position);
      ProcessSysEx(true);
      // ProcessSysEx leaves the position after the message (at least one byte further on).
      const long next = Tell();
      position = next > position ? next : position + 1;
    } else {
      position += 1;
    }
  }
  mLimit = mFileSize;
}

void CMidiFile::ProcessRawSysEx() {
  if (!mReadable) return;
  long position = 0;
  while (position < mFileSize) {
    mLimit = mFileSize;
    mAtEnd = false;
    Seek(position);
    const int c = ReadByte();
    if (c < 0) break;
    if (c == kSysExStart) {
      Seek(position);
      ProcessSysEx(false);
    }
    position += 1;  // a raw file is scanned again from right after the F0
  }
}

void CMidiFile::ProcessSysEx(bool inTrack) {
  if (!mReadable || mManager == nullptr) return;
  if (ReadByte() != kSysExStart) return;
  const long start = Tell();
  // In a MIDI file a length follows the F0. A raw dump has none, and the 0 makes the final Seek
  // land right after the F0.
  const unsigned int length = inTrack ? ReadVarLen() : 0;
  const long limit = mLimit;

  GetQuillmarMessage();
  if (mRecognised) {
    const int nibbles = NibbleCount(mLayout);
    const int patches = mDumpType == DUMP_SINGLE ? 1 : BankCount(mLayout);
    // The whole dump is read before anything is imported: a dump cut short changes nothing.
    std::vector<uint8_t> packed(static_cast<size_t>(patches) * PRESET_MANAGER::kPresetSize, 0);
    bool complete = true;
    for (int p = 0; p < patches && complete; ++p) {
      uint8_t* patch = &packed[static_cast<size_t>(p) * PRESET_MANAGER::kPresetSize];
      for (int i = 0; i < nibbles; ++i) {
        const int c = ReadByte();
        if (c < 0) {
          complete = false;
          break;
        }
        // An even index assigns the high half and the odd one after it adds the low half: 0A gives
        // A0, then 07 makes it A7.
        if ((i & 1) == 0)
          patch[i / 2] = static_cast<uint8_t>((c & 0x0F) << 4);
        else
          patch[i / 2] = static_cast<uint8_t>(patch[i / 2] | (c & 0x0F));
      }
    }
    if (complete) {
      const eProductType layout = mLayout == PRODUCT_KEYBOARD ? PRODUCT_KEYBOARD : PRODUCT_RACK;
      if (mDumpType == DUMP_SINGLE) {
        mManager->WriteToUserPreset(0, 0, packed.data(), layout, true);
      } else {
        for (int p = 0; p < patches; ++p)
          mManager->WriteToUserPreset(0, static_cast<unsigned char>(kFirstBankSlot + p),
                                      &packed[static_cast<size_t>(p) * PRESET_MANAGER::kPresetSize], layout,
                                      false);
      }
      // One complete dump is enough for this status; a later one cut short does not take it back.
      std::snprintf(mStatus, sizeof mStatus, "%s", "Import ok");
    }
  }
  mLimit = limit;
  mAtEnd = false;
  // Continue after the message (a raw file: right after the F0).
  const long long next = static_cast<long long>(start) + length;
  Seek(next > mFileSize ? mFileSize : static_cast<long>(next));
}
