// Sample rates, block sizes and 0-frame blocks through the effect record, as a host sends them:
// the pitch measured in the output at every rate, settings in seconds after any run of rate
// changes, host blocks of any length split any way, and refused rates that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/decimator.h"
#include "tests/instrument/plugin/plugin_fixture.h"
#include "tests/support/PluginFile.h"

namespace {

// A plain tone through the host's parameters: oscillator 1's sawtooth alone, no modulation, the
// amplitude envelope open at once and held, the 24 dB filter half open, multi mode, no glide.
void SetPlainTone(AEffect* e) {
  const struct {
    int id;
    float value;
  } patch[] = {{1, 0.0f},  {2, 0.5f},  {3, 0.5f},  {15, 0.0f}, {19, 0.5f}, {20, 0.5f},
               {26, 0.0f}, {27, 1.0f}, {28, 1.0f}, {30, 0.0f}, {36, 0.0f}, {0, 0.0f},
               {35, 1.0f}, {18, 1.0f}, {16, 0.4f}, {17, 0.0f}, {46, 0.5f}};
  for (const auto& p : patch) e->setParameter(e, p.id, p.value);
}

// One host block of `frames` through either precision: the first output, as floats. The output
// buffers hold a marker beforehand, so a sample left unwritten shows.
std::vector<float> Block(AEffect* e, int frames, bool doubles) {
  const size_t n = static_cast<size_t>(std::max(frames, 0));
  std::vector<float> left(n);
  if (doubles) {
    std::vector<std::vector<double>> out(static_cast<size_t>(e->numOutputs), std::vector<double>(n, 7.0));
    std::vector<double*> ptrs;
    for (auto& ch : out) ptrs.push_back(ch.data());
    e->processDoubleReplacing(e, nullptr, ptrs.data(), frames);
    for (size_t i = 0; i < n; ++i) left[i] = static_cast<float>(out[0][i]);
  } else {
    std::vector<std::vector<float>> out(static_cast<size_t>(e->numOutputs), std::vector<float>(n, 7.0f));
    std::vector<float*> ptrs;
    for (auto& ch : out) ptrs.push_back(ch.data());
    e->processReplacing(e, nullptr, ptrs.data(), frames);
    left = out[0];
  }
  return left;
}

void SetRate(AEffect* e, float rate) { Dispatch(e, effSetSampleRate, 0, 0, nullptr, rate); }

// The first index at which two renderings differ bit for bit; -1 when they agree in full.
int FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

float Peak(const std::vector<float>& x) {
  float peak = 0.0f;
  for (float s : x) peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : INFINITY);
  return peak;
}

// The period of x in samples by autocorrelation: the strongest lag within a factor of 1.5 of
// `guess` over a window of a few periods (searched coarsely, then at every lag near the best),
// then refined at 2, 4, 8 ... periods over the whole signal (the peak of each within a quarter
// period, at most 3 samples, of the last estimate's multiple), each peak placed by a parabola through its
// neighbours. The mean is taken out first.
double Period(std::vector<double> x, double guess) {
  const int n = static_cast<int>(x.size());
  double mean = 0.0;
  for (double s : x) mean += s;
  mean /= n;
  for (double& s : x) s -= mean;
  // The correlation at `lag` over the first `window` samples, every `stride`-th of them.
  const auto r = [&](int lag, int window, int stride) {
    double sum = 0.0;
    const int count = std::min(window, n - lag);
    for (int i = 0; i < count; i += stride)
      sum += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i + lag)];
    return sum / count;
  };
  const auto best = [&](int from, int to, int step, int window, int stride) {
    int lag = from;
    double value = -INFINITY;
    for (int l = from; l <= to; l += step)
      if (const double v = r(l, window, stride); v > value) value = v, lag = l;
    return lag;
  };
  const auto refine = [&](int lag, int window) {
    const double a = r(lag - 1, window, 1), b = r(lag, window, 1), c = r(lag + 1, window, 1);
    const double d = a - 2.0 * b + c;
    return d < 0.0 ? lag + 0.5 * (a - c) / d : static_cast<double>(lag);
  };
  const int lo = std::max(2, static_cast<int>(guess / 1.5)), hi = static_cast<int>(guess * 1.5) + 1;
  const int window = std::min(n - hi - 2, 3 * hi);
  const int step = std::max(1, static_cast<int>(guess / 100.0));
  const int coarse = best(lo, hi, step, window, step);
  double period = refine(best(std::max(2, coarse - step), coarse + step, 1, window, 1), window);
  for (int m = 2; m * period + 4 < n / 2; m *= 2) {
    const int centre = static_cast<int>(std::lround(m * period));
    const int reach = std::clamp(static_cast<int>(period / 4.0), 1, 3);  // well short of the next peak
    period = refine(best(centre - reach, centre + reach, 1, n, 1), n) / m;
  }
  return period;
}

double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace

using RatesTest = PlugFixture;

// A held note's fundamental in the host's output, measured by autocorrelation, within a cent of
// 440 * 2^((n - 69) / 12) at every rate a host may set, odd ones too; the rate reached directly,
// through several changes between blocks (refused ones among them), or changed while a note
// sounds (which stops it: the next note is measured).
TEST_F(RatesTest, EveryNotePlaysAtItsPitchAtEveryRate) {
  struct CASE {
    float rate;
    int note;
  };
  const CASE cases[] = {{11025.5f, 45},  {11025.5f, 69},  {22049.9f, 45},  {22049.9f, 81},  {7999.0f, 45},
                        {7999.0f, 69},   {8000.0f, 57},   {11025.0f, 60},  {1000.0f, 33},   {1000.0f, 45},
                        {176400.0f, 45}, {176400.0f, 93}, {352800.0f, 45}, {705600.0f, 45}, {705600.0f, 21},
                        {44100.0f, 69},  {22050.0f, 69},  {16000.0f, 69},  {4000.0f, 45},   {12551.1f, 105},
                        {1594.83f, 69}};
  enum ROAD { kDirect, kSeveral, kMidNote };
  for (const CASE& c : cases) {
    for (ROAD road : {kDirect, kSeveral, kMidNote}) {
      SCOPED_TRACE(testing::Message() << c.rate << " Hz, note " << c.note << ", road " << road);
      Make();
      Initialise();
      SetPlainTone(effect);
      if (road == kSeveral) {
        for (float r :
             {8000.0f, std::numeric_limits<float>::quiet_NaN(), 192000.0f, 0.0f, 1000.0f, -c.rate}) {
          SetRate(effect, r);
          SendMidi(effect, {{0x90, 40, 100}}, {3});
          Block(effect, 300, false);
        }
        SendMidi(effect, {{0xB0, 123, 0}}, {0});
        Block(effect, 0, true);
      }
      if (road == kMidNote) {
        SetRate(effect, 48000.0f);
        SendMidi(effect, {{0x90, 50, 100}}, {0});
        Block(effect, 2000, false);
      }
      SetRate(effect, c.rate);
      EXPECT_EQ(plug->IPlugBase::GetSampleRate(), static_cast<double>(c.rate));
      if (road == kMidNote) SendMidi(effect, {{0x80, 50, 0}}, {0});  // the key goes up after the change
      SendMidi(effect, {{0x90, static_cast<unsigned char>(c.note), 127}}, {1});
      const int frames = static_cast<int>(std::lround(c.rate * 0.8));
      std::vector<double> out;
      for (int done = 0; done < frames; done += 512) {
        const std::vector<float> block = Block(effect, std::min(512, frames - done), (done / 512) % 2 == 1);
        out.insert(out.end(), block.begin(), block.end());
      }
      ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](double s) { return std::isfinite(s); }));
      out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.rate * 0.3));
      const double hz = c.rate / Period(out, c.rate / NoteHz(c.note));
      EXPECT_NEAR(1200.0 * std::log2(hz / NoteHz(c.note)), 0.0, 1.0) << hz << " Hz";
      Close();
    }
  }
}

namespace {

// Every engine parameter showing in the sound: single mode (every note glides), square waves whose
// width the LFO moves, the envelopes and the LFO on pitch and cutoff, resonance, a delayed LFO, a
// glide and every controller depth up.
constexpr float kPatch[48] = {0.5f, 1.0f, 0.7f, 0.7f, 1.0f,  0.3f, 1.0f, 0.4f, 0.5f,  0.6f, 0.3f, 0.8f,
                              0.6f, 0.7f, 0.0f, 0.5f, 0.55f, 0.5f, 1.0f, 0.8f, 0.75f, 0.3f, 0.4f, 0.5f,
                              0.3f, 0.5f, 0.2f, 0.4f, 0.7f,  0.3f, 0.5f, 0.5f, 0.5f,  0.4f, 0.0f, 0.8f,
                              0.5f, 0.5f, 0.6f, 0.6f, 0.5f,  0.5f, 0.6f, 0.6f, 0.6f,  0.6f, 0.6f, 1.0f};
// The settings given in seconds: the envelopes' times, the LFO's speed and delay, the glide.
constexpr int kTimed[] = {21, 22, 24, 26, 27, 29, 32, 33, 36};

void SetPatch(AEffect* e) {
  for (int id = 0; id < 48; ++id) e->setParameter(e, id, kPatch[id]);
}

// Wheel, bend, breath, aftertouch and the sustain pedal down.
void SendControllers(AEffect* e) {
  SendMidi(e, {{0xB0, 1, 100}, {0xE0, 0, 90}, {0xB0, 2, 80}, {0xD0, 70, 0}, {0xB0, 64, 127}},
           {0, 0, 0, 0, 0});
}

// A legato phrase over 0.9 s (a glide up, back down, a release held by the pedal until it goes
// up), in host blocks of 500 frames, alternating precision.
std::vector<float> Phrase(AEffect* e, float rate) {
  const int frames = static_cast<int>(rate * 0.9f);
  const auto at = [&](float seconds) { return static_cast<int>(seconds * rate); };
  const struct {
    int frame;
    std::vector<unsigned char> midi;
  } phrase[] = {{at(0.0f), {0x90, 48, 100}},
                {at(0.15f), {0x90, 60, 80}},
                {at(0.35f), {0x80, 60, 0}},
                {at(0.45f), {0x80, 48, 0}},
                {at(0.6f), {0xB0, 64, 0}}};
  std::vector<float> all;
  for (int start = 0; start < frames; start += 500) {
    for (const auto& t : phrase)
      if (t.frame >= start && t.frame < start + 500) SendMidi(e, {t.midi}, {t.frame - start});
    const std::vector<float> block = Block(e, 500, (start / 500) % 2 == 1);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

}  // namespace

// After any run of rate changes through the host's calls (refused rates, suspends, notes sounding
// and settings changed between them), every setting acts in seconds at the final rate exactly as
// in a new instance at that rate with the same settings and controllers: bit for bit.
TEST_F(RatesTest, SettingsActInSecondsAfterAnyRunOfRateChanges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> runs[] = {
      {44100.0f, 8000.0f, 11025.5f, 1000.0f, 22049.9f},   {8000.0f, 176400.0f, nan, 7999.0f, 11025.0f},
      {1000.0f, nan, 705600.0f, 0.0f, 1000.0f},           {44100.0f, 11025.0f, -8000.0f, 8000.0f},
      {352800.0f, 22050.0f, 22049.9f, 11025.5f, 7999.0f}, {11025.0f, 11025.0f, 44100.0f}};
  for (const std::vector<float>& run : runs) {
    for (bool suspend : {false, true}) {
      const float final = run.back();
      SCOPED_TRACE(testing::Message() << "to " << final << " Hz after " << run.size() - 1 << " changes"
                                      << (suspend ? ", suspended for each" : ""));
      Make();
      AEffect* fresh = MakeOnly()->GetAEffect();
      Initialise();
      // The timed settings start elsewhere and reach their final values at different steps.
      for (int id : kTimed) SetParam(id, 1.0f - kPatch[id]);
      SetPatch(effect);
      for (int id : kTimed) SetParam(id, 0.9f);
      SendControllers(effect);
      for (size_t step = 0; step < run.size(); ++step) {
        if (suspend) Dispatch(effect, effMainsChanged, 0, 0);
        SetRate(effect, run[step]);
        if (suspend) Dispatch(effect, effMainsChanged, 0, 1);
        // Each timed setting reaches its final value at one of the rates before the last.
        for (size_t i = 0; i < std::size(kTimed); ++i)
          if (step + 1 < run.size() && i % (run.size() - 1) == step) SetParam(kTimed[i], kPatch[kTimed[i]]);
        if (step + 1 < run.size()) {
          // A note sounding across the next change, and a 0-frame block.
          SendMidi(effect, {{0x90, static_cast<unsigned char>(40 + step), 110}}, {7});
          Block(effect, 777, step % 2 == 0);
          Block(effect, 0, step % 2 == 1);
        }
      }
      EXPECT_EQ(plug->IPlugBase::GetSampleRate(), static_cast<double>(final));
      EXPECT_EQ(static_cast<Thrummel*>(plug)->GetSampleRate(), final);

      SetRate(fresh, final);
      SetPatch(fresh);
      SendControllers(fresh);
      Block(fresh, 0, false);  // the controllers, as the other took them before its changes
      Block(effect, 0, false);
      const std::vector<float> expected = Phrase(fresh, final);
      ASSERT_GT(Peak(expected), 0.01f);
      EXPECT_EQ(FirstDifference(Phrase(effect, final), expected), -1);
      CloseEffect(fresh);
      Close();
    }
  }
}

namespace {

// One host block of a schedule: its length and the MIDI it carries, at offsets from its start.
struct HOST_BLOCK {
  int frames;
  std::vector<std::pair<std::vector<unsigned char>, int>> events;
};

// A schedule of host blocks: lengths of every kind (0, 1, odd, longer than any block size
// announced), events at offsets inside, at and beyond a block's end and in 0-frame blocks. Every
// event's place in the whole stream (its offset, or the block's end for a later one) is a
// multiple of 64, so that it takes effect at that very sample however the stream is cut, and each
// event inside a block lies in one that starts at a multiple of 64.
const std::vector<HOST_BLOCK>& Schedule() {
  static const std::vector<HOST_BLOCK> schedule = {
      {640, {{{0x90, 48, 110}, 128}}},
      {0, {{{0xB0, 64, 127}, 0}}},  // the pedal at 640
      {100, {}},
      {28, {{{0xE0, 0, 80}, 28}}},  // at the block's end: 768
      {0, {}},
      {1, {}},
      {63, {{{0x80, 48, 0}, 500}}},  // beyond the end: 832
      {8448, {{{0x90, 55, 100}, 2560}, {{0xB0, 1, 90}, 8448}}},
      {0, {{{0xB0, 64, 0}, 3}}},  // the pedal up at 9280
      {4097, {}},
      {4159, {{{0x90, 60, 120}, 4159 + 1000}}},  // beyond the end: 17536
      {9024, {{{0x80, 55, 0}, 64}, {{0xE0, 0, 64}, 9024}}},
      {0, {{{0x80, 60, 0}, 0}}},  // 26560
      {8201, {}},
  };
  return schedule;
}

int ScheduleFrames() {
  int frames = 0;
  for (const HOST_BLOCK& b : Schedule()) frames += b.frames;
  return frames;
}

}  // namespace

// At low rates, host blocks of every length, whatever block size was announced (1, 64, 4096,
// 8192, or another before each block, in the stereo and the mono build), through either precision or both in turn: every sample equals the one a rendering of the
// whole stream in one block gives, bit for bit, with the same events at the same places; none is
// lost, repeated or left unwritten.
TEST_F(RatesTest, BlocksOfEveryLengthRenderAsOneLongBlock) {
  enum PRECISION { kFloat, kDouble, kBoth };
  // The events at their places in the whole stream, checked to be where they take effect alike.
  std::vector<std::vector<unsigned char>> midi;
  std::vector<int> places;
  {
    int position = 0;
    for (const HOST_BLOCK& b : Schedule()) {
      for (const auto& [message, offset] : b.events) {
        const int place = position + std::min(offset, b.frames);
        ASSERT_EQ(b.frames == 0 || offset >= b.frames || position % 64 == 0, true) << place;
        ASSERT_EQ(place % 64, 0) << place;
        ASSERT_GT(place, 0);
        midi.push_back(message);
        places.push_back(place);
      }
      position += b.frames;
    }
  }
  const int total = ScheduleFrames();
  for (float rate : {1000.0f, 8000.0f, 11025.0f, 7999.0f, 44100.0f}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    Make();
    Initialise();
    SetRate(effect, rate);
    Dispatch(effect, effSetBlockSize, 0, total);
    SendMidi(effect, midi, places);
    const std::vector<float> reference = Block(effect, total, false);
    ASSERT_GT(Peak(reference), 0.01f);
    ASSERT_TRUE(std::isfinite(Peak(reference)));
    Close();
    // 0: the host announces another block size before each block, notes sounding; -1: the same
    // in the mono build, which renders the same signal into its one output.
    for (int announced : {1, 64, 4096, 8192, 0, -1}) {
      for (PRECISION precision : {kFloat, kDouble, kBoth}) {
        if (announced == -1 && precision != kBoth) continue;
        SCOPED_TRACE(testing::Message() << "block size " << announced << ", precision " << precision);
        if (announced == -1)
          Make({}, kMonoBuild);
        else
          Make();
        Initialise();
        SetRate(effect, rate);
        Dispatch(effect, effSetBlockSize, 0, announced > 0 ? announced : 512);
        std::vector<float> out;
        int index = 0;
        for (const HOST_BLOCK& b : Schedule()) {
          if (announced <= 0) {
            // A block with an event inside is cut into pieces that keep 64-frame chunk ends.
            static constexpr int kSizes[] = {1, 8192, 64, 4096, 100, 32};
            const int size = kSizes[static_cast<size_t>(index) % std::size(kSizes)];
            for (const auto& [message, offset] : b.events)
              ASSERT_TRUE(offset >= b.frames || 64 % size == 0 || size % 64 == 0) << index;
            Dispatch(effect, effSetBlockSize, 0, size);
          }
          for (const auto& [message, offset] : b.events) SendMidi(effect, {message}, {offset});
          const bool doubles = precision == kDouble || (precision == kBoth && index % 2 == 1);
          ++index;
          const std::vector<float> block = Block(effect, b.frames, doubles);
          out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_EQ(plug->QueuedEventCount(), 0u);
        EXPECT_EQ(FirstDifference(out, reference), -1);
        Close();
      }
    }
  }
}

// An event takes effect at the end of the 64-frame chunk that holds its offset, in host frames,
// at every rate as at 44.1 kHz; an offset at or beyond the block's end counts as the end: each
// offset sounds bit for bit as the chunk's end does.
TEST_F(RatesTest, AnEventTakesEffectAtTheEndOfItsChunkAtEveryRate) {
  struct CASE {
    int offset, chunkEnd;
  };
  const CASE cases[] = {{0, 64},    {1, 64},    {63, 64},   {65, 128},  {100, 128},
                        {300, 320}, {447, 448}, {449, 512}, {511, 512}, {700, 512}};
  for (float rate : {44100.0f, 11025.0f, 8000.0f, 1000.0f}) {
    for (const CASE& c : cases) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, offset " << c.offset);
      std::vector<float> outputs[2];
      for (int i = 0; i < 2; ++i) {
        Make();
        Initialise();
        SetRate(effect, rate);
        Dispatch(effect, effSetBlockSize, 0, 64);
        SendMidi(effect, {{0x90, 52, 120}}, {i == 0 ? c.offset : c.chunkEnd});
        for (int block = 0; block < 6; ++block) {
          const std::vector<float> out = Block(effect, 512, block % 2 == 1);
          outputs[i].insert(outputs[i].end(), out.begin(), out.end());
        }
        Close();
      }
      EXPECT_GT(Peak(outputs[1]), 0.01f);
      EXPECT_EQ(FirstDifference(outputs[0], outputs[1]), -1);
    }
  }
}

// Below 22.05 kHz a host hears what a host at the rate the engine renders at hears, decimated:
// an event at offset k of a block takes effect at the end of the 64-frame chunk that holds k, in
// host frames, which is the rendered sample that same chunk end gives at the higher rate.
TEST_F(RatesTest, AtALowRateAnEventTakesEffectWhereTheRenderedRatePlacesIt) {
  struct RATE {
    float rate;
    int factor;
  };
  const int offsets[] = {0, 1, 63, 64, 100, 447, 448, 511, 700};
  for (const RATE& r : {RATE{8000.0f, 3}, RATE{11025.0f, 2}, RATE{1000.0f, 23}, RATE{7999.0f, 3}}) {
    for (int offset : offsets) {
      SCOPED_TRACE(testing::Message() << r.rate << " Hz, offset " << offset);
      const int chunkEnd = std::min(512, std::max(64, (offset + 63) / 64 * 64));
      const auto play = [&](float rate, int block, int at) {
        Make();
        Initialise();
        SetRate(effect, rate);
        std::vector<float> all;
        for (int b = 0; b < 4; ++b) {
          if (b == 0) SendMidi(effect, {{0x90, 48, 127}}, {at});
          if (b == 2) SendMidi(effect, {{0x80, 48, 0}}, {at});
          const std::vector<float> out = Block(effect, block, b % 2 == 1);
          all.insert(all.end(), out.begin(), out.end());
        }
        Close();
        return all;
      };
      const std::vector<float> low = play(r.rate, 512, offset);
      const std::vector<float> rendered =
          play(r.rate * static_cast<float>(r.factor), 512 * r.factor, chunkEnd * r.factor);
      DECIMATOR d;
      d.SetFactor(r.factor);
      std::vector<float> expected(low.size(), 0.0f), unused(low.size(), 0.0f);
      ASSERT_EQ(d.Run(rendered.data(), static_cast<int>(rendered.size()), expected.data(), unused.data()),
                static_cast<int>(low.size()));
      EXPECT_GT(Peak(low), 0.01f);
      EXPECT_EQ(FirstDifference(low, expected), -1);
    }
  }
}

// A refused rate (not a number, infinite, 0 or negative), wherever it comes in a run of host
// calls at low rates, changes nothing: the rates both sides report and every sample are those of
// the same run without it.
TEST_F(RatesTest, ARefusedRateAnywhereInARunChangesNothing) {
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       0.0f,
                       -0.0f,
                       -8000.0f};
  // The run: each step one host call or block.
  std::vector<std::function<void(AEffect*, std::vector<float>&)>> steps;
  const auto render = [](int frames, bool doubles) {
    return [=](AEffect* e, std::vector<float>& out) {
      const std::vector<float> b = Block(e, frames, doubles);
      out.insert(out.end(), b.begin(), b.end());
    };
  };
  steps.push_back([](AEffect* e, std::vector<float>&) { SetRate(e, 8000.0f); });
  steps.push_back([](AEffect* e, std::vector<float>&) {
    SendMidi(e, {{0xB0, 64, 127}, {0x90, 45, 110}}, {0, 30});
  });
  steps.push_back(render(700, false));
  steps.push_back([](AEffect* e, std::vector<float>&) { e->setParameter(e, 36, 0.6f); });
  steps.push_back(render(0, true));
  steps.push_back([](AEffect* e, std::vector<float>&) { SendMidi(e, {{0x90, 57, 100}}, {900}); });
  steps.push_back(render(600, true));
  steps.push_back([](AEffect* e, std::vector<float>&) { Dispatch(e, effMainsChanged, 0, 0); });
  steps.push_back([](AEffect* e, std::vector<float>&) { SetRate(e, 1000.0f); });
  steps.push_back([](AEffect* e, std::vector<float>&) { Dispatch(e, effSetBlockSize, 0, 64); });
  steps.push_back([](AEffect* e, std::vector<float>&) { Dispatch(e, effMainsChanged, 0, 1); });
  steps.push_back([](AEffect* e, std::vector<float>&) { SendMidi(e, {{0x90, 33, 100}}, {10}); });
  steps.push_back(render(1500, false));
  steps.push_back([](AEffect* e, std::vector<float>&) { SetRate(e, 11025.5f); });
  steps.push_back([](AEffect* e, std::vector<float>&) { SendMidi(e, {{0x90, 60, 100}}, {0}); });
  steps.push_back(render(3000, true));
  const auto play = [&](int badAt, float badRate) {
    Make();
    Initialise();
    std::vector<float> out;
    for (int i = 0; i <= static_cast<int>(steps.size()); ++i) {
      if (i == badAt) {
        const double before = plug->IPlugBase::GetSampleRate();
        const float engineBefore = static_cast<Thrummel*>(plug)->GetSampleRate();
        const int factorBefore = static_cast<Thrummel*>(plug)->GetOversampling();
        SetRate(effect, badRate);
        EXPECT_EQ(plug->IPlugBase::GetSampleRate(), before);
        EXPECT_EQ(static_cast<Thrummel*>(plug)->GetSampleRate(), engineBefore);
        EXPECT_EQ(static_cast<Thrummel*>(plug)->GetOversampling(), factorBefore);
      }
      if (i < static_cast<int>(steps.size())) steps[static_cast<size_t>(i)](effect, out);
    }
    Close();
    return out;
  };
  const std::vector<float> expected = play(-1, 0.0f);
  ASSERT_GT(Peak(expected), 0.01f);
  for (float rate : bad)
    for (int at = 0; at <= static_cast<int>(steps.size()); ++at) {
      SCOPED_TRACE(testing::Message() << rate << " Hz before step " << at);
      EXPECT_EQ(FirstDifference(play(at, rate), expected), -1);
    }
}
