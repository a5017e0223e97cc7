// Patch files: export as a Standard MIDI File, import of SMF and raw System Exclusive dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/midifile.h"
#include "engine/presets/test_engine.h"

namespace {

namespace fs = std::filesystem;
using ByteList = std::vector<unsigned char>;

class PatchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path gives each test of this fixture its own folder, so TearDown can
    // remove the whole tree without touching the files of another test.
    dir = fs::temp_directory_path() /
          ("thrummel_patch_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const ByteList& bytes) {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // path is handed to an importer.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static ByteList Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, without skipping whitespace values. A
    // file that cannot be opened gives an empty list.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Import(TestEngine& e, const ByteList& bytes) {
    // Clearing first lets the size check prove that one import reports exactly once. The test for
    // an empty list below keeps back() from being called on nothing when that check fails.
    e.importStatus.clear();
    e.Presets().ImportPreset(Write("in.bin", bytes).c_str());
    EXPECT_EQ(e.importStatus.size(), 1u);
    return e.importStatus.empty() ? "" : e.importStatus.back();
  }

  fs::path dir;
};

// A dump message: F0 00 2F 6B 01 layout type, the nibbles of each patch, F7.
ByteList Dump(int layout, int type, const std::vector<ByteList>& patches, bool withF0 = true) {
  ByteList m;
  if (withF0) m.push_back(0xF0);
  for (int b : {0x00, 0x2F, 0x6B, 0x01}) m.push_back(static_cast<unsigned char>(b));
  m.push_back(static_cast<unsigned char>(layout));
  m.push_back(static_cast<unsigned char>(type));
  // The length of each patch decides how many nibbles are written; nothing here ties it to the
  // layout. A caller that wants a valid keyboard dump must pass 32-byte patches, as
  // BanksFillTheirSlots does.
  for (const ByteList& p : patches)
    for (unsigned char b : p) {
      m.push_back(b >> 4);
      m.push_back(b & 0x0F);
    }
  m.push_back(0xF7);
  return m;
}

void PutVarLen(ByteList& out, unsigned v) {
  ByteList groups;
  // The body runs at least once, so that a value of 0 still gives one byte, 00.
  do {
    groups.push_back(v & 0x7F);
    v >>= 7;
  } while (v);
  // Groups were collected lowest first and go out highest first, with the top bit set on all but
  // the last. For 200 the groups are 48 and 01, written as 81 48.
  for (size_t i = groups.size(); i-- > 0;)
    out.push_back(static_cast<unsigned char>(groups[i] | (i ? 0x80 : 0)));
}

void Put32(ByteList& out, unsigned v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

// A format-0 SMF whose one track holds the given System Exclusive messages (each without F0).
ByteList Smf(const std::vector<ByteList>& messages, const ByteList& extraChunk = {}) {
  ByteList track;
  for (const ByteList& m : messages) {
    track.push_back(0x00);
    track.push_back(0xF0);
    // The messages come without F0 because it is written just above as the event's status byte,
    // and the length must not count it. For a rack single that leaves 75.
    PutVarLen(track, static_cast<unsigned>(m.size()));
    track.insert(track.end(), m.begin(), m.end());
  }
  for (int b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(static_cast<unsigned char>(b));
  ByteList file = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 03 C0");
  // The extra chunk goes between the header and the track, so it moves the track length away from
  // offsets 18 to 21. Tests that overwrite those offsets must leave it empty.
  file.insert(file.end(), extraChunk.begin(), extraChunk.end());
  for (char c : std::string("MTrk")) file.push_back(static_cast<unsigned char>(c));
  Put32(file, static_cast<unsigned>(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

// The message must not be empty, since the first byte is dropped without looking at it.
ByteList WithoutF0(ByteList m) { return ByteList(m.begin() + 1, m.end()); }

// The seed picks both the factory program and the value of byte 9, so a patch made with a slot
// number as seed can be recognised by that number in BanksFillTheirSlots.
ByteList Patch(unsigned char seed) {
  ByteList p = FactoryBytes(seed);
  p[9] = seed;  // a recognisable cutoff byte
  return p;
}

TEST_F(PatchFiles, RackExportOfProgramZeroIsByteExact) {
  TestEngine e;
  const std::string path = (dir / "rack.mid").string();
  e.Presets().ExportPreset(path.c_str(), DUMP_SINGLE, PRODUCT_RACK);
  const ByteList file = Read(path);
  // The lengths follow from the 34-byte patch: 6 header bytes, 68 nibbles and the F7 make 75 =
  // 0x4B, and the three bytes before them and the four of the end-of-track event make 82 = 0x52.
  // With 22 bytes ahead of the track data the file has 104.
  ByteList expected = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 03 C0 4D 54 72 6B 00 00 00 52 00 F0 4B");
  for (int b : {0x00, 0x2F, 0x6B, 0x01, 0x03, 0x22}) expected.push_back(static_cast<unsigned char>(b));
  for (unsigned char b : FactoryBytes(0)) {
    expected.push_back(b >> 4);
    expected.push_back(b & 0x0F);
  }
  for (int b : {0xF7, 0x00, 0xFF, 0x2F, 0x00}) expected.push_back(static_cast<unsigned char>(b));
  EXPECT_EQ(file.size(), 104u);
  EXPECT_EQ(file, expected);
  EXPECT_EQ(e.exports, (std::vector<bool>{true}));
}

TEST_F(PatchFiles, KeyboardExportOfProgramZeroIsByteExact) {
  TestEngine e;
  const std::string path = (dir / "keyboard.mid").string();
  e.Presets().ExportPreset(path.c_str(), DUMP_SINGLE, PRODUCT_KEYBOARD);
  const ByteList file = Read(path);
  // The keyboard patch is four nibbles shorter: 6 + 64 + 1 = 71 = 0x47 for the message, 3 + 71 + 4
  // = 78 = 0x4E for the track and 22 + 78 = 100 for the file.
  ByteList expected = Hex("4D 54 68 64 00 00 00 06 00 00 00 01 03 C0 4D 54 72 6B 00 00 00 4E 00 F0 47");
  for (int b : {0x00, 0x2F, 0x6B, 0x01, 0x02, 0x22}) expected.push_back(static_cast<unsigned char>(b));
  // The expected patch is spelled out in full instead of being computed with the repacking
  // function, so a mistake in that function cannot hide by appearing on both sides.
  for (unsigned char b : Hex("03 8F 03 B0 82 7B 03 9E B6 03 50 77 0B 40 FC 7B 03 32 BC 1F 63 81 80 7E 05 E9 "
                             "11 14 82 00 00 00")) {
    expected.push_back(b >> 4);
    expected.push_back(b & 0x0F);
  }
  for (int b : {0xF7, 0x00, 0xFF, 0x2F, 0x00}) expected.push_back(static_cast<unsigned char>(b));
  EXPECT_EQ(file.size(), 100u);
  EXPECT_EQ(file, expected);
  // The edit buffer is untouched by the repack.
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(0));
}

TEST_F(PatchFiles, ExportToAPathThatCannotOpenStillReports) {
  TestEngine e;
  // The parent folder does not exist, so the file cannot be created. The export is still reported
  // once, with true, and the folder must not be created along the way.
  e.Presets().ExportPreset((dir / "missing" / "x.mid").string().c_str(), DUMP_SINGLE, PRODUCT_RACK);
  EXPECT_EQ(e.exports, (std::vector<bool>{true}));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(PatchFiles, ExportedFilesImportBack) {
  for (eProductType layout : {PRODUCT_RACK, PRODUCT_KEYBOARD}) {
    TestEngine a;
    a.SetPreset(10);
    const std::string path = (dir / "program.mid").string();
    a.Presets().ExportPreset(path.c_str(), DUMP_SINGLE, layout);
    TestEngine b;
    // Only the status of the import below should remain for the comparison of the whole list.
    b.importStatus.clear();
    b.Presets().ImportPreset(path.c_str());
    EXPECT_EQ(b.importStatus, (std::vector<std::string>{"Import ok"}));
    ByteList expected = FactoryBytes(10);
    // The keyboard layout has 32 bytes against 34 in a preset, so a round trip need not return the
    // factory bytes. The expectation is therefore packed in place and unpacked into a second
    // buffer with the same functions, which checks that the file itself adds no further change.
    if (layout == PRODUCT_KEYBOARD) {
      PRESET_MANAGER::_ExportPresetDataToPatch(expected.data(), PRODUCT_KEYBOARD);
      ByteList back(34);
      PRESET_MANAGER::_ImportPatchDataToPreset(back.data(), expected.data(), PRODUCT_KEYBOARD);
      expected = back;
    }
    EXPECT_EQ(Bytes(b.Presets().GetEditBuffer(), 34), expected) << layout;
    // The number is the current program of the importing engine, which is 0, and not the 10 that
    // was exported.
    EXPECT_STREQ(b.GetPresetName(), "Imported 0");
    EXPECT_FALSE(b.Presets().IsEdited());
  }
}

TEST_F(PatchFiles, RawAndSmfSingleDumpsImport) {
  const ByteList patch = Patch(0x42);
  const ByteList raw = Dump(3, 0x22, {patch});
  // The same message is given once on its own and once inside a track, and both must fill the edit
  // buffer alone, leaving stored program 0 as it was.
  for (const ByteList& file : {raw, Smf({WithoutF0(raw)})}) {
    TestEngine e;
    EXPECT_EQ(Import(e, file), "Import ok");
    EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), patch);
    EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(0), 34), FactoryBytes(0));
  }
}

TEST_F(PatchFiles, ForeignOrUnknownDumpsAreInvalid) {
  const ByteList patch = Patch(0x42);
  const ByteList foreign = Hex("F0 43 10 4C 00 00 7E 00 F7");
  // Raw files and tracks treat a foreign message differently. In a track it is skipped, so a dump
  // between two foreign messages is found; in a raw file a foreign message in front ends the
  // import.
  struct Case {
    const char* what;
    ByteList file;
    const char* status;
  } cases[] = {
      {"layout 4", Dump(4, 0x22, {patch}), "Invalid File"},
      {"dump type 0x33", Dump(3, 0x33, {patch}), "Invalid File"},
      {"smf layout 4", Smf({WithoutF0(Dump(4, 0x22, {patch}))}), "Invalid File"},
      {"smf foreign only", Smf({WithoutF0(foreign)}), "Invalid File"},
      {"raw foreign first",
       [&] {
         ByteList f = foreign;
         ByteList d = Dump(3, 0x22, {patch});
         f.insert(f.end(), d.begin(), d.end());
         return f;
       }(),
       "Invalid File"},
      {"smf foreign around", Smf({WithoutF0(foreign), WithoutF0(Dump(3, 0x22, {patch})), WithoutF0(foreign)}),
       "Import ok"},
      {"raw foreign after",
       [&] {
         ByteList d = Dump(3, 0x22, {patch});
         d.insert(d.end(), foreign.begin(), foreign.end());
         return d;
       }(),
       "Import ok"},
      {"empty", {}, "Invalid File"},
      // The header is recognised without its F0, but a raw file is scanned for F0 messages.
      {"raw without F0", Dump(3, 0x22, {patch}, false), "Invalid File"},
      {"text", ByteList{'h', 'e', 'l', 'l', 'o'}, "Invalid File"},
  };
  for (const Case& c : cases) {
    TestEngine e;
    EXPECT_EQ(Import(e, c.file), c.status) << c.what;
    const bool ok = std::string(c.status) == "Import ok";
    // A refused dump must leave the buffer at program 0, so the bytes are checked for both
    // outcomes and not just the status.
    EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), ok ? patch : FactoryBytes(0)) << c.what;
  }
  TestEngine e;
  e.Presets().ImportPreset((dir / "does-not-exist.mid").string().c_str());
  EXPECT_EQ(e.importStatus, (std::vector<std::string>{"Invalid File"}));
  // The same engine is used again without clearing, so its list now has two entries and only the
  // last belongs to the null path.
  e.Presets().ImportPreset(nullptr);
  EXPECT_EQ(e.importStatus.back(), "Invalid File");
}

TEST_F(PatchFiles, DumpsCutShortAreNotImported) {
  const ByteList full = Dump(3, 0x22, {Patch(0x42)});
  ByteList rawCut(full.begin(), full.begin() + 40);
  ByteList bank = Dump(3, 0x11, std::vector<ByteList>(60, Patch(0x21)));
  // This takes away the F7 and 99 nibbles, which is the whole last patch and part of the one
  // before. Slot 99 would have received the last patch.
  ByteList bankCut(bank.begin(), bank.end() - 100);
  // In a track whose length ends inside the dump.
  ByteList smfCut = Smf({WithoutF0(full)});
  // The full track is 82 bytes long, so 40 ends it after 37 bytes of the message body while the
  // rest of the dump still follows in the file.
  smfCut[21] = 40;  // track length
  for (const ByteList& file : {rawCut, bankCut, smfCut}) {
    TestEngine e;
    EXPECT_EQ(Import(e, file), "Invalid File");
    EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(0));
    EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(99), 34), FactoryBytes(99));
  }
}

TEST_F(PatchFiles, SingleImportNamesFollowThePreference) {
  const ByteList file = Dump(3, 0x22, {Patch(0x42)});
  TestEngine on;
  // With the preference on, the import replaces stored program 5 and its name, and the number in
  // the name is 105. With it off, further down, only the edit buffer and the current name change,
  // and the number is 5.
  on.alwaysWrite = true;
  on.SetPreset(5);
  EXPECT_EQ(Import(on, file), "Import ok");
  EXPECT_STREQ(on.Presets().GetName(5), "Imported 105");
  EXPECT_EQ(Bytes(on.Presets().GetStoredPreset(5), 34), Patch(0x42));
  EXPECT_EQ(Bytes(on.Presets().GetEditBuffer(), 34), Patch(0x42));
  EXPECT_EQ(on.GetCurrentPreset(), 5);

  TestEngine off;
  off.SetPreset(5);
  EXPECT_EQ(Import(off, file), "Import ok");
  EXPECT_STREQ(off.GetPresetName(), "Imported 5");
  EXPECT_STREQ(off.Presets().GetName(5), "Birdland Bass");
  EXPECT_EQ(Bytes(off.Presets().GetStoredPreset(5), 34), FactoryBytes(5));
  EXPECT_FALSE(off.Presets().IsEdited());
}

TEST_F(PatchFiles, BanksFillTheirSlots) {
  struct Case {
    int layout;
    int count;
  } cases[] = {{2, 7}, {3, 60}};
  for (const Case& c : cases) {
    std::vector<ByteList> patches;
    for (int i = 0; i < c.count; ++i) {
      ByteList p = Patch(static_cast<unsigned char>(40 + i));
      // Patch returns 34 bytes, but layout 2 carries 32. Without the cut each patch would bring
      // four nibbles too many and shift all those after it.
      if (c.layout == 2) p.resize(32);
      patches.push_back(p);
    }
    for (const ByteList& file :
         {Dump(c.layout, 0x11, patches), Smf({WithoutF0(Dump(c.layout, 0x11, patches))})}) {
      TestEngine e;
      EXPECT_EQ(Import(e, file), "Import ok");
      for (int slot = 0; slot < 100; ++slot) {
        const unsigned short n = static_cast<unsigned short>(slot);
        // The banks of 7 and 60 patches cover slots 40 to 46 and 40 to 99. All 100 slots are
        // visited, so a patch written outside that range is noticed too.
        const bool inBank = slot >= 40 && slot < 40 + c.count;
        if (!inBank) {
          EXPECT_EQ(Bytes(e.Presets().GetStoredPreset(n), 34), FactoryBytes(slot)) << slot;
          // The default name is cut to 19 characters before the comparison, so a longer one is
          // expected to be stored shortened.
          EXPECT_EQ(std::string(e.Presets().GetName(n)),
                    std::string(PRESET_MANAGER::DefaultPresetName[slot]).substr(0, 19))
              << slot;
          continue;
        }
        // The patch for this slot was made with seed 40 + i, which equals the slot number, so a
        // patch in the wrong slot fails here.
        EXPECT_EQ(e.Presets().GetStoredPreset(n)[9], slot) << slot;
        EXPECT_STREQ(e.Presets().GetName(n), ("Import " + std::to_string(slot)).c_str());
      }
      EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), FactoryBytes(0));  // not reloaded
    }
  }
}

TEST_F(PatchFiles, NibblesKeepOnlyTheirLowBits) {
  ByteList file = Dump(3, 0x22, {Patch(0x42)});
  // The loop starts after the seven header bytes and stops before the F7, so only nibbles change.
  // Setting 0x70 and not 0xF0 keeps each byte below 0x80, as message data must be: 04 becomes 74
  // and has to be read as 4 again.
  for (size_t i = 7; i < file.size() - 1; ++i) file[i] |= 0x70;
  TestEngine e;
  EXPECT_EQ(Import(e, file), "Import ok");
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), Patch(0x42));
}

TEST_F(PatchFiles, LengthsAreReadAsPlainBigEndian) {
  // A foreign chunk whose length bytes include 0xFF and whose data is all 0xFF comes before the
  // track: it is skipped by its length and the dump in the track is found.
  ByteList extra = {'X', 'T', 'R', 'A', 0x00, 0x00, 0x00, 0xFF};
  // The two arguments are a count and a value: 255 bytes of FF, matching the length 00 00 00 FF
  // written above.
  extra.insert(extra.end(), 0xFF, 0xFF);
  TestEngine e;
  EXPECT_EQ(Import(e, Smf({WithoutF0(Dump(3, 0x22, {Patch(0x42)}))}, extra)), "Import ok");
  EXPECT_EQ(Bytes(e.Presets().GetEditBuffer(), 34), Patch(0x42));

  // A chunk length far past the end of the file ends the scan.
  ByteList huge = Smf({});
  // No extra chunk is used, so these are the track length bytes. The track holds nothing but its
  // end event, so there is no dump to find and the scan has to finish by itself.
  huge[18] = huge[19] = huge[20] = huge[21] = 0xFF;
  TestEngine f;
  EXPECT_EQ(Import(f, huge), "Invalid File");
}

TEST_F(PatchFiles, VariableLengthsStopAfterFourBytesAndAtTheEnd) {
  struct Case {
    ByteList bytes;
    unsigned value;
    // The index of the byte that must come next. In the fifth case four bytes are used although
    // the fourth still has its top bit set: 01 moved up by three groups of seven bits gives
    // 0x00200000, and the read goes on at index 4.
    long position;
  } cases[] = {
      {Hex("00"), 0, 1},
      {Hex("47"), 0x47, 1},
      {Hex("81 00"), 0x80, 2},
      {Hex("FF FF FF 7F"), 0x0FFFFFFF, 4},
      {Hex("81 80 80 80 80 00"), 0x00200000, 4},
      {Hex("81"), 1, 1},
      {{}, 0, 0},
  };
  TestEngine e;
  for (const Case& c : cases) {
    const std::string path = Write("varlen.bin", c.bytes);
    CMidiFile file(path.c_str(), &e.Presets(), "rb");
    EXPECT_EQ(file.ReadVarLen(), c.value);
    // Asking for no bytes gives 0 and must not move the position, or the next read would return
    // the wrong byte.
    EXPECT_EQ(file.ReadInt(0), 0u);
    EXPECT_EQ(file.ReadInt(1), c.bytes.size() > static_cast<size_t>(c.position)
                                   ? c.bytes[static_cast<size_t>(c.position)]
                                   : 0xFFFFFFFFu);
  }
  const std::string path = Write("ints.bin", Hex("FF 00 00 01 FF"));
  CMidiFile file(path.c_str(), &e.Presets(), "rb");
  // A leading FF is ordinary data here and must not be taken for the end of the file.
  EXPECT_EQ(file.ReadInt(4), 0xFF000001u);
  EXPECT_FALSE(file.AtEnd());
  // One byte is left and two are asked for, so the result is the end value and not a number built
  // from the single FF. The reader is then at its end.
  EXPECT_EQ(file.ReadInt(2), 0xFFFFFFFFu);
  EXPECT_TRUE(file.AtEnd());
}

}  // namespace
