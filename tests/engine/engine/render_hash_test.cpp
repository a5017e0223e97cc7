// Pins the exact output of a rendered phrase. Optimisations of the engine must leave every
// output bit as it is; a deliberate change of the sound updates the pinned values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_fixture.h"

namespace {
// FNV-1a over the bit patterns of the samples.
uint64 Hash(const std::vector<float>& samples) {
  uint64 h = 1469598103934665603ull;
  for (float s : samples) {
    uint32 bits;
    std::memcpy(&bits, &s, 4);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// A complete patch: a value for every engine parameter, so no factory program is involved.
constexpr float kPatch[48] = {
    0.5f,  0.0f,  0.6f,  0.5f,  0.5f, 0.5f,   // 0 voice mode single; osc 1 saw, mod env, lfo1, pwm src, pw
    1.0f,  0.33f, 0.0f,  0.52f, 0.5f, 0.55f,  // 6 osc 2 square, octave, semi, detune, mod env, lfo1
    1.0f,  0.3f,  1.0f,  0.45f,               // 12 osc 2 pwm source lfo, pw; sync; mix
    0.4f,  0.55f, 1.0f,  0.7f,  0.6f,         // 16 cutoff, resonance, 24 dB, env depth, lfo depth
    0.1f,  0.4f,  0.2f,  0.3f,  0.5f,         // 21 mod env a d s r, velocity
    0.05f, 0.5f,  0.85f, 0.3f,  0.4f,         // 26 amp env a d s r, velocity
    1.0f,  0.55f, 0.2f,  0.0f,                // 31 lfo triangle, speed, delay, no sync
    0.5f,  0.15f, 0.17f, 0.3f,  0.4f,         // 35 level, portamento, bend depth, wheel filter, wheel pitch
    0.2f,  0.3f,  0.4f,  0.5f,  0.6f, 0.7f,   // 40 breath/aftertouch bias, pitch and filter depths
    0.55f, 1.0f,                              // 46 master tune, clock source
};

// Variants: with `sync` false oscillator 2 runs free, with `fourPole` false the 12 dB filter
// runs, with `sparse` neither oscillator follows the modulation envelope and oscillator 2's
// pulse width stands still; the voices render each by other roads.
void SetUpPatch(TestEngine& e, bool sync, bool fourPole, bool sparse) {
  for (int id = 0; id < 48; ++id) e.SetParameter(id, kPatch[id]);
  VOICE_MANAGER& vm = e.GetVoiceManager();
  vm.SetOscillatorResync(sync);
  vm.SetFilterSlope(fourPole ? 1.0f : 0.0f);
  if (sparse) {
    vm.SetOscillatorModEnvDepth(0, 0.0f);
    vm.SetOscillatorModEnvDepth(1, 0.0f);
    vm.SetOscillatorPwmModSource(1, 1);  // manual
    vm.SetOscillatorPulseWidth(1, 0.0f);
  }
}

// The phrase's events by their frame from its start.
constexpr MidiEvent kPhrase[] = {{0x90, 36, 110, 10}, {0x90, 43, 90, 900},   {0x80, 36, 0, 1300},
                                 {0x80, 43, 0, 2100}, {0x90, 48, 127, 2300}, {0xE0, 0, 0x50, 2500},
                                 {0xB0, 1, 90, 2600}, {0x80, 48, 0, 3500}};

// Ten blocks of 512. With `whole` false only the phrase's first note is played, held throughout
// (the first pinned render: every later event was once queued at its offset from the phrase's
// start, beyond the first block, and never arrived); with `whole` true every event is queued in
// the block that holds it, at its offset within that block.
std::vector<float> RenderPhrase(float rate, bool sync = true, bool fourPole = true, bool sparse = false,
                                bool whole = false) {
  TestEngine e;
  e.SetSampleRate(rate);
  SetUpPatch(e, sync, fourPole, sparse);
  if (!whole) e.AddMidiEvent(kPhrase[0]);
  std::vector<float> all;
  std::vector<float> l(512), r(512);
  for (int block = 0; block < 10; ++block) {
    if (whole)
      for (MidiEvent ev : kPhrase)
        if (ev.mOffset >= block * 512 && ev.mOffset < (block + 1) * 512) {
          ev.mOffset -= block * 512;
          e.AddMidiEvent(ev);
        }
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    e.Process(nullptr, out, 512);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

TEST(RenderHashTest, PhraseRendersBitIdentically) {
  const std::vector<float> at44 = RenderPhrase(44100.0f);
  const std::vector<float> at96 = RenderPhrase(96000.0f);
  std::printf("hash 44100: 0x%016llx, 96000: 0x%016llx\n", static_cast<unsigned long long>(Hash(at44)),
              static_cast<unsigned long long>(Hash(at96)));
  float peak = 0.0f;
  for (float v : at44) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f);  // the phrase is not silence
  EXPECT_EQ(Hash(at44), 0xac5095d7efd96a69ull);
  EXPECT_EQ(Hash(at96), 0x66a4e1b679b44b51ull);
  EXPECT_EQ(RenderPhrase(44100.0f), at44);  // and the same again
}

// Eight voices started and released directly, overlapping and falling silent inside chunks, all
// reading LFO 0, oscillator 2 synced, blocks of uneven length: the voice loop's bookkeeping
// (which voice sounds, whose LFO and envelope tick when) shows in every sample.
std::vector<float> RenderTails(int& soundingAtEnd, bool sync = true, bool fourPole = true,
                               bool sparse = false) {
  TestEngine e;
  e.SetSampleRate(44100.0f);
  SetUpPatch(e, sync, fourPole, sparse);
  VOICE_MANAGER& vm = e.GetVoiceManager();
  vm.SetAmpEnvReleaseRate(0.05f);
  vm.SetOscillatorLfo1Depth(1, 0.05f);
  for (uint8 k = 0; k < VOICE_MANAGER::kVoiceCount; ++k) vm.SetLfoCommon(k, 0, 0);
  std::vector<float> all;
  std::vector<float> l(512), r(512);
  for (int block = 0; block < 60; ++block) {
    for (int k = 0; k < VOICE_MANAGER::kVoiceCount; ++k) {
      VOICE& voice = vm.GetVoice(k);
      if (block % 20 == 0 && (block / 20 + k) % 3 != 0) voice.NoteOn(static_cast<uint8>(36 + 5 * k), 100);
      if (block % 20 == 3 + k % 4) voice.NoteOff(voice.GetNoteNumber());
    }
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    float* out[2] = {l.data(), r.data()};
    const int frames = 100 + (block * 37) % 400;
    e.Process(nullptr, out, frames);
    all.insert(all.end(), l.begin(), l.begin() + frames);
  }
  soundingAtEnd = 0;
  for (int k = 0; k < VOICE_MANAGER::kVoiceCount; ++k) soundingAtEnd += vm.GetVoice(k).IsSilent() ? 0 : 1;
  return all;
}

TEST(RenderHashTest, OverlappingTailsRenderBitIdentically) {
  int sounding = -1;
  const std::vector<float> tails = RenderTails(sounding);
  std::printf("hash tails: 0x%016llx\n", static_cast<unsigned long long>(Hash(tails)));
  ASSERT_EQ(tails.size(), 17490u);
  EXPECT_GT(*std::max_element(tails.begin(), tails.end()), 0.05f);
  EXPECT_EQ(sounding, 0);  // every voice has fallen silent by the end
  EXPECT_EQ(Hash(tails), 0xb19477058606ddb0ull);
}

// The same two renders with oscillator 2 free running and with the 12 dB filter.
TEST(RenderHashTest, VariantsRenderBitIdentically) {
  struct CASE {
    const char* name;
    bool sync, fourPole, sparse;
    uint64 at44, at96, tails;
  };
  const CASE cases[] = {
      {"free running, 24 dB", false, true, false, 0x1e1cc632bb0d62a1ull, 0x8d39c0041e3fc7c3ull,
       0xc24309424b41bd42ull},
      {"free running, 12 dB", false, false, false, 0x4f5ea33c95013477ull, 0x9831151e7af17579ull,
       0x89a7353fe06b46ecull},
      {"synced, 12 dB", true, false, false, 0x144ce2b1fc513d63ull, 0x0d435e2e4886b0e4ull,
       0x2be54c478508bfaeull},
      {"free running, sparse modulation", false, true, true, 0x99171fab11b834ffull, 0xee4df5f2a82843d3ull,
       0x8743d30069854bddull},
      {"synced, sparse modulation", true, true, true, 0x59212948afa13b92ull, 0x35f4e2c88a150868ull,
       0x7ee21050907b5c4cull},
  };
  const std::vector<float> reference = RenderPhrase(44100.0f);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> at44 = RenderPhrase(44100.0f, c.sync, c.fourPole, c.sparse);
    const std::vector<float> at96 = RenderPhrase(96000.0f, c.sync, c.fourPole, c.sparse);
    int sounding = -1;
    const std::vector<float> tails = RenderTails(sounding, c.sync, c.fourPole, c.sparse);
    std::printf("%s: 0x%016llx, 0x%016llx, 0x%016llx\n", c.name, static_cast<unsigned long long>(Hash(at44)),
                static_cast<unsigned long long>(Hash(at96)), static_cast<unsigned long long>(Hash(tails)));
    EXPECT_GT(*std::max_element(at44.begin(), at44.end()), 0.05f);
    EXPECT_GT(*std::max_element(tails.begin(), tails.end()), 0.05f);
    EXPECT_EQ(sounding, 0);
    EXPECT_NE(at44, reference);  // another sound than the pinned phrase
    EXPECT_EQ(Hash(at44), c.at44);
    EXPECT_EQ(Hash(at96), c.at96);
    EXPECT_EQ(Hash(tails), c.tails);
  }
}
// The whole phrase: notes, their releases, a pitch bend and the modulation wheel, for each
// variant of the patch (the first entry is the pinned phrase's patch).
TEST(RenderHashTest, WholePhraseRendersBitIdentically) {
  struct CASE {
    const char* name;
    bool sync, fourPole, sparse;
    uint64 at44, at96;
  };
  const CASE cases[] = {
      {"synced, 24 dB", true, true, false, 0x3cf5f5ca5ee5f286ull, 0x3aac6a56f140bd43ull},
      {"free running, 24 dB", false, true, false, 0x0d515ad21d04a6adull, 0xa9adff84de0ecb48ull},
      {"free running, 12 dB", false, false, false, 0xf0914e560d43d072ull, 0x6baf622d59d0ff16ull},
      {"synced, 12 dB", true, false, false, 0x87b8fd52a6b9e17cull, 0xd764d3901db6b0f8ull},
      {"free running, sparse modulation", false, true, true, 0xa864454c089eae58ull, 0x431a09a2d11a2456ull},
      {"synced, sparse modulation", true, true, true, 0x2478b968b7583ca4ull, 0x87f3bacab5134131ull},
  };
  const std::vector<float> held = RenderPhrase(44100.0f);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> at44 = RenderPhrase(44100.0f, c.sync, c.fourPole, c.sparse, true);
    const std::vector<float> at96 = RenderPhrase(96000.0f, c.sync, c.fourPole, c.sparse, true);
    std::printf("whole phrase, %s: 0x%016llx, 0x%016llx\n", c.name,
                static_cast<unsigned long long>(Hash(at44)), static_cast<unsigned long long>(Hash(at96)));
    EXPECT_GT(*std::max_element(at44.begin(), at44.end()), 0.05f);
    EXPECT_NE(at44, held);
    EXPECT_LT(std::fabs(at44.back()), 1e-3f);  // every note has been released by the end
    EXPECT_EQ(Hash(at44), c.at44);
    EXPECT_EQ(Hash(at96), c.at96);
  }
}
}  // namespace
