// Writes the starting corpora of the patch-import and state-block fuzz targets from real exports and
// state blocks of the engine. Built on request only (cmake --build build --target make_corpus), run
// after a format change: build/fuzz/make_corpus fuzz
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/TestEngine.h"
#include "engine/preset.h"

namespace {

// A file that can't be opened for writing is passed over without a message. The corpus folders
// must already exist, because nothing here creates them.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A file that can't be opened gives an empty vector, so a failed read looks the same as an empty
// file.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int, because fgetc must be able to return EOF as well as a byte of 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return bytes;
}

// Builds a raw dump: seven header bytes, the programs, then 0xF7. Each program byte is sent as two
// nibbles, high one first, which keeps the data below 0x80 as system exclusive requires. One
// program in layout 3 makes 7 + 34 * 2 + 1 = 76 bytes.
std::vector<unsigned char> Dump(int layout, int type, int patches, int firstProgram) {
  std::vector<unsigned char> m = {
      0xF0, 0x00, 0x2F, 0x6B, 0x01, static_cast<unsigned char>(layout), static_cast<unsigned char>(type)};
  const int bytes = layout == 2 ? 32 : 34;
  for (int p = 0; p < patches; ++p) {
    // The step through the table is 34 bytes even when layout 2 sends only the first 32. Program
    // numbers wrap at 100.
    const unsigned char* program = PRESET_MANAGER::FactoryPreset.data() + ((firstProgram + p) % 100) * 34;
    for (int i = 0; i < bytes; ++i) {
      m.push_back(program[i] >> 4);
      m.push_back(program[i] & 0x0F);
    }
  }
  m.push_back(0xF7);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "fuzz";
  const std::string patches = root + "/patch_import/corpus/";
  const std::string states = root + "/state_block/corpus/";
  TestEngine engine;
  PRESET_MANAGER& presets = *engine.GetPresetManager();

  engine.SetPreset(0);
  presets.ExportPreset((patches + "rack_program0.mid").c_str(), DUMP_SINGLE, PRODUCT_RACK);
  presets.ExportPreset((patches + "keyboard_program0.mid").c_str(), DUMP_SINGLE, PRODUCT_KEYBOARD);
  engine.SetPreset(10);
  presets.ExportPreset((patches + "rack_program10.mid").c_str(), DUMP_SINGLE, PRODUCT_RACK);
  WriteFile(patches + "raw_single_rack.syx", Dump(3, 0x22, 1, 41));
  WriteFile(patches + "raw_single_keyboard.syx", Dump(2, 0x22, 1, 28));
  WriteFile(patches + "raw_bank_keyboard.syx", Dump(2, 0x11, 7, 50));
  WriteFile(patches + "raw_bank_rack.syx", Dump(3, 0x11, 60, 20));
  // A keyboard bank inside the track of an export: the exported file with its dump replaced.
  std::vector<unsigned char> smf = ReadFile(patches + "rack_program0.mid");
  // 104 is the size with one 76-byte dump inside: 22 bytes up to the track data, then 82 of track.
  // A failed export reads as size 0 and skips this seed.
  if (smf.size() == 104) {
    std::vector<unsigned char> bank = Dump(2, 0x11, 7, 60);
    std::vector<unsigned char> track = {0x00, 0xF0};
    // The length leaves out 0xF0, which is already in the track. Seven keyboard programs make 456
    // bytes, so 455 is written in base 128 as 0x83 0x47 (3 * 128 + 71).
    const unsigned length = static_cast<unsigned>(bank.size() - 1);
    track.push_back(static_cast<unsigned char>(0x80 | (length >> 7)));
    track.push_back(static_cast<unsigned char>(length & 0x7F));
    track.insert(track.end(), bank.begin() + 1, bank.end());
    // Delta time zero and the end-of-track event.
    for (unsigned char b : {0x00, 0xFF, 0x2F, 0x00}) track.push_back(b);
    // Keeps the 14-byte file header and the track's four-letter tag. The track length that follows
    // is rebuilt, high byte first.
    std::vector<unsigned char> file(smf.begin(), smf.begin() + 18);
    for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<unsigned char>(track.size() >> s));
    file.insert(file.end(), track.begin(), track.end());
    WriteFile(patches + "smf_bank_keyboard.mid", file);
  }

  // State blocks, each with the fuzz target's leading mode byte (0: padded to the block size).
  unsigned int size = 0;
  engine.SetPreset(0);
  const unsigned char* block = presets.WriteStateInfoBuffer(&size);
  std::vector<unsigned char> fresh = {0x00};
  fresh.insert(fresh.end(), block, block + size);
  WriteFile(states + "fresh.bin", fresh);
  engine.SetPreset(57);
  engine.SetParameter(16, 0.25f);
  engine.SetPresetName("Edited Lead");
  block = presets.WriteStateInfoBuffer(&size);
  std::vector<unsigned char> edited = {0x00};
  edited.insert(edited.end(), block, block + size);
  WriteFile(states + "edited_program57.bin", edited);
  // Mode byte 1 passes the block on as it is, so the missing last byte reaches the reader and the
  // block must be refused.
  std::vector<unsigned char> odd = {0x01};
  odd.insert(odd.end(), block, block + size - 1);
  WriteFile(states + "short_by_one.bin", odd);
  return 0;
}
