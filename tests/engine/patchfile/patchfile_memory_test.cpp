// Patch-file import from memory: the memory entry and the file entry judge every input alike, and
// an import that is refused or cut short changes no program.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/midifile.h"
#include "engine/presets/test_engine.h"
#include "tests/support/TempFolder.h"

namespace {

using ByteList = std::vector<unsigned char>;

// A dump message: F0 00 2F 6B 01 layout type, the nibbles of each patch, F7.
ByteList Dump(int layout, int type, int patches, unsigned char seed) {
  ByteList m = Hex("F0 00 2F 6B 01");
  m.push_back(static_cast<unsigned char>(layout));
  m.push_back(static_cast<unsigned char>(type));
  // The keyboard layout carries 32 bytes a patch and the rack layout 34, each sent as two nibbles.
  // A rack single is therefore 7 + 68 + 1 = 76 bytes long and a keyboard single 7 + 64 + 1 = 72.
  // The cuts made in Inputs count on these sizes.
  const int bytes = layout == PRODUCT_KEYBOARD ? 32 : 34;
  for (int p = 0; p < patches; ++p) {
    ByteList patch = FactoryBytes(40 + p);
    // The value grows by one with each patch, which tells the slots of a bank apart: seed 0x10
    // gives 0x10 for the first of 60 patches and 0x10 + 59 = 0x4B for the last.
    patch[9] = static_cast<unsigned char>(seed + p);  // a recognisable cutoff byte
    for (int i = 0; i < bytes; ++i) {
      m.push_back(patch[static_cast<size_t>(i)] >> 4);
      m.push_back(patch[static_cast<size_t>(i)] & 0x0F);
    }
  }
  m.push_back(0xF7);
  return m;
}

// A format-0 Standard MIDI File whose one track holds the message (given with its F0).
ByteList Smf(const ByteList& message) {
  ByteList track = {0x00, 0xF0};
  // The F0 is written as the event's status byte, so the length counts only what follows it, the
  // F7 included.
  const unsigned length = static_cast<unsigned>(message.size() - 1);
  // Two groups of seven bits reach up to 16383 bytes. The seven-patch keyboard bank has 455 bytes
  // after its F0, written as 83 47 (3 * 128 + 71), while a rack single has 75 and takes the one
  // byte 4B. A message above that range would need a third group.
  if (length >= 0x80) track.push_back(static_cast<unsigned char>(0x80 | (length >> 7)));
  track.push_back(static_cast<unsigned char>(length & 0x7F));
  track.insert(track.end(), message.begin() + 1, message.end());
  for (unsigned char b : Hex("00 FF 2F 00")) track.push_back(b);
  ByteList file = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 03 C0 4D 54 72 6B");
  // The length goes out high byte first at offsets 18 to 21, after the 14-byte header chunk and
  // the letters MTrk. Inputs overwrites those offsets by number, so they must not move.
  for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<unsigned char>(track.size() >> s));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// The end iterator is formed without a check, so keep must not exceed the size of bytes.
ByteList Cut(const ByteList& bytes, size_t keep) { return ByteList(bytes.begin(), bytes.begin() + keep); }

// Everything an import may change.
struct Snapshot {
  std::vector<unsigned char> store, edit;
  std::vector<std::string> names;
  std::string currentName;
  unsigned short current;
  bool edited;
};

Snapshot Take(TestEngine& e) {
  PRESET_MANAGER& p = e.Presets();
  // The stored presets are read as one block from preset 0 on, which relies on them lying back to
  // back in memory.
  Snapshot s{Bytes(p.GetStoredPreset(0), PRESET_MANAGER::kPresetCount * PRESET_MANAGER::kPresetSize),
             Bytes(p.GetEditBuffer(), PRESET_MANAGER::kPresetSize),
             {},
             p.GetCurrentNameRecord(),
             p.GetCurrentIndex(),
             p.IsEdited()};
  for (unsigned short n = 0; n < PRESET_MANAGER::kPresetCount; ++n) s.names.emplace_back(p.GetName(n));
  return s;
}

// Using EXPECT and not ASSERT lets one failing import show every field that differs.
void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.store, b.store);
  EXPECT_EQ(a.edit, b.edit);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.currentName, b.currentName);
  EXPECT_EQ(a.current, b.current);
  EXPECT_EQ(a.edited, b.edited);
}

// An engine playing program 5 with an edited buffer and a changed name, so that an import that
// should change nothing has something to disturb.
void Prepare(TestEngine& e, bool alwaysWrite) {
  e.alwaysWrite = alwaysWrite;
  e.SetPreset(5);
  e.Presets().SetParameter(9, static_cast<unsigned char>(0x11), false, false, true);
  e.Presets().SetCurrentName("Edited", false);
  // Tests compare the whole status list, so anything reported during this setup has to go before
  // the import runs.
  e.importStatus.clear();
  // Without a state that really differs from a fresh program 5, an import that merely reloaded the
  // program would pass unnoticed. The ASSERT macros require this helper to return void.
  ASSERT_TRUE(e.Presets().IsEdited());
  ASSERT_NE(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(5));
}

class PatchMemory : public ::testing::Test {
 protected:
  std::string Write(const ByteList& bytes) {
    const std::string path = folder / "in.bin";
    // The stream is a temporary that ends with the statement, so the file is closed before its
    // path is returned. Each call replaces in.bin, and a path from an earlier call then leads to
    // the new content.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  TempFolder folder;
};

struct Input {
  const char* what;
  ByteList bytes;
  // The one message that both entries must report. It also selects the rows for the test of
  // refused imports, which skips all but "Invalid File".
  const char* status;
};

std::vector<Input> Inputs() {
  const ByteList rack = Dump(PRODUCT_RACK, DUMP_SINGLE, 1, 0x42);
  const ByteList keyboard = Dump(PRODUCT_KEYBOARD, DUMP_SINGLE, 1, 0x43);
  const ByteList rackBank = Dump(PRODUCT_RACK, DUMP_BANK, 60, 0x10);
  const ByteList keyboardBank = Dump(PRODUCT_KEYBOARD, DUMP_BANK, 7, 0x20);
  ByteList smfShortTrack = Smf(rack);
  // The true track length is 82: three bytes ahead of the message body, 75 of body and four for
  // the end-of-track event. With 40, only 37 bytes of the body lie inside the track, although the
  // file still holds them all.
  smfShortTrack[21] = 40;  // the track ends inside the dump
  ByteList smfHugeTrack = Smf(rack);
  for (size_t i = 18; i < 22; ++i) smfHugeTrack[i] = 0xFF;  // past the end: read to the end
  // In a raw file the first message decides: this foreign message makes the import fail when it
  // comes before the dump and is ignored when it comes after.
  ByteList foreignThenDump = Hex("F0 43 10 4C 00 00 7E 00 F7");
  foreignThenDump.insert(foreignThenDump.end(), rack.begin(), rack.end());
  ByteList dumpThenForeign = rack;
  for (unsigned char b : Hex("F0 43 10 4C 00 00 7E 00 F7")) dumpThenForeign.push_back(b);
  ByteList layout4 = rack;
  layout4[5] = 4;
  ByteList type33 = rack;
  type33[6] = 0x33;
  // The borders lie close together. Of the 76 bytes of a rack single, 75 still import because only
  // the F7 is missing, while 74 also lack the last low nibble and are refused. The bank cut by 100
  // bytes still holds 58 whole patches, yet none of them may be stored.
  return {
      {"raw rack single", rack, "Import ok"},
      {"raw keyboard single", keyboard, "Import ok"},
      {"raw rack bank", rackBank, "Import ok"},
      {"smf rack single", Smf(rack), "Import ok"},
      {"smf keyboard bank", Smf(keyboardBank), "Import ok"},
      {"smf track length past the end", smfHugeTrack, "Import ok"},
      {"raw dump then foreign", dumpThenForeign, "Import ok"},
      {"raw single without its F7", Cut(rack, rack.size() - 1), "Import ok"},
      {"raw single cut short", Cut(rack, 40), "Invalid File"},
      {"raw single one nibble short", Cut(rack, rack.size() - 2), "Invalid File"},
      {"raw bank cut short", Cut(rackBank, rackBank.size() - 100), "Invalid File"},
      {"smf cut inside the dump", Cut(Smf(rack), 60), "Invalid File"},
      {"smf track ending inside the dump", smfShortTrack, "Invalid File"},
      {"smf header only", Cut(Smf(rack), 14), "Invalid File"},
      {"smf id only", Hex("4D 54 68 64"), "Invalid File"},
      {"layout 4", layout4, "Invalid File"},
      {"dump type 0x33", type33, "Invalid File"},
      {"raw foreign first", foreignThenDump, "Invalid File"},
      {"raw header without its F0", ByteList(rack.begin() + 1, rack.end()), "Invalid File"},
      {"lone F0", Hex("F0"), "Invalid File"},
      {"text", ByteList{'h', 'e', 'l', 'l', 'o'}, "Invalid File"},
      {"empty", {}, "Invalid File"},
  };
}

TEST_F(PatchMemory, MemoryAndFileEntriesAgree) {
  for (const Input& c : Inputs()) {
    // With alwaysWrite on, a single dump goes to the stored program as well as the edit buffer, so
    // both settings are needed to cover both targets.
    for (bool alwaysWrite : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (alwaysWrite ? ", always write" : ", edit buffer"));
      // Each entry gets its own engine in the same starting state, so any difference afterwards
      // comes from the entry used.
      TestEngine fromFile, fromMemory;
      Prepare(fromFile, alwaysWrite);
      Prepare(fromMemory, alwaysWrite);
      fromFile.Presets().ImportPreset(Write(c.bytes).c_str());
      fromMemory.Presets().ImportPresetData(c.bytes.data(), c.bytes.size());
      EXPECT_EQ(fromFile.importStatus, (std::vector<std::string>{c.status}));
      EXPECT_EQ(fromMemory.importStatus, (std::vector<std::string>{c.status}));
      ExpectSame(Take(fromFile), Take(fromMemory));
    }
  }
}

TEST_F(PatchMemory, RefusedOrCutShortImportsChangeNothing) {
  for (const Input& c : Inputs()) {
    if (std::string(c.status) != "Invalid File") continue;
    for (bool alwaysWrite : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (alwaysWrite ? ", always write" : ", edit buffer"));
      TestEngine e;
      Prepare(e, alwaysWrite);
      const Snapshot before = Take(e);
      // Both entries run on the same engine with no new setup between them, hence the two
      // statuses. A change made by either one shows in the single comparison with the snapshot.
      e.Presets().ImportPresetData(c.bytes.data(), c.bytes.size());
      e.Presets().ImportPreset(Write(c.bytes).c_str());
      EXPECT_EQ(e.importStatus, (std::vector<std::string>{"Invalid File", "Invalid File"}));
      ExpectSame(before, Take(e));
      // ExpectSame only compares before with after; these two lines pin the state itself, so the
      // edit and the changed name must really be there.
      EXPECT_TRUE(e.Presets().IsEdited());
      EXPECT_STREQ(e.Presets().GetCurrentNameRecord(), "Edited");
    }
  }
}

TEST_F(PatchMemory, GoodImportsLandWhereExpected) {
  // Banks are stored from slot 40 on, patch p going to 40 + p: the last of 60 lands in slot 99 and
  // the last of 7 in slot 46. Single imports take their name from the current program, 5.
  struct Expect {
    const char* what;
    ByteList bytes;
    unsigned short slot;  // kNoPreset: the edit buffer
    unsigned char cutoff;
    const char* name;
  } cases[] = {
      {"raw single", Dump(PRODUCT_RACK, DUMP_SINGLE, 1, 0x42), PRESET_MANAGER::kNoPreset, 0x42, "Imported 5"},
      {"smf single", Smf(Dump(PRODUCT_KEYBOARD, DUMP_SINGLE, 1, 0x43)), PRESET_MANAGER::kNoPreset, 0x43,
       "Imported 5"},
      {"rack bank, first", Dump(PRODUCT_RACK, DUMP_BANK, 60, 0x10), 40, 0x10, "Import 40"},
      {"rack bank, last", Dump(PRODUCT_RACK, DUMP_BANK, 60, 0x10), 99, 0x4B, "Import 99"},
      {"keyboard bank, last", Smf(Dump(PRODUCT_KEYBOARD, DUMP_BANK, 7, 0x20)), 46, 0x26, "Import 46"},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine e;
    Prepare(e, false);
    const ByteList edited = Bytes(e.Presets().GetEditBuffer(), 34);
    e.Presets().ImportPresetData(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(e.importStatus, (std::vector<std::string>{"Import ok"}));
    if (c.slot == PRESET_MANAGER::kNoPreset) {
      EXPECT_EQ(e.Presets().GetEditBuffer()[9], c.cutoff);
      EXPECT_STREQ(e.Presets().GetCurrentNameRecord(), c.name);
      // With alwaysWrite off the stored program must keep its factory bytes, even though the edit
      // buffer was replaced.
      EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(5), 34), FactoryBytes(5));
    } else {
      EXPECT_EQ(e.Presets().GetStoredPreset(c.slot)[9], c.cutoff);
      EXPECT_STREQ(e.Presets().GetName(c.slot), c.name);
      EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), edited);  // the playing program is not reloaded
    }
  }
}

TEST_F(PatchMemory, OnlyTheGivenBytesAreRead) {
  // The buffer holds a whole dump, but the size given ends one nibble short of it.
  const ByteList rack = Dump(PRODUCT_RACK, DUMP_SINGLE, 1, 0x42);
  TestEngine e;
  Prepare(e, false);
  const Snapshot before = Take(e);
  // This drops the F7 and the last low nibble. Both are still there in memory, so a reader that
  // ran past the given size would find a complete dump and import it.
  e.Presets().ImportPresetData(rack.data(), rack.size() - 2);
  EXPECT_EQ(e.importStatus, (std::vector<std::string>{"Invalid File"}));
  ExpectSame(before, Take(e));
  e.Presets().ImportPresetData(rack.data(), rack.size() - 1);
  EXPECT_EQ(e.importStatus.back(), "Import ok");
  EXPECT_EQ(e.Presets().GetEditBuffer()[9], 0x42);
}

TEST_F(PatchMemory, NothingToReadIsAnInvalidFile) {
  const std::filesystem::path missing = std::filesystem::path(folder.Path()) / "does-not-exist.mid";
  // A real F0 lies behind the pointer in the last case, so the result must come from the size of 0
  // and not from the pointer being null.
  const unsigned char byte = 0xF0;
  struct Source {
    const char* what;
    bool file;
    std::string path;
    const unsigned char* data;
    size_t size;
  } cases[] = {
      {"missing file", true, missing.string(), nullptr, 0},
      {"a folder", true, folder.Path(), nullptr, 0},
      {"null path", true, "", nullptr, 0},
      {"null data", false, "", nullptr, 0},
      {"null data with a size", false, "", nullptr, 5},
      {"no bytes of a buffer", false, "", &byte, 0},
  };
  for (const Source& c : cases) {
    SCOPED_TRACE(c.what);
    TestEngine e;
    Prepare(e, true);
    const Snapshot before = Take(e);
    // A std::string cannot hold a null pointer, so an empty path stands for one and is turned into
    // nullptr for the call.
    if (!c.file)
      e.Presets().ImportPresetData(c.data, c.size);
    else
      e.Presets().ImportPreset(c.path.empty() ? nullptr : c.path.c_str());
    EXPECT_EQ(e.importStatus, (std::vector<std::string>{"Invalid File"}));
    ExpectSame(before, Take(e));
  }
}

TEST_F(PatchMemory, FilesAboveTheSizeLimitAreRefusedWhole) {
  // A good dump followed by zeros up to the limit imports; one byte more and nothing is read.
  const ByteList rack = Dump(PRODUCT_RACK, DUMP_SINGLE, 1, 0x42);
  struct Case {
    // The limit is 16 * 1048576 = 16777216 bytes, and a file of exactly that size is still
    // accepted.
    size_t size;
    const char* status;
  } cases[] = {{16u << 20, "Import ok"}, {(16u << 20) + 1, "Invalid File"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ByteList bytes(c.size, 0);
    std::copy(rack.begin(), rack.end(), bytes.begin());
    TestEngine fromFile, fromMemory;
    fromFile.Presets().ImportPreset(Write(bytes).c_str());
    fromMemory.Presets().ImportPresetData(bytes.data(), bytes.size());
    // These engines skip Prepare, so their lists are not cleared first and only the latest status
    // is compared.
    EXPECT_EQ(fromFile.importStatus.back(), c.status);
    EXPECT_EQ(fromMemory.importStatus.back(), c.status);
    ExpectSame(Take(fromFile), Take(fromMemory));
    std::vector<unsigned char> read;
    EXPECT_EQ(CMidiFile::ReadWholeFile(Write(bytes).c_str(), read), c.size == (16u << 20));
    // A refused file must leave the output empty, not filled up to the limit.
    EXPECT_EQ(read.size(), c.size == (16u << 20) ? c.size : 0u);
  }
}

TEST_F(PatchMemory, BothReadersGiveTheSameNumbers) {
  // The byte 81 asks for another byte that is not there, so the value stays at the 1 gathered so
  // far. A read past the end gives 0xFFFFFFFF, which differs from a real FF byte, read as 0xFF.
  struct Case {
    ByteList bytes;
    unsigned varLen;
    unsigned next;
  } cases[] = {
      {Hex("00 12"), 0, 0x12},     {Hex("81 00 FF"), 0x80, 0xFF}, {Hex("FF FF FF 7F 05"), 0x0FFFFFFF, 0x05},
      {Hex("81"), 1, 0xFFFFFFFFu}, {{}, 0, 0xFFFFFFFFu},
  };
  TestEngine e;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    CMidiFile file(Write(c.bytes).c_str(), &e.Presets(), "rb");
    CMidiFile memory(c.bytes.data(), c.bytes.size(), &e.Presets());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(memory.IsOpen());
    EXPECT_EQ(file.ReadVarLen(), c.varLen);
    EXPECT_EQ(memory.ReadVarLen(), c.varLen);
    EXPECT_EQ(file.ReadInt(1), c.next);
    EXPECT_EQ(memory.ReadInt(1), c.next);
    EXPECT_EQ(file.AtEnd(), memory.AtEnd());
  }
  CMidiFile missing((std::filesystem::path(folder.Path()) / "none").string().c_str(), &e.Presets(), "rb");
  // A reader whose file did not open can still be asked for numbers and answers as if at the end.
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.ReadInt(1), 0xFFFFFFFFu);
}

}  // namespace
