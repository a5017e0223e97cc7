// The factory bank: every program respects the stored layout and the bank's rules.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/presets/test_engine.h"

namespace {

bool NameHas(int n, const char* word) {
  std::string name = PRESET_MANAGER::DefaultPresetName[n];
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower.find(word) != std::string::npos;
}

TEST(FactoryBank, EveryProgramRespectsTheLayout) {
  const std::set<int> clocks = {0, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 72, 96};
  for (int n = 0; n < 100; ++n) {
    const auto p = FactoryBytes(n);
    EXPECT_GE(p[3], 85) << n;  // mix 85..255
    EXPECT_NE(p[6], 0) << n;   // pulse widths never 0
    EXPECT_NE(p[24], 0) << n;
    EXPECT_EQ(p[27] & 0x88, 0) << n;  // 3-bit pitch depths
    EXPECT_EQ(p[28] & 0x88, 0) << n;  // 3-bit filter depths
    EXPECT_LE(p[30], 12) << n;        // bend depth 0..12
    EXPECT_TRUE(clocks.count(p[31])) << n;
    EXPECT_LE(p[32] & 0x03, 2) << n;  // LFO waveform field
    EXPECT_LE(p[33] & 0x03, 2) << n;  // pulse-width sources
    EXPECT_LE((p[33] >> 2) & 0x03, 2) << n;
    EXPECT_LE((p[33] >> 4) & 0x03, 2) << n;  // voice mode
    EXPECT_EQ(p[33] & 0x80, 0) << n;
    // Bit 3 of byte 32 is owned by no parameter but carried (it travels in the keyboard layout);
    // every factory program has it set.
    EXPECT_EQ(p[32] & 0x08, 0x08) << n;
    const bool plain = n >= 41 && n <= 84 && n != 43 && n != 54 && n != 59 && n != 74;
    if (plain) {
      for (int i = 26; i <= 31; ++i) EXPECT_EQ(p[static_cast<size_t>(i)], 0) << n << " byte " << i;
    }
  }
}

TEST(FactoryBank, NoTwoProgramsAreEqualButZeroAndForty) {
  for (int a = 0; a < 100; ++a)
    for (int b = a + 1; b < 100; ++b)
      EXPECT_EQ(FactoryBytes(a) == FactoryBytes(b), a == 0 && b == 40) << a << " " << b;
}

TEST(FactoryBank, ProgramsSoundLikeTheirNames) {
  for (int n = 0; n < 100; ++n) {
    const auto p = FactoryBytes(n);
    const int mode = (p[33] >> 4) & 0x03;
    if (NameHas(n, "autoglide")) {
      EXPECT_EQ(mode, 2) << n;
      EXPECT_GT(p[0], 0) << n;
    }
    if (NameHas(n, "porta")) {
      EXPECT_NE(mode, 0) << n;  // glides on every note
      EXPECT_GT(p[0], 0) << n;
    }
    if (NameHas(n, "sync")) {
      EXPECT_TRUE(p[33] & 0x40) << n;
    }
    if (NameHas(n, "square") || NameHas(n, "squaro")) {
      EXPECT_EQ(p[32] & 0x80, 0) << n;  // osc 1 square
    }
    if (NameHas(n, "aftertouch")) {
      // Aftertouch reaches pitch, filter and envelope bias (the high fields of bytes 27..29).
      EXPECT_EQ((p[27] >> 4) & 0x07, 3) << n;
      EXPECT_EQ((p[28] >> 4) & 0x07, 5) << n;
      EXPECT_EQ(p[29] >> 4, 10) << n;
    }
    if (NameHas(n, "takebreath")) {
      EXPECT_EQ(p[27] & 0x0F, 0) << n;
      EXPECT_EQ(p[28] & 0x0F, 0) << n;
      EXPECT_EQ(p[29] & 0x0F, 0) << n;
    }
    if (NameHas(n, "single osc")) {
      EXPECT_EQ(p[3], 85) << n;
    }
    if (NameHas(n, "bass") && !NameHas(n, "lead")) {
      EXPECT_LE((p[32] >> 5) & 0x03, 1) << n;  // oscillator 2 at 16' or 8'
    }
  }
  // Basses sit lower and darker than leads: compare the average cutoff byte of the two families.
  double bass = 0, lead = 0;
  int basses = 0, leads = 0;
  for (int n = 0; n < 100; ++n) {
    const auto p = FactoryBytes(n);
    if (NameHas(n, "lead")) {
      lead += p[9];
      ++leads;
    } else if (NameHas(n, "bass")) {
      bass += p[9];
      ++basses;
    }
  }
  EXPECT_LT(bass / basses + 30, lead / leads);
}

}  // namespace
