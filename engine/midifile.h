// Patch files: System Exclusive dumps of programs, written inside a Standard MIDI File (format 0,
// one track) and read from such files or from raw System Exclusive files.
//
// A CMidiFile lives for one export or one import on the stack of the preset manager's operation.
// Export builds the dump in memory; for a file its constructor opens the file, the save writes
// the whole dump into it and the destructor closes it. Import always reads from
// bytes in memory: either the caller's buffer, or the whole file read (at most kMaxFileSize bytes)
// by the constructor, which closes the file again before returning. Every read is bounded by the
// end of the bytes (and, inside a track, by the end of the track): no input, however malformed,
// makes a scan loop without progress or read outside a buffer.
//
// Threads: the editor's thread (import and export buttons).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/preset.h"

class CMidiFile {
 public:
  static constexpr int kStatusSize = 13;
  static constexpr uint8_t kManufacturer[3] = {0x00, 0x2F, 0x6B};

  // Larger files are refused whole: a bank dump is about 4 KiB, a song with dumps a few MiB.
  static constexpr size_t kMaxFileSize = 16u << 20;

  // mode "wb" writes, "rb" reads (the whole file, now). Without a manager no file is opened.
  CMidiFile(const char* path, PRESET_MANAGER* manager, const char* mode);
  // Writes into memory only (Written()). Without a manager nothing is written.
  explicit CMidiFile(PRESET_MANAGER* manager);
  // Reads the caller's bytes, which must stay valid and unchanged while this object lives. Null
  // data reads as no bytes. Without a manager nothing is read.
  CMidiFile(const unsigned char* data, size_t size, PRESET_MANAGER* manager);
  CMidiFile(const CMidiFile&) = delete;
  CMidiFile& operator=(const CMidiFile&) = delete;
  virtual ~CMidiFile();

  // ---- writing ----
  void Save(eDumpType dumpType, eProductType layout);
  void WriteTrack();
  int WriteCurrentProgram();
  void WriteVarLen(unsigned int value);

  // ---- reading ----
  // Seven bits a byte, most significant first; stops at the end of the file and after 4 bytes.
  unsigned int ReadVarLen();
  // count bytes (at most 4), big-endian. Every byte value is data; at the end of the file the
  // result is 0xFFFFFFFF and AtEnd() turns true.
  unsigned int ReadInt(int count);
  bool IsMidiFile();
  bool IsQuillmarSysEx();
  void GetQuillmarMessage();
  void ProcessMidi();
  // Scans a track from the current position up to `length` bytes (or the end of the file).
  void ProcessTrack(unsigned int length);
  void ProcessRawSysEx();
  void ProcessSysEx(bool inTrack);

  // Reads the whole file at path into bytes (replacing what it held). False, and bytes empty, when
  // the path is null, cannot be opened or read, or holds more than kMaxFileSize bytes.
  static bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes);

  // The dump written so far (a whole file once Save has run).
  const std::vector<unsigned char>& Written() const { return mOut; }
  const char* GetStatus() const { return mStatus; }
  // Writing: the file is open (or the dump goes to memory). Reading: there are bytes to read from
  // (possibly none).
  bool IsOpen() const { return mWriting || mReadable; }
  bool AtEnd() const { return mAtEnd; }
  bool IsRecognised() const { return mRecognised; }

 private:
  int ReadByte();  // -1 at the end (or past the scan limit)
  long Tell() const;
  void Seek(long position);
  void WriteByte(int byte);
  void WriteBytes(const void* bytes, size_t count);
  void WriteInt(unsigned int value, int count);

  bool mRecognised = false;
  PRESET_MANAGER* mManager = nullptr;
  std::FILE* mFile = nullptr;  // only while writing to a file
  // Writing: the dump so far and the write position in it (the track length is written back).
  bool mWriting = false;
  std::vector<unsigned char> mOut;
  size_t mOutPosition = 0;
  char mStatus[kStatusSize];
  int mDumpType = DUMP_BANK;
  int mLayout = 0;

  // Reading: the bytes (the caller's, or mOwned), their count and the end of the region being
  // scanned (a track's end, or the end of the bytes). mData is null only when mFileSize is 0.
  bool mReadable = false;
  std::vector<unsigned char> mOwned;
  const unsigned char* mData = nullptr;
  long mFileSize = 0;
  long mLimit = 0;
  long mPosition = 0;  // read position, kept here rather than asked of the file at every byte
  bool mAtEnd = false;
};
